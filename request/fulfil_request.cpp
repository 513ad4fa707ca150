// The request's search: every name looked up in one walk over the areas, then each match taken
// within the limits, logged, put in the batch and listed.
#include "request/fulfil_request.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "bbsfiles/file_areas.h"
#include "door/call_state.h"
#include "door/remote_console.h"
#include "host/clock.h"
#include "host/console.h"
#include "host/file_ops.h"
#include "host/file_text.h"
#include "host/signals.h"
#include "request/request_limits.h"
#include "request/request_texts.h"
#include "request/transfer_batch.h"
#include "request/transfer_protocol.h"

namespace {

constexpr int notice_pause_seconds = 5;
// No name gets further than its eleventh file: ten are the most a request takes, and the
// eleventh stops it.
constexpr std::size_t most_files_looked_at = most_request_files + 1;

// A file found for a name: the match and the directory of the area it lies in.
struct AreaMatch {
    std::string area_dir;
    FoundFile file;
};
using NameMatches = std::vector<AreaMatch>;

// Adds the matches of one name in the area in hand, in the search's order, up to most in all.
void search_area(const std::string& name, std::size_t most, NameMatches& into) {
    DirSearch search;
    std::string pattern = call.area_dir + name;
    for (int more = find_first_file(pattern, search); more == 1 && into.size() < most;
         more = find_next_file(search)) {
        into.push_back({call.area_dir, call.find_data});
    }
}

// Every name's matches, area after area from area 0, in the order a walk over the areas for
// each name in turn would meet them. The walk goes over the areas once, looking for every
// name in each area, so each directory is read once. A name whose earlier names hold enough
// files to end the request is not looked for any further: the request never gets to it.
std::vector<NameMatches> look_up_names(const std::vector<std::string>& names, std::size_t most) {
    std::vector<NameMatches> found(names.size());
    for (std::int16_t n = 0; n < file_area_count; ++n) {
        if (read_file_area(n) != 1) continue;
        std::size_t found_so_far = 0;
        for (std::size_t j = 0; j < names.size() && found_so_far < most; ++j) {
            // A name with a drive, a directory or ".." in it matches nothing.
            if (is_plain_file_name(names[j]) && found[j].size() < most) {
                search_area(names[j], most, found[j]);
            }
            found_so_far += found[j].size();
        }
    }
    return found;
}

// Between names only the operator counts: F1 to F3 end the call, and so does a hang-up signal.
void poll_between_names() {
    if (end_signal_pending()) leave_call();
    poll_operator_key();
}

// Tells the caller the name brought nothing (more), and gives time to read it.
void show_not_available(const std::string& name) {
    remote_printf("%s\x1b[6;11HFichier: %-12s NOT AVAILABLE ou LIMITS EXCEEDED ",
                  call.color_alert.c_str(), name.c_str());
    pause_seconds(notice_pause_seconds);
    remote_printf("\x1b[6H%s\x1b[K", call.color_reset.c_str());
}

// The two files of a request; each closes at the end of its scope.
struct RequestFiles {
    TextFile batch;
    TextFile log;
};

// Opens dwdolbin.bat anew and xferdwl.log for appending; nothing, and why on the local
// screen, when either cannot be opened.
std::optional<RequestFiles> open_request_files() {
    std::optional<TextFile> batch = open_text(transfer_batch_name, "wt");
    if (!batch) {
        console_write("\nUnable to write dwdolbin.bat: no file is requested\n");
        return std::nullopt;
    }
    std::optional<TextFile> log = open_text(request_log_name, "a+");
    if (!log) {
        console_write("\nUnable to write xferdwl.log: no file is requested\n");
        return std::nullopt;
    }
    return RequestFiles{std::move(*batch), std::move(*log)};
}

// How the matches of one name went: all of them taken, or the search ends at one of them.
enum class NameOutcome { all_taken, limit_reached, unwritten };

// Logs, puts in the batch and lists each match in turn, up to the first that the limits
// refuse or that the files do not take.
NameOutcome take_matches(const NameMatches& matches, const FileRequest& request,
                         const std::string& date, RequestTally& tally, RequestFiles& files) {
    for (const AreaMatch& match : matches) {
        if (!take_within_limits(tally, file_kb(match.file.size))) return NameOutcome::limit_reached;
        // A batch that lost a command would copy less than the caller was shown.
        if (!write_text(files.log, request_log_line(match.file.name, call.user_name, date))) {
            console_write("\n" + missing_line_text(request_log_name, match.file.name) +
                          ", no file is copied\n");
            return NameOutcome::unwritten;
        }
        if (!write_text(files.batch, transfer_command(request.protocol, match.area_dir,
                                                      match.file.name, call.download_dir))) {
            console_write("\nUnable to write dwdolbin.bat: no file is copied\n");
            return NameOutcome::unwritten;
        }
        remote_printf("%s",
                      listing_line(tally.accepted_count, match.file.name, match.file.size).c_str());
    }
    return NameOutcome::all_taken;
}

// True when the download directory exists; else why not, on the local screen.
bool download_dir_ready() {
    // Without one the copies would land in the exchange directory, over the BBS's own files,
    // or in the root directory; into a directory that is missing, each copy would become a
    // file of the directory's name, over the one before.
    if (call.download_dir.empty()) {
        console_write("\nNo download directory (switch D): no file is requested\n");
        return false;
    }
    if (!directory_exists(call.download_dir)) {
        console_write("\nNo download directory ");
        console_write_glyphs(call.download_dir);
        console_write(": no file is requested\n");
        return false;
    }
    return true;
}

}  // namespace

// Accepted files are logged, put in the batch and listed in that order; a limit stops the
// whole search, and a name that brought nothing gets the notice.
void fulfil_request(const FileRequest& request) {
    const bool single = request.protocol == TransferProtocol::single_file;
    std::vector<std::string> names = request_names(request.line);
    // The single-file request looks at its first name and that name's first file only.
    if (single && names.size() > 1) names.resize(1);

    // With nowhere to put the files no name brings one, and the caller hears it for each.
    if (!download_dir_ready()) {
        for (const std::string& name : names) {
            poll_between_names();
            show_not_available(name);
        }
        return;
    }
    std::optional<RequestFiles> files = open_request_files();
    if (!files) return;
    call.batch_started = 1;
    call.batch_single_file = single ? 1 : 0;
    std::vector<NameMatches> found = look_up_names(names, single ? 1 : most_files_looked_at);
    const std::string date = clock_date_text(request.started);

    RequestTally tally = start_tally();
    for (std::size_t j = 0; j < names.size(); ++j) {
        poll_between_names();
        NameOutcome outcome = take_matches(found[j], request, date, tally, *files);
        if (outcome != NameOutcome::all_taken || tally.accepted_count == 0)
            show_not_available(names[j]);
        if (outcome == NameOutcome::unwritten) return;  // the batch is never marked whole
        if (outcome == NameOutcome::limit_reached) break;
    }
    files.reset();
    call.batch_whole = 1;

    // The protocol's flag is raised on the way out, once a copy of the batch has been made.
    if (tally.accepted_kb > 0) {
        remote_printf("\x1b[6;32H%s Requested files are transfered %s", call.color_alert.c_str(),
                      call.color_reset.c_str());
    }
}

// No search follows an entry that requested nothing.
void run_file_request() {
    std::optional<FileRequest> request = begin_file_request();
    if (request) fulfil_request(*request);
}
