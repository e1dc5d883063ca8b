/*
 * Converts the payload directory between its byte form and a list of entries, and gathers those
 * bytes from a stream that arrives in pieces. All numbers are little-endian, and each text is a
 * 4-byte count followed by UTF-16 units, whatever the width of wchar_t. The collector cuts the
 * directory off the front of the stream by the size in its first 8 bytes; the parser then demands
 * that the buffer match that size exactly. Damaged input ends in unexpected_error.
 */
#include "payload/payload_format.h"

#include "bzip2/compress_error.h"
#include "text/path_text.h"

#include <algorithm>
#include <cwchar>
#include <limits>

namespace {

// Lowest byte first: 0x1234 with width 2 gives 34 12. Bits above the width are dropped, so the
// value must fit.
void append_le(std::string& out, std::uint64_t value, int width) {
    for (int i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// UTF-16 code units of `text`: wchar_t is UTF-16 on Windows and UTF-32 elsewhere.
std::u16string to_utf16(std::wstring const& text) {
    std::u16string units;
    units.reserve(text.size());
    for (wchar_t c : text) {
        auto const code = static_cast<std::uint32_t>(c);
        // Taken only where wchar_t is wider than 16 bits. 0x1F600 less 0x10000 is 0xF600, which
        // splits into the pair D83D DE00.
        if (code > 0xFFFF) {
            units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            units += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return units;
}

std::wstring from_utf16(char const* bytes, std::uint64_t count) {
    std::wstring text;
    text.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        auto const unit = static_cast<std::uint32_t>(read_le(bytes + 2 * i, 2));
        // A surrogate pair is joined only where one wchar_t can hold the result. An unpaired
        // surrogate is kept as it stands, and one in last place never reads past the text.
        if constexpr (WCHAR_MAX > 0xFFFF) {
            if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
                auto const low = static_cast<std::uint32_t>(read_le(bytes + 2 * i + 2, 2));
                if (low >= 0xDC00 && low < 0xE000) {
                    text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    ++i;
                    continue;
                }
            }
        }
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

void append_text(std::string& out, std::wstring const& text) {
    std::u16string const units = to_utf16(text);
    // The count is of UTF-16 units, not bytes or characters: a character above 0xFFFF counts as
    // two.
    append_le(out, units.size(), 4);
    for (char16_t unit : units) append_le(out, unit, 2);
}

// Reads the directory from a buffer that must hold it exactly.
class directory_reader {
public:
    explicit directory_reader(std::string_view bytes) : bytes_(bytes) {}

    std::uint64_t number(int width) { return read_le(take(static_cast<std::uint64_t>(width)), width); }

    std::wstring text() {
        std::uint64_t const count = number(4);
        // The count has 4 bytes, so doubling it cannot overflow 64 bits. take() checks it against
        // the buffer before from_utf16 reserves memory for it.
        return from_utf16(take(2 * count), count);
    }

    bool at_end() const noexcept { return offset_ == bytes_.size(); }

private:
    char const* take(std::uint64_t width) {
        // offset_ never passes the end, so the subtraction cannot wrap, whereas offset_ + width
        // could.
        if (width > bytes_.size() - offset_) throw_compress_error(compress_errc::unexpected_error);
        char const* at = bytes_.data() + offset_;
        offset_ += static_cast<std::size_t>(width);
        return at;
    }

    std::string_view bytes_;
    std::size_t offset_ = 0;
};

}  // namespace

std::uint64_t read_le(char const* bytes, int width) noexcept {
    std::uint64_t value = 0;
    // Without the unsigned char cast, a byte of 0x80 or more could be sign-extended and spoil the
    // higher bits.
    for (int i = width - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::string build_payload_directory(std::vector<payload_entry> const& entries) {
    std::string out;
    append_le(out, 0, 8);  // header_size, filled in below
    append_le(out, entries.size(), 4);
    for (auto const& entry : entries) {
        append_text(out, entry.source_path);
        append_text(out, entry.destination);
        append_le(out, entry.kind, 4);
        append_le(out, entry.size, 8);
        append_le(out, entry.crc32, 4);
    }
    std::string size;
    append_le(size, out.size(), 8);
    // Replaces 8 bytes with 8, so nothing after the size moves.
    out.replace(0, 8, size);
    return out;
}

std::vector<payload_entry> parse_payload_directory(std::string_view bytes) {
    directory_reader reader(bytes);
    if (reader.number(8) != bytes.size()) throw_compress_error(compress_errc::unexpected_error);
    std::uint64_t const count = reader.number(4);
    // Every record takes at least its fixed part: a larger count cannot fit.
    if (count > (bytes.size() - payload_header_fixed_bytes) / payload_record_fixed_bytes)
        throw_compress_error(compress_errc::unexpected_error);

    // Allocated only after the count has been checked, so a damaged count cannot demand memory out
    // of proportion to the buffer.
    std::vector<payload_entry> entries(static_cast<std::size_t>(count));
    for (auto& entry : entries) {
        entry.source_path = reader.text();
        entry.destination = reader.text();
        entry.kind = static_cast<std::uint32_t>(reader.number(4));
        entry.size = reader.number(8);
        entry.crc32 = static_cast<std::uint32_t>(reader.number(4));
        if (file_name_of(entry.source_path).empty())
            throw_compress_error(compress_errc::unexpected_error);
    }
    if (!reader.at_end()) throw_compress_error(compress_errc::unexpected_error);
    payload_total_size(bytes.size(), entries);  // rejects sizes that overflow
    return entries;
}

std::size_t directory_collector::collect(char const* data, std::size_t size) {
    // Works in two stages, the size field and then the rest, and never takes a byte of file data.
    // With a directory of 100 bytes and a block of 60, the calls take 8, then 52, then 40 from the
    // next block.
    std::uint64_t const wanted = bytes_.size() < 8 ? 8 : header_size_;
    std::size_t const take = static_cast<std::size_t>(std::min<std::uint64_t>(size, wanted - bytes_.size()));
    bytes_.append(data, take);
    if (bytes_.size() == 8 && header_size_ == 0) {
        header_size_ = read_le(bytes_.data(), 8);
        // The limits are checked before the size is used to reserve memory.
        if (header_size_ < payload_header_fixed_bytes || header_size_ > payload_max_header_size)
            throw_compress_error(compress_errc::unexpected_error);
        bytes_.reserve(static_cast<std::size_t>(header_size_));
    }
    return take;
}

std::uint64_t payload_total_size(std::uint64_t header_size, std::vector<payload_entry> const& entries) {
    std::uint64_t total = header_size;
    for (auto const& entry : entries) {
        // Compares with the room left, since the sum itself would wrap around unnoticed.
        if (entry.size > std::numeric_limits<std::uint64_t>::max() - total)
            throw_compress_error(compress_errc::unexpected_error);
        total += entry.size;
    }
    return total;
}
