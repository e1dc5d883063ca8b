/*
 * Reads every source twice through stream_file, first to fill the directory and then to compress
 * the bytes behind it. entries[i] describes items[i] in both passes, so the two lists must keep
 * the same order and length. Any failure once the output is open deletes it.
 */
#include "tools/payload_tool/pack.h"

#include "bzip2/bzip2_stream.h"
#include "payload/payload_format.h"
#include "text/crc32.h"
#include "tools/payload_tool/tool_failure.h"
#include "guarded_files/binary_file.h"
#include "winsys/file_system.h"
#include "winsys/utf8_text.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct file_summary {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
};

// Reads a source file in blocks, handing each to `use`.
template <typename Use>
file_summary stream_file(std::wstring const& path, std::vector<char>& buffer, Use&& use) {
    // The caller's buffer sets the block size and is reused for all files.
    kiv::file_reader file(path);
    file_summary summary;
    crc32_accumulator crc;
    while (std::size_t const got = file.read(buffer.data(), buffer.size())) {
        crc.update(buffer.data(), got);
        summary.size += got;
        use(buffer.data(), got);
    }
    summary.crc32 = crc.value();
    return summary;
}

void write_archive(std::vector<manifest_item> const& items, std::vector<payload_entry> const& entries,
                   std::ostream& out, int block_size) {
    std::vector<char> buffer(64 * 1024);
    bzip2_compressor compressor(out, block_size);
    std::string const directory = build_payload_directory(entries);
    compressor.write(directory.data(), directory.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        file_summary const again = stream_file(items[i].source_file, buffer, [&](char const* data, std::size_t size) {
            compressor.write(data, size);
        });
        // The directory with the first pass's figures has already gone to the compressor, so a
        // difference can only end the packing, not be corrected.
        if (again.size != entries[i].size || again.crc32 != entries[i].crc32)
            throw tool_failure(kiv::wide_to_utf8(items[i].source_file) + ": the file changed while it was packed",
                               std::make_error_code(std::errc::resource_unavailable_try_again));
    }
    // Ends the compressed stream, which must happen after the last file and before the caller
    // closes the output.
    compressor.finish();
}

}  // namespace

pack_result pack_payload(std::vector<manifest_item> const& items, std::wstring const& output, int block_size) {
    // The directory comes first and holds every size and CRC: a first pass
    // reads the files for them, the second compresses them.
    std::vector<payload_entry> entries;
    std::vector<char> buffer(64 * 1024);
    pack_result result;
    for (auto const& item : items) {
        file_summary const summary = stream_file(item.source_file, buffer, [](char const*, std::size_t) {});
        entries.push_back({item.source_text, item.destination, item.kind, summary.size, summary.crc32});
        result.decompressed_bytes += summary.size;
    }
    result.entries = entries.size();

    std::filesystem::path const output_path = kiv::native_path(output);
    // Stays false when opening fails, so whatever stands at the output path is then left alone.
    bool created = false;
    try {
        std::ofstream out;
        // Write errors set badbit and throw. A failed open or close sets failbit, which does not
        // throw, hence the two tests by hand.
        out.exceptions(std::ios_base::badbit);
        // Cleared so that an old value is not reported as the reason; EIO serves when the library
        // sets none.
        errno = 0;
        out.open(output_path, std::ios_base::binary | std::ios_base::trunc);
        if (!out) {
            throw std::filesystem::filesystem_error("cannot create file", output_path,
                                                    std::error_code(errno ? errno : EIO, std::generic_category()));
        }
        created = true;
        write_archive(items, entries, out, block_size);
        // Closing writes out what is still buffered, so a full disk may show only here.
        out.close();
        if (!out) throw std::filesystem::filesystem_error("cannot write file", output_path,
                                                          std::error_code(EIO, std::generic_category()));
    } catch (...) {
        std::error_code ignored;
        // The stream was a local of the try block and is closed by now, which Windows needs for
        // the removal. An error of the removal is dropped so that the first failure is the one
        // thrown on.
        if (created) std::filesystem::remove(output_path, ignored);  // no half archive stays
        throw;
    }
    // The total counts the directory too, since it is compressed along with the files.
    result.decompressed_bytes += build_payload_directory(entries).size();
    std::error_code ignored;
    result.compressed_bytes = std::filesystem::file_size(output_path, ignored);
    return result;
}
