// Files and folders of one test: a folder of its own under the temporary
// folder, removed with everything in it at the end, and the redirection of
// the program's temporary folder into such a folder.
#pragma once

#include "winsys/file_system.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#endif

class scratch_folder {
public:
    scratch_folder() {
        std::mt19937 random{std::random_device{}()};
        auto base = std::filesystem::temp_directory_path();
        do {
            path_ = base / ("lumenix-test-" + std::to_string(random() % 1000000000));
        } while (!std::filesystem::create_directory(path_));
    }
    scratch_folder(scratch_folder const&) = delete;
    scratch_folder& operator=(scratch_folder const&) = delete;
    ~scratch_folder() {
        std::error_code ec;
        // Files made read-only by a test must go too.
        for (auto const& entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }

    std::wstring path() const { return kiv::wide_path(path_); }
    // A name in the folder, joined with the system's separator; backslashes
    // and slashes in `name` become the system's separator too.
    std::wstring operator/(std::wstring_view name) const {
        std::wstring relative(name);
        for (auto& c : relative)
            if (c == L'\\' || c == L'/') c = std::filesystem::path::preferred_separator;
        return kiv::wide_path(path_ / kiv::native_path(relative));
    }

private:
    std::filesystem::path path_;
};

inline void write_bytes(std::wstring const& path, std::string_view bytes) {
    std::ofstream out(kiv::native_path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(std::wstring const& path) {
    std::ifstream in(kiv::native_path(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline bool exists(std::wstring const& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(kiv::native_path(path), ec));
}

// While it lives, the program's temporary folder is `folder` (TMPDIR on
// POSIX, TMP on Windows, both read afresh by each query).
class temp_folder_redirect {
public:
    explicit temp_folder_redirect(std::wstring const& folder) {
#ifdef _WIN32
        wchar_t old[32768];
        DWORD n = GetEnvironmentVariableW(L"TMP", old, 32768);
        if (n > 0 && n < 32768) old_ = std::wstring(old, n);
        SetEnvironmentVariableW(L"TMP", folder.c_str());
#else
        if (const char* old = std::getenv("TMPDIR")) old_narrow_ = old;
        setenv("TMPDIR", kiv::native_path(folder).c_str(), 1);
#endif
    }
    temp_folder_redirect(temp_folder_redirect const&) = delete;
    temp_folder_redirect& operator=(temp_folder_redirect const&) = delete;
    ~temp_folder_redirect() {
#ifdef _WIN32
        SetEnvironmentVariableW(L"TMP", old_ ? old_->c_str() : nullptr);
#else
        if (old_narrow_) setenv("TMPDIR", old_narrow_->c_str(), 1);
        else unsetenv("TMPDIR");
#endif
    }

private:
    std::optional<std::wstring> old_;
    std::optional<std::string> old_narrow_;
};
