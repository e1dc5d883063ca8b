#include "payload/payload_check.h"

#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "payload/payload_format.h"
#include "text/crc32.h"

#include <algorithm>

namespace {

// Reads the directory, then follows the entries' data, each one's CRC-32
// taken as its bytes go by. The first fault found is kept and the rest of
// the data only passes: damage to the compressed data, which libbzip2 may
// report only after the block's bytes, comes first.
class entry_checker final : public byte_sink {
public:
    entry_checker(payload_check& result, decoded_payload* keep) : result_(result), keep_(keep) {}

    std::size_t write(char const* data, std::size_t size) override {
        std::size_t const taken = take(data, size);
        if (keep_) keep_->append(data, taken);
        return taken;
    }

    // After the last byte: the first fault, or unexpected_error when an
    // entry had less than all its bytes.
    std::error_code fault() const {
        if (!fault_ && (!directory_read_ || index_ < result_.entries.size()))
            return compress_errc::unexpected_error;
        return fault_;
    }

private:
    std::size_t take(char const* data, std::size_t size) {
        if (fault_) return size;
        if (!directory_read_) return collect_directory(data, size);
        if (index_ == result_.entries.size()) {  // longer than the directory says
            fault_ = compress_errc::unexpected_error;
            return size;
        }
        std::size_t const take = static_cast<std::size_t>(std::min<std::uint64_t>(size, remaining_));
        crc_.update(data, take);
        remaining_ -= take;
        if (remaining_ == 0) {
            end_entry();
            begin_entries();
        }
        return take;
    }

    std::size_t collect_directory(char const* data, std::size_t size) {
        try {
            std::size_t const take = directory_.collect(data, size);
            if (directory_.complete()) {
                result_.entries = parse_payload_directory(directory_.bytes());
                directory_.release();
                directory_read_ = true;
                begin_entries();
            }
            return take;
        } catch (std::system_error const& damaged) {
            fault_ = damaged.code();
            return size;
        }
    }

    // Begins the next entry; one of no bytes ends at once.
    void begin_entries() {
        for (; !fault_ && index_ < result_.entries.size(); end_entry()) {
            crc_ = {};
            remaining_ = result_.entries[index_].size;
            if (remaining_ > 0) return;
        }
    }

    void end_entry() {
        if (crc_.value() != result_.entries[index_].crc32) {
            result_.entry = index_;
            fault_ = compress_errc::invalid_checksum;
            return;
        }
        ++index_;
    }

    payload_check& result_;
    decoded_payload* keep_;
    directory_collector directory_;
    bool directory_read_ = false;
    std::size_t index_ = 0;
    std::uint64_t remaining_ = 0;
    crc32_accumulator crc_;
    std::error_code fault_;
};

}  // namespace

payload_check check_payload(std::istream& payload, bzip2_decode_options const& options, decoded_payload* keep) {
    payload_check result;
    entry_checker checker(result, keep);
    try {
        std::uint64_t const read = copy_decompressed(payload, checker, options);
        if (read == 0 || !payload.eof() || payload.bad()) result.error = compress_errc::bzip2_error;
        else result.error = checker.fault();
        if (!result.error && keep) keep->complete(read);
    } catch (bzip2_cancelled const&) {
        result.error = compress_errc::interrupted;
    } catch (std::exception const& failure) {
        result.error = payload_error_code(failure);
    }
    return result;
}
