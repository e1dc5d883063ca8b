/*
 * Draws random names not in use and sets files aside under them. make_backup joins the two steps:
 * make_temp_path finds the name, and set_aside_as moves or copies the file, turning file-system
 * exceptions into an error code. A name is looked up but not reserved, so it should be used soon
 * after it is drawn.
 */
#include "undo/backup.h"

#include "winsys/file_system.h"
#include "guarded_files/guarded_moves.h"
#include "guarded_files/work_parent.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <cwchar>
#include <filesystem>
#include <iterator>
#include <random>

namespace fs = std::filesystem;

namespace kiv {

namespace {

// Seeded once, on first use, and shared by every name drawn here. Drawing takes no lock, so calls
// must not overlap between threads.
std::mt19937& name_generator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

std::wstring joined(std::wstring const& folder, std::wstring const& name) {
    return wide_path(native_path(folder) / native_path(name));
}

}  // namespace

// A draw has 32 bits; the shift leaves the top four, an index from 0 to 15. A draw of 0xA3000000
// gives 10, the digit 'a'.
wchar_t random_hex_digit() { return L"0123456789abcdef"[name_generator()() >> 28]; }

std::wstring make_temp_path(std::wstring_view pattern, std::wstring const& in) {
    std::error_code ec;
    // `ec` can only be set by temp_folder; a folder passed in is taken as it is.
    const std::wstring folder = in.empty() ? temp_folder(ec) : in;
    if (ec) throw fs::filesystem_error("temp_directory_path", ec);
    for (;;) {
        std::wstring name(pattern);
        for (auto& c : name)
            if (c == L'%') c = random_hex_digit();
        std::wstring path = joined(folder, name);
        // A dangling link counts as taken: nothing is ever written through it.
        auto status = fs::symlink_status(native_path(path), ec);
        if (status.type() == fs::file_type::not_found) return path;
        if (ec) return path;  // cannot be told; the copy or move will find out
        if (pattern.find(L'%') == std::wstring_view::npos) return path;  // nothing to draw again
    }
}

std::wstring make_backup(std::wstring const& source, bool copy, std::wstring const& folder) {
    std::error_code error;
    return make_backup(source, copy, folder, error);
}

std::wstring make_backup(std::wstring const& source, bool copy, std::wstring const& folder, std::error_code& error,
                         std::wstring const& base) {
    error.clear();
    // Five digits allow 16^5 = 1,048,576 names, such as kiv-0a9f3.tmp. This call is outside
    // set_aside_as, so a failure to find the temporary folder throws instead of filling `error`.
    std::wstring name = make_temp_path(L"kiv-%%%%%.tmp", folder);
    // Without a source only the name is handed out; nothing is moved or copied.
    if (source.empty()) return name;
    return set_aside_as(source, name, copy, error, base) ? name : std::wstring();
}

bool set_aside_as(std::wstring const& source, std::wstring const& backup, bool copy, std::error_code& error,
                  std::wstring const& base) {
    error.clear();
    try {
        if (set_aside_below(base_or_root(base, source), source, backup, copy)) return true;
        // set_aside_below can return false without throwing; the caller gets an error code in that
        // case too.
        error = std::make_error_code(std::errc::no_such_file_or_directory);
    } catch (fs::filesystem_error const& failure) {
        error = failure.code();
    }
    return false;
}

std::wstring base_or_root(std::wstring const& base, std::wstring const& path) {
    // Without a base the root of the path serves: for C:\data\a.txt that is the root of drive C.
    return base.empty() ? wide_path(native_path(path).root_path()) : base;
}

std::wstring make_name_beside(std::wstring const& path) {
    for (;;) {
        // The name extends the full path, so it stays in the same folder: a.dll may become
        // a.dll.3fa07.new.
        std::wstring name = path + L".";
        for (int i = 0; i < 5; ++i) name += random_hex_digit();
        name += L".new";
        std::error_code ec;
        auto status = fs::symlink_status(native_path(name), ec);
        // An error also ends the search, as drawing again could go on for ever.
        if (status.type() == fs::file_type::not_found || ec) return name;
    }
}

std::wstring make_work_path(std::wstring_view pattern) {
    std::error_code ec;
    std::wstring const parent = work_parent_folder(own_work_parent_name, ec);
    if (ec) throw fs::filesystem_error("temp_directory_path", ec);
    return make_temp_path(pattern, parent);
}

// Reports failure by its result, where make_work_path throws; `work_folder` is then left
// unchanged. An error value of 5 gives the text "00000005 (temp_directory_path)".
bool make_working_folder_name(std::wstring& work_folder, std::wstring& error_text) {
    std::error_code ec;
    const std::wstring folder = work_parent_folder(own_work_parent_name, ec);
    if (ec) {
        wchar_t text[40];
        std::swprintf(text, std::size(text), L"%08x (temp_directory_path)",
                      static_cast<unsigned>(ec.value()));
        error_text = text;
        return false;
    }
    // A random UUID makes a clash so unlikely that the name is not looked up on disk. The folder
    // itself is not created here.
    boost::uuids::random_generator generate;
    work_folder = joined(folder, L"veltrand_{" + boost::uuids::to_wstring(generate()) + L"}");
    return true;
}

}  // namespace kiv
