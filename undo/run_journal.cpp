/*
 * Turns journal entries into checksummed bytes for a sink, and turns a journal's bytes back into
 * entries for undoing a stopped run. On the way out, run_journal passes an entry through
 * encode_journal_entry, where a writer builds the body and then the head in front of it. On the
 * way in, read_journal checks the head and the body's CRC before decode_body takes the fields
 * apart with a reader. The two directions share no description of the layout, so the order and
 * width of fields in encoder and decoder have to be changed together.
 */
#include "undo/run_journal.h"

#include "text/crc32.h"
#include "winsys/trace.h"

#include <exception>
#include <optional>

namespace kiv {

namespace {

constexpr std::string_view magic = "LXJR";
constexpr std::size_t entry_head = 12;            // size, its CRC-32, the body's CRC-32
constexpr std::uint32_t largest_body = 1u << 20;  // far above any real entry
constexpr std::uint32_t longest_text = 32767;     // the longest path Windows takes
constexpr std::uint32_t largest_value = 1u << 16;

class writer {
public:
    void byte(std::uint8_t value) { out_.push_back(static_cast<char>(value)); }
    void number(std::uint32_t value) {
        // Lowest byte first, whatever the machine's own order: 300 goes out as 2C 01 00 00.
        for (int shift = 0; shift < 32; shift += 8) byte(static_cast<std::uint8_t>(value >> shift));
    }
    void text(std::wstring const& value) {
        number(static_cast<std::uint32_t>(value.size()));
        for (wchar_t const unit : value) {
            auto const code = static_cast<std::uint16_t>(unit);
            byte(static_cast<std::uint8_t>(code));
            byte(static_cast<std::uint8_t>(code >> 8));
        }
    }
    void value(saved_value const& saved) {
        byte(saved.present ? 1 : 0);
        number(saved.type);
        number(static_cast<std::uint32_t>(saved.data.size()));
        out_.append(saved.data.begin(), saved.data.end());
    }
    // Moves the bytes out, so a writer is finished once this has been called.
    std::string take() { return std::move(out_); }

private:
    std::string out_;
};

// Reads a body; a field that runs past its end or breaks a limit makes the
// body unreadable.
class reader {
public:
    explicit reader(std::string_view bytes) : in_(bytes) {}
    bool at_end() const { return in_.empty(); }

