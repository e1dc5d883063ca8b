/*
 * Writes the journal and reads it back relative to the held folder's handle: a failed write
 * throws, while a failed read gives no bytes, and finish() then leaves the run as it is.
 */
#include "undo/journal_file.h"

#include "guarded_files/object_handle.h"

#include <windows.h>

namespace kiv {

// Each append is flushed (FlushFileBuffers) before it returns.
journal_file::journal_file(void* folder, std::wstring const& folder_path)
    : path_(folder_path + L"\\" + std::wstring(journal_file_name)),
      file_(create_file_in(folder, std::wstring(journal_file_name), GENERIC_WRITE)) {
    if (!file_) throw_file_error("cannot create file", path_, GetLastError());
}

void journal_file::append(std::string_view bytes) {
    // WriteFile may take only part of the bytes; an empty `bytes` is just flushed.
    while (!bytes.empty()) {
        DWORD written = 0;
        if (!WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            throw_file_error("cannot write file", path_, GetLastError());
        bytes.remove_prefix(written);
    }
    if (!FlushFileBuffers(file_.get())) throw_file_error("cannot write file", path_, GetLastError());
}

std::optional<std::string> read_journal_file(void* folder, std::size_t limit) {
    kernel_handle const file = open_in(folder, std::wstring(journal_file_name), GENERIC_READ, FILE_SHARE_READ);
    if (!file || is_link(file.get())) return std::nullopt;
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr)) return std::nullopt;
        // The end of the file: an empty journal gives an empty string, not none.
        if (read == 0) return bytes;
        // Tested before appending: with a `limit` of 100000, a second full buffer (131072 in all)
        // gives none.
        if (bytes.size() + read > limit) return std::nullopt;
        bytes.append(buffer, read);
    }
}

}  // namespace kiv
