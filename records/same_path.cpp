/*
 * Splits paths into elements and compares two paths by the cheapest test first: the elements split
 * at construction, then the identities from the file system, then the resolved full paths. Each
 * path_facts object fills its caches on first use inside const methods, without a lock, so threads
 * must not share one.
 */
#include "records/same_path.h"

#include <algorithm>

namespace kiv {

namespace {

bool is_separator(wchar_t c) { return c == L'\\' || c == L'/'; }

bool is_drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// "." and ".." resolved; a trailing separator dropped.
std::vector<std::wstring> normalised(std::vector<std::wstring> elements) {
    std::size_t root = 0;
    if (!elements.empty() && (elements[0].starts_with(L"\\\\") ||
                              (elements[0].size() == 2 && elements[0][1] == L':')))
        root = 1;
    if (root < elements.size() && elements[root] == L"\\") ++root;
    std::vector<std::wstring> out(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(root));
    for (std::size_t i = root; i < elements.size(); ++i) {
        auto const& e = elements[i];
        if (e == L"." || e.empty()) continue;
        // The first `root` elements are never popped: `C:\a\..\b` becomes "C:", "\", "b", while a
        // ".." with nothing to remove stays as an element.
        if (e == L".." && out.size() > root && out.back() != L"..") {
            out.pop_back();
            continue;
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace

std::vector<std::wstring> path_elements(std::wstring_view path) {
    std::vector<std::wstring> elements;
    std::size_t i = 0;
    // Three or more leading separators make no network name: `\\\a` gives "\" and "a".
    if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]) &&
        (path.size() == 2 || !is_separator(path[2]))) {
        // A network name: "\\server".
        i = 2;
        while (i < path.size() && !is_separator(path[i])) ++i;
        elements.push_back(L"\\\\" + std::wstring(path.substr(2, i - 2)));
    } else if (path.size() >= 2 && is_drive_letter(path[0]) && path[1] == L':') {
        // `C:a` gives "C:", "a" without the "\" of `C:\a`, so the two stay different.
        elements.emplace_back(path.substr(0, 2));
        i = 2;
    }
    if (i < path.size() && is_separator(path[i])) elements.emplace_back(L"\\");
    for (;;) {
        while (i < path.size() && is_separator(path[i])) ++i;
        if (i == path.size()) break;
        std::size_t start = i;
        while (i < path.size() && !is_separator(path[i])) ++i;
        elements.emplace_back(path.substr(start, i - start));
        if (i < path.size() && path.find_first_not_of(L"\\/", i) == std::wstring_view::npos)
            elements.emplace_back();  // a trailing separator
    }
    return elements;
}

bool equal_as_paths(std::wstring_view a, std::wstring_view b) {
    return path_elements(a) == path_elements(b);
}

// `elements_` is split from `path_` after the move, which relies on `path_` being declared first.
path_facts::path_facts(std::wstring path) : path_(std::move(path)), elements_(path_elements(path_)) {}

std::optional<file_identity> const& path_facts::identity() const {
    // An empty answer is cached too, so a path without an identity is not asked about again.
    if (!identity_) identity_ = query_file_identity(path_);
    return *identity_;
}

std::vector<std::wstring> const& path_facts::full_elements() const {
    if (!full_elements_) {
        std::wstring full = full_path_name(path_);
        full_elements_ = full.empty() ? std::vector<std::wstring>() : normalised(path_elements(full));
    }
    return *full_elements_;
}

bool same_path(path_facts const& a, path_facts const& b) {
    if (a.elements() == b.elements()) return true;
    auto const& identity_a = a.identity();
    // When `a` has no identity, `b` is not looked up, which saves a file system query.
    auto const& identity_b = identity_a ? b.identity() : identity_a;
    if (identity_a && identity_b) return *identity_a == *identity_b;
    auto const& full_a = a.full_elements();
    auto const& full_b = b.full_elements();
    // Two unknown full paths do not match; equal sizes keep std::equal from reading past the end
    // of `full_b`.
    if (full_a.empty() || full_a.size() != full_b.size()) return false;
    // From the last element, where paths of one folder differ.
    return std::equal(full_a.rbegin(), full_a.rend(), full_b.rbegin(), equal_ignoring_case);
}

bool same_path(std::wstring const& a, std::wstring const& b) {
    return same_path(path_facts(a), path_facts(b));
}

}  // namespace kiv
