// One file of the payload archive, as its directory describes it.
#pragma once

#include <cstdint>
#include <string>

// What a payload file is. The archive attaches no behaviour to it; the
// installation procedure does.
enum payload_kind : std::uint32_t {
    language_module = 0,  // a translated resource module of the product
    main_program = 1,     // the product's executable
    uninstaller = 2,      // "Uninstall.exe"
    shared_data = 3,      // a data file users may change; an existing copy stays
    sample = 4,           // an example project or texture
    runtime_setup = 5,    // a piece of the DirectX redistributable, extracted to the working folder
};
inline constexpr std::uint32_t payload_kind_count = 6;

struct payload_entry {
    // Path of the file on the machine that built the archive; only its file
    // name is used.
    std::wstring source_path;
    // As read: the destination folder text, usually starting with a
    // placeholder such as <InstallPath>. Once the whole directory is read: the
    // full path of the file to write.
    std::wstring destination;
    std::uint32_t kind = 0;
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};
