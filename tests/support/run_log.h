// Reading a /LOG= file back: the log box's own lines apart from the
// time-stamped troubleshooting lines between them.
#pragma once

#include "support/scratch_folder.h"
#include "winsys/trace.h"
#include "winsys/utf8_text.h"

#include <string>
#include <vector>

// The lines of a /LOG= file, each with its line end: the log box's own
// lines (as the box showed them), or the troubleshooting lines between them.
inline std::vector<std::wstring> log_lines(std::wstring const& path, bool trace) {
    std::wstring const text = kiv::utf8_to_wide(read_bytes(path));
    std::vector<std::wstring> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t const end = text.find(L'\n', at);
        std::size_t const next = end == std::wstring::npos ? text.size() : end + 1;
        std::wstring line = text.substr(at, next - at);
        if (kiv::is_trace_line(line) == trace) lines.push_back(std::move(line));
        at = next;
    }
    return lines;
}

inline std::wstring log_text(std::wstring const& path) {
    std::wstring text;
    for (auto const& line : log_lines(path, false)) text += line;
    return text;
}

// The troubleshooting lines without their time stamps ("INFO ...").
inline std::wstring trace_text(std::wstring const& path) {
    std::wstring text;
    for (auto const& line : log_lines(path, true)) text += line.substr(25);
    return text;
}
