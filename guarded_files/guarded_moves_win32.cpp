#include "guarded_files/guarded_moves.h"

#include "winsys/kernel_handle.h"
#include "guarded_files/link_guard.h"
#include "guarded_files/object_handle.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <exception>
#include <iterator>
#include <optional>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kiv {

namespace {

// The folder and name of `path`, which must lie below `base` (not be the
// base itself).
std::pair<std::wstring, std::wstring> checked_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    auto parts = parent_and_name(whole);
    if (parts.second.empty() || !is_inside(base, whole) || is_inside(whole, base))
        throw_link_refused("outside its folder", path);
    return parts;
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
    auto const [parent, name] = checked_below(base, path);
    std::wstring const whole = normal_absolute_path(path);
    folder_chain const chain(base, parent);
    HANDLE const folder = chain.held_folder(parent);
    if (!folder) return false;  // a folder on the way is missing: so is the file
    kernel_handle const file = open_in(folder, name, file_access, FILE_SHARE_READ);
    if (!file) {
        DWORD const code = GetLastError();
        if (is_missing_error(code)) return false;
        throw_file_error("cannot set aside", whole, code);
    }
    refuse_unless_plain_file(file.get(), whole);
    if (!object_lies_below(base, file.get())) throw_link_refused("outside its folder", whole);

    // The backup's folder belongs to the run and only administrators can
    // change it: it is held as it is, and the backup made relative to it.
    auto const [kept_folder, kept_name] = parent_and_name(backup);
    folder_chain const kept(kept_folder, kept_folder);
    HANDLE const into = kept.held_folder(kept_folder);
    if (!into) throw_file_error("cannot set aside", backup, ERROR_PATH_NOT_FOUND);
    if (!copy) {
        if (rename_into(file.get(), into, kept_name)) return true;
        if (DWORD const code = GetLastError(); code != ERROR_NOT_SAME_DEVICE) throw_file_error("cannot move aside", whole, code);
    }
    // The copy is made under a name of its own and renamed once it is whole
    // and on the disk, so that a file of the backup's name, which a run's
    // journal may name, is always whole.
    std::wstring const part = kept_name + L".part";
    kernel_handle const made = create_file_in(into, part, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | DELETE);
    copy_into(file.get(), made, backup + L".part");
    if (!rename_into(made.get(), into, kept_name)) {
        DWORD const code = GetLastError();
        delete_by_handle(made.get());
        throw_file_error("cannot copy aside", whole, code);
    }
    if (!copy && !delete_by_handle(file.get())) {
        DWORD const code = GetLastError();
        delete_by_handle(made.get());
        throw_file_error("cannot move aside", whole, code);
    }
    return true;
}

void put_back_below(std::wstring const& backup, std::wstring const& base, std::wstring const& path) {
    auto const [parent, name] = checked_below(base, path);
    std::wstring const whole = normal_absolute_path(path);
    folder_chain const chain(base, parent);
    // Held by the chain from the base down: the folder checked is the one
    // the backup goes into. A folder on the way that is missing is not made
    // again: the original stays in the backup.
    HANDLE const folder = chain.held_folder(parent);
    if (!folder) throw_file_error("cannot put back", whole, ERROR_PATH_NOT_FOUND);
    if (!object_lies_below(base, folder)) throw_link_refused("link on the way", parent);

    auto const [kept_folder, kept_name] = parent_and_name(backup);
    folder_chain const kept(kept_folder, kept_folder);
    HANDLE const from = kept.held_folder(kept_folder);
    kernel_handle const saved = from ? open_in(from, kept_name, file_access, FILE_SHARE_READ) : kernel_handle();
    if (!saved) throw_file_error("cannot open backup", backup, from ? GetLastError() : DWORD{ERROR_PATH_NOT_FOUND});
    if (rename_into(saved.get(), folder, name)) return;
    if (DWORD const code = GetLastError(); code != ERROR_NOT_SAME_DEVICE) throw_file_error("cannot put back", whole, code);
    copy_into(saved.get(), create_file_in(folder, name, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES | DELETE), whole);
    delete_by_handle(saved.get());  // put back: the backup is no longer needed
}

namespace {

// A name beside `name` that nobody is likely to have taken ("<name>.#####.new");
// one taken costs another try.
std::wstring fresh_name_beside(std::wstring const& name, unsigned attempt) {
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    wchar_t text[16];
    std::swprintf(text, std::size(text), L".%05lx.new",
                  static_cast<unsigned long>((counter.LowPart ^ (GetCurrentProcessId() << 7)) + attempt * 7919u) & 0xFFFFFu);
    return name + text;
}

// Sets the attributes of the file `name` in the open folder, opened as
// itself there; the attributes it had, none when nothing was changed.
std::optional<DWORD> set_attributes_in(HANDLE folder, std::wstring const& name, DWORD attributes) {
    kernel_handle const file =
        open_in(folder, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    FILE_BASIC_INFO basic{};
    if (!file || is_link(file.get()) || !GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic))
        return std::nullopt;
    DWORD const original = basic.FileAttributes;
    FILE_BASIC_INFO changed{};  // times of 0 stay as they are
    changed.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(file.get(), FileBasicInfo, &changed, sizeof changed)) return std::nullopt;
    return original;
}

}  // namespace

bool replace_below(std::wstring const& base, std::wstring const& path, std::string_view content,
                   std::uint32_t attributes, std::error_code& ec) {
    ec.clear();
    try {
        std::wstring const whole = normal_absolute_path(path);
        auto const [parent, name] = parent_and_name(whole);
        if (!names_below(base, whole))
            throw_link_refused("outside its folder", path);
        folder_chain const chain(base, parent);
        HANDLE const folder = chain.held_folder(parent);
        if (!folder) throw_file_error("cannot replace", whole, ERROR_PATH_NOT_FOUND);

        kernel_handle fresh;
        for (unsigned attempt = 0; attempt < 16 && !fresh; ++attempt) {
            fresh = create_file_in(folder, fresh_name_beside(name, attempt),
                                   GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
            if (!fresh && GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS) break;
        }
        if (!fresh) throw_file_error("cannot create file", whole, GetLastError());
        try {
            for (std::size_t done = 0; done < content.size();) {
                DWORD const chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 20));
                DWORD written = 0;
                if (!WriteFile(fresh.get(), content.data() + done, chunk, &written, nullptr))
                    throw_file_error("cannot write file", whole, GetLastError());
                done += written;
            }
            if (!FlushFileBuffers(fresh.get())) throw_file_error("cannot write file", whole, GetLastError());
            // An earlier file that is read-only would refuse its replacement.
            std::optional<DWORD> const earlier = set_attributes_in(folder, name, FILE_ATTRIBUTE_NORMAL);
            if (!rename_into(fresh.get(), folder, name, true)) {
                DWORD const code = GetLastError();
                if (earlier) set_attributes_in(folder, name, *earlier);
                throw_file_error("cannot replace", whole, code);
            }
        } catch (std::filesystem::filesystem_error const&) {
            delete_by_handle(fresh.get());
            throw;
        }
        FILE_BASIC_INFO basic{};
        basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(fresh.get(), FileBasicInfo, &basic, sizeof basic);
        if (!FlushFileBuffers(fresh.get())) throw_file_error("cannot write file", whole, GetLastError());
        return true;
    } catch (std::filesystem::filesystem_error const& failure) {
        ec = failure.code();
        return false;
    }
}

}  // namespace kiv
