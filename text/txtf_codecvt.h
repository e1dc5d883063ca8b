// The text-file conversion facet: wide strings in memory, UTF-8, UTF-16,
// UTF-32 or the locale's narrow code page on disk, with a byte-order mark and
// a line-end convention chosen by a mode word, and an automatic mode that
// finds the encoding of a file being read.
//
// Wide characters are UTF-16 units where wchar_t has 16 bits (Windows): a
// supplementary character is read as a surrogate pair, possibly across two
// calls. Where wchar_t has 32 bits a wide character holds a whole code point
// and no pair is ever produced; surrogate pairs handed to the writer are
// still joined.
#pragma once

#include <array>
#include <cstdint>
#include <cwchar>
#include <locale>
#include <string>
#include <string_view>

namespace kiv::txtf {

// Mode word fields.
inline constexpr std::uint32_t auto_detect = 0x0;
inline constexpr std::uint32_t utf8 = 0x1;
inline constexpr std::uint32_t utf16 = 0x2;
inline constexpr std::uint32_t utf32 = 0x4;
inline constexpr std::uint32_t narrow = 0x8;  // the locale's own wide/narrow conversion
inline constexpr std::uint32_t encoding_field = 0xF;

inline constexpr std::uint32_t bom_on = 0x10;  // same as the default
inline constexpr std::uint32_t bom_off = 0x20;
inline constexpr std::uint32_t bom_field = 0x30;

inline constexpr std::uint32_t crlf = 0x40;
inline constexpr std::uint32_t lf = 0x80;
inline constexpr std::uint32_t cr = 0x100;
inline constexpr std::uint32_t line_end_field = 0x1C0;

inline constexpr std::uint32_t little_endian = 0x400;
inline constexpr std::uint32_t big_endian = 0x800;
inline constexpr std::uint32_t byte_order_field = 0xC00;

// Unknown field values become 0; narrow text never carries a mark.
std::uint32_t normalise_mode(std::uint32_t mode);

// The conversion state: one 32-bit word at the start of the stream's
// mbstate_t, zero at the start of a file.
namespace state {
// bits 0-2: the encoding found or chosen
inline constexpr std::uint32_t encoding_mask = 0x7;
inline constexpr std::uint32_t enc_narrow = 1, enc_utf8 = 2, enc_utf16 = 3, enc_utf32 = 4;
// bits 3-4: the byte-order mark
inline constexpr std::uint32_t mark_mask = 0x18;
inline constexpr std::uint32_t mark_seen = 0x08, mark_none = 0x10;
// bits 5-7: the line-end style met so far
inline constexpr unsigned line_style_shift = 5;
inline constexpr std::uint32_t style_crlf = 1, style_lf = 2, style_cr = 3, style_mixed = 4;
// bits 8-9: the byte order
inline constexpr unsigned byte_order_shift = 8;
inline constexpr std::uint32_t order_little = 1, order_big = 2;
// bits 10-11: a character split across calls, bits 12-29 the unit that waits
inline constexpr unsigned split_shift = 10;
inline constexpr std::uint32_t split_high_surrogate = 1;  // writing: the first half of a pair
inline constexpr std::uint32_t split_low_surrogate = 2;   // reading: the second half to deliver
inline constexpr unsigned pending_shift = 12;
// bit 30: a CR was just read
inline constexpr std::uint32_t after_cr = 1u << 30;

std::uint32_t word(std::mbstate_t const& s);
void set_word(std::mbstate_t& s, std::uint32_t value);
}  // namespace state

template <class Char>
class codecvt;

template <>
class codecvt<wchar_t> : public std::codecvt<wchar_t, char, std::mbstate_t> {
public:
    using base_facet = std::codecvt<wchar_t, char, std::mbstate_t>;

    // `loc` supplies the narrow conversion; the facet keeps a copy of it.
    codecvt(std::uint32_t mode, std::locale const& loc, std::size_t refs = 0);

    std::uint32_t mode() const { return mode_; }

protected:
    ~codecvt() override;

    bool do_always_noconv() const noexcept override { return false; }
    int do_max_length() const noexcept override;
    int do_encoding() const noexcept override;
    result do_in(state_type& s, const char* from, const char* from_end, const char*& from_next,
                 wchar_t* to, wchar_t* to_end, wchar_t*& to_next) const override;
    result do_out(state_type& s, const wchar_t* from, const wchar_t* from_end,
                  const wchar_t*& from_next, char* to, char* to_end, char*& to_next) const override;
    result do_unshift(state_type& s, char* to, char* to_end, char*& to_next) const override;
    int do_length(state_type& s, const char* from, const char* end, std::size_t max) const override;

private:
    struct decoded;
    struct state_word;

    decoded decode(state_word& s, const char* p, const char* end) const;
    decoded detect_mark(state_word& s, const char* p, const char* end) const;
    decoded guess(state_word& s, const char* p, const char* end) const;
    decoded decode_as(std::uint32_t encoding, state_word& s, const char* p, const char* end) const;
    decoded decode_utf16(state_word& s, const char* p, const char* end) const;
    decoded decode_utf32(state_word& s, const char* p, const char* end) const;
    decoded decode_narrow(const char* p, const char* end) const;
    std::uint32_t byte_order(state_word& s) const;
    std::int32_t line_end(state_word& s, std::int32_t c) const;
    result convert_in(state_word& s, const char*& from, const char* from_end, wchar_t*& to,
                      wchar_t* to_end) const;

    // Appends the bytes of one code point; false when the output is too small.
    bool encode(state_word& s, char32_t c, char*& to, char* to_end) const;
    std::size_t put(state_word& s, std::uint32_t encoding, char32_t c, char* out) const;

    std::uint32_t mode_;
    std::locale locale_;
    base_facet const* narrow_;
    char replacement_ = '?';
    // What the narrow facet makes of each ASCII byte on its own (-1: not one
    // character): the automatic mode asks it for every byte of ASCII text.
    std::array<std::int32_t, 128> narrow_ascii_;
};

// The bytes of `text` as a text file of `mode` holds them from its start
// (the byte-order mark and line ends included), converted by the facet
// above: for a file written in one piece by the file layer.
std::string encode_text(std::wstring_view text, std::uint32_t mode);

}  // namespace kiv::txtf
