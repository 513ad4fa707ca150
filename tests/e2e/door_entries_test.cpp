// The README's door entries are the command lines the calls through real servers run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_entry.h"

namespace {

// The words joined again with one blank, as the README writes a command line.
std::string joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + word;
    return line;
}

}  // namespace

// Each entry stands as a line of its own in the section, indented as the README's commands are.
TEST(DoorEntries, StandInTheReadmesConnectingACallerAsTheTestsRunThem) {
    std::string section = readme_section("Connecting a caller");
    ASSERT_FALSE(section.empty()) << "README.md has no section \"Connecting a caller\"";
    for (std::string_view entry :
         {stdio_entry, ssh_entry, door32_entry, operator_entry, watch_entry}) {
        EXPECT_NE(section.find("\n    " + std::string(entry) + "\n"), std::string::npos)
            << "the README does not give the entry " << entry;
    }
    EXPECT_NE(section.find(std::string(ssh_forced_command_prefix) + std::string(ssh_entry) + "\""),
              std::string::npos)
        << "the README's forced command of an SSH key is not the SSH entry";
    EXPECT_NE(section.find("--line fd:" + std::to_string(door32_descriptor) + " "),
              std::string::npos);
}

// The operator's option goes before the switches of any entry, as the README's example has it,
// and the operator's program names the socket the entry makes in the exchange directory.
TEST(DoorEntries, TakeTheOperatorsOptionBeforeTheSwitches) {
    EXPECT_EQ(joined(with_operator(door_entry_words(stdio_entry, "filewarden"))), operator_entry);
    EXPECT_EQ(joined(with_operator(door_entry_words(door32_entry, "filewarden"))),
              "filewarden --line fd:5 --telnet --operator operator.sock B38400 T30 S");
    EXPECT_EQ(joined(with_operator(door_entry_words(ssh_entry, "filewarden"))),
              "filewarden --line stdio --caller-utf8 --operator operator.sock B38400 T30 S");
}

// The job's switches take the place of the comparison's S, and the program that of its name.
TEST(DoorEntries, PutTheJobAndTheProgramIntoTheEntry) {
    EXPECT_EQ(joined(door_entry_words(stdio_entry, "/opt/fw/filewarden", {"DC:\\DL\\", "FA1"})),
              "/opt/fw/filewarden --line stdio B38400 T30 DC:\\DL\\ FA1");
}
