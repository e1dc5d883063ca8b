// The maker's list of the files to pack. A text file in UTF-8, one file per
// line, three fields separated by tabs:
//   SOURCE <tab> DESTINATION <tab> KIND
// SOURCE is the file to pack, relative to the manifest's folder unless it is
// absolute; DESTINATION is the destination folder, usually beginning with a
// placeholder such as <InstallPath>; KIND is 0 to 5 or its name
// (language_module, main_program, uninstaller, shared_data, sample,
// runtime_setup). Empty lines and lines beginning with # are ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct manifest_item {
    std::wstring source_text;  // as written, with backslashes: stored in the archive
    std::wstring source_file;  // the file to read on this machine
    std::wstring destination;
    std::uint32_t kind = 0;
    int line = 0;
};

// Throws tool_failure naming the manifest and the line of the first mistake,
// std::filesystem::filesystem_error when the manifest cannot be read.
std::vector<manifest_item> read_manifest(std::wstring const& manifest_path);

// The kind named by `text` (a number or a name); false when there is none.
bool parse_kind(std::wstring const& text, std::uint32_t& kind);
