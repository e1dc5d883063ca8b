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
    previous_sink_ = replace_trace_sink(this);
}

run_report::~run_report() {
    if (!file_) return;
    replace_trace_sink(previous_sink_);
    try {
        write(unfinished_);
    } catch (std::exception const&) {
        // What could not be written is lost with the file.
    }
}

void run_report::write_trace(std::wstring_view line) { write(std::wstring(line) + L"\r\n"); }

void run_report::write(std::wstring_view text) {
    if (!file_ || text.empty()) return;
    std::string const bytes = wide_to_utf8(text);
    file_->write(bytes.data(), bytes.size());
}

void run_report::text(std::wstring_view text) {
    if (!file_) return;
    unfinished_ += text;
    std::size_t const end = unfinished_.rfind(L'\n');
    if (end == std::wstring::npos) return;
    write(std::wstring_view(unfinished_).substr(0, end + 1));
    unfinished_.erase(0, end + 1);
}

void run_report::line(std::wstring_view text) {
    this->text(std::wstring(text) + L"\r\n");
}

}  // namespace kiv
