/*
 * Converts each piece of text to UTF-8 and hands it to the writer within the same call; without a
 * file, nothing is converted.
 */
#include "records/run_report.h"

#include "winsys/utf8_text.h"

namespace kiv {

run_report::run_report(std::optional<std::wstring> const& path) {
    if (path) file_.emplace(*path);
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
