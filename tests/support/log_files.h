// Uninstall logs written by hand for the tests, in the bytes of the
// encodings the reader accepts.
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The 8-bit form of an ASCII path (test folders have ASCII names).
inline std::string ascii(std::wstring const& text) {
    std::string s;
    for (wchar_t c : text) s += static_cast<char>(c);
    return s;
}

// Lines joined with CR LF, each one ended by it.
inline std::string crlf_lines(std::vector<std::string> const& lines) {
    std::string text;
    for (auto const& line : lines) text += line + "\r\n";
    return text;
}

// UTF-16 of ASCII or Latin-1 text, little- or big-endian, with its mark.
inline std::string utf16_bytes(std::string_view text, bool big_endian = false) {
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        char units[2] = {c, '\0'};
        out += big_endian ? units[1] : units[0];
        out += big_endian ? units[0] : units[1];
    }
    return out;
}

// The same for wide text of UTF-16 units.
inline std::string utf16le_bytes(std::wstring_view text) {
    std::string out = "\xFF\xFE";
    for (wchar_t c : text) {
        out += static_cast<char>(static_cast<unsigned>(c) & 0xFF);
        out += static_cast<char>(static_cast<unsigned>(c) >> 8 & 0xFF);
    }
    return out;
}

// The six header lines of a log, as an earlier installation wrote them.
inline std::vector<std::string> log_header(std::string const& install_line,
                                           std::string const& install_folder,
                                           std::string const& shortcut_folder) {
    return {
        "// Uninstall Log File v1",
        "// ############ WARNING: Do not delete or modify this file. ############",
        "// Install " + install_line,
        "// Install Path : " + install_folder,
        "// Shortcut Path : " + shortcut_folder,
        "// " + std::string(100, '-'),
    };
}

inline std::vector<std::string> operator+(std::vector<std::string> a, std::vector<std::string> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
