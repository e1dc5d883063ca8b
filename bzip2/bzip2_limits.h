// How far the parallel bzip2 decoder may spread in this 32-bit process,
// whose 2 GB of address space it shares with the program, its windows and
// the installation; more cores than these bounds gain nothing here: the
// reader hands the blocks to the sink on one thread, at the speed of the
// disk.
#pragma once

#include <cstddef>

// Each decoding thread carries libbzip2's tables (3.6 MB for 900 kB blocks)
// and two blocks in flight.
inline constexpr unsigned bzip2_max_threads = 8;

// Compressed input and decoded blocks held at once, those decoding ahead
// counted with the most output they may keep: a small share of the address
// space, room for two 900 kB blocks per thread on eight threads.
inline constexpr std::size_t bzip2_max_held_bytes = std::size_t{64} << 20;

// The threads that decode blocks when `requested` are asked for (0: one
// per processor core, none under Wine), at most bzip2_max_threads.
unsigned decoding_thread_count(unsigned requested) noexcept;
