// The seven counter words between the call state and a user record's bytes, each at its offset.
#include "bbsfiles/caller_counters.h"

#include <algorithm>
#include <array>

#include "door/call_state.h"
#include "host/file_binary.h"

namespace {

// The counter's place among the words, from its offset in the record.
constexpr std::size_t word_at(std::size_t user_field_at) {
    return user_field_at - caller_counters_at;
}

}  // namespace

void decode_caller_counters(std::span<const std::uint8_t, caller_counters_bytes> words) {
    const std::uint8_t* first = words.data();
    call.security = user_word(first, word_at(user_security_at));
    call.calls = user_word(first, word_at(user_calls_at));
    call.uploads = user_word(first, word_at(user_uploads_at));
    call.downloads = user_word(first, word_at(user_downloads_at));
    call.upload_kb = user_word(first, word_at(user_upload_kb_at));
    call.download_kb = user_word(first, word_at(user_download_kb_at));
    call.today_kb = user_word(first, word_at(user_today_kb_at));
}

void encode_caller_counters(std::span<std::uint8_t, caller_counters_bytes> words) {
    put_u16le(words, word_at(user_security_at), call.security);
    put_u16le(words, word_at(user_calls_at), call.calls);
    put_u16le(words, word_at(user_uploads_at), call.uploads);
    put_u16le(words, word_at(user_downloads_at), call.downloads);
    put_u16le(words, word_at(user_upload_kb_at), call.upload_kb);
    put_u16le(words, word_at(user_download_kb_at), call.download_kb);
    put_u16le(words, word_at(user_today_kb_at), call.today_kb);
}

// The same encoding as the seven, cut to the five words from the files uploaded on.
void encode_written_counters(std::span<std::uint8_t, user_written_counters_bytes> words) {
    std::array<std::uint8_t, caller_counters_bytes> all{};
    encode_caller_counters(all);
    const auto written =
        std::span(all)
            .subspan<user_written_counters_at - caller_counters_at, user_written_counters_bytes>();
    std::copy(written.begin(), written.end(), words.begin());
}
