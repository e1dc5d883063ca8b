// The report of a run without a person at the screen: what the log box and
// the status line would show, and the outcome, written in UTF-8 to the file
// that the command line named, line by line as the run goes, so that a run
// that is stopped leaves what it did so far. The file may lie where other
// users write (a public folder): it is never written through a link, and the
// folders above it are held while the run lasts.
//
// While it is open the file is also where the program's trace lines go
// (winsys/trace.h), between the log box's lines as they come.
#pragma once

#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"
#include "winsys/trace.h"

#include <optional>
#include <string>
#include <string_view>

namespace kiv {

class run_report final : public trace_sink {
public:
    // No file: the lines go nowhere. A relative path is taken from the
    // current folder. A file that cannot be created, or a link on its way,
    // throws std::filesystem::filesystem_error. With a file, it is the trace
    // sink until it is destroyed.
    explicit run_report(std::optional<std::wstring> const& path);
    ~run_report();
    run_report(run_report const&) = delete;
    run_report& operator=(run_report const&) = delete;

    // Text as the log box receives it, carrying its own line ends. A line
    // is written once its end comes (or the report closes), so that trace
    // lines never split it.
    void text(std::wstring_view text);
    // One line; the line end is added.
    void line(std::wstring_view text);

    // A trace line, with its line end.
    void write_trace(std::wstring_view line) override;

private:
    void write(std::wstring_view text);

    trace_sink* previous_sink_ = nullptr;
    std::wstring unfinished_;
    std::optional<folder_chain> folders_;
    std::optional<file_writer> file_;
};

}  // namespace kiv
