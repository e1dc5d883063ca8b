// Whether two recorded paths name the same file or folder. A merge of two
// installations' logs asks it for every pair of folder and file records, so
// the facts about each path are found once and kept.
#pragma once

#include "winsys/file_system.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

// The elements of a path, "\" and "/" being equal separators: a root name
// ("C:", "\\server"), "\" for a root folder, the names between separators,
// and "" after a trailing separator.
std::vector<std::wstring> path_elements(std::wstring_view path);

// The first criterion of the test below alone: equal elements, case included.
bool equal_as_paths(std::wstring_view a, std::wstring_view b);

class path_facts {
public:
    explicit path_facts(std::wstring path);

    std::wstring const& path() const { return path_; }
    std::vector<std::wstring> const& elements() const { return elements_; }
    // Asked of the file system on first use.
    std::optional<file_identity> const& identity() const;
    // The absolute path with "." and ".." resolved; empty when it cannot be had.
    std::vector<std::wstring> const& full_elements() const;

private:
    std::wstring path_;
    std::vector<std::wstring> elements_;
    mutable std::optional<std::optional<file_identity>> identity_;
    mutable std::optional<std::vector<std::wstring>> full_elements_;
};

// The paths match when (a) their elements are equal, case included; else
// (b) when both name one existing file or folder; and only when that cannot
// be told (one of them cannot be opened), (c) when their absolute, normalised
// forms have equal elements ignoring case.
bool same_path(path_facts const& a, path_facts const& b);
bool same_path(std::wstring const& a, std::wstring const& b);

}  // namespace kiv
