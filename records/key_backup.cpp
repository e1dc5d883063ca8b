/*
 * Saves a registry key tree to a file and loads it again, with the encoding left to
 * encode_key_tree and decode_key_tree. Writing reports failure by its result, reading by an
 * exception.
 */
#include "records/key_backup.h"

#include "text/key_tree_file.h"
#include "winsys/file_system.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace kiv {

bool write_key_backup(std::wstring const& path, key_tree const& tree) {
    std::string const bytes = encode_key_tree(tree);
    {
        std::ofstream out(native_path(path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffer, so a full disk may show only now; the state is tested
        // afterwards for that reason.
        out.close();
        if (out) return true;
    }
    std::error_code ec;
    // The stream's scope has ended, so the file is no longer open when the incomplete backup is
    // removed. An error here is ignored, as the result is false anyway.
    std::filesystem::remove(native_path(path), ec);
    return false;
}

key_tree read_key_backup(std::wstring const& path) {
    std::ifstream in(native_path(path), std::ios::binary);
    // An error code of 0 would mean success, so EIO stands in when errno was not set.
    if (!in) throw std::system_error(errno ? errno : EIO, std::generic_category(), "registry key backup");
    std::string const bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw std::system_error(EIO, std::generic_category(), "registry key backup");
    return decode_key_tree(bytes);
}

}  // namespace kiv
