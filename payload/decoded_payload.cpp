/*
 * Gathers appended bytes into fixed pieces, writes each to a store made on first need and notes
 * its CRC-32, then reads the pieces back in order and checks each before passing it on. The calls
 * go append(), complete(), copy_to(). When the store cannot be made or written, everything kept is
 * dropped and given_up_ turns later appends into no-ops.
 */
#include "payload/decoded_payload.h"

#include "bzip2/compress_error.h"
#include "winsys/trace.h"

#include <algorithm>
#include <cstring>
#include <exception>

void decoded_payload::append(char const* data, std::size_t size) {
    if (!make_store_) given_up_ = true;
    if (given_up_) return;
    // Whole pieces go to the store in one write each, with their CRC-32.
    while (size > 0) {
        if (!piece_) piece_ = std::make_unique_for_overwrite<char[]>(piece_bytes);
        std::size_t const part = std::min(size, piece_bytes - in_piece_);
        std::memcpy(piece_.get() + in_piece_, data, part);
        in_piece_ += part;
        data += part;
        size -= part;
        if (in_piece_ == piece_bytes && !keep_piece()) return;
    }
}

bool decoded_payload::keep_piece() {
    if (in_piece_ == 0) return true;
    try {
        if (!store_ && !(store_ = make_store_())) {
            release();
            given_up_ = true;
            return false;
        }
        store_->write(piece_.get(), in_piece_);
    } catch (std::exception const& failure) {
        not_kept_because_ = kiv::failure_text(failure);
        release();
        given_up_ = true;
        return false;
    }
    // Taken from memory, not from the store, and only after the write succeeded, so the list
    // matches the stored pieces one for one.
    piece_crcs_.push_back(crc32_of(piece_.get(), in_piece_));
    size_ += in_piece_;
    in_piece_ = 0;
    return true;
}

void decoded_payload::complete(std::uint64_t compressed) {
    compressed_ = compressed;
    // store_ is tested last because a payload shorter than one piece gets its store only in this
    // keep_piece(); without any bytes it stays null.
    complete_ = !given_up_ && keep_piece() && store_;
    piece_.reset();
}

void decoded_payload::release() noexcept {
    store_.reset();
    piece_.reset();
    in_piece_ = 0;
    piece_crcs_.clear();
    piece_crcs_.shrink_to_fit();
    complete_ = false;
}

void decoded_payload::copy_to(byte_sink& sink) const {
    if (!complete()) return;
    std::unique_ptr<char[]> const piece = std::make_unique_for_overwrite<char[]>(piece_bytes);
    std::uint64_t at = 0;
    for (std::uint32_t const crc : piece_crcs_) {
        // Only the last piece can be short: 600000 bytes are read as 262144, 262144 and 75712.
        std::size_t const in_piece = static_cast<std::size_t>(std::min<std::uint64_t>(piece_bytes, size_ - at));
        store_->read_at(at, piece.get(), in_piece);
        if (crc32_of(piece.get(), in_piece) != crc) throw_compress_error(compress_errc::invalid_checksum);
        for (std::size_t sent = 0; sent < in_piece;) {
            std::size_t const block = std::min(bzip2_block_bytes, in_piece - sent);
            // The sink may take less than offered, as payload_archive does at the end of an entry,
            // so the rest is offered again.
            for (std::size_t done = 0; done < block;) done += sink.write(piece.get() + sent + done, block - done);
            sent += block;
        }
        at += in_piece;
    }
}
