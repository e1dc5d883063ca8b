/*
 * Serves reads straight from the caller's memory by making it the whole get area, within which a
 * seek only moves the read pointer. The memory must outlive the buffer.
 */
#include "payload/memory_stream.h"

memory_stream_buffer::memory_stream_buffer(void const* data, std::size_t size) {
    // The get area is never written through: the stream has no put area.
    char* begin = data ? static_cast<char*>(const_cast<void*>(data)) : nullptr;
    // Null data gives an empty area whatever size says.
    setg(begin, begin, begin ? begin + size : nullptr);
}

memory_stream_buffer::pos_type memory_stream_buffer::seekoff(off_type offset,
                                                             std::ios_base::seekdir direction,
                                                             std::ios_base::openmode which) {
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    off_type base = 0;
    if (direction == std::ios_base::cur) base = gptr() - eback();
    else if (direction == std::ios_base::end) base = egptr() - eback();
    off_type const target = base + offset;
    // The end itself is a valid target: with 100 bytes, 100 is accepted, while 101 or -1 fails and
    // leaves the position unchanged.
    if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + target, egptr());
    return pos_type(target);
}

memory_stream_buffer::pos_type memory_stream_buffer::seekpos(pos_type position,
                                                             std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}
