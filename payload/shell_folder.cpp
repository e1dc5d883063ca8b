/*
 * Answers every folder request through one replaceable function pointer, which starts as the
 * system's lookup. An empty path means that there is no such folder: shell_folder turns it into an
 * error, find_shell_folder passes it on.
 */
#include "payload/shell_folder.h"

#include "bzip2/compress_error.h"

namespace {

shell_folder_lookup current_lookup = &system_shell_folder;

}  // namespace

std::wstring shell_folder(int csidl, int fallback_csidl, bool use_fallback) {
    std::wstring folder = current_lookup(csidl);
    // With 35 and fallback 26, folder 26 is asked for only when 35 came back empty and the caller
    // allows it.
    if (folder.empty() && use_fallback) folder = current_lookup(fallback_csidl);
    if (folder.empty()) throw_compress_error(compress_errc::unexpected_error);
    return folder;
}

std::wstring find_shell_folder(int csidl) { return current_lookup(csidl); }

// Null brings back the system's lookup. Passing the returned pointer in again undoes a
// substitution.
shell_folder_lookup replace_shell_folder_lookup(shell_folder_lookup lookup) noexcept {
    shell_folder_lookup const previous = current_lookup;
    current_lookup = lookup ? lookup : &system_shell_folder;
    return previous;
}

// The names differ from each other, so folders redirected below one root stay apart: 16 gives
// "Desktop", 25 "CommonDesktop".
std::wstring shell_folder_name(int id) {
    switch (id) {
    case csidl::personal: return L"Documents";
    case csidl::desktop_directory: return L"Desktop";
    case csidl::common_desktop_directory: return L"CommonDesktop";
    case csidl::appdata: return L"UserData";
    case csidl::common_appdata: return L"CommonData";
    case csidl::windows: return L"WinDir";
    case csidl::system: return L"System";
    case csidl::program_files: return L"ProgramFiles";
    case csidl::program_files_common: return L"ProgramCommon";
    case csidl::common_documents: return L"CommonDocuments";
    }
    return {};
}
