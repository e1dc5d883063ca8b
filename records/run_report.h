// The report of a run without a person at the screen: what the log box and
// the status line would show, and the outcome, written in UTF-8 to the file
// that the command line named, line by line as the run goes, so that a run
// that is stopped leaves what it did so far.
#pragma once

#include "winsys/binary_file.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

class run_report {
public:
    // No file: the lines go nowhere. A file that cannot be created throws
    // std::filesystem::filesystem_error.
    explicit run_report(std::optional<std::wstring> const& path);

    // Text as the log box receives it, carrying its own line ends.
    void text(std::wstring_view text);
    // One line; the line end is added.
    void line(std::wstring_view text);

private:
    std::optional<file_writer> file_;
};

}  // namespace kiv
