/*
 * Takes paths apart and joins them purely as text, without asking the file system. The functions
 * that return views point into the caller's string, which must outlive the result. A root is
 * recognised by its shape alone, and climbing to a parent stops there.
 */
#include "text/path_text.h"

namespace {

bool is_drive_letter(wchar_t c) noexcept {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Length of the root at the start of `path`: "C:\" 3, "\" or "/" 1, else 0.
std::size_t root_length(std::wstring_view path) noexcept {
    // `C:` and `C:a` fail this test for want of a separator and count as having no root.
    if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == L':' &&
        is_path_separator(path[2]))
        return 3;
    if (!path.empty() && is_path_separator(path[0])) return 1;
    return 0;
}

}  // namespace

std::wstring join_path(std::wstring_view folder, std::wstring_view name) {
    std::wstring joined(folder);
    // A folder such as `C:\` already ends in a separator and gets no second one.
    if (!joined.empty() && !is_path_separator(joined.back())) joined += path_separator;
    joined += name;
    return joined;
}

std::wstring_view file_name_of(std::wstring_view path) noexcept {
    auto const last = path.find_last_of(L"\\/");
    return last == std::wstring_view::npos ? path : path.substr(last + 1);
}

std::wstring_view parent_of(std::wstring_view path) noexcept {
    // The root is a floor for all three loops. `C:\a\b\` loses its last separator, then `b`, then
    // the separator before it, leaving `C:\a`; `C:\a` stops at length 3 as `C:\`, and a bare `a`
    // becomes empty.
    std::size_t const root = root_length(path);
    std::size_t end = path.size();
    while (end > root && is_path_separator(path[end - 1])) --end;  // trailing separators
    while (end > root && !is_path_separator(path[end - 1])) --end;  // the last element
    while (end > root && is_path_separator(path[end - 1])) --end;   // separators before it
    return path.substr(0, end);
}

bool is_absolute_path(std::wstring_view path) noexcept {
    if (path.size() >= 3 && is_drive_letter(path[0]) && path[1] == L':' &&
        is_path_separator(path[2]))
        return true;
    if (path.size() >= 2 && is_path_separator(path[0]) && is_path_separator(path[1])) return true;
#ifndef _WIN32
    if (!path.empty() && path[0] == L'/') return true;
#endif
    return false;
}

std::vector<std::wstring_view> path_elements(std::wstring_view path) {
    std::vector<std::wstring_view> elements;
    std::size_t start = 0;
    // After the last element `start` is one past the size, which ends the loop. `C:\a\\b` gives
    // `C:`, `a` and `b`.
    while (start <= path.size()) {
        std::size_t end = start;
        while (end < path.size() && !is_path_separator(path[end])) ++end;
        if (end > start) elements.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return elements;
}
