// Without Windows the same rules relative to held descriptors (symbolic
// links stand for reparse points), so that the records' use of them can be
// tested on this machine with real links.
#include "guarded_files/guarded_moves.h"

#include "guarded_files/held_folders.h"
#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace kiv {

namespace fs = std::filesystem;

namespace {

// The error number comes in as a value because building the path may itself change errno. The type
// thrown is the one replace_below catches.
[[noreturn]] void throw_errno(char const* what, std::wstring const& path, int code) {
    throw fs::filesystem_error(what, native_path(path), std::error_code(code, std::generic_category()));
}

std::string native_name(std::wstring const& name) { return native_path(name).native(); }

// Splits the path into its folder and last name after testing the text of the normal path; links
// on the way are left to the folder chain. A path equal to the base lies inside it and also has
// the base inside itself, so the last test refuses it.
std::pair<std::wstring, std::wstring> checked_below(std::wstring const& base, std::wstring const& path) {
    std::wstring const whole = normal_absolute_path(path);
    auto parts = parent_and_name(whole);
    if (parts.second.empty() || !is_inside(base, whole) || is_inside(whole, base))
        throw_link_refused("outside its folder", path);
    return parts;
}

// Renames `from` in one held folder to `to` in another, never over
// anything that is there.
bool rename_in(int from_folder, std::string const& from, int to_folder, std::string const& to) {
    // The kernel checks and renames in one step: a taken name gives EEXIST, and two file systems
    // give EXDEV, which the callers take as the sign to copy instead.
    return ::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0;
}

// Copies the open regular file `source` into the new file `name` of the held
// folder `folder` (its content, mode and times, flushed); deletes what it
// made and throws on failure.
void copy_into(int source, struct stat const& status, int folder, std::string const& name, std::wstring const& path) {
    // O_EXCL refuses whatever already has the name, a symbolic link too, so that nothing is
    // written through it. The file stays 0600 until its content is complete.
    detail::held_handle const target(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!target) throw_errno("cannot create file", path, errno);
    int code = 0;
    std::vector<char> buffer(1 << 20);
    for (off_t at = 0;;) {
        ssize_t const got = ::pread(source, buffer.data(), buffer.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            if (got < 0) code = errno;
            break;
        }
        at += got;
        // A write may take less than it is given: of 1048576 bytes read, 400000 written leave
        // 648576 for the next turn. EINTR changes neither code nor done, so the same piece is
        // tried again.
        for (ssize_t done = 0; done < got && !code;) {
            ssize_t const written = ::write(target.get(), buffer.data() + done, static_cast<std::size_t>(got - done));
            if (written < 0 && errno != EINTR) code = errno;
            if (written > 0) done += written;
        }
        if (code) break;
    }
    // Mode and times come after the content, since writing renews the modification time, and fsync
    // comes last so that it covers them too. The mask drops the file type: 0100644 becomes 0644.
    timespec const times[2] = {status.st_atim, status.st_mtim};
    if (!code && (::fchmod(target.get(), status.st_mode & 07777) != 0 || ::futimens(target.get(), times) != 0 ||
                  ::fsync(target.get()) != 0))
        code = errno;
    if (code) {
        ::unlinkat(folder, name.c_str(), 0);
        throw_errno("cannot copy file", path, code);
    }
}

// The held folder of a backup (a folder of the run that only administrators
// can change), with the backup's name in it.
struct backup_place {
    explicit backup_place(std::wstring const& backup)
        : parts(parent_and_name(backup)), folders(parts.first, parts.first), folder(folders.held_folder(parts.first)),
          name(native_name(parts.second)) {
        if (folder < 0) throw_errno("cannot open backup folder", parts.first, ENOENT);
    }
    // The order of these members matters: folders, folder and name are all filled from parts, and
    // folder from folders. The descriptor is the chain's own, so it is good only while this object
    // lives.
    std::pair<std::wstring, std::wstring> parts;
    folder_chain folders;
    int folder;
    std::string name;
};

}  // namespace

