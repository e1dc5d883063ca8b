// Fuzz target of the uninstaller's reading of the uninstall log, which reads
// past lines it cannot understand: any file content is read without an
// escaping exception; a file it refuses gives nothing; the lines it reports
// are numbered in order and printable; the records it reads begin with those
// the installer's reader reads (which stops at the first fault) and are all
// of them when no line was unreadable; and what the installer writes of a
// log, the uninstaller reads whole.
#include "undo/uninstall_log.h"
#include "uninstaller/uninstall_records.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using fuzz::check;
using fuzz::scratch;

namespace {

bool same_record(kiv::log_record const& a, kiv::log_record const& b) {
    return a.type == b.type && a.payload == b.payload && a.done == b.done && a.detail == b.detail;
}

// What the installer writes of a record: keys and the DirectX update by name only.
bool same_written_record(kiv::log_record const& read, kiv::log_record const& written) {
    if (read.type != written.type || read.detail != written.detail || read.done != written.done) return false;
    switch (read.type) {
    case kiv::record_type::uninstall_key:
    case kiv::record_type::class_registration: return read.payload.empty();
    case kiv::record_type::directx_update: return read.payload == L"DirectX Update";
    default: return read.payload == written.payload;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto const input = scratch("input.ulog");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    uninstall_records const found = read_uninstall_records(input.wstring());
    if (!found.readable) {
        check(found.records.empty() && found.unreadable_lines.empty());
    } else {
        std::size_t previous = 0;
        for (unreadable_line const& line : found.unreadable_lines) {
            check(line.number > previous);
            previous = line.number;
            check(line.text.size() <= 263);  // 260 characters and "..."
            check(std::none_of(line.text.begin(), line.text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; }));
        }
    }

    kiv::uninstall_log installer;
    installer.read(input.wstring());
    auto const& prefix = installer.old_records();
    if (found.readable) {
        check(prefix.size() <= found.records.size());
        check(std::equal(prefix.begin(), prefix.end(), found.records.begin(), same_record));
        if (found.unreadable_lines.empty()) check(prefix.size() == found.records.size());
    }

    auto const output = scratch("output.ulog");
    std::error_code ec;
    std::filesystem::remove(output, ec);
    check(installer.write(output.wstring(), L"C:\\Apps", L"C:\\Menu"));
    uninstall_records const again = read_uninstall_records(output.wstring());
    auto const& written = installer.new_records();
    check(again.readable && again.unreadable_lines.empty());
    check(std::equal(again.records.begin(), again.records.end(), written.begin(), written.end(), same_written_record));
    return 0;
}
