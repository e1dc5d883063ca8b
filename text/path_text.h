// Paths as text: the payload's folders use backslashes, the machine's own
// separator joins them (a backslash on Windows, a slash in the build without
// Windows, so that the same code writes real files there too). Both
// separators are recognised everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
inline constexpr wchar_t path_separator = L'\\';
#else
inline constexpr wchar_t path_separator = L'/';
#endif

constexpr bool is_path_separator(wchar_t c) noexcept { return c == L'\\' || c == L'/'; }

// `folder` and `name` with one separator between them; `name` alone when
// `folder` is empty.
std::wstring join_path(std::wstring_view folder, std::wstring_view name);

// The last element of `path` (empty when it ends with a separator).
std::wstring_view file_name_of(std::wstring_view path) noexcept;

// `path` without its last element and the separators before it; a root keeps
// its separator ("C:\", "/"), so the parent of a root is the root itself.
std::wstring_view parent_of(std::wstring_view path) noexcept;

// A drive letter followed by a separator, a root name such as a UNC server
// ("\\server"), and, in the build without Windows, a leading slash.
bool is_absolute_path(std::wstring_view path) noexcept;

// The elements of `path` between separators; empty elements are dropped.
std::vector<std::wstring_view> path_elements(std::wstring_view path);
