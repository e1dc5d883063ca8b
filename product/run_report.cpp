#include "product/run_report.h"

#include "text/path_text.h"
#include "winsys/utf8_text.h"

#include <filesystem>
#include <system_error>

namespace kiv {

run_report::run_report(std::optional<std::wstring> const& path) {
    if (!path) return;
    std::wstring const full = normal_absolute_path(std::filesystem::absolute(std::filesystem::path(*path)).wstring());
    if (full.empty())
        throw std::filesystem::filesystem_error("cannot create file", std::filesystem::path(*path),
                                                std::make_error_code(std::errc::invalid_argument));
    // The file is made relative to the handle of its held folder: no name
    // above it is resolved again after the check.
    folders_.emplace(L"", std::wstring(parent_of(full)));
    file_.emplace(*folders_, full);
}

void run_report::text(std::wstring_view text) {
    if (!file_ || text.empty()) return;
    std::string const bytes = wide_to_utf8(text);
    file_->write(bytes.data(), bytes.size());
}

void run_report::line(std::wstring_view text) {
    this->text(std::wstring(text) + L"\r\n");
}

}  // namespace kiv
