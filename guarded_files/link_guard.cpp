#include "guarded_files/link_guard.h"

#include "guarded_files/held_folders.h"
#include "winsys/file_system.h"

#ifdef _WIN32
#include <windows.h>
#endif

#include <cerrno>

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

std::error_code path_missing_error() {
#ifdef _WIN32
    return {ERROR_PATH_NOT_FOUND, std::system_category()};
#else
    return {ENOENT, std::generic_category()};
#endif
}

void throw_link_refused(char const* what, std::wstring const& path) {
    throw std::filesystem::filesystem_error(what, native_path(path), link_refused_error());
}

bool is_inside(std::wstring_view root, std::wstring_view path) { return inside(split(root), split(path)); }

std::wstring normal_absolute_path(std::wstring_view path) {
    split_path const parts = split(path);
    return parts.valid ? joined(parts, parts.names.size()) : std::wstring();
}

std::pair<std::wstring, std::wstring> parent_and_name(std::wstring_view path) {
    split_path const parts = split(path);
    if (!parts.valid || parts.names.empty()) return {};
    return {joined(parts, parts.names.size() - 1), parts.names.back()};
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

namespace {

// The way from `anchor` (the base, or the folder above it where the chain
// starts) down to `whole` for a chain: the anchor, then each folder below it
// with its name.
void lay_out(folder_chain::held& held, split_path const& anchor, split_path const& whole) {
    held.way.clear();
    held.names.clear();
    for (std::size_t count = anchor.names.size(); count <= whole.names.size(); ++count) {
        held.way.push_back(joined(whole, count));
        if (count > anchor.names.size()) held.names.push_back(whole.names[count - 1]);
    }
}

// Refuses a folder outside its base, and a link that the probes find below
// the base: the file system's own answer by path, or a test's where this
// machine cannot make a link (the handles are checked as they are opened).
void check_way(folder_chain::held& held, split_path const& from, split_path const& whole, std::wstring const& folder) {
    if (!from.valid || !whole.valid || !inside(from, whole)) throw_link_refused("outside its folder", folder);
    held.base = joined(from, from.names.size());
    if (std::wstring const link = first_link_on_way(held.base, joined(whole, whole.names.size())); !link.empty())
        throw_link_refused("link on the way", link);
}

split_path root_of(split_path whole) {
    whole.names.clear();
    return whole;
}

}  // namespace

void folder_chain::held::walk_on() {
    while (!handles.empty() && handles.size() < way.size()) {
        std::size_t const next = handles.size();
        detail::held_handle handle = detail::open_folder_in(handles.back(), names[next - 1], way[next]);
        if (!handle) return;  // missing: nothing below it exists
        handles.push_back(std::move(handle));
    }
}

folder_chain::folder_chain(std::wstring const& base, std::wstring const& folder) : held_(std::make_unique<held>()) {
    split_path const whole = split(folder);
    split_path anchor = base.empty() ? root_of(whole) : split(base);
    check_way(*held_, anchor, whole, folder);
    // A base that is missing is made like the folders below it, relative to
    // the nearest folder above it that exists (where nothing below can be a
    // link yet: it is all made here).
    detail::held_handle root = detail::open_base_folder(joined(anchor, anchor.names.size()));
    while (!root && !anchor.names.empty()) {
        anchor.names.pop_back();
        root = detail::open_base_folder(joined(anchor, anchor.names.size()));
    }
    lay_out(*held_, anchor, whole);
    if (!root) return;
    held_->handles.push_back(std::move(root));
    held_->walk_on();
}

folder_chain::folder_chain(folder_chain const& above, std::wstring const& folder) : held_(std::make_unique<held>()) {
    if (!above.complete())
        throw std::filesystem::filesystem_error("cannot hold folder", native_path(above.folder()), path_missing_error());
    split_path const from = split(above.folder());
    split_path const whole = split(folder);
    check_way(*held_, from, whole, folder);
    lay_out(*held_, from, whole);
    held_->handles.push_back(detail::duplicate_folder(above.held_->handles.back(), above.folder()));
    held_->walk_on();
}

folder_chain::~folder_chain() = default;
folder_chain::folder_chain(folder_chain&&) noexcept = default;
folder_chain& folder_chain::operator=(folder_chain&&) noexcept = default;

std::wstring const& folder_chain::folder() const noexcept { return held_->way.back(); }

std::wstring const& folder_chain::base() const noexcept { return held_->base; }

bool folder_chain::complete() const noexcept {
    return held_ && !held_->handles.empty() && held_->handles.size() == held_->way.size();
}

std::wstring folder_chain::next_missing() const {
    return complete() ? std::wstring() : held_->way[held_->handles.size()];
}

bool folder_chain::make_next(bool protect) {
    if (complete()) return false;
    std::size_t const next = held_->handles.size();
    if (next == 0)
        throw std::filesystem::filesystem_error("cannot create folder", native_path(held_->way[0]), path_missing_error());
    std::wstring const& path = held_->way[next];
    std::wstring const& name = held_->names[next - 1];
    detail::held_handle made = detail::create_folder_in(held_->handles.back(), name, path, protect);
    bool const new_folder = static_cast<bool>(made);
    if (!new_folder) made = detail::open_folder_in(held_->handles.back(), name, path);
    if (!made) throw std::filesystem::filesystem_error("cannot create folder", native_path(path), path_missing_error());
    held_->handles.push_back(std::move(made));
    return new_folder;
}

void folder_chain::release() noexcept {
    if (held_) held_->handles.clear();
}

#ifdef _WIN32
void* folder_chain::held_folder(std::wstring const& folder) const {
#else
int folder_chain::held_folder(std::wstring const& folder) const {
#endif
    split_path const wanted = split(folder);
    if (held_ && wanted.valid) {
        for (std::size_t i = 0; i < held_->handles.size(); ++i) {
            split_path const element = split(held_->way[i]);
            if (inside(element, wanted) && inside(wanted, element)) return held_->handles[i].get();
        }
    }
#ifdef _WIN32
    return nullptr;
#else
    return -1;
#endif
}

bool names_below(std::wstring const& base, std::wstring const& path) {
    return !parent_and_name(path).second.empty() && (base.empty() || (is_inside(base, path) && !is_inside(path, base)));
}

bool set_read_only_below(std::wstring const& base, std::wstring const& path, bool read_only) noexcept {
    try {
        std::wstring const whole = normal_absolute_path(path);
        if (!names_below(base, whole)) return false;
        auto const [parent, name] = parent_and_name(whole);
        return set_read_only_in(folder_chain(base, parent), name, read_only);
    } catch (std::exception const&) {
        return false;
    }
}

}  // namespace kiv
