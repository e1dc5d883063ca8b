// The uninstaller's reading of "Uninstall.ulog". Unlike the installer, which
// stops at the first line it does not understand, it reads on: every record
// it can read is undone, and the lines it cannot read are reported.
#pragma once

#include "records/log_format.h"
#include "records/log_record.h"

#include <cstddef>
#include <locale>
#include <string>
#include <vector>

// A line of the log that could not be read: its number (from 1) and its text
// as far as it could be read, made printable and cut to a length a message
// can show.
struct unreadable_line {
    std::size_t number = 0;
    std::wstring text;
    friend bool operator==(unreadable_line const&, unreadable_line const&) = default;
};

struct uninstall_records {
    // False when the file cannot be opened or is not a log of a known
    // format (its first line does not name version 1): nothing can be undone.
    bool readable = false;
    std::vector<kiv::log_record> records;
    // The lines that could not be read; a read error of the file itself
    // counts as the line after the last one read, without text.
    std::vector<unreadable_line> unreadable_lines;
    // What the header lines gave.
    kiv::log_format::header_fields header;
};

uninstall_records read_uninstall_records(std::wstring const& path, std::locale const& loc = std::locale());
