#include "guarded_files/link_guard.h"

#include "winsys/file_system.h"

#include <cwctype>

namespace kiv {

namespace {

constexpr bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

// An absolute path taken apart: its root ("C:\", "\\server\share\", or "/"
// without Windows) and the names below it, "." and ".." resolved.
struct split_path {
    std::wstring root;
    std::vector<std::wstring> names;
    bool valid = false;
};

std::size_t skip_separators(std::wstring_view text, std::size_t at) {
    while (at < text.size() && is_separator(text[at])) ++at;
    return at;
}

std::size_t name_end(std::wstring_view text, std::size_t at) {
    while (at < text.size() && !is_separator(text[at])) ++at;
    return at;
}

split_path split(std::wstring_view path) {
    split_path result;
    std::size_t at = 0;
    // The long-path prefixes name the same file as the path after them.
    if (path.starts_with(L"\\\\?\\UNC\\") || path.starts_with(L"\\\\?\\unc\\")) {
        path.remove_prefix(8);
        result.root = L"\\\\";
        std::size_t const server_end = name_end(path, 0);
        std::size_t const share_start = skip_separators(path, server_end);
        std::size_t const share_end = name_end(path, share_start);
        if (server_end == 0 || share_end == share_start) return result;
        result.root += std::wstring(path.substr(0, server_end)) + L'\\' +
                       std::wstring(path.substr(share_start, share_end - share_start)) + L'\\';
        at = share_end;
    } else {
        if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) path.remove_prefix(4);
        if (path.size() >= 3 && std::iswalpha(path[0]) && path[1] == L':' && is_separator(path[2])) {
            result.root = {static_cast<wchar_t>(std::towupper(path[0])), L':', L'\\'};
            at = 3;
        } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
            std::size_t const server_end = name_end(path, 2);
            std::size_t const share_start = skip_separators(path, server_end);
            std::size_t const share_end = name_end(path, share_start);
            if (server_end == 2 || share_end == share_start) return result;
            result.root = L"\\\\" + std::wstring(path.substr(2, server_end - 2)) + L'\\' +
                          std::wstring(path.substr(share_start, share_end - share_start)) + L'\\';
            at = share_end;
        } else {
#ifdef _WIN32
            return result;  // relative, or relative to the current drive
#else
            if (path.empty() || path[0] != L'/') return result;
            result.root = L"/";
#endif
        }
    }
    for (at = skip_separators(path, at); at < path.size(); at = skip_separators(path, at)) {
        std::size_t const end = name_end(path, at);
        std::wstring_view const name = path.substr(at, end - at);
        at = end;
        if (name == L".") continue;
        if (name == L"..") {
            if (result.names.empty()) return result;  // above the root
            result.names.pop_back();
            continue;
        }
        result.names.emplace_back(name);
    }
    result.valid = true;
    return result;
}

// Names are joined as the root is written: "/" below "/", else "\\".
std::wstring joined(split_path const& path, std::size_t count) {
    wchar_t const separator = path.root == L"/" ? L'/' : L'\\';
    std::wstring text = path.root;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) text += separator;
        text += path.names[i];
    }
    return text;
}

bool equal_names(std::wstring const& a, std::wstring const& b) { return a == b || equal_ignoring_case(a, b); }

bool inside(split_path const& root, split_path const& path) {
    if (!root.valid || !path.valid || !equal_names(root.root, path.root)) return false;
    if (path.names.size() < root.names.size()) return false;
    for (std::size_t i = 0; i < root.names.size(); ++i)
        if (!equal_names(root.names[i], path.names[i])) return false;
    return true;
}

link_prober current_link_prober = nullptr;
owner_prober current_owner_prober = nullptr;

}  // namespace

std::error_code link_refused_error() { return {error_link_refused, std::system_category()}; }

void throw_link_refused(char const* what, std::wstring const& path) {
    throw std::filesystem::filesystem_error(what, native_path(path), link_refused_error());
}

bool is_inside(std::wstring_view root, std::wstring_view path) { return inside(split(root), split(path)); }

std::wstring normal_absolute_path(std::wstring_view path) {
    split_path const parts = split(path);
    return parts.valid ? joined(parts, parts.names.size()) : std::wstring();
}

link_prober replace_link_prober(link_prober prober) noexcept {
    link_prober const previous = current_link_prober;
    current_link_prober = prober;
    return previous;
}

owner_prober replace_owner_prober(owner_prober prober) noexcept {
    owner_prober const previous = current_owner_prober;
    current_owner_prober = prober;
    return previous;
}

path_probe probe_path(std::wstring const& path) {
    return current_link_prober ? current_link_prober(path) : detail::probe_file_system(path);
}

std::optional<bool> owned_by_administrators(std::wstring const& path) {
    return current_owner_prober ? current_owner_prober(path) : detail::owner_from_file_system(path);
}

std::vector<std::wstring> guarded_elements(std::wstring const& base, std::wstring const& path) {
    split_path const whole = split(path);
    if (!whole.valid) return {};
    split_path const below = split(base);
    std::size_t const first = inside(below, whole) ? below.names.size() : 0;
    std::vector<std::wstring> elements;
    for (std::size_t count = first + 1; count <= whole.names.size(); ++count) {
        std::wstring element = joined(whole, count);
        if (!probe_path(element).exists) break;  // nothing exists below a missing folder
        elements.push_back(std::move(element));
    }
    return elements;
}

std::wstring first_link_on_way(std::wstring const& base, std::wstring const& path) {
    for (std::wstring const& element : guarded_elements(base, path))
        if (probe_path(element).link) return element;
    return {};
}

}  // namespace kiv
