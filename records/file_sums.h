// The companion of the uninstall log ("Uninstall.sums", beside it and
// protected like it): the CRC-32 of every file the installations wrote, and
// the files they found in place and left. The log's own format is read by
// the product's programs and cannot carry either; the uninstaller needs both
// to tell the product's files from a user's or another program's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct file_sum {
    std::wstring path;
    // The CRC-32 of the content written; none for a file that was found and
    // left as it was.
    std::optional<std::uint32_t> crc;
    friend bool operator==(file_sum const&, file_sum const&) = default;
};

class file_sums {
public:
    static constexpr std::wstring_view file_name = L"Uninstall.sums";

    // Notes a file this installation wrote (replacing what was noted for
    // its path) or found and left.
    void add_written(std::wstring const& path, std::uint32_t crc);
    void add_found(std::wstring const& path);

    // Keeps what `earlier` (an earlier installation's companion) notes of
    // every path that this one did not note itself, before this one's.
    void merge_earlier(file_sums const& earlier);

    // The entry for `path` (compared as the log's merge compares paths), or null.
    file_sum const* find(std::wstring const& path) const;

    std::vector<file_sum> const& entries() const { return entries_; }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    // The file's text, UTF-8: a first line naming the format, then one line
    // per entry: "written <8 hex digits> <path>" or "found <path>", each
    // ended by CR LF.
    std::string text() const;
    // The entries of such a text; none when it is not one (an unknown first
    // line, or a line that is not understood).
    static std::optional<file_sums> parse(std::string_view text);

    // The file at `path`: none when it is missing or cannot be read or
    // understood.
    static std::optional<file_sums> read(std::wstring const& path);
    // Writes the file at `path` in one step (see replaced_file.h), read-only,
    // relative to its folder held from `base` (empty: from the root).
    bool write(std::wstring const& path, std::wstring const& base = {}) const;

private:
    std::vector<file_sum> entries_;
};

// The companion's path for the log at `log_path`: in the same folder.
std::wstring file_sums_path(std::wstring const& log_path);

// What the uninstaller does with a data file or a sample at `path`: it is
// removed only when the companion says that an installation wrote it and
// its content (`current_crc`, none when it cannot be read) is still what was
// written. Without a companion (a log written by an older installer) nothing
// proves that, and the file is kept.
bool may_remove_user_file(std::optional<file_sums> const& sums, std::wstring const& path,
                          std::optional<std::uint32_t> current_crc);

}  // namespace kiv
