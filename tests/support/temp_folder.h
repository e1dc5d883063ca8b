// A new, empty folder for one test, removed with everything in it afterwards.
#pragma once

#include "winsys/file_system.h"
#include "winsys/utf8_text.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class temp_folder {
public:
    temp_folder() {
        static std::atomic<int> counter{0};
        auto const base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("lumenix-test-" + std::to_string(tag()) + "-" + std::to_string(counter++));
            if (std::filesystem::create_directory(path_)) break;
        }
    }
    ~temp_folder() {
        std::error_code ignored;
        // Files left read-only by a test must not keep the folder alive.
        for (auto const& item : std::filesystem::recursive_directory_iterator(path_, ignored))
            std::filesystem::permissions(item.path(), std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    temp_folder(temp_folder const&) = delete;
    temp_folder& operator=(temp_folder const&) = delete;

    std::wstring path() const { return kiv::wide_path(path_); }
    // `relative` (with backslashes or slashes) below the folder, in the
    // machine's own form.
    std::wstring operator/(std::wstring relative) const {
        for (auto& c : relative)
            if (c == L'\\' || c == L'/') c = std::filesystem::path::preferred_separator;
        return kiv::wide_path(path_ / kiv::native_path(relative));
    }

private:
    // Distinguishes the folders of test programs that run at the same time.
    static unsigned tag() {
        static unsigned const value = std::random_device{}() % 1000000;
        return value;
    }
    std::filesystem::path path_;
};
