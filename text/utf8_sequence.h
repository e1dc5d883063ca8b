// Decoding one UTF-8 sequence, in the two flavours the text-file facet uses:
// strict while it guesses the encoding of a file, lenient once the file is
// known to be UTF-8 (over-long forms, 5- and 6-byte sequences and CESU-style
// surrogate pairs accepted).
#pragma once

#include <cstddef>
#include <cstdint>

namespace kiv::txtf::details {

// `value` of a sequence whose bytes so far are a valid beginning.
inline constexpr std::int32_t need_more = -2;

struct utf8_sequence {
    std::int32_t value;   // the code point, U+FFFD when invalid, or need_more
    std::size_t length;   // bytes consumed
    bool valid;           // false: the bytes do not form a character
};

utf8_sequence decode_utf8(const char* p, const char* end, bool strict);

}  // namespace kiv::txtf::details
