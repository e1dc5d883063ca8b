// The report of a run without a person at the screen: what the log box and
// the status line would show, and the outcome, written in UTF-8 to the file
// that the command line named, line by line as the run goes, so that a run
// that is stopped leaves what it did so far. The file may lie where other
// users write (a public folder): it is never written through a link, and the
// folders above it are held while the run lasts.
#pragma once

#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

class run_report {
public:
    // No file: the lines go nowhere. A relative path is taken from the
    // current folder. A file that cannot be created, or a link on its way,
    // throws std::filesystem::filesystem_error.
    explicit run_report(std::optional<std::wstring> const& path);

    // Text as the log box receives it, carrying its own line ends.
    void text(std::wstring_view text);
    // One line; the line end is added.
    void line(std::wstring_view text);

private:
    std::optional<folder_chain> folders_;
    std::optional<file_writer> file_;
};

}  // namespace kiv
