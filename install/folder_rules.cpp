#include "install/folder_rules.h"

#include <algorithm>
#include <cwctype>
#include <vector>

namespace {

bool is_separator(wchar_t c) {
    return c == L'\\' || c == L'/';
}

bool is_drive_letter(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

// Where a path's root ends, and whether ".." can climb above it.
struct path_root {
    std::size_t length = 0;
    bool fixed = false;  // a drive's root, a network share or "\": never left by ".."
};

path_root root_of(std::wstring_view path) {
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
        // \\server\share: the server and the share belong to the root.
        std::size_t end = 2;
        for (int part = 0; part < 2 && end < path.size(); ++part) {
            if (part == 1)
                ++end;
            while (end < path.size() && !is_separator(path[end]))
                ++end;
        }
        return {end, true};
    }
    if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == L':') {
        if (path.size() >= 3 && is_separator(path[2]))
            return {3, true};
        return {2, false};  // "D:x" is relative to the drive's current folder
    }
    if (!path.empty() && is_separator(path[0]))
        return {1, true};
    return {};
}

// The names after the root, without empty ones.
std::vector<std::wstring_view> components_of(std::wstring_view path) {
    std::vector<std::wstring_view> names;
    std::size_t at = root_of(path).length;
    while (at < path.size()) {
        std::size_t end = at;
        while (end < path.size() && !is_separator(path[end]))
            ++end;
        if (end > at)
            names.push_back(path.substr(at, end - at));
        at = end + 1;
    }
    return names;
}

// Appends a name with one backslash between, as the system's path joining does.
void append_component(std::wstring& path, std::wstring_view name) {
    if (!path.empty() && !is_separator(path.back()))
        path += L'\\';
    path += name;
}

}  // namespace

bool same_name_ignoring_case(std::wstring_view a, std::wstring_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towlower(static_cast<std::wint_t>(x)) == std::towlower(static_cast<std::wint_t>(y));
    });
}

std::size_t path_ends_with(std::wstring_view path, std::wstring_view components,
                           same_name_fn same_name) {
    if (path.size() > longest_path || components.size() > longest_path)
        return 0;
    auto path_names = components_of(path);
    auto tail_names = components_of(components);
    if (tail_names.empty() || tail_names.size() > path_names.size())
        return 0;
    auto offset = path_names.size() - tail_names.size();
    for (std::size_t i = 0; i < tail_names.size(); ++i) {
        if (!same_name(path_names[offset + i], tail_names[i]))
            return 0;
    }
    return tail_names.size();
}

std::wstring apply_tail(std::wstring_view path, std::wstring_view tail, same_name_fn same_name) {
    std::wstring result(path);
    auto tail_names = components_of(tail);
    if (tail_names.empty() || path_ends_with(path, tail, same_name) != 0)
        return result;
    // The longest leading part of the tail that the path already ends with
    // is not repeated.
    std::size_t present = 0;
    for (std::size_t k = tail_names.size() - 1; k > 0 && present == 0; --k) {
        std::wstring leading;
        for (std::size_t i = 0; i < k; ++i)
            append_component(leading, tail_names[i]);
        if (path_ends_with(path, leading, same_name) == k)
            present = k;
    }
    for (std::size_t i = present; i < tail_names.size(); ++i)
        append_component(result, tail_names[i]);
    return result;
}

std::wstring usable_tail(std::wstring_view text, bool (*acceptable)(wchar_t)) {
    if (!std::all_of(text.begin(), text.end(), acceptable))
        return {};
    auto end = text.find_last_not_of(L'.');
    return std::wstring(text.substr(0, end == std::wstring_view::npos ? 0 : end + 1));
}

bool is_absolute_typed_path(std::wstring_view text) {
    if (text.size() >= 3 && is_drive_letter(text[0]) && text[1] == L':' && is_separator(text[2]))
        return true;
    return text.size() >= 2 && is_separator(text[0]) && is_separator(text[1]);
}

std::wstring lexically_normal_folder(std::wstring_view path) {
    std::wstring text(path);
    std::replace(text.begin(), text.end(), L'/', L'\\');
    path_root root = root_of(text);
    std::vector<std::wstring_view> kept;
    for (auto name : components_of(text)) {
        if (name == L".")
            continue;
        if (name == L"..") {
            if (!kept.empty() && kept.back() != L"..")
                kept.pop_back();
            else if (!root.fixed)
                kept.push_back(name);
            continue;
        }
        kept.push_back(name);
    }
    std::wstring rest;
    for (auto name : kept)
        append_component(rest, name);
    std::wstring result = text.substr(0, root.length);
    // "D:x" stays relative to the drive's current folder.
    if (root.fixed && !rest.empty() && !is_separator(result.back()))
        result += L'\\';
    return result + rest;
}

