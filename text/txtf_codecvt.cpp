/*
 * Converts between the bytes of a text file and wide characters as a locale facet, settling
 * encoding, byte-order mark, byte order and line ends on the way. Reading goes from `do_in`
 * through `convert_in` to `decode`, which picks a decoder and folds line ends to LF; writing goes
 * from `do_out` through `encode` to `put`. What is learned about the file is packed into a 32-bit
 * word in the caller's `mbstate_t`. Calls must therefore pass the same state along, and output
 * that continues from a reading state keeps the form found there.
 */
#include "text/txtf_codecvt.h"

#include "text/utf8_sequence.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kiv::txtf {

namespace {

// With a 16-bit `wchar_t`, characters above U+FFFF take a surrogate pair; otherwise one unit holds
// any of them.
constexpr bool wide_is_utf16 = sizeof(wchar_t) == 2;

constexpr std::int32_t replacement_char = 0xFFFD;
constexpr std::int32_t byte_order_mark = 0xFEFF;
constexpr std::int32_t carriage_return = 0x0D;
constexpr std::int32_t line_feed = 0x0A;
// A decoded value that produces no character (a mark, the LF of a CR LF).
constexpr std::int32_t no_char = -1;
using details::need_more;

bool is_high_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(std::uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
bool is_surrogate(std::uint32_t u) { return u >= 0xD800 && u <= 0xDFFF; }
// Both arguments must already be known as surrogates. D83D and DE00 give 0x10000 + 0xF400 + 0x200
// = U+1F600.
char32_t join(std::uint32_t high, std::uint32_t low) {
    return 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
}
// U+FFFE, U+FFFF and the last two code points of every other plane.
bool is_noncharacter_end(std::uint32_t c) { return (c & 0xFFFE) == 0xFFFE; }

// The cast keeps bytes from 0x80 up from being sign-extended where char is signed.
std::uint32_t byte_at(const char* p, std::size_t i) { return static_cast<unsigned char>(p[i]); }

// The encoding of a normalised mode word, in the numbering of the state word.
std::uint32_t mode_encoding(std::uint32_t mode) {
    switch (mode & encoding_field) {
    case utf8: return state::enc_utf8;
    case utf16: return state::enc_utf16;
    case utf32: return state::enc_utf32;
    case narrow: return state::enc_narrow;
    // Zero tells the callers that the mode fixes no encoding, so the state word has to decide.
    default: return 0;
    }
}

bool line_end_is_single(std::uint32_t mode) {
    auto field = mode & line_end_field;
    return field == lf || field == cr;
}

}  // namespace

// Reduces a caller's mode word to the combinations the rest of the code handles: an unknown field
// value falls back to zero or to `auto_detect`, and bits outside the four fields are dropped.
std::uint32_t normalise_mode(std::uint32_t mode) {
    std::uint32_t encoding = mode & encoding_field;
    if (encoding != utf8 && encoding != utf16 && encoding != utf32 && encoding != narrow)
        encoding = auto_detect;
    std::uint32_t bom = mode & bom_field;
    // Narrow text never gets a mark, so its field is forced to `bom_off`; for the other encodings
    // a field with all its bits set counts as unset.
    if (bom == bom_field || encoding == narrow) bom = encoding == narrow ? bom_off : 0;
    std::uint32_t line_end = mode & line_end_field;
    if (line_end != crlf && line_end != lf && line_end != cr) line_end = 0;
    std::uint32_t order = mode & byte_order_field;
    if (order == byte_order_field) order = 0;
    return encoding | bom | line_end | order;
}

namespace state {

// The state word is copied to and from the first four bytes of the caller's `mbstate_t`, which
// must have room for it. In a value-initialised state it reads as zero, meaning that nothing is
// known yet.
static_assert(sizeof(std::mbstate_t) >= sizeof(std::uint32_t));

std::uint32_t word(std::mbstate_t const& s) {
    std::uint32_t value;
    std::memcpy(&value, &s, sizeof value);
    return value;
}

void set_word(std::mbstate_t& s, std::uint32_t value) { std::memcpy(&s, &value, sizeof value); }

}  // namespace state

// The fields of the conversion state, read and changed in place.
struct codecvt<wchar_t>::state_word {
    // A copy of the caller's word: changes reach the caller only through `state::set_word`, and a
    // plain copy of this struct serves as a snapshot to go back to.
    std::uint32_t bits;

