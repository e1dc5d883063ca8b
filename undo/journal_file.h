// The journal's file in the run's working folder (Windows only).
#pragma once

#include "undo/run_journal.h"
#include "winsys/kernel_handle.h"

#include <optional>
#include <string>

namespace kiv {

// A journal file that only grows: each append is written and flushed
// before it returns.
class journal_file final : public journal_sink {
public:
    // Creates the file journal_file_name (never one that exists) in the
    // held folder `folder`, at `folder_path`, relative to the folder's
    // handle. Throws std::filesystem::filesystem_error.
    journal_file(void* folder, std::wstring const& folder_path);
    void append(std::string_view bytes) override;
    // Closes the file, so that its folder can go; appends then fail.
    void close() { file_.reset(); }

private:
    std::wstring path_;
    kernel_handle file_;
};

// The bytes of the journal in the open folder `folder`, read relative to its
// handle; none when it is missing, a link, larger than `limit` or cannot be
// read whole.
std::optional<std::string> read_journal_file(void* folder, std::size_t limit = 64u << 20);

}  // namespace kiv
