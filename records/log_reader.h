// Reads "Uninstall.ulog" line by line: the header's comment lines fill in the
// header fields, each record line gives a record, and a line that is not
// understood is told apart from the end of the file. The installer stops at
// the first such line; the uninstaller skips it and reports it.
#pragma once

#include "records/log_format.h"
#include "records/log_record.h"
#include "text/txtf_stream.h"

#include <cstddef>
#include <locale>
#include <string>

namespace kiv {

class log_reader {
public:
    enum class item {
        comment,      // a comment line, handled (header() may have changed)
        record,       // a record line: record() holds it
        bad_comment,  // a header line without the text it must hold
        bad_record,   // a record line that is malformed, or comes before a valid first line
        end,          // the end of the file, reached cleanly
        read_error,   // the file cannot be opened or read
    };

    // Opens the file (automatic encoding); white space is classed by `loc`.
    log_reader(std::wstring const& path, std::locale const& loc);
    log_reader(log_reader const&) = delete;
    log_reader& operator=(log_reader const&) = delete;

    // The next line that is not empty. After `end` or `read_error` every
    // call gives the same again.
    item next();

    log_format::header_fields const& header() const { return header_; }
    log_record& record() { return record_; }
    // The line last read, trailing white space removed, and its number in
    // the file counted from 1 (empty lines included).
    std::wstring const& line() const { return line_; }
    std::size_t line_number() const { return line_number_; }

private:
    txtf::wifstream in_;
    log_format::white_space blank_;
    log_format::header_fields header_;
    log_record record_;
    std::wstring line_;
    std::size_t line_number_ = 0;
    std::size_t counter_ = 0;  // comment and record lines handled so far
    bool finished_ = false;
    item last_ = item::end;
};

}  // namespace kiv
