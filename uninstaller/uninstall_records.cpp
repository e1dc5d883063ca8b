/*
 * Reads a log item by item to its end and collects good records and bad lines side by side.
 * Nothing counts until the reader's header names the known version: a bad line or a read error
 * before that gives an empty result.
 */
#include "uninstaller/uninstall_records.h"

#include "records/log_reader.h"

namespace {

constexpr std::size_t shown_length = 260;  // a long path fits

std::wstring printable(std::wstring const& line) {
    std::wstring text = line.substr(0, shown_length);
    for (wchar_t& c : text)
        if (c < 0x20 || c == 0x7F) c = L'?';
    if (line.size() > shown_length) text += L"...";
    return text;
}

}  // namespace

uninstall_records read_uninstall_records(std::wstring const& path, std::locale const& loc) {
    uninstall_records result;
    kiv::log_reader reader(path, loc);
    for (;;) {
        // Taken before next() runs, so it tells what earlier items have established, not the one
        // about to be read.
        bool const versioned = reader.header().version == kiv::log_format::version;
        switch (reader.next()) {
        case kiv::log_reader::item::comment: break;
        case kiv::log_reader::item::record: result.records.push_back(std::move(reader.record())); break;
        case kiv::log_reader::item::bad_comment:
        case kiv::log_reader::item::bad_record:
            // Before the first line has named the format nothing is known
            // about the file.
            if (!versioned) return {};
            result.unreadable_lines.push_back({reader.line_number(), printable(reader.line())});
            break;
        case kiv::log_reader::item::read_error:
            if (!versioned) return {};
            result.unreadable_lines.push_back({reader.line_number() + 1, {}});
            // What was read before the error still counts, so those records can be undone.
            result.readable = true;
            result.header = reader.header();
            return result;
        case kiv::log_reader::item::end:
            result.readable = versioned;
            // Records collected without a named version are dropped, so an unreadable result holds
            // none.
            if (!versioned) result.records.clear();
            result.header = reader.header();
            return result;
        }
    }
}
