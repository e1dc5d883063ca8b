// One change that an installation made to the machine, as the uninstall log
// records it.
#pragma once

#include <cstdint>
#include <string>

namespace kiv {

// The kinds of change. The values are those of the log file; 3 has no name:
// this installer never makes it, but keeps it when an earlier log holds it.
enum class record_type : std::int32_t {
    created_folder = 0,
    installed_file = 1,
    program_link = 2,
    desktop_link = 4,
    uninstall_key = 5,
    class_registration = 6,
    directx_update = 7,
};

inline constexpr std::uint8_t no_detail = 0xFF;

struct log_record {
    record_type type = record_type::created_folder;
    std::wstring payload;  // the path that the change concerns, or empty
    std::wstring backup;   // the temporary backup that undoes it; never written to the file
    bool done = false;
    std::uint8_t detail = no_detail;  // installed_file: the payload kind of the file
    // The path held a file (or the key existed) that could not be set aside:
    // a rollback leaves whatever is there rather than delete what it cannot
    // put back.
    bool unsaved_original = false;
    // The folder below which the rollback acts on `payload` and puts the
    // backup back (a folder that only administrators or the system can
    // change); empty: from the root of the path. Never written to the file.
    std::wstring base = {};
};

}  // namespace kiv