    std::optional<std::uint8_t> byte() {
        if (in_.empty()) return std::nullopt;
        auto const value = static_cast<std::uint8_t>(in_.front());
        in_.remove_prefix(1);
        return value;
    }
    std::optional<std::uint32_t> number() {
        if (in_.size() < 4) return std::nullopt;
        std::uint32_t value = 0;
        // Starts at the highest byte, so 2C 01 00 00 gives 300 again. Without the cast to an
        // unsigned byte, a char of 80 or above could be sign-extended and overwrite the higher
        // bits.
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(in_[i]);
        in_.remove_prefix(4);
        return value;
    }
    std::optional<std::wstring> text() {
        auto const length = number();
        // The length counts 16-bit units, hence the halving: with 5 bytes left, a length of 2 fits
        // and 3 is refused. Checking before the string is made keeps a damaged length from causing
        // a large allocation.
        if (!length || *length > longest_text || in_.size() / 2 < *length) return std::nullopt;
        std::wstring value(*length, L'\0');
        for (auto& unit : value) {
            unit = static_cast<wchar_t>(static_cast<std::uint8_t>(in_[0]) | static_cast<std::uint8_t>(in_[1]) << 8);
            in_.remove_prefix(2);
        }
        return value;
    }
    bool value(saved_value& saved) {
        auto const present = byte();
        auto const type = number();
        auto const size = number();
        // A failed read takes no bytes, so all three can be tried first and judged together here.
        // `saved` is untouched when this returns false.
        if (!present || *present > 1 || !type || !size || *size > largest_value || in_.size() < *size) return false;
        saved.present = *present == 1;
        saved.type = *type;
        saved.data.assign(in_.begin(), in_.begin() + *size);
        in_.remove_prefix(*size);
        return true;
    }

private:
    // The bytes not yet read; successful reads shorten it from the front. It is a view, so the
    // body must outlive the reader.
    std::string_view in_;
};

std::optional<journal_entry> decode_body(std::string_view body) {
    reader in(body);
    journal_entry entry;
    auto const kind = in.byte();
    if (!kind) return std::nullopt;
    // The enum has a fixed underlying type, so any byte may be cast to it; unknown kinds end in
    // the default branch.
    entry.type = static_cast<journal_entry::kind>(*kind);
    switch (entry.type) {
    case journal_entry::kind::change: {
        auto const type = in.number();
        auto const detail = in.byte();
        auto const flags = in.byte();
        auto payload = in.text();
        auto backup = in.text();
        auto base = in.text();
        // Tested before the cast to record_type below. A record type numbered above directx_update
        // would be refused here until this bound is raised.
        if (!type || *type > static_cast<std::uint32_t>(record_type::directx_update) || !detail || !flags ||
            *flags > 1 || !payload || !backup || !base)
            return std::nullopt;
        entry.record.type = static_cast<record_type>(*type);
        entry.record.detail = *detail;
        entry.record.unsaved_original = *flags == 1;
        entry.record.payload = std::move(*payload);
        entry.record.backup = std::move(*backup);
        entry.record.base = std::move(*base);
        break;
    }
    case journal_entry::kind::read_only: {
        auto path = in.text();
        if (!path) return std::nullopt;
        entry.path = std::move(*path);
        break;
    }
    case journal_entry::kind::product_path:
        if (!in.value(entry.product_path.view_32) || !in.value(entry.product_path.view_64)) return std::nullopt;
        break;
    case journal_entry::kind::done: break;
    default: return std::nullopt;
    }
    // Leftover bytes mean the body does not have the layout its kind calls for, such as a done
    // entry of two bytes.
    if (!in.at_end()) return std::nullopt;
    return entry;
}

// Does not check the length: the caller must have made sure that four bytes are there.
std::uint32_t number_at(std::string_view bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
    return value;
}

}  // namespace

std::string journal_header() {
    writer out;
    for (char const c : magic) out.byte(static_cast<std::uint8_t>(c));
    out.number(journal_version);
    return out.take();
}

// The body is built first because the head holds its size and CRC. A done entry has a one-byte
// body and so takes 13 bytes in the file.
std::string encode_journal_entry(journal_entry const& entry) {
    writer body;
    body.byte(static_cast<std::uint8_t>(entry.type));
    switch (entry.type) {
    case journal_entry::kind::change:
        body.number(static_cast<std::uint32_t>(entry.record.type));
        body.byte(entry.record.detail);
        body.byte(entry.record.unsaved_original ? 1 : 0);
        body.text(entry.record.payload);
        body.text(entry.record.backup);
        body.text(entry.record.base);
        break;
    case journal_entry::kind::read_only: body.text(entry.path); break;
    case journal_entry::kind::product_path:
        body.value(entry.product_path.view_32);
        body.value(entry.product_path.view_64);
        break;
    case journal_entry::kind::done: break;
    }
    std::string const bytes = body.take();
    writer size;
    size.number(static_cast<std::uint32_t>(bytes.size()));
    std::string out = size.take();
    writer checks;
    // At this point `out` holds just the four size bytes, which is what this CRC has to cover.
    checks.number(crc32_of(out.data(), out.size()));
    checks.number(crc32_of(bytes.data(), bytes.size()));
    return out + checks.take() + bytes;
}

// `trusted` stays false on the early returns and is set after the loop, which a torn end also
// reaches. Entries read before damage was met remain in the result, so callers must look at
// `trusted` first.
journal_contents read_journal(std::string_view bytes) {
    journal_contents contents;
    std::string const header = journal_header();
    // An empty or shorter file compares unequal too, and so does a header with another format
    // version.
    if (bytes.substr(0, header.size()) != header) return contents;
    bytes.remove_prefix(header.size());
    while (!bytes.empty()) {
        // Nothing is ever appended after the end of the run.
        if (contents.done) return contents;
        // Less than a head left: the last append, torn by the stop.
        if (bytes.size() < entry_head) {
            contents.torn_end = true;
            break;
        }
        // A stop cuts bytes off, it changes none: a whole head checks.
        std::uint32_t const size = number_at(bytes);
        if (crc32_of(bytes.data(), 4) != number_at(bytes.substr(4)) || size > largest_body) return contents;
        // substr stops at the end of the input, so a body cut short shows as a smaller size in the
        // next line.
        std::string_view const body = bytes.substr(entry_head, size);
        bool const sound = body.size() == size && crc32_of(body.data(), body.size()) == number_at(bytes.substr(8));
        if (!sound) {
            // Cut short, or failing its CRC as the file's last bytes: torn
            // while its bytes were on their way to the disk.
            if (bytes.size() > entry_head + size) return contents;
            contents.torn_end = true;
            break;
        }
        std::optional<journal_entry> entry = decode_body(body);
        if (!entry) return contents;
        if (entry->type == journal_entry::kind::done) contents.done = true;
        else contents.entries.push_back(std::move(*entry));
        bytes.remove_prefix(entry_head + size);
    }
    contents.trusted = true;
    return contents;
}

run_journal::run_journal(journal_sink& sink) : sink_(sink) { sink_.append(journal_header()); }

// Exceptions from encoding as well as from the sink end here as false, unlike in the constructor,
// which lets them through.
bool run_journal::note(journal_entry const& entry) {
    try {
        sink_.append(encode_journal_entry(entry));
        return true;
    } catch (std::exception const& failure) {
        trace_failure(L"Writing the journal of the run", failure);
        return false;
    }
}

bool run_journal::note_change(log_record const& record) {
    journal_entry entry;
    entry.type = journal_entry::kind::change;
    entry.record = record;
    return note(entry);
}

// Relies on journal_entry's default kind being done; another default would change what is written
// here.
bool run_journal::note_done() { return note({}); }

}  // namespace kiv
