// The payload's decompressed bytes, kept by its verification so that the
// extraction after it reads them instead of decompressing the payload a
// second time. They are kept in a store of their own (a temporary file,
// decoded_spool.h), never in the process's memory, whatever the payload's
// size. The bytes are those that the verification decoded and checked
// (every block's CRC, the stream complete); each piece is checked again
// against the CRC-32 taken when it was kept before it is handed on, so that
// bytes changed in the store never reach a file, and the extraction still
// checks every written file against its CRC-32.
#pragma once

#include "bzip2/bzip2_stream.h"
#include "text/crc32.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the bytes wait: appended once, then read back.
class decoded_store {
public:
    virtual ~decoded_store() = default;
    // Appends `size` bytes; throws when they cannot be kept (a full disk).
    virtual void write(char const* data, std::size_t size) = 0;
    // Reads exactly `size` bytes from `offset`; throws when it cannot.
    virtual void read_at(std::uint64_t offset, char* data, std::size_t size) const = 0;
    // Where the bytes are, for the log.
    virtual std::wstring place() const = 0;
};

using decoded_store_maker = std::function<std::unique_ptr<decoded_store>()>;

class decoded_payload {
public:
    // Keeps nothing.
    decoded_payload() = default;
    // Keeps the bytes in the store that `make_store` gives at the first
    // bytes; a store that cannot be made or fails is let go, and nothing is
    // kept then.
    explicit decoded_payload(decoded_store_maker make_store) : make_store_(std::move(make_store)) {}

    void append(char const* data, std::size_t size);
    // The verification's end: `compressed` bytes of the payload were read
    // and it is sound. Without this call the bytes are never handed on.
    void complete(std::uint64_t compressed);

    bool complete() const noexcept { return store_ && complete_; }
    std::uint64_t size() const noexcept { return size_; }
    std::uint64_t compressed_size() const noexcept { return compressed_; }

    // Hands the bytes to `sink` in order, in pieces of at most
    // bzip2_block_bytes, as copy_decompressed does. Only when complete().
    // Throws the compress error invalid_checksum, before handing on any of
    // its bytes, for a piece that differs from what was kept, and the
    // store's failure when it cannot be read.
    void copy_to(byte_sink& sink) const;

    // Lets go of the bytes and their store.
    void release() noexcept;

    // Where the bytes are kept; empty when they are not.
    std::wstring place() const { return store_ ? store_->place() : std::wstring(); }
    // Why they could not be kept (the store's failure); empty when they were
    // or no store was asked for. The verification runs on a thread of its
    // own, which writes no log: its caller does.
    std::wstring const& not_kept_because() const noexcept { return not_kept_because_; }

    // The bytes of each CRC-32 taken.
    static constexpr std::size_t piece_bytes = std::size_t{256} << 10;

private:
    // Hands the piece gathered so far to the store; false when the store
    // failed, and then nothing is kept.
    bool keep_piece();

    decoded_store_maker make_store_;
    std::unique_ptr<decoded_store> store_;
    std::vector<std::uint32_t> piece_crcs_;
    std::unique_ptr<char[]> piece_;  // the piece being gathered
    std::size_t in_piece_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t compressed_ = 0;
    std::wstring not_kept_because_;
    bool given_up_ = false;
    bool complete_ = false;
};
