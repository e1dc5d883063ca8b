// The kinds of the product's files: the payload's directory gives each file
// one, and the uninstall log keeps it with the file's record.
#pragma once

#include <cstdint>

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