std::wstring folder_from_input(std::wstring_view typed, std::wstring_view program_files) {
    // "D:Apps" names a folder of drive D, not one below Program Files: the
    // drive's current folder means nothing to a person who installs, so it
    // is taken from the drive's root, as a bare "D:" is in the folder dialog.
    if (typed.size() >= 2 && is_drive_letter(typed[0]) && typed[1] == L':' && !is_absolute_typed_path(typed)) {
        std::wstring rooted(typed.substr(0, 2));
        rooted += L'\\';
        rooted += typed.substr(2);
        return lexically_normal_folder(rooted);
    }
    if (is_absolute_typed_path(typed) || program_files.empty())
        return lexically_normal_folder(typed);
    std::wstring joined(program_files);
    append_component(joined, typed);
    return lexically_normal_folder(joined);
}

typed_path prepare_typed_path(std::wstring_view typed) {
    typed_path result;
    if (typed.size() > longest_path) {
        result.error = 0x800700CE;  // HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE)
        return result;
    }
    auto first = typed.find_first_not_of(L' ');
    if (first == std::wstring_view::npos) {
        result.use_current_directory = true;
        return result;
    }
    std::wstring_view text = typed.substr(first, typed.find_last_not_of(L' ') - first + 1);
    // One trailing backslash goes unless it belongs to a root: "D:\", "\",
    // "\\server\".
    if (text.size() > 1 && text.back() == L'\\') {
        bool drive_root = text.size() == 3 && text[1] == L':';
        bool share_root = text.size() > 2 && text.substr(0, 2) == L"\\\\" &&
                          std::count(text.begin() + 2, text.end(), L'\\') <= 1;
        if (!drive_root && !share_root)
            text.remove_suffix(1);
    }
    result.text = text;
    if (text.size() == 2 && is_drive_letter(text[0]) && text[1] == L':')
        result.text += L'\\';
    return result;
}

namespace {

bool refused_in_names(wchar_t c) {
    return c < 32 || std::wstring_view(L"<>:\"/|?*").find(c) != std::wstring_view::npos;
}

// CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (the
// superscript digits 1 to 3 too), with any extension and blanks before it.
bool is_device_name(std::wstring_view name) {
    std::wstring_view base = name.substr(0, name.find(L'.'));
    while (!base.empty() && base.back() == L' ')
        base.remove_suffix(1);
    for (std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"}) {
        if (same_name_ignoring_case(base, device))
            return true;
    }
    if (base.size() != 4)
        return false;
    bool const port = same_name_ignoring_case(base.substr(0, 3), L"COM") ||
                      same_name_ignoring_case(base.substr(0, 3), L"LPT");
    wchar_t const digit = base[3];
    return port && ((digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
                    digit == L'\u00B3');
}

}  // namespace

folder_check check_folder_text(std::wstring_view folder, std::size_t longest_inside) {
    path_root const root = root_of(folder);
    if (!root.fixed || root.length < 2)
        return {folder_problem::not_full_path, {}};
    std::vector<std::wstring_view> names = components_of(folder);
    // A network path's server and share follow the same rules ("\\?\" and
    // "\\.\" are the system's own prefixes, not a share).
    if (is_separator(folder[0])) {
        std::vector<std::wstring_view> const root_names = components_of(folder.substr(2, root.length - 2));
        if (root_names.size() < 2)
            return {folder_problem::not_full_path, {}};
        names.insert(names.begin(), root_names.begin(), root_names.end());
    }
    for (std::wstring_view name : names) {
        if (std::any_of(name.begin(), name.end(), refused_in_names))
            return {folder_problem::bad_character, std::wstring(name)};
        if (name.back() == L'.' || name.back() == L' ')
            return {folder_problem::bad_ending, std::wstring(name)};
        if (is_device_name(name))
            return {folder_problem::device_name, std::wstring(name)};
    }
    if (folder.size() + longest_inside > longest_path)
        return {folder_problem::too_long, {}};
    return {};
}

std::wstring drive_of(std::wstring_view folder) {
    if (folder.size() >= 2 && is_drive_letter(folder[0]) && folder[1] == L':')
        return std::wstring(folder.substr(0, 2));
    return {};
}
