// Fuzz target of the journal reader: any bytes are read without an escaping
// exception; a trusted journal holds only entries that encode back to the
// bytes they were read from (all of its bytes unless its end was torn), and
// every cut of it is trusted too, with no more entries than the whole.
#include "undo/run_journal.h"

#include "fuzz_support.h"

#include <cstdint>
#include <string>
#include <string_view>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view const bytes(reinterpret_cast<char const*>(data), size);
    kiv::journal_contents const read = kiv::read_journal(bytes);
    if (!read.trusted) return 0;
    // Written again, the entries read are the start of the input.
    std::string again = kiv::journal_header();
    for (auto const& entry : read.entries) again += kiv::encode_journal_entry(entry);
    if (read.done) again += kiv::encode_journal_entry({});
    check(bytes.substr(0, again.size()) == again);
    check(read.torn_end == (again.size() != size));
    kiv::journal_contents const reread = kiv::read_journal(again);
    check(reread.trusted && !reread.torn_end && reread.done == read.done &&
          reread.entries.size() == read.entries.size());
    // A stop tears only the end: every shorter journal reads as a part.
    std::size_t const shorter = size - size / 3;
    if (shorter < kiv::journal_header().size()) return 0;
    kiv::journal_contents const cut = kiv::read_journal(bytes.substr(0, shorter));
    check(cut.trusted && cut.entries.size() <= read.entries.size());
    return 0;
}
