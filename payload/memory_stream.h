// A read-only, seekable input stream over bytes that stay where they are (the
// payload resource inside the executable is read in place, never copied).
#pragma once

#include <cstddef>
#include <istream>
#include <streambuf>

class memory_stream_buffer : public std::streambuf {
public:
    memory_stream_buffer(void const* data, std::size_t size);

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
};

namespace detail {
// Constructed before the stream that uses it.
struct memory_stream_base {
    memory_stream_buffer buffer;
};
}  // namespace detail

class memory_istream : private detail::memory_stream_base, public std::istream {
public:
    // An empty stream when `data` is null.
    memory_istream(void const* data, std::size_t size)
        : memory_stream_base{memory_stream_buffer(data, size)},
          std::istream(&buffer),
          size_(data ? size : 0) {}
    memory_istream(memory_istream const&) = delete;
    memory_istream& operator=(memory_istream const&) = delete;

    // Bytes in the stream, whatever its position.
    std::size_t size() const noexcept { return size_; }

private:
    std::size_t size_ = 0;
};
