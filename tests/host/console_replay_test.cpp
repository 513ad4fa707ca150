#include "host/console_replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The record of a screen shown in the writes given, from the start of the run.
std::string replay_of(const std::vector<std::string>& writes) {
    replay_reset();
    for (const std::string& bytes : writes) replay_record(bytes);
    std::string replay = replay_bytes();
    replay_reset();
    return replay;
}

struct ReplayCase {
    const char* name;
    std::vector<std::string> writes;  // as the console flushed them
    std::string replay;               // what an operator connecting then gets
};

void PrintTo(const ReplayCase& tested, std::ostream* out) {
    *out << tested.name;
}

class ScreenReplay : public ::testing::TestWithParam<ReplayCase> {};

}  // namespace

TEST_P(ScreenReplay, RedrawsTheScreenFromItsLastClear) {
    EXPECT_EQ(replay_of(GetParam().writes), GetParam().replay);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenReplay,
    ::testing::Values(ReplayCase{"NoClearYet", {"\x1b[?7l", "banner"}, "\x1b[?7lbanner"},
                      ReplayCase{"FromTheLastClear",
                                 {"old\x1b[2J\x1b[Hfirst", " screen\x1b[0m\x1b[2Jsecond"},
                                 "\x1b[2Jsecond"},
                      ReplayCase{"AClearCutBetweenTwoWrites", {"old\x1b[", "2Jnew"}, "\x1b[2Jnew"},
                      ReplayCase{"AClearCutAfterItsEscape", {"old\x1b", "[2Jnew"}, "\x1b[2Jnew"},
                      ReplayCase{"TheAlternateScreenOverTheNormalOne",
                                 {"\x1b[2Jmain", "\x1b[?1049h\x1b[2J\x1b[Htesting FOO.ZIP"},
                                 "\x1b[2Jmain\x1b[?1049h\x1b[2J\x1b[Htesting FOO.ZIP"},
                      ReplayCase{"AClearOnTheAlternateScreenKeepsTheNormalOne",
                                 {"\x1b[2Jmain\x1b[?1049hjunk\x1b[2Jout"},
                                 "\x1b[2Jmain\x1b[?1049h\x1b[2Jout"},
                      ReplayCase{"TheNormalScreenBackAsItWas",
                                 {"\x1b[2Jmain\x1b[?1049h\x1b[2Jout", "put\x1b[?1049l", " more"},
                                 "\x1b[2Jmain more"},
                      ReplayCase{"TheSwitchBackCutBetweenWrites",
                                 {"\x1b[2Jmain\x1b[?1049hout\x1b[?10", "49l more"},
                                 "\x1b[2Jmain more"},
                      ReplayCase{"AClearAfterTheSwitchBack",
                                 {"main\x1b[?1049hout\x1b[?1049l\x1b[2Jnext"},
                                 "\x1b[2Jnext"},
                      // "\x1b[" before the alternate screen and "2J" after it never stood side by
                      // side on the line: no clear.
                      ReplayCase{"NoMarkerAcrossTheAlternateScreen",
                                 {"\x1b[2Jmain\x1b[", "\x1b[?1049hout\x1b[?1049l", "2J more"},
                                 "\x1b[2Jmain\x1b[2J more"},
                      ReplayCase{"ASwitchToTheScreenShownChangesNothing",
                                 {"\x1b[2Ja\x1b[?1049lb\x1b[?1049hc\x1b[?1049hd"},
                                 "\x1b[2Ja\x1b[?1049lb\x1b[?1049hc\x1b[?1049hd"}),
    [](const ::testing::TestParamInfo<ReplayCase>& each) { return std::string(each.param.name); });

// A screen that runs on without a clear is kept to its last 64 KiB, however it was written.
TEST(ScreenReplay, KeepsTheLast64KibSinceTheClear) {
    std::string shown;
    for (int line = 0; shown.size() < 5 * replay_limit_bytes; ++line)
        shown += "line " + std::to_string(line) + "\r\n";
    std::vector<std::string> writes{"\x1b[2J"};
    for (std::size_t at = 0; at < shown.size(); at += 100) writes.push_back(shown.substr(at, 100));
    std::string replay = replay_of(writes);
    ASSERT_EQ(replay.size(), replay_limit_bytes);
    EXPECT_EQ(replay, shown.substr(shown.size() - replay_limit_bytes));
}

// Below the limit nothing since the clear is lost, also when it came in one large write.
TEST(ScreenReplay, KeepsAWholeScreenUpToTheLimit) {
    std::string shown = "\x1b[2J" + std::string(replay_limit_bytes - 4, 'x');
    EXPECT_EQ(replay_of({"before", shown}), shown);
}

// An archiver that says more than a replay holds leaves the switch to the alternate screen in
// front of its last words, so the replay still draws them over the normal screen.
TEST(ScreenReplay, KeepsTheSwitchToTheAlternateScreenInFrontOfItsLastBytes) {
    constexpr std::string_view alternate_on = "\x1b[?1049h";
    for (std::size_t said : {replay_limit_bytes, 3 * replay_limit_bytes}) {
        std::string output;
        for (int line = 0; output.size() < said; ++line)
            output += "testing " + std::to_string(line) + "\r\n";
        std::string replay = replay_of({"\x1b[2Jmain screen", std::string(alternate_on), output});
        ASSERT_EQ(replay.size(), replay_limit_bytes) << said;
        EXPECT_TRUE(replay.starts_with(alternate_on)) << said;
        EXPECT_EQ(replay.substr(alternate_on.size()),
                  output.substr(output.size() - (replay_limit_bytes - alternate_on.size())))
            << said;
    }
}
