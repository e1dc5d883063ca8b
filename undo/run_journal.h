// The journal of an installation run: before each change the run makes to
// the machine, what undoes it is appended and has reached the disk, so that
// a run stopped at any instant (killed, or the power gone) can be undone by
// the next start. It lies in the run's working folder, which only
// administrators can change.
//
// The file: a header ("LXJR", then the format version as a 32-bit number),
// then entries, each a head of three 32-bit little-endian numbers (the
// body's size, the CRC-32 of those four size bytes, the CRC-32 of the body)
// and the body: a kind byte and the kind's fields. Texts are their UTF-16
// length and units. The size has a check of its own so that a damaged size
// is seen as damage wherever it lies, rather than as an entry that runs past
// the end of the file. A stop tears only the last append: a head cut short,
// or a whole head whose body is cut short or fails its CRC and ends the
// file, is that torn entry, and is ignored; any other failure makes the
// whole journal untrustworthy.
#pragma once

#include "product/product_path.h"
#include "records/log_record.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

inline constexpr std::wstring_view journal_file_name = L"journal";
inline constexpr std::uint32_t journal_version = 2;

struct journal_entry {
    enum class kind : std::uint8_t {
        change = 1,        // `record`, about to be made (undone as a failed run's rollback undoes it)
        read_only = 2,     // `path`, this run's file, about to be made read-only
        product_path = 3,  // `product_path`, about to be written
        done = 4,          // the uninstall log is written: the run is complete
    };
    kind type = kind::done;
    log_record record{};  // change: type, payload, backup, base, detail, unsaved_original
    std::wstring path{};
    saved_product_path product_path{};
};

// The bytes that start a journal file.
std::string journal_header();
// One entry as it is appended to the file.
std::string encode_journal_entry(journal_entry const& entry);

struct journal_contents {
    // false: no journal header, or an entry that is not the torn last one
    // is damaged; nothing in it may be acted on.
    bool trusted = false;
    // A torn last entry was ignored. A stop tears the end so, but so would a
    // file that lost its tail: what the run did after the entries read is
    // unknown, and its working folder has to stay.
    bool torn_end = false;
    bool done = false;  // the run reached its end
    std::vector<journal_entry> entries;  // the changes, in their order ("done" excluded)
};

// Reads a journal file's bytes. Never throws for what the bytes hold.
journal_contents read_journal(std::string_view bytes);

// Where a journal goes: each append must have reached the disk when it
// returns (written through and flushed). Throws when it could not.
class journal_sink {
public:
    virtual ~journal_sink() = default;
    virtual void append(std::string_view bytes) = 0;
};

// The journal of the running installation.
class run_journal {
public:
    // Writes the header through `sink`; throws as the sink does.
    explicit run_journal(journal_sink& sink);
    run_journal(run_journal const&) = delete;
    run_journal& operator=(run_journal const&) = delete;

    // Appends an entry; false when it could not reach the disk, and then
    // the change it announces must not be made.
    bool note(journal_entry const& entry);
    bool note_change(log_record const& record);
    bool note_done();

private:
    journal_sink& sink_;
};

}  // namespace kiv
