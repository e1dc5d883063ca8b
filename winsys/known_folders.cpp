/*
 * Looks up shell folders and the running program's path. The lookups share query_known_folder and
 * differ in what a failure leads to: known_folder reports it and returns an empty string,
 * known_folder_or_throw throws. For shortcuts, standard_folder tries the all-users place first and
 * falls back to the user's.
 */
#include "winsys/known_folders.h"

#include "winsys/module_path.h"

#include <cstdlib>
#include <system_error>

namespace {

// SHGetKnownFolderPath with its buffer always released.
HRESULT query_known_folder(REFKNOWNFOLDERID folder_id, std::wstring& path) {
    wchar_t* text = nullptr;
    HRESULT const result = SHGetKnownFolderPath(folder_id, KF_FLAG_DONT_VERIFY, nullptr, &text);
    if (SUCCEEDED(result) && text) path = text;
    // The buffer is to be freed after a failure too; null is allowed.
    CoTaskMemFree(text);
    return result;
}

}  // namespace

std::wstring known_folder(REFKNOWNFOLDERID folder_id, folder_failure_report const& report) {
    std::wstring path;
    HRESULT const result = query_known_folder(folder_id, path);
    if (FAILED(result)) {
        if (report) report(result);
        return {};
    }
    return path;
}

std::wstring known_folder_or_throw(REFKNOWNFOLDERID folder_id) {
    std::wstring path;
    HRESULT const result = query_known_folder(folder_id, path);
    if (FAILED(result)) throw std::system_error(static_cast<int>(result), std::system_category());
    return path;
}

std::wstring standard_folder(standard_folder_id which, folder_failure_report const& report) {
    switch (which) {
    case standard_folder_id::program_files: return known_folder(FOLDERID_ProgramFiles, report);
    case standard_folder_id::start_menu_programs: {
        // No report here: a failure only leads on to the user's own folder.
        std::wstring folder = known_folder(FOLDERID_CommonPrograms);
        return folder.empty() ? known_folder(FOLDERID_Programs, report) : folder;
    }
    case standard_folder_id::desktop: {
        std::wstring folder = known_folder(FOLDERID_PublicDesktop);
        return folder.empty() ? known_folder(FOLDERID_Desktop) : folder;
    }
    }
    // Reached only by a value outside the enumeration.
    return {};
}

std::wstring documents_folder() {
    // A lookup that throws leaves the static uninitialised, so the next call tries again.
    static std::wstring const folder = known_folder_or_throw(FOLDERID_Documents);
    return folder;
}

std::wstring program_path() {
    // The C run time fills its wide program path only for a wide entry point.
    wchar_t const* runtime_path = _wpgmptr;
    if (runtime_path && *runtime_path) return runtime_path;
    return kiv::module_file_name(nullptr);
}