    std::uint32_t encoding() const { return bits & state::encoding_mask; }
    // Encoding and mark values already sit at their place in the word, while line style, order and
    // split are small numbers shifted into place.
    void set_encoding(std::uint32_t e) { bits = (bits & ~state::encoding_mask) | e; }
    std::uint32_t mark() const { return bits & state::mark_mask; }
    void set_mark(std::uint32_t m) { bits = (bits & ~state::mark_mask) | m; }
    std::uint32_t line_style() const { return (bits >> state::line_style_shift) & 7; }
    // Records the style met now; a second, different style makes it mixed.
    void note_line_style(std::uint32_t style) {
        std::uint32_t old = line_style();
        // LF after LF stays LF, and CR after LF gives mixed. Once mixed, it stays mixed, because
        // no later single style equals it.
        std::uint32_t now = old == 0 || old == style ? style : state::style_mixed;
        bits = (bits & ~(7u << state::line_style_shift)) | (now << state::line_style_shift);
    }
    std::uint32_t order() const { return (bits >> state::byte_order_shift) & 3; }
    void set_order(std::uint32_t o) {
        bits = (bits & ~(3u << state::byte_order_shift)) | (o << state::byte_order_shift);
    }
    std::uint32_t split() const { return (bits >> state::split_shift) & 3; }
    std::uint32_t pending() const { return (bits >> state::pending_shift) & 0x3FFFF; }
    // Kind and unit change together, so a pending unit is never left behind without the kind that
    // says how to use it.
    void set_split(std::uint32_t kind, std::uint32_t unit) {
        constexpr std::uint32_t mask = (3u << state::split_shift) | (0x3FFFFu << state::pending_shift);
        bits = (bits & ~mask) | (kind << state::split_shift) | (unit << state::pending_shift);
    }
    void clear_split() { set_split(0, 0); }
    bool after_cr() const { return bits & state::after_cr; }
    void set_after_cr(bool on) { bits = on ? bits | state::after_cr : bits & ~state::after_cr; }
};

struct codecvt<wchar_t>::decoded {
    std::int32_t value;  // code point, no_char or need_more
    std::size_t length;  // bytes consumed
};

// Settles which facet handles narrow text and tabulates how it reads the lowest byte values.
// `narrow_` points to a facet that a locale owns, so it is valid only as long as `locale_` keeps
// that facet alive.
codecvt<wchar_t>::codecvt(std::uint32_t mode, std::locale const& loc, std::size_t refs)
    : base_facet(refs), mode_(normalise_mode(mode)), locale_(loc) {
    auto const& own = std::use_facet<base_facet>(locale_);
    // Built from a locale that already holds this facet: convert through the
    // narrow facet underneath it.
    if (auto const* text = dynamic_cast<codecvt const*>(&own))
        narrow_ = text->narrow_;
    else
        narrow_ = &own;
    // Each byte is converted alone from a fresh state. One that does not give exactly one complete
    // unit that is no surrogate is marked -1, and `decode_narrow` then asks the facet each time.
    for (std::size_t b = 0; b < narrow_ascii_.size(); ++b) {
        const char byte = static_cast<char>(b);
        std::mbstate_t ns{};
        const char* next;
        wchar_t unit;
        wchar_t* unit_end;
        auto r = narrow_->in(ns, &byte, &byte + 1, next, &unit, &unit + 1, unit_end);
        const bool one = r == ok && next == &byte + 1 && unit_end == &unit + 1 &&
                         !is_surrogate(static_cast<std::uint32_t>(unit));
        narrow_ascii_[b] = one ? static_cast<std::int32_t>(unit) : -1;
    }
}

codecvt<wchar_t>::~codecvt() = default;

// ---------------------------------------------------------------- reading

std::uint32_t codecvt<wchar_t>::byte_order(state_word& s) const {
    // An order already in the state, from a mark or an earlier character, wins. Otherwise the mode
    // decides, with little-endian unless it says big-endian, and the choice is kept for the
    // characters that follow.
    if (s.order() == 0) {
        std::uint32_t field = mode_ & byte_order_field;
        s.set_order(field == big_endian ? state::order_big : state::order_little);
    }
    return s.order();
}

codecvt<wchar_t>::decoded codecvt<wchar_t>::decode_utf16(state_word& s, const char* p,
                                                         const char* end) const {
    const std::size_t avail = static_cast<std::size_t>(end - p);
    // A length of 0 with `need_more` consumes nothing; the same bytes must be offered again with
    // more behind them.
    if (avail < 2) return {need_more, 0};
    const bool big = byte_order(s) == state::order_big;
    auto unit = [&](std::size_t i) {
        return big ? byte_at(p, i) << 8 | byte_at(p, i + 1) : byte_at(p, i + 1) << 8 | byte_at(p, i);
    };
    const std::uint32_t first = unit(0);
    // A low half with no high half before it costs only its own two bytes, so decoding resumes at
    // the next unit.
    if (is_low_surrogate(first)) return {replacement_char, 2};
    if (!is_high_surrogate(first)) return {static_cast<std::int32_t>(first), 2};
    if (avail < 4) return {need_more, 0};
    const std::uint32_t second = unit(2);
    // The second unit is not consumed: for D800 0041 this returns U+FFFD, and the next call still
    // reads `A`.
    if (!is_low_surrogate(second)) return {replacement_char, 2};
    return {static_cast<std::int32_t>(join(first, second)), 4};
}

codecvt<wchar_t>::decoded codecvt<wchar_t>::decode_utf32(state_word& s, const char* p,
                                                         const char* end) const {
    if (end - p < 4) return {need_more, 0};
    const bool big = byte_order(s) == state::order_big;
    std::uint32_t value = 0;
    // The shifts run 24, 16, 8, 0 for big-endian and 0, 8, 16, 24 for little-endian.
    for (std::size_t i = 0; i < 4; ++i)
        value |= byte_at(p, i) << (big ? 24 - 8 * i : 8 * i);
    if (value > 0x10FFFF || is_surrogate(value)) return {replacement_char, 4};
    return {static_cast<std::int32_t>(value), 4};
}

codecvt<wchar_t>::decoded codecvt<wchar_t>::decode_narrow(const char* p, const char* end) const {
    // The locale's facet is offered one byte more each time it answers that
    // the character is incomplete; no character of its needs more than its
    // max_length bytes.
    const auto first = byte_at(p, 0);
    // Bytes found in the table skip the facet call altogether.
    if (first < narrow_ascii_.size() && narrow_ascii_[first] >= 0) return {narrow_ascii_[first], 1};
    const std::size_t limit = static_cast<std::size_t>(std::max(1, narrow_->max_length()));
    for (std::size_t n = 1;; ++n) {
        if (n > static_cast<std::size_t>(end - p)) return {need_more, 0};
        // Every try offers the character from its first byte again, so it must also begin with a
        // fresh state.
        std::mbstate_t ns{};
        const char* next = p;
        // Two units leave room for a surrogate pair where `wchar_t` has 16 bits.
        wchar_t units[2];
        wchar_t* units_end = units;
        auto r = narrow_->in(ns, p, p + n, next, units, units + 2, units_end);
        if (r == ok && next > p) {
            const auto length = static_cast<std::size_t>(next - p);
            const auto count = units_end - units;
            // Bytes that the facet accepts without giving a unit are consumed and produce nothing.
            if (count == 0) return {no_char, length};
            const auto first = static_cast<std::uint32_t>(units[0]);
            if (count == 2 && wide_is_utf16 && is_high_surrogate(first) &&
                is_low_surrogate(static_cast<std::uint32_t>(units[1])))
                return {static_cast<std::int32_t>(join(first, units[1])), length};
            if (count == 1 && !is_surrogate(first) && first <= 0x10FFFF)
                return {static_cast<std::int32_t>(first), length};
            return {replacement_char, length};
        }
        // An `ok` that consumed nothing is treated like `partial`: one more byte is offered until
        // the limit is reached.
        if ((r == partial || r == ok) && n < limit) continue;
        // Only one byte is given up, so a bad lead byte does not swallow a valid character after
        // it.
        return {replacement_char, 1};
    }
}

codecvt<wchar_t>::decoded codecvt<wchar_t>::decode_as(std::uint32_t encoding, state_word& s,
                                                      const char* p, const char* end) const {
    switch (encoding) {
    case state::enc_utf8: {
        auto u = details::decode_utf8(p, end, false);
        return {u.value, u.length};
    }
    case state::enc_utf16: return decode_utf16(s, p, end);
    case state::enc_utf32: return decode_utf32(s, p, end);
    default: return decode_narrow(p, end);
    }
}

// Looks for a byte-order mark at the start of a file of unknown encoding.
// Returns the mark's length with no_char, need_more, or a length of 0 when
// there is none (then recorded as such).
codecvt<wchar_t>::decoded codecvt<wchar_t>::detect_mark(state_word& s, const char* p,
                                                        const char* end) const {
    const std::size_t avail = static_cast<std::size_t>(end - p);
    // Records all that a mark tells. UTF-8 passes an order of 0, which leaves that field unset.
    auto found = [&](std::uint32_t encoding, std::uint32_t order, std::size_t length) {
        s.set_encoding(encoding);
        if (order) s.set_order(order);
        s.set_mark(state::mark_seen);
        return decoded{no_char, length};
    };
    // Whether the bytes present begin `mark`: a short file that cannot be one
    // is decoded as it is rather than waited on.
    auto begins = [&](std::initializer_list<unsigned char> mark) {
        std::size_t i = 0;
        for (unsigned char b : mark) {
            if (i == avail) break;
            if (byte_at(p, i++) != b) return false;
        }
        return true;
    };
    switch (byte_at(p, 0)) {
    case 0x00:
        if (begins({0x00, 0x00, 0xFE, 0xFF})) {
            if (avail < 4) return {need_more, 0};
            return found(state::enc_utf32, state::order_big, 4);
        }
        break;
    case 0xEF: {
        auto u = details::decode_utf8(p, end, true);
        if (u.value == need_more) return {need_more, 0};
        if (u.valid && u.value == byte_order_mark) return found(state::enc_utf8, 0, 3);
        break;
    }
    case 0xFE:
        if (avail < 2) return {need_more, 0};
        if (byte_at(p, 1) == 0xFF) return found(state::enc_utf16, state::order_big, 2);
        break;
    case 0xFF:
        // UTF-32 must be tried before UTF-16 because FF FE begins both marks: FF FE 00 00 is
        // UTF-32, while FF FE 41 00 is a UTF-16 mark followed by `A`. With FF FE alone the answer
        // has to wait for more bytes.
        if (begins({0xFF, 0xFE, 0x00, 0x00})) {
            if (avail < 4) return {need_more, 0};
            return found(state::enc_utf32, state::order_little, 4);
        }
        // Two bytes are sure to be present here, since a lone FF matches the longer mark so far
        // and has already returned.
        if (byte_at(p, 1) == 0xFE) return found(state::enc_utf16, state::order_little, 2);
        break;
    }
    // From here on the state is no longer 0 in this field, so later characters are not searched
    // for a mark.
    s.set_mark(state::mark_none);
    return {no_char, 0};
}

// Guesses between UTF-8 and the narrow code page from the bytes of one
// character. Plain ASCII, read the same either way, decides nothing yet.
codecvt<wchar_t>::decoded codecvt<wchar_t>::guess(state_word& s, const char* p,
                                                  const char* end) const {
    auto u = details::decode_utf8(p, end, true);
    if (u.value == need_more) return {need_more, 0};
    // Bytes that cannot be UTF-8 settle the question for the rest of the file, and the same bytes
    // are read again as narrow text.
    if (!u.valid) {
        s.set_encoding(state::enc_narrow);
        return decode_narrow(p, end);
    }
    // A valid sequence of several bytes is taken as proof of UTF-8, as narrow text seldom forms
    // one by chance.
    if (u.length > 1) {
        s.set_encoding(state::enc_utf8);
        return {u.value, u.length};
    }
    auto n = decode_narrow(p, end);
    if (n.value == need_more) return n;
    // Both readings agree, so no encoding is recorded and the next character is guessed afresh.
    if (n.value == u.value && n.length == u.length) return n;
    // A single byte that both readings accept but understand differently goes to the narrow code
    // page; UTF-8 wins only when that page cannot read it.
    if (n.value != replacement_char) {
        s.set_encoding(state::enc_narrow);
        return n;
    }
    s.set_encoding(state::enc_utf8);
    return {u.value, u.length};
}

// Folds the line ends of a file to LF and records the style met, which `encode` later uses for the
// line ends it writes.
std::int32_t codecvt<wchar_t>::line_end(state_word& s, std::int32_t c) const {
    if (c == no_char) return c;
    // In these modes each CR and each LF is a line end of its own, so a CR LF gives two.
    if (line_end_is_single(mode_)) {
        if (c == carriage_return) s.note_line_style(state::style_cr);
        else if (c == line_feed) s.note_line_style(state::style_lf);
        else return c;
        return line_feed;
    }
    const bool after_cr = s.after_cr();
    // Updated for every character that gets this far, so the flag speaks only of the one directly
    // before.
    s.set_after_cr(c == carriage_return);
    if (after_cr && c != line_feed) s.note_line_style(state::style_cr);  // a lone CR
    // The LF is given out at the CR, without waiting for what follows. In CR LF the CR yields the
    // line end and the LF after it yields `no_char`; the style is recorded only at that second
    // step.
    if (c == carriage_return) return line_feed;
    if (c == line_feed) {
        s.note_line_style(after_cr ? state::style_crlf : state::style_lf);
        return after_cr ? no_char : line_feed;
    }
    return c;
}

codecvt<wchar_t>::decoded codecvt<wchar_t>::decode(state_word& s, const char* p,
                                                   const char* end) const {
    // Only the first character can be a mark. Once the state says seen or none, U+FEFF passes
    // through as an ordinary character.
    const bool mark_possible = s.mark() == 0 && (mode_ & bom_field) != bom_off;
    std::uint32_t encoding = mode_encoding(mode_);
    // The mode's encoding has priority; the one recorded in the state counts only when the mode
    // leaves it open.
    if (encoding == 0) encoding = s.encoding();
    decoded d;
    if (encoding == 0) {
        if (mark_possible) {
            d = detect_mark(s, p, end);
            if (d.value == need_more || d.length > 0) return d;
        }
        d = guess(s, p, end);
    } else {
        d = decode_as(encoding, s, p, end);
        if (d.value != need_more && encoding != state::enc_narrow && mark_possible) {
            // With a known encoding the mark is decoded like any character and then dropped, so
            // `detect_mark` is not needed.
            if (d.value == byte_order_mark) {
                s.set_mark(state::mark_seen);
                return {no_char, d.length};
            }
            s.set_mark(state::mark_none);
        }
    }
    if (d.value == need_more) return d;
    d.value = line_end(s, d.value);
    // The sign test matters: `no_char` is -1, whose low 16 bits match the noncharacter pattern,
    // and without the test it would come out as a visible U+FFFD.
    if (d.value >= 0 && is_noncharacter_end(static_cast<std::uint32_t>(d.value)))
        d.value = replacement_char;
    return d;
}

// Decodes characters until input or room runs out, moving `from` and `to` along. `ok` means that
// all the bytes were used, `partial` that more input or more room is needed.
codecvt<wchar_t>::result codecvt<wchar_t>::convert_in(state_word& s, const char*& from,
                                                      const char* from_end, wchar_t*& to,
                                                      wchar_t* to_end) const {
    for (;;) {
        if (s.split() == state::split_low_surrogate) {
            // The last byte of the character was left for this moment.
            if (to == to_end || from == from_end) return partial;
            *to++ = static_cast<wchar_t>(s.pending());
            s.clear_split();
            ++from;
            continue;
        }
        if (from == from_end) return ok;
        if (to == to_end) return partial;
        // Decoding may record an order or the lack of a mark before it finds the character
        // incomplete. Going back to the snapshot lets the next call start on the same bytes as if
        // for the first time.
        const state_word before = s;
        const decoded d = decode(s, from, from_end);
        if (d.value == need_more) {
            s = before;
            return partial;
        }
        if (d.value == no_char) {
            // A mark or the LF of a CR LF uses up input but no room.
            from += d.length;
            continue;
        }
        const auto c = static_cast<std::uint32_t>(d.value);
        if (wide_is_utf16 && c > 0xFFFF) {
            const auto high = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            const auto low = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            *to++ = high;
            // With room for one unit, U+1F600 in UTF-8 writes D83D, keeps DE00 in the state and
            // consumes three of its four bytes. The last byte is taken when DE00 goes out, so the
            // input position shows that something is still to come.
            if (to == to_end) {
                s.set_split(state::split_low_surrogate, static_cast<std::uint32_t>(low));
                from += d.length - 1;
                return partial;
            }
            *to++ = low;
        } else {
            *to++ = static_cast<wchar_t>(c);
        }
        from += d.length;
    }
}

codecvt<wchar_t>::result codecvt<wchar_t>::do_in(state_type& st, const char* from,
                                                 const char* from_end, const char*& from_next,
                                                 wchar_t* to, wchar_t* to_end,
                                                 wchar_t*& to_next) const {
    state_word s{state::word(st)};
    const auto r = convert_in(s, from, from_end, to, to_end);
    // Written back after `partial` too, because a low surrogate still to be delivered exists only
    // in the state.
    state::set_word(st, s.bits);
    from_next = from;
    to_next = to;
    return r;
}

// Finds how many bytes make up to `max` wide characters by really converting them into a scratch
// buffer, at most 64 at a time. The state advances just as it does in `do_in`.
int codecvt<wchar_t>::do_length(state_type& st, const char* from, const char* end,
                                std::size_t max) const {
    state_word s{state::word(st)};
    const char* p = from;
    std::array<wchar_t, 64> buffer;
    while (max > 0 && p < end) {
        wchar_t* out = buffer.data();
        const char* before = p;
        // The room is capped at `max`, so `produced` cannot exceed it and the subtraction below
        // cannot wrap.
        convert_in(s, p, end, out, buffer.data() + std::min(max, buffer.size()));
        const auto produced = static_cast<std::size_t>(out - buffer.data());
        // A mark produces nothing but moves `p`, and a pending surrogate produces a unit, so both
        // count as progress.
        if (p == before && produced == 0) break;  // the rest is an incomplete character
        max -= produced;
    }
    state::set_word(st, s.bits);
    return static_cast<int>(p - from);
}

// ---------------------------------------------------------------- writing

std::size_t codecvt<wchar_t>::put(state_word& s, std::uint32_t encoding, char32_t c,
                                  char* out) const {
    // `put` does not check for room: `out` must hold the longest form of a character, which
    // `encode` ensures with its local array.
    auto bytes = [&](std::initializer_list<std::uint32_t> list) {
        std::size_t n = 0;
        for (auto b : list) out[n++] = static_cast<char>(b);
        return n;
    };
    switch (encoding) {
    case state::enc_utf8:
        if (c < 0x80) return bytes({c});
        if (c < 0x800) return bytes({0xC0 | c >> 6, 0x80 | (c & 0x3F)});
        // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        if (c < 0x10000) return bytes({0xE0 | c >> 12, 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F)});
        return bytes({0xF0 | c >> 18, 0x80 | (c >> 12 & 0x3F), 0x80 | (c >> 6 & 0x3F), 0x80 | (c & 0x3F)});
    case state::enc_utf16: {
        const bool big = byte_order(s) == state::order_big;
        auto unit = [&](std::uint32_t u, char* at) {
            at[big ? 0 : 1] = static_cast<char>(u >> 8);
            at[big ? 1 : 0] = static_cast<char>(u & 0xFF);
        };
        if (c < 0x10000) {
            unit(c, out);
            return 2;
        }
        unit(0xD800 + ((c - 0x10000) >> 10), out);
        unit(0xDC00 + ((c - 0x10000) & 0x3FF), out + 2);
        return 4;
    }
    case state::enc_utf32: {
        const bool big = byte_order(s) == state::order_big;
        for (std::size_t i = 0; i < 4; ++i)
            out[i] = static_cast<char>(c >> (big ? 24 - 8 * i : 8 * i));
        return 4;
    }
    default: {
        wchar_t units[2] = {};
        std::size_t count = 1;
        if (wide_is_utf16 && c > 0xFFFF) {
            units[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
            units[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
            count = 2;
        } else {
            units[0] = static_cast<wchar_t>(c);
        }
        // The facet writes here first, so a conversion that fails halfway leaves nothing in `out`.
        std::array<char, 32> converted;
        std::mbstate_t ns{};
        const wchar_t* next = units;
        char* converted_end = converted.data();
        auto r = narrow_->out(ns, units, units + count, next, converted.data(),
                              converted.data() + converted.size(), converted_end);
        if (r == ok && next == units + count) {
            const auto n = static_cast<std::size_t>(converted_end - converted.data());
            std::memcpy(out, converted.data(), n);
            return n;
        }
        // A character that the narrow facet cannot express becomes the replacement byte, or
        // disappears when that is 0.
        if (replacement_ == 0) return 0;
        out[0] = replacement_;
        return 1;
    }
    }
}

// Writes one character together with the mark or line end that belongs to it. On false nothing has
// reached `to`, but `s` may have changed, so the caller must restore it.
bool codecvt<wchar_t>::encode(state_word& s, char32_t c, char*& to, char* to_end) const {
    if (c == carriage_return) return true;  // line ends come from the LF alone
    std::uint32_t encoding = mode_encoding(mode_);
    if (encoding == 0) {
        encoding = s.encoding();
        if (encoding == 0) {
            // When neither the mode nor earlier reading names an encoding, output becomes narrow
            // and stays so.
            encoding = state::enc_narrow;
            s.set_encoding(encoding);
        }
    }
    // At most three sequences are gathered, a mark, a CR and an LF. The longest possible one is
    // the 32 bytes of a narrow conversion, so 96 bytes are enough.
    std::array<char, 128> sequence;
    std::size_t n = 0;
    // The mark goes before the first character only. A file that was read without one has this
    // field set already and does not gain one.
    if (s.mark() == 0) {
        if (encoding != state::enc_narrow && (mode_ & bom_field) != bom_off) {
            n += put(s, encoding, byte_order_mark, sequence.data() + n);
            s.set_mark(state::mark_seen);
        } else {
            s.set_mark(state::mark_none);
        }
    }
    if (is_noncharacter_end(c)) c = replacement_char;
    if (c == line_feed) {
        // The style already in the state comes first, then the mode's, then CR LF. A mixed style
        // equals neither LF nor CR below, so it writes CR LF as well.
        std::uint32_t style = s.line_style();
        if (style == 0) {
            auto field = mode_ & line_end_field;
            style = field == lf ? state::style_lf : field == cr ? state::style_cr : state::style_crlf;
        }
        s.note_line_style(style);
        if (style != state::style_lf) n += put(s, encoding, carriage_return, sequence.data() + n);
        if (style != state::style_cr) n += put(s, encoding, line_feed, sequence.data() + n);
    } else {
        n += put(s, encoding, c, sequence.data() + n);
    }
    // Everything gathered is written whole or not at all, so a full buffer never separates a CR
    // from its LF.
    if (static_cast<std::size_t>(to_end - to) < n) return false;
    std::memcpy(to, sequence.data(), n);
    to += n;
    return true;
}

// Joins surrogates into characters and hands them to `encode` one at a time; halves without a
// partner and values above U+10FFFF become U+FFFD.
codecvt<wchar_t>::result codecvt<wchar_t>::do_out(state_type& st, const wchar_t* from,
                                                  const wchar_t* from_end,
                                                  const wchar_t*& from_next, char* to,
                                                  char* to_end, char*& to_next) const {
    state_word s{state::word(st)};
    result r = ok;
    while (from < from_end) {
        const auto unit = static_cast<std::uint32_t>(*from);
        const state_word before = s;
        char32_t c;
        std::size_t used = 1;
        if (s.split() == state::split_high_surrogate) {
            // The first half of a pair came at the end of the last call.
            const bool pairs = is_low_surrogate(unit);
            c = pairs ? join(s.pending(), unit) : replacement_char;
            // When this unit does not complete the pair, the held half alone becomes U+FFFD and
            // `used` is 0, so the loop looks at the unit again by itself.
            used = pairs ? 1 : 0;
            s.clear_split();
        } else if (is_high_surrogate(unit)) {
            if (from + 1 == from_end) {
                // The half counts as consumed and lives on in the state until the next call brings
                // its partner.
                s.set_split(state::split_high_surrogate, unit);
                ++from;
                break;
            }
            const auto next = static_cast<std::uint32_t>(from[1]);
            const bool pairs = is_low_surrogate(next);
            c = pairs ? join(unit, next) : replacement_char;
            used = pairs ? 2 : 1;
        } else if (is_surrogate(unit) || unit > 0x10FFFF) {
            c = replacement_char;
        } else {
            c = unit;
        }
        if (!encode(s, c, to, to_end)) {
            // Takes back a mark, style or split recorded for the character that did not fit;
            // otherwise the retry would omit the mark or lose the held half.
            s = before;
            r = partial;
            break;
        }
        from += used;
    }
    // A held half makes the answer `partial` even though all the input was taken.
    if (s.split() != 0) r = partial;
    state::set_word(st, s.bits);
    from_next = from;
    to_next = to;
    return r;
}

codecvt<wchar_t>::result codecvt<wchar_t>::do_unshift(state_type& st, char* to, char*,
                                                      char*& to_next) const {
    // No bytes are needed to close the text. Half a pair still held at the end can no longer be
    // completed, which makes it an error.
    to_next = to;
    return state_word{state::word(st)}.split() != 0 ? error : ok;
}

// ---------------------------------------------------------------- sizes

int codecvt<wchar_t>::do_encoding() const noexcept {
    // As the standard defines it, -1 stands for an encoding that depends on state, 0 for a varying
    // number of bytes per character, and a positive number for a fixed one. A possible mark or a
    // line end left open gives -1; CR LF, two characters read as one, gives 0.
    if ((mode_ & bom_field) != bom_off || (mode_ & line_end_field) == 0) return -1;
    if ((mode_ & line_end_field) == crlf) return 0;
    switch (mode_ & encoding_field) {
    case utf32: return 4;
    case narrow: return narrow_->encoding();
    default: return 0;
    }
}

int codecvt<wchar_t>::do_max_length() const noexcept {
    const bool no_mark = (mode_ & bom_field) == bom_off;
    const bool single = line_end_is_single(mode_);
    const int facet = narrow_->max_length();
    switch (mode_ & encoding_field) {
    case utf8: return no_mark ? 6 : 9;
    case utf16: return no_mark ? 4 : 6;
    // A character takes 4 bytes, or 8 as CR LF, and a mark before it adds 4 more, hence 4, 8 and
    // 12.
    case utf32: return single ? (no_mark ? 4 : 8) : (no_mark ? 8 : 12);
    case narrow: return single ? facet : 2 * facet;
    default:
        if (!single) return std::max(2 * facet, no_mark ? 8 : 12);
        return std::max(2 * facet, no_mark ? 6 : 9);
    }
}

// Converts a whole text in pieces of up to 4096 bytes. One state is carried through all the calls,
// so the mark appears only once; an empty text gives no bytes, not even a mark.
std::string encode_text(std::wstring_view text, std::uint32_t mode) {
    std::locale const with_facet(std::locale(), new codecvt<wchar_t>(mode, std::locale()));
    auto const& facet = std::use_facet<std::codecvt<wchar_t, char, std::mbstate_t>>(with_facet);
    std::mbstate_t state{};
    std::string bytes;
    char buffer[4096];
    wchar_t const* from = text.data();
    wchar_t const* const end = from + text.size();
    while (from < end) {
        wchar_t const* next = from;
        char* written = buffer;
        auto const result = facet.out(state, from, end, next, buffer, buffer + sizeof buffer, written);
        bytes.append(buffer, written);
        // `partial` is normal when the buffer fills up, so the loop ends only on an error or on a
        // call that neither read nor wrote, which would otherwise repeat forever.
        if (result == std::codecvt_base::error || (next == from && written == buffer)) break;
        from = next;
    }
    return bytes;
}

}  // namespace kiv::txtf
