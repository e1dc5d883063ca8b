/*
 * Reads the uninstall log one item per call of next(), which hands each line to the log format's
 * functions and keeps the results in the reader's members. Comments fill the header fields, and
 * records are accepted only after the version line has been read. A malformed line does not end
 * the reading, whereas the end of the file and a read error are final and returned again by each
 * later call.
 */
#include "records/log_reader.h"

#include "winsys/file_system.h"

#include <algorithm>
#include <exception>

namespace kiv {

log_reader::log_reader(std::wstring const& path, std::locale const& loc)
    : in_(native_path(path), txtf::auto_detect), blank_(loc) {
    if (!in_) {
        finished_ = true;
        last_ = item::read_error;
    }
}

log_reader::item log_reader::next() {
    if (finished_) return last_;
    try {
        // A bad stream state from here on is a read error.
        in_.exceptions(std::ios_base::badbit);
        std::wstring raw;
        while (std::getline(in_, raw)) {
            ++line_number_;
            // Empty lines count for `line_number_` but not for `counter_`, so they do not shift
            // the header positions.
            if (raw.empty()) continue;
            auto text = blank_.trim_back(raw);
            line_ = text;
            std::size_t const counter = counter_++;
            if (text.starts_with(L"//")) {
                // For a line of slashes alone the search gives npos, and the minimum then removes
                // the whole text.
                text.remove_prefix(std::min(text.find_first_not_of(L'/'), text.size()));
                text = blank_.trim_front(text);
                return log_format::read_comment_line(counter, text, header_, blank_) ? item::comment
                                                                                     : item::bad_comment;
            }
            // The version stays 0 until the first header line is understood.
            if (header_.version != log_format::version) return item::bad_record;
            auto parsed = log_format::parse_record_line(text, blank_);
            if (!parsed) return item::bad_record;
            record_ = std::move(*parsed);
            return item::record;
        }
        // The end counts as reached only when the file also closes without an error.
        last_ = in_.eof() && in_.rdbuf()->close() ? item::end : item::read_error;
    } catch (std::exception const&) {
        last_ = item::read_error;
    }
    finished_ = true;
    return last_;
}

}  // namespace kiv
