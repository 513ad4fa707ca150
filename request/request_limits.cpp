// The request's tally of files and Kb, held to the caller's ratios, allowance and ten files.
#include "request/request_limits.h"

#include "door/call_state.h"

namespace {

// A ratio of 0 is no limit; a quotient equal to the ratio still passes.
bool ratio_passes(std::int16_t ratio, std::int32_t taken, std::int32_t divisor) {
    if (ratio == 0) return true;
    return static_cast<double>(taken) / static_cast<double>(divisor) <= ratio;
}

}  // namespace

// The ratios divide by 1 where the caller has uploaded nothing.
RequestTally start_tally() {
    RequestTally tally;
    tally.uploads_divisor = call.uploads == 0 ? 1 : call.uploads;
    tally.upload_kb_divisor = call.upload_kb == 0 ? 1 : call.upload_kb;
    return tally;
}

// The sums are taken in 32 bits, so a caller near 65535 downloads does not wrap to a small count.
bool take_within_limits(RequestTally& tally, std::int32_t kb) {
    std::int32_t files_taken = std::int32_t{call.downloads} + tally.accepted_count + 1;
    if (!ratio_passes(call.files_ratio, files_taken, tally.uploads_divisor)) return false;
    std::int32_t kb_taken = std::int32_t{call.download_kb} + tally.accepted_kb + kb;
    if (!ratio_passes(call.kb_ratio, kb_taken, tally.upload_kb_divisor)) return false;
    // The allowance is signed: a caller already past the day's Kb gets nothing.
    std::int32_t allowance = std::int32_t{call.download_limit_kb} - std::int32_t{call.today_kb};
    if (tally.accepted_kb + kb > allowance) return false;
    if (tally.accepted_count >= most_request_files) return false;
    ++tally.accepted_count;
    tally.accepted_kb += kb;
    return true;
}
