// The fenced-in extraction that the payload fuzz targets share. Every
// destination folder, shell folders included, lies below a folder of this
// process that is emptied before each run; an entry whose resolved
// destination would lie elsewhere (an absolute folder in the directory, a
// ".." element) is answered "skip", so that no input writes outside it.
#pragma once

#include "fuzz_support.h"
#include "payload/notification.h"
#include "payload/payload_destinations.h"
#include "payload/shell_folder.h"
#include "winsys/file_system.h"
#include "winsys/scoped_seam.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace fuzz {

// The options of one run, from one byte of the input: which shell folders
// are missing (bits 0-2), which sample and temporary paths the installation
// was given (bits 3-4 and 5), and whether the shared folders belong to
// someone else, so that they are used but not opened to all users (bit 6).
struct payload_run_options {
    std::uint8_t bits = 0;
};

// What the callback saw, in order: started, file_begin/file_end with the
// entry's index, not_shared, finished or failed.
struct payload_event {
    char what;  // 's', 'b', 'e', 'k' (a file_begin answered skip), 'n' (not_shared), 'f' (finished), 'x' (failed)
    std::uint64_t value = 0;
    bool operator==(payload_event const&) const = default;
};

class payload_sandbox {
public:
    explicit payload_sandbox(payload_run_options options) : options_(options) {
        std::error_code ec;
        std::filesystem::remove_all(root(), ec);
        std::filesystem::create_directories(root());
        active() = this;
    }
    ~payload_sandbox() { active() = nullptr; }
    payload_sandbox(payload_sandbox const&) = delete;
    payload_sandbox& operator=(payload_sandbox const&) = delete;

    std::wstring install_path() const { return below(L"install"); }
    std::wstring sample_path() const {
        switch ((options_.bits >> 3) & 3) {
        case 0: return {};             // the desktop
        case 1: return L"Samples";     // a folder on the desktop
        default: return below(L"samples");
        }
    }
    std::wstring temporary_path() const { return options_.bits & 0x20 ? below(L"temporary") : std::wstring(); }

    // The payload callback: records every notification and keeps writes
    // inside the folder. `first_entry` is the address of entry 0.
    notification::result notify(notification const& n, payload_entry const* first_entry) {
        check(events_.empty() == std::holds_alternative<notification::started>(n));
        if (auto const* begin = std::get_if<notification::file_begin>(&n)) {
            bool const inside = contained(begin->entry->destination);
            events_.push_back({inside ? 'b' : 'k', static_cast<std::uint64_t>(begin->entry - first_entry)});
            return inside ? notification::result::proceed : notification::result::skip;
        }
        if (auto const* end = std::get_if<notification::file_end>(&n))
            events_.push_back({'e', static_cast<std::uint64_t>(end->entry - first_entry)});
        else if (std::holds_alternative<notification::started>(n))
            events_.push_back({'s'});
        else if (std::holds_alternative<notification::not_shared>(n))
            events_.push_back({'n'});
        else if (auto const* finished = std::get_if<notification::finished>(&n))
            events_.push_back({'f', finished->total});
        else if (auto const* failed = std::get_if<notification::failed>(&n))
            events_.push_back({'x', static_cast<std::uint64_t>(failed->error.value())});
        else if (auto const* progress = std::get_if<notification::progress>(&n)) {
            check(progress->position <= progress->total);
            check(progress->position >= last_position_);
            last_position_ = progress->position;
        }
        return notification::result::proceed;
    }

    std::vector<payload_event> const& events() const noexcept { return events_; }

private:
    static std::filesystem::path root() { return scratch("payload"); }
    static std::wstring below(wchar_t const* name) { return kiv::wide_path(root()) + L'/' + name; }

    static payload_sandbox*& active() {
        static payload_sandbox* sandbox = nullptr;
        return sandbox;
    }

    // Shell folders below the run's folder, three of them missing on demand.
    static std::wstring lookup(int csidl) {
        if (csidl == csidl::profile) return below(L"shell");
        std::wstring const name = shell_folder_name(csidl);
        if (name.empty()) return {};
        std::uint8_t const bits = active()->options_.bits;
        if ((bits & 1) && csidl == csidl::common_appdata) return {};
        if ((bits & 2) && csidl == csidl::common_desktop_directory) return {};
        if ((bits & 4) && csidl == csidl::common_documents) return {};
        return below(L"shell/") + name;
    }

    // The grant itself belongs to Windows; here it must only never be reached
    // for a folder that does not exist, nor for one outside the base that
    // its folders are held from. Its answer is the run's option.
    static users_grant_decision grant_nothing(std::wstring const& base, std::wstring const& folder) {
        check(std::filesystem::is_directory(kiv::native_path(folder)));
        check(!base.empty() && kiv::is_inside(base, folder));
        return active()->options_.bits & 0x40 ? users_grant_decision::foreign_owner : users_grant_decision::grant;
    }

    // Below the run's folder: no "." or ".." element, no null character
    // (the file system would end the name there).
    static bool contained(std::wstring const& path) {
        std::wstring const prefix = kiv::wide_path(root()) + L'/';
        if (path.compare(0, prefix.size(), prefix) != 0) return false;
        if (path.find(L'\0') != std::wstring::npos) return false;
        std::wstring_view rest = std::wstring_view(path).substr(prefix.size());
        while (!rest.empty()) {
            std::size_t const end = std::min(rest.find(L'/'), rest.size());
            std::wstring_view const element = rest.substr(0, end);
            if (element == L"." || element == L"..") return false;
            rest.remove_prefix(end == rest.size() ? end : end + 1);
        }
        return true;
    }

    payload_run_options options_;
    kiv::scoped_seam<shell_folder_lookup> const lookup_seam_{replace_shell_folder_lookup, &lookup};
    kiv::scoped_seam<shared_folder_grant> const grant_seam_{replace_shared_folder_grant, &grant_nothing};
    std::vector<payload_event> events_;
    std::uint64_t last_position_ = 0;
};

}  // namespace fuzz
