// Fuzz target of the decompressed payload: the directory parser and the
// archive writer. Any bytes, delivered in blocks of 4096 bytes as the
// decompressor does and again in blocks of the sizes the input chooses, give
// the same outcome, the same files begun and ended and the same position;
// a directory that parses is written again to the same bytes.
#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "payload/payload_archive.h"
#include "payload/payload_format.h"

#include "payload_sandbox.h"

#include <cstdint>
#include <exception>
#include <string_view>
#include <system_error>
#include <vector>

using fuzz::check;

namespace {

struct outcome {
    std::vector<fuzz::payload_event> events;
    std::uint64_t position = 0;
    bool operator==(outcome const&) const = default;
};

// Extracts `bytes` with a fresh sandbox, the block sizes repeating `blocks`.
outcome extract(std::uint8_t options, std::string_view bytes, std::vector<std::size_t> const& blocks) {
    fuzz::payload_sandbox sandbox({options});
    payload_entry const* first_entry = nullptr;
    std::optional<payload_archive> archive;
    payload_callback callback = [&](notification n) {
        if (archive && !archive->entries().empty()) first_entry = archive->entries().data();
        return sandbox.notify(n, first_entry);
    };
    callback(notification::started{});
    archive.emplace(sandbox.install_path(), sandbox.sample_path(), sandbox.temporary_path(), callback);
    try {
        std::size_t at = 0;
        for (std::size_t i = 0; at < bytes.size(); ++i) {
            std::size_t const block = std::min(blocks[i % blocks.size()], bytes.size() - at);
            // As the decompressor delivers: the sink is called until it has taken the block.
            for (std::size_t left = block; left > 0;) {
                std::size_t const used = archive->write(bytes.data() + at, left);
                check(used <= left);
                at += used;
                left -= used;
            }
        }
        if (!archive->finish()) throw_compress_error(compress_errc::unexpected_error);
        callback(notification::finished{at, archive->total()});
    } catch (std::exception const& failure) {
        callback(notification::failed{payload_error_code(failure), {}});
    }
    return {sandbox.events(), archive->position()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    std::uint8_t const options = data[0];
    // Blocks of 1 to 256 bytes, then of a size that splits records and texts.
    std::vector<std::size_t> const blocks{std::size_t{data[1]} + 1, std::size_t{data[2]} * 7 + 1};
    std::string_view const bytes(reinterpret_cast<char const*>(data) + 3, size - 3);

    outcome const whole = extract(options, bytes, {bzip2_block_bytes});
    outcome const pieces = extract(options, bytes, blocks);
    check(whole == pieces);
    if (whole.events.back().what == 'f') check(whole.position == whole.events.back().value);

    if (bytes.size() >= 8) {
        std::uint64_t const header_size = read_le(bytes.data(), 8);
        if (header_size <= bytes.size()) {
            std::string_view const directory = bytes.substr(0, static_cast<std::size_t>(header_size));
            try {
                check(build_payload_directory(parse_payload_directory(directory)) == directory);
            } catch (std::system_error const& error) {
                check(error.code() == compress_errc::unexpected_error);
            }
        }
    }
    return 0;
}
