// The store of the payload's decompressed bytes between the verification and
// the extraction: a temporary file in the parent of the working folders
// (guarded_files/temporary_file.h), which the system keeps in its file cache
// where it can and deletes when the process ends, however it ends.
#pragma once

#include "payload/decoded_payload.h"

#include <cstdint>
#include <memory>

// What the spool leaves free on its volume: the installation still needs
// room, and the system too.
inline constexpr std::uint64_t decoded_spool_reserve = std::uint64_t{128} << 20;

// A new spool. Throws std::filesystem::filesystem_error when the file cannot
// be made.
std::unique_ptr<decoded_store> open_decoded_spool(std::uint64_t reserve = decoded_spool_reserve);