bool set_aside_below(std::wstring const& base, std::wstring const& path, std::wstring const& backup, bool copy) {
    auto const [parent, file_name] = checked_below(base, path);
    std::wstring const whole = normal_absolute_path(path);
    folder_chain const chain(base, parent);
    int const folder = chain.held_folder(parent);
    if (folder < 0) return false;  // a folder on the way is missing: so is the file
    std::string const name = native_name(file_name);
    // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps a named pipe from
    // waiting for a writer; the type test below then refuses the pipe.
    detail::held_handle const file(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        int const code = errno;
        if (code == ENOENT) return false;
        if (code == ELOOP) throw_link_refused("not a plain file", whole);
        throw_errno("cannot set aside", whole, code);
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw_errno("cannot set aside", whole, errno);
    if (!S_ISREG(status.st_mode) || status.st_nlink != 1) throw_link_refused("not a plain file", whole);

    backup_place const kept(backup);
    if (!copy) {
        if (rename_in(folder, name, kept.folder, kept.name)) return true;
        if (errno != EXDEV) throw_errno("cannot move aside", whole, errno);
    }
    // Copied under a name of its own first: a backup of the journaled name
    // is always whole.
    std::string const part = kept.name + ".part";
    copy_into(file.get(), status, kept.folder, part, backup + L".part");
    if (!rename_in(kept.folder, part, kept.folder, kept.name)) {
        int const code = errno;
        ::unlinkat(kept.folder, part.c_str(), 0);
        throw_errno("cannot copy aside", whole, code);
    }
    // The original goes only once the copy is whole under its final name. When it cannot be
    // removed, the copy is deleted again, so that the file does not stay in both places.
    if (!copy && ::unlinkat(folder, name.c_str(), 0) != 0) {
        int const code = errno;
        ::unlinkat(kept.folder, kept.name.c_str(), 0);
        throw_errno("cannot move aside", whole, code);
    }
    return true;
}

// Unlike in set_aside_below, a missing folder is an error here and not a quiet false: the file
// then exists only as the backup, and the caller must learn that it did not go back.
void put_back_below(std::wstring const& backup, std::wstring const& base, std::wstring const& path) {
    auto const [parent, file_name] = checked_below(base, path);
    std::wstring const whole = normal_absolute_path(path);
    folder_chain const chain(base, parent);
    int const folder = chain.held_folder(parent);
    if (folder < 0) throw_errno("cannot put back", whole, ENOENT);
    std::string const name = native_name(file_name);
    backup_place const kept(backup);
    if (rename_in(kept.folder, kept.name, folder, name)) return;
    if (errno != EXDEV) throw_errno("cannot put back", whole, errno);
    detail::held_handle const saved(::openat(kept.folder, kept.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status {};
    if (!saved || ::fstat(saved.get(), &status) != 0) throw_errno("cannot open backup", backup, errno);
    // The backup is deleted only after this returns; when it throws, the backup is still there for
    // another try.
    copy_into(saved.get(), status, folder, name, whole);
    ::unlinkat(kept.folder, kept.name.c_str(), 0);  // put back: the backup is no longer needed
}

// Only filesystem_error becomes ec and false; another exception, such as a failed allocation,
// passes through to the caller.
bool replace_below(std::wstring const& base, std::wstring const& path, std::string_view content,
                   std::uint32_t attributes, std::error_code& ec) {
    ec.clear();
    try {
        std::wstring const whole = normal_absolute_path(path);
        auto const [parent, file_name] = parent_and_name(whole);
        if (!names_below(base, whole))
            throw_link_refused("outside its folder", path);
        folder_chain const chain(base, parent);
        int const folder = chain.held_folder(parent);
        if (folder < 0) throw_errno("cannot replace", whole, ENOENT);
        std::string const name = native_name(file_name);

        // A fresh name beside it, "<name>.#####.new"; one taken costs another try.
        static unsigned drawn = 0;
        std::string fresh;
        detail::held_handle file;
        for (unsigned attempt = 0; attempt < 16 && !file; ++attempt) {
            // The mask keeps 20 bits, so five hex digits are enough and the suffix takes 11 of the
            // 16 characters with its terminator. Process 1 gets ".798a0.new" on its first draw and
            // ".7b78f.new" on its second.
            char suffix[16];
            std::snprintf(suffix, sizeof suffix, ".%05x.new",
                          (static_cast<unsigned>(::getpid()) * 2654435761u + ++drawn * 7919u) & 0xFFFFFu);
            fresh = name + suffix;
            file = detail::held_handle(
                ::openat(folder, fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (!file && errno != EEXIST) break;
        }
        if (!file) throw_errno("cannot create file", whole, errno);
        int code = 0;
        for (std::size_t done = 0; done < content.size() && !code;) {
            ssize_t const written = ::write(file.get(), content.data() + done, content.size() - done);
            if (written < 0 && errno != EINTR) code = errno;
            if (written > 0) done += static_cast<std::size_t>(written);
        }
        mode_t const mode = (attributes & attribute_read_only) ? 0444 : 0644;
        // The content is flushed before the rename, so that the name never comes to stand for data
        // that is not yet on the disk.
        if (!code && (::fsync(file.get()) != 0 || ::fchmod(file.get(), mode) != 0)) code = errno;
        // Plain renameat replaces an earlier file in one step, where rename_in would refuse it.
        if (!code && ::renameat(folder, fresh.c_str(), folder, name.c_str()) != 0) code = errno;
        if (code) {
            ::unlinkat(folder, fresh.c_str(), 0);
            throw_errno("cannot replace", whole, code);
        }
        // The new name is an entry of the folder, which flushing the file alone need not cover.
        if (::fsync(folder) != 0) throw_errno("cannot write file", whole, errno);
        return true;
    } catch (fs::filesystem_error const& failure) {
        ec = failure.code();
        return false;
    }
}

}  // namespace kiv
