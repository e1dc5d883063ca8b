// The payload: every file that the setup program installs, in one bzip2
// stream stored as resource 260/134 of the program. It is verified by a first
// decompression, then extracted as a stream straight to the destinations.
#pragma once

#include "bzip2/bzip2_stream.h"
#include "payload/decoded_payload.h"
#include "payload/memory_stream.h"
#include "payload/notification.h"
#include "payload/payload_archive.h"
#include "text/file_crc32.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <system_error>

#ifdef _WIN32
// The payload resource of the program, read in place; empty when it is
// missing, empty or cannot be locked.
memory_istream open_payload_resource();
// The same, looked up first in `module` (an HMODULE), then in the program.
memory_istream open_payload_resource(void* module);
// The bytes of the payload resource, as open_payload_resource finds them.
std::string_view payload_resource_bytes();
std::string_view payload_resource_bytes(void* module);
#endif

// Decompresses the whole stream from its current position and throws the
// output away. True when the data is one or more complete bzip2 streams with
// nothing after them and nothing went wrong; never throws. The stream is left
// at its end: clear its state before seeking it back. Cancelled, it is false.
// With `keep`, the output is kept there too (in its store), and made
// complete when the payload is sound.
bool verify_payload(std::istream& payload, bzip2_decode_options const& options = {}, decoded_payload* keep = nullptr);

// Extracts the payload from the stream's current position: every file to its
// resolved destination, each checked against its CRC-32, with notifications
// to `callback` (started, then progress and file_begin/file_end, then
// finished or failed). Returns true on success. Every standard exception is
// reported as `failed` and gives false; files already written stay.
// `decoded`, when given, is asked once the `started` notification has
// returned: a complete decoded_payload of this payload that it gives is
// written instead of decompressing the stream again. `install_folder`, when
// given, holds the installation folder for the whole extraction
// (payload_archive).
bool extract_payload(std::istream& payload, std::wstring const& install_path,
                     std::wstring const& sample_path, std::wstring const& temporary_path,
                     payload_callback const& callback,
                     std::function<decoded_payload const*()> const& decoded = {},
                     kiv::folder_chain const* install_folder = nullptr);

// The error code that a failure of the extraction reports.
std::error_code payload_error_code(std::exception const& failure);
