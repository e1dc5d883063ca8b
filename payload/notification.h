// What the payload reader tells its caller while it extracts.
#pragma once

#include "payload/payload_entry.h"

#include <cstdint>
#include <string>
#include <system_error>
#include <variant>

namespace kiv {
class folder_chain;
}

namespace notifications {

// Once, before any byte is read.
struct started {};
// Once, after a complete and consistent extraction.
struct finished {
    std::uint64_t bytes_read;  // from the compressed source
    std::uint64_t total;       // decompressed bytes, directory included
};
// The first byte of an entry is about to be written. `folders` holds the
// way from the entry's base to its folder (the missing folders are made
// relative to it) until the entry is written or skipped.
struct file_begin {
    payload_entry const* entry;
    kiv::folder_chain* folders = nullptr;
};
// An entry was written, closed and its CRC-32 matched (not sent for a skipped entry).
struct file_end {
    payload_entry const* entry;
};
// Once when the directory has been read, then after every block written or skipped.
struct progress {
    std::uint64_t position;
    std::uint64_t total;
};
// Once, when the extraction fails.
struct failed {
    std::error_code error;
    std::wstring path;  // the destination being written, else the path of a file-system error
};

// A shared folder was not opened to all users: someone other than the
// administrators owns it (it existed before, made by someone else).
struct not_shared {
    std::wstring path;
};

}  // namespace notifications

// The alternatives keep this order: callers may switch on index().
struct notification
    : std::variant<notifications::started, notifications::finished, notifications::file_begin,
                   notifications::file_end, notifications::progress, notifications::failed,
                   notifications::not_shared> {
    using started = notifications::started;
    using finished = notifications::finished;
    using file_begin = notifications::file_begin;
    using file_end = notifications::file_end;
    using progress = notifications::progress;
    using failed = notifications::failed;
    using not_shared = notifications::not_shared;

    // The callback's answer. Any value other than abort and skip counts as
    // proceed; abort is honoured for file_begin, file_end and progress, skip
    // for file_begin only.
    enum class result : std::uint32_t { proceed = 0, abort = 1, skip = 2 };

    using variant::variant;
};
