// The sample archives' bytes: each format's headers laid out field by field, with its checksum.
#include "tools/sample_archives.h"

#include <array>
#include <cassert>
#include <cstdint>

namespace {

constexpr std::uint32_t zip_local_signature = 0x04034b50;
constexpr std::uint32_t zip_central_signature = 0x02014b50;
constexpr std::uint32_t zip_end_signature = 0x06054b50;
constexpr std::uint16_t dos_date = (46 << 9) | (12 << 5) | 19;  // 19 Dec 2026
constexpr std::uint16_t dos_time = (5 << 11) | (46 << 5);       // 05:46:00
constexpr std::uint8_t arc_mark = 0x1A;
constexpr std::uint8_t arc_stored = 2;
constexpr std::uint32_t zoo_tag = 0xFDC4A7DC;
constexpr std::size_t zoo_first_entry_at = 0x22;
constexpr std::size_t zoo_entry_bytes = 51;  // a type 1 entry, its short name included
constexpr std::size_t short_name_bytes = 13;

void put16(BoardBytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

void put32(BoardBytes& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Byte by byte: GCC 12 at -O3 misreads the vector's range insert here as an overflow.
void put_text(BoardBytes& out, std::string_view text) {
    for (char c : text) out.push_back(static_cast<std::uint8_t>(c));
}

// The name in a field of fixed width, NUL-padded.
void put_fixed(BoardBytes& out, std::string_view text, std::size_t width) {
    assert(text.size() < width);
    put_text(out, text);
    out.insert(out.end(), width - text.size(), 0);
}

std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

// The CRC-16 of ARC and ZOO (polynomial 0xA001, reflected, starting at 0).
std::uint16_t crc16(std::string_view bytes) {
    std::uint16_t crc = 0;
    for (char c : bytes) {
        crc = static_cast<std::uint16_t>(crc ^ static_cast<std::uint8_t>(c));
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<std::uint16_t>((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
        }
    }
    return crc;
}

std::uint32_t size32(std::string_view bytes) {
    return static_cast<std::uint32_t>(bytes.size());
}

// A zoo directory entry of type 1, stored; `next` 0 ends the archive.
void put_zoo_entry(BoardBytes& out, std::uint32_t next, std::uint32_t data_at,
                   std::string_view name, std::string_view contents) {
    put32(out, zoo_tag);
    out.push_back(1);  // entry type
    out.push_back(0);  // stored
    put32(out, next);
    put32(out, data_at);
    put16(out, next == 0 ? 0 : dos_date);
    put16(out, next == 0 ? 0 : dos_time);
    put16(out, crc16(contents));
    put32(out, size32(contents));
    put32(out, size32(contents));
    out.push_back(1);  // made by version 1.0
    out.push_back(0);
    out.push_back(0);  // not deleted
    out.push_back(0);  // structure
    put32(out, 0);     // no comment
    put16(out, 0);
    put_fixed(out, name, short_name_bytes);
}

}  // namespace

// Local header, the data, the central directory and its end.
BoardBytes stored_zip(std::string_view member_name, std::string_view contents) {
    BoardBytes out;
    std::uint32_t crc = crc32(contents);
    put32(out, zip_local_signature);
    put16(out, 10);  // version needed
    put16(out, 0);   // flags
    put16(out, 0);   // stored
    put16(out, dos_time);
    put16(out, dos_date);
    put32(out, crc);
    put32(out, size32(contents));
    put32(out, size32(contents));
    put16(out, static_cast<std::uint32_t>(member_name.size()));
    put16(out, 0);
    put_text(out, member_name);
    put_text(out, contents);
    std::uint32_t central_at = static_cast<std::uint32_t>(out.size());
    put32(out, zip_central_signature);
    put16(out, 20);  // made by
    put16(out, 10);  // version needed
    put16(out, 0);
    put16(out, 0);
    put16(out, dos_time);
    put16(out, dos_date);
    put32(out, crc);
    put32(out, size32(contents));
    put32(out, size32(contents));
    put16(out, static_cast<std::uint32_t>(member_name.size()));
    put16(out, 0);  // extra
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, 0);  // external attributes
    put32(out, 0);  // local header at 0
    put_text(out, member_name);
    std::uint32_t central_bytes = static_cast<std::uint32_t>(out.size()) - central_at;
    put32(out, zip_end_signature);
    put16(out, 0);
    put16(out, 0);
    put16(out, 1);
    put16(out, 1);
    put32(out, central_bytes);
    put32(out, central_at);
    put16(out, 0);
    return out;
}

// One member header, its data, then the end mark.
BoardBytes stored_arc(std::string_view member_name, std::string_view contents) {
    BoardBytes out;
    out.push_back(arc_mark);
    out.push_back(arc_stored);
    put_fixed(out, member_name, short_name_bytes);
    put32(out, size32(contents));
    put16(out, dos_date);
    put16(out, dos_time);
    put16(out, crc16(contents));
    put32(out, size32(contents));
    put_text(out, contents);
    out.push_back(arc_mark);
    out.push_back(0);
    return out;
}

// The archive header, one entry, its data and the closing entry.
BoardBytes stored_zoo(std::string_view member_name, std::string_view contents) {
    BoardBytes out;
    put_fixed(out, "ZOO 2.10 Archive.\x1a", 20);
    put32(out, zoo_tag);
    put32(out, static_cast<std::uint32_t>(zoo_first_entry_at));
    put32(out, static_cast<std::uint32_t>(-static_cast<std::int64_t>(zoo_first_entry_at)));
    out.push_back(2);  // made by version 2.0
    out.push_back(0);
    out.resize(zoo_first_entry_at, 0);
    auto data_at = static_cast<std::uint32_t>(zoo_first_entry_at + zoo_entry_bytes);
    auto closing_at = data_at + size32(contents);
    put_zoo_entry(out, closing_at, data_at, member_name, contents);
    put_text(out, contents);
    put_zoo_entry(out, 0, 0, "", "");
    return out;
}

BoardBytes damaged(BoardBytes archive, std::size_t at) {
    assert(at < archive.size());
    archive[at] ^= 0x55;
    return archive;
}
