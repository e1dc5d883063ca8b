#include "undo/key_backup.h"

#include "text/key_tree_file.h"
#include "guarded_files/binary_file.h"
#include "guarded_files/link_guard.h"
#include "winsys/file_system.h"
#include "winsys/trace.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kiv {

bool write_key_backup(std::wstring const& path, key_tree const& tree) {
    std::string const bytes = encode_key_tree(tree);
    // The backup's folder is the run's, which only administrators can
    // change: it is held as it is, and the file made relative to it.
    std::wstring const folder = parent_and_name(path).first;
    try {
        folder_chain const held(folder, folder);
        try {
            file_writer out(held, path);
            out.write(bytes.data(), bytes.size());
            out.flush();
            out.close();
            return true;
        } catch (std::filesystem::filesystem_error const& failure) {
            trace_failure(L"Writing the Uninstall key's backup", failure);
            remove_below(folder, path);
        }
    } catch (std::filesystem::filesystem_error const& failure) {
        // Not made, or not removed: either way no backup.
        trace_failure(L"Writing the Uninstall key's backup", failure);
    }
    return false;
}

key_tree read_key_backup(std::wstring const& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), "registry key backup");
    std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "registry key backup");
    return decode_key_tree(bytes);
}

}  // namespace kiv
