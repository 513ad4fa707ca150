// The comparison job: one pass over the user file for the best of each counter, at the caller's
// level and over all, each drawn as a chart of bars.
#include "compare/compare_with_others.h"

#include <algorithm>
#include <array>

#include "bbsfiles/user_files.h"
#include "door/call_state.h"
#include "door/remote_console.h"

namespace {

constexpr int first_row = 8;               // the frame's first inner row
constexpr std::uint16_t filled_char = 16;  // the ► of a bar
constexpr std::uint16_t empty_char = 176;  // the ░ of a bar
constexpr std::size_t counter_count = 6;

using Counters = std::array<std::uint16_t, counter_count>;

// Row by row: calls, uploads, Kb uploaded, downloads, Kb downloaded, messages posted.
constexpr std::array<const char*, counter_count> labels = {
    " # Calls    :", " # Upload   :", " Kb Upload  :",
    " # Download :", " Kb Download:", "# Msg Posted:"};

Counters in_row_order(const UserCounters& user) {
    return {user.calls,     user.uploads,     user.upload_kb,
            user.downloads, user.download_kb, user.msgs_posted};
}

void raise_best(Counters& best, const Counters& values) {
    for (std::size_t i = 0; i < counter_count; ++i) best[i] = std::max(best[i], values[i]);
}

// One chart: a bar of 60 columns from column 18 on each row.
void draw_chart(const Counters& caller, const Counters& best) {
    for (std::size_t i = 0; i < counter_count; ++i) {
        std::int16_t filled = bar_length(caller[i], best[i]);
        remote_printf("\x1b[%d;18H", first_row + static_cast<int>(i));
        repeat_char(filled_char, filled);
        repeat_char(empty_char, static_cast<std::int16_t>(bar_columns - filled));
    }
}

}  // namespace

std::int16_t bar_length(std::uint16_t value, std::uint16_t best) {
    std::uint32_t length = best == 0 ? value : std::uint32_t{value} * 60u / best;
    return static_cast<std::int16_t>(std::min<std::uint32_t>(length, bar_columns));
}

// The caller's own record counts like any other; a level counts only when it is exactly the
// caller's.
void compare_with_others() {
    UserCounters own;
    own.calls = call.calls;
    own.uploads = call.uploads;
    own.upload_kb = call.upload_kb;
    own.downloads = call.downloads;
    own.download_kb = call.download_kb;
    own.msgs_posted = call.msgs_posted;
    Counters caller = in_row_order(own);

    remote_printf("%s", call.color_window.c_str());
    for (std::size_t i = 0; i < counter_count; ++i)
        remote_printf("\x1b[%d;4H%s", first_row + static_cast<int>(i), labels[i]);

    Counters same_level_best{};
    Counters overall_best{};
    int read = scan_user_counters([&](const UserCounters& user) {
        Counters values = in_row_order(user);
        raise_best(overall_best, values);
        if (user.security == call.security) raise_best(same_level_best, values);
    });
    if (read == 0) leave_call();

    draw_chart(caller, same_level_best);
    wait_any_key();
    // The heading covers the subtitle's closing words; the bars after it are in the window colour.
    remote_printf("\x1b[4;41HAll categories - Any Privileges  \xAF\xAF%s",
                  call.color_window.c_str());
    draw_chart(caller, overall_best);
    wait_any_key();
}
