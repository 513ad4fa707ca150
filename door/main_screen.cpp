// The main screen's parts composed from the call state and sent to both screens, and the
// operator's status rows written to the local screen alone.
#include "door/main_screen.h"

#include <cstdio>

#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/console.h"
#include "host/printf_text.h"

namespace {

constexpr std::int16_t frame_inner_width = 76;  // columns 3 to 78
constexpr std::uint8_t status_attribute = 112;  // black on light grey
constexpr std::uint8_t normal_attribute = 7;    // light grey on black
constexpr std::uint16_t double_line = 205;      // the frame's horizontal line
constexpr std::uint16_t single_line = 196;      // the panel's horizontal line

}  // namespace

// The banner: version, credit and date on the panel colour, then the cursor to row 4.
std::string banner_text() {
    return "\x1b[2J\x1b[2;2H" + call.color_panel +
           "  \xFE FILEWARDEN \xFE Version: 3.0 Upload, request & compare door =02/10/91= " +
           call.color_reset + "\x1b[4H";
}

// The first job flag set chooses the title.
std::string job_title_text() {
    if (call.upload_mode == 1)
        return "\x1b[7CVERIFICATION OF UPLOADS \xAF\xAF DUPLICATA - DESCRIPTION - UNWANTED "
               "\xAE\xAE";
    if (call.compare_mode == 1)
        return "\x1b[8CHOW YOU COMPARE WITH OTHERS  \xAE\xAE Same privileges as you  \xAF\xAF";
    if (call.request_mode == 1)
        return "\x1b[7CFILE REQUEST [Insert space between names \xAE\xAF Wildcard * accepted]";
    return "";
}

void draw_banner_and_title() {
    remote_printf("%s", banner_text().c_str());
    remote_printf("%s", job_title_text().c_str());
}

// The frame's inner rows 8-13 are blank and belong to the job.
void draw_frame() {
    remote_printf("%s\x1b[7;2H\xC9", call.color_window.c_str());
    repeat_char(double_line, frame_inner_width);
    remote_printf("\xBB");
    for (int row = 8; row <= 13; ++row) {
        remote_printf("\x1b[%d;2H\xBA", row);
        repeat_char(' ', frame_inner_width);
        remote_printf("\xBA");
    }
    remote_printf("\x1b[14;2H\xC8");
    repeat_char(double_line, frame_inner_width);
    remote_printf("\xBC");
}

// The allowance lands at row 16 column 71, the uploads and their averages at rows 19 and 20
// columns 40 and 58; the refusal of an upload rewrites exactly these places.
void draw_statistics_panel(float msg_ratio) {
    remote_printf("\x1b[15;2H%s\xDA", call.color_panel.c_str());
    repeat_char(single_line, frame_inner_width);
    remote_printf(
        "\xBF\x1b[16;2H\xB3     \xDB\xB2\xB1\xB0 YOUR STATISTICS ON THIS BOARD \xB0\xB1\xB2\xDB"
        "     Download allowed : %5dKb \xB3\x1b[17;2H\xC3",
        static_cast<int>(call.download_limit_kb) - static_cast<int>(call.today_kb));
    repeat_char(single_line, frame_inner_width);
    remote_printf(
        "\xB4\x1b[18;2H\xB3   Msg    LAST READ: %5u   POSTED: %5u    # CALLS:  %4d    "
        "RATIO: %5.2f\xB3",
        unsigned{call.last_read}, unsigned{call.msgs_posted}, int{call.calls}, double{msg_ratio});
    remote_printf(
        "\x1b[19;2H\xB3   Files   DOWNLOAD: %5u   UPLOAD: %5u    AVERAGE: %5.2f    "
        "RATIO: %2d.00\xB3",
        unsigned{call.downloads}, unsigned{call.uploads}, double{call.files_average},
        int{call.files_ratio});
    remote_printf(
        "\x1b[20;2H\xB3   Kbytes  DOWNLOAD: %5u   UPLOAD: %5u    AVERAGE: %5.2f    "
        "RATIO: %2d.00\xB3\x1b[21;2H\xC0",
        unsigned{call.download_kb}, unsigned{call.upload_kb}, double{call.kb_average},
        int{call.kb_ratio});
    repeat_char(single_line, frame_inner_width);
    remote_printf("\xD9");
}

// A name of at most 34 characters makes the line 80 characters, the whole row.
std::string status_name_line() {
    int time_left = int{call.time_limit} - int{call.minutes_used};
    return printf_text(" Name: %-34s- Level: %-5u - Bd: %4d- Time: %-5d ", call.user_name.c_str(),
                       unsigned{call.security}, int{call.baud}, time_left);
}

// The legend is exactly 80 characters, so the name line follows on row 24; a longer name line
// (a caller at 38400 bps, a long name) goes on at row 25, as on the PC's screen.
void write_status_lines() {
    console_set_attribute(status_attribute);
    console_goto(23, 1);
    console_put_text(
        " [ F1 ] Back to BBS     [ F2 ] That's it for today    [ F3 ] It's over for you..");
    console_put_text(status_name_line());
    console_set_attribute(normal_attribute);
}
