/*
 * Decodes the sequence at the front of a byte range into one code point and reports how many bytes
 * it used. The lead byte fixes the length, continuation bytes add six bits each, and range checks
 * follow. In lenient mode a high surrogate is then joined with the three bytes after it. No state
 * is kept between calls, so a cut-off sequence consumes nothing and must be offered again from its
 * lead byte.
 */
#include "text/utf8_sequence.h"

namespace kiv::txtf::details {

namespace {

constexpr utf8_sequence invalid(std::size_t length) { return {0xFFFD, length, false}; }
constexpr utf8_sequence incomplete() { return {need_more, 0, true}; }

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The lenient decoder joins a high surrogate with the 3-byte low surrogate
// that follows it.
utf8_sequence join_surrogates(std::uint32_t high, const unsigned char* p, std::size_t avail) {
    std::uint32_t low = 0;
    for (std::size_t i = 3; i < 6; ++i) {
        if (i >= avail) return incomplete();
        unsigned char b = p[i];
        bool fits = i == 3 ? b == 0xED : i == 4 ? (b >= 0xB0 && b <= 0xBF) : is_continuation(b);
        // Only the high surrogate's three bytes are consumed, so whatever follows is decoded
        // afresh.
        if (!fits) return invalid(3);
        // ED A0 BD ED B8 80 gives high D83D and low DE00, joined as 1F600.
        low = (low << 6) | (i == 3 ? 0xD : b & 0x3F);
    }
    return {static_cast<std::int32_t>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00)), 6, true};
}

}  // namespace

// The range must not be empty: the lead byte is read unchecked.
utf8_sequence decode_utf8(const char* first, const char* end, bool strict) {
    auto p = reinterpret_cast<const unsigned char*>(first);
    const std::size_t avail = static_cast<std::size_t>(end - first);
    const unsigned lead = p[0];
    if (lead < 0x80) return {static_cast<std::int32_t>(lead), 1, true};
    if (lead < 0xC0 || (strict && lead < 0xC2)) return invalid(1);

    std::size_t length;
    std::uint32_t value;
    if (lead < 0xE0) length = 2, value = lead & 0x1F;
    else if (lead < 0xF0) length = 3, value = lead & 0x0F;
    else if (lead < 0xF8) length = 4, value = lead & 0x07;
    else if (lead < 0xFC) length = 5, value = lead & 0x03;
    else length = 6, value = lead & 0x01;

    // A byte that cannot continue the sequence ends it at once, even before
    // the rest has arrived.
    std::size_t i = 1;
    for (; i < length && i < avail; ++i) {
        if (!is_continuation(p[i])) return invalid(i);
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Tested before the length check so that E0 80 fails at once instead of waiting for a third
    // byte.
    if (strict && avail > 1) {
        const unsigned second = p[1];
        const bool over_long = (lead == 0xE0 && second < 0xA0) || (lead == 0xF0 && second < 0x90);
        const bool surrogate = lead == 0xED && second >= 0xA0;
        const bool too_large = (lead == 0xF4 && second >= 0x90) || lead > 0xF4;
        if (over_long || surrogate || too_large) return invalid(i);
    }
    if (i < length) return incomplete();
    if (value > 0x10FFFF) return invalid(length);
    if (value >= 0xD800 && value <= 0xDFFF) {
        if (value <= 0xDBFF && length == 3) return join_surrogates(value, p, avail);
        return invalid(length);
    }
    return {static_cast<std::int32_t>(value), length, true};
}

}  // namespace kiv::txtf::details
