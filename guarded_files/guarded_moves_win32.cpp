#include "guarded_files/guarded_moves.h"

#include "winsys/kernel_handle.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"

#include <windows.h>

#include <exception>
#include <filesystem>
#include <system_error>
#include <vector>

namespace kiv {

namespace {

// The full form of `path`, which must lie below `base`.
std::wstring checked_below(std::wstring const& base, std::wstring const& path) {
    std::wstring whole = normal_absolute_path(path);
    if (whole.empty() || !is_inside(base, whole) || whole.find_last_of(L'\\') == std::wstring::npos)
        throw_link_refused("outside its folder", path);
    return whole;
}

// A plain file with one name: not a link, not a folder, not a second name
// of a file elsewhere.
void refuse_unless_plain_file(HANDLE file, std::wstring const& path) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(file, &information)) throw_file_error("cannot read file", path, GetLastError());
    if (information.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY) ||
        information.nNumberOfLinks != 1)
        throw_link_refused("not a plain file", path);
}

// Deletes the open file (opened with DELETE and FILE_WRITE_ATTRIBUTES), a
// read-only one too.
bool delete_by_handle(HANDLE file) {
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic) &&
        (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
        basic.FileAttributes &= ~DWORD{FILE_ATTRIBUTE_READONLY};
        if (!basic.FileAttributes) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition{TRUE};
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Copies the content, attributes and times of the open `source` into the
// new, empty `target`, and flushes it. Throws; `name` names the target.
void copy_content(HANDLE source, HANDLE target, std::wstring const& name) {
    LARGE_INTEGER const start{};
    if (!SetFilePointerEx(source, start, nullptr, FILE_BEGIN)) throw_file_error("cannot read file", name, GetLastError());
    std::vector<char> buffer(1 << 20);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(source, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            throw_file_error("cannot read file", name, GetLastError());
        if (read == 0) break;
        for (DWORD done = 0; done < read;) {
            DWORD written = 0;
            if (!WriteFile(target, buffer.data() + done, read - done, &written, nullptr))
                throw_file_error("cannot write file", name, GetLastError());
            done += written;
        }
    }
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(source, FileBasicInfo, &basic, sizeof basic))
        SetFileInformationByHandle(target, FileBasicInfo, &basic, sizeof basic);
    if (!FlushFileBuffers(target)) throw_file_error("cannot write file", name, GetLastError());
}

// Copies `source` into the new file `target`; a failed copy deletes what it
// made and throws.
void copy_into(HANDLE source, kernel_handle const& target, std::wstring const& name) {
    if (!target) throw_file_error("cannot create file", name, GetLastError());
    try {
        copy_content(source, target.get(), name);
    } catch (std::exception const&) {
        delete_by_handle(target.get());
        throw;
    }
}

constexpr DWORD file_access = DELETE | GENERIC_READ | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

}  // namespace

bool set_aside_below(std::wstring const& base, std::wstring const& path, std::wstring const& backup, bool copy) {
    std::wstring const whole = checked_below(base, path);
    std::wstring const parent = whole.substr(0, whole.find_last_of(L'\\'));
    folder_chain const chain(base, parent);
    kernel_handle const file = open_as_itself_in(chain.held_folder(parent), whole, file_access, FILE_SHARE_READ);
    if (!file) {
        DWORD const code = GetLastError();
        if (is_missing_error(code)) return false;
        throw_file_error("cannot set aside", whole, code);
    }
    refuse_unless_plain_file(file.get(), whole);
    if (!object_lies_below(base, file.get())) throw_link_refused("outside its folder", whole);

    if (!copy) {
        if (rename_into(file.get(), nullptr, backup)) return true;
        if (DWORD const code = GetLastError(); code != ERROR_NOT_SAME_DEVICE) throw_file_error("cannot move aside", whole, code);
    }
    // The backup's folder belongs to the run and only administrators can
    // change it: its name is used as it is. The copy is made under a name of
    // its own and renamed once it is whole and on the disk, so that a file of
    // the backup's name, which a run's journal may name, is always whole.
    std::wstring const part = backup + L".part";
    kernel_handle const kept(CreateFileW(part.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | DELETE, 0, nullptr,
                                         CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    copy_into(file.get(), kept, part);
    if (!rename_into(kept.get(), nullptr, backup)) {
        DWORD const code = GetLastError();
        delete_by_handle(kept.get());
        throw_file_error("cannot copy aside", whole, code);
    }
    if (!copy && !delete_by_handle(file.get())) {
        DWORD const code = GetLastError();
        delete_by_handle(kept.get());
        throw_file_error("cannot move aside", whole, code);
    }
    return true;
}

void put_back_below(std::wstring const& backup, std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = checked_below(base, path);
    std::size_t const split = whole.find_last_of(L'\\');
    std::wstring const parent = whole.substr(0, split);
    std::wstring const name = whole.substr(split + 1);
    folder_chain const chain(base, parent);
    // Held by the chain (or the base itself), so this is the folder checked.
    kernel_handle const folder = open_as_itself(parent, FILE_READ_ATTRIBUTES | FILE_TRAVERSE | FILE_ADD_FILE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!folder) throw_file_error("cannot open folder", parent, GetLastError());
    if (is_link(folder.get()) || !object_lies_below(base, folder.get())) throw_link_refused("link on the way", parent);

    kernel_handle const saved = open_as_itself(backup, file_access, FILE_SHARE_READ);
    if (!saved) throw_file_error("cannot open backup", backup, GetLastError());
    if (rename_into(saved.get(), folder.get(), name)) return;
    if (DWORD const code = GetLastError(); code != ERROR_NOT_SAME_DEVICE) throw_file_error("cannot put back", whole, code);
    copy_into(saved.get(), create_file_in(folder.get(), name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | DELETE), whole);
    delete_by_handle(saved.get());  // put back: the backup is no longer needed
}

}  // namespace kiv
