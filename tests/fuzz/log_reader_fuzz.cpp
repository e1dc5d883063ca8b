// Fuzz target of the uninstall log reader: any file content is read without
// an escaping exception, and what was read, written again and read back
// gives the same records.
#include "undo/uninstall_log.h"

#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

using fuzz::check;
using fuzz::scratch;

// Puts the input through two log objects: the first reads it from a scratch file and writes it
// out, the second reads that output, and the first's new records are compared with the second's
// old ones.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = scratch("input.ulog");
    {
        // The inner block closes the stream, so the bytes are flushed before the log opens the
        // file.
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    kiv::uninstall_log log;
    log.read(input.wstring());

    const auto output = scratch("output.ulog");
    std::error_code ec;
    // The scratch folder outlives one call, so the previous input's output may still be here.
    std::filesystem::remove(output, ec);
    check(log.write(output.wstring(), L"C:\\Apps", L"C:\\Menu"));
    kiv::uninstall_log again;
    again.read(output.wstring());
    auto const& written = log.new_records();
    auto const& read = again.old_records();
    // Equal sizes keep written[i] in range below.
    check(read.size() == written.size());
    for (std::size_t i = 0; i < read.size(); ++i) {
        check(read[i].type == written[i].type && read[i].detail == written[i].detail &&
              read[i].done == written[i].done);
        // These types don't bring their payload back: two return it empty, one as a fixed text.
        switch (read[i].type) {
        case kiv::record_type::uninstall_key:
        case kiv::record_type::class_registration: check(read[i].payload.empty()); break;
        case kiv::record_type::directx_update: check(read[i].payload == L"DirectX Update"); break;
        default: check(read[i].payload == written[i].payload); break;
        }
    }
    // With no records, none_of is true, so the shortcut must read as not chosen.
    check(!again.desktop_shortcut_chosen() ==
          std::none_of(read.begin(), read.end(), [](auto const& r) { return r.type == kiv::record_type::desktop_link; }));
    return 0;
}
