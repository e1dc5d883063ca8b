/*
 * Makes the two passes over the payload: a check that discards or keeps the decompressed bytes,
 * and an extraction that feeds them to a payload_archive. The extraction uses the kept bytes when
 * they are complete and otherwise decompresses the stream from its current position. Both turn
 * standard exceptions into false, and the extraction also reports them through the callback with a
 * code from payload_error_code.
 */
#include "payload/payload.h"

#include "bzip2/bzip2_stream.h"
#include "bzip2/compress_error.h"
#include "winsys/file_system.h"
#include "winsys/trace.h"

#include <boost/system/system_error.hpp>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <ios>
#include <optional>

namespace {

// Throws the output away, or keeps it in its store.
class verifying_sink final : public byte_sink {
public:
    explicit verifying_sink(decoded_payload* keep) : keep_(keep) {}
    std::size_t write(char const* data, std::size_t size) override {
        if (keep_) keep_->append(data, size);
        return size;
    }

private:
    decoded_payload* keep_;
};

// The path that a file-system error names, if any.
std::wstring error_path(std::exception const& failure) {
    auto const* fs = dynamic_cast<std::filesystem::filesystem_error const*>(&failure);
    if (!fs) return {};
    // This runs inside extract_payload's handler, where a second exception would escape to the
    // caller, so a path that cannot be converted counts as none.
    try {
        return kiv::wide_path(fs->path1());
    } catch (std::exception const&) {
        return {};
    }
}

}  // namespace

bool verify_payload(std::istream& payload, bzip2_decode_options const& options, decoded_payload* keep) {
    try {
        verifying_sink sink(keep);
        std::uint64_t const read = copy_decompressed(payload, sink, options);
        // An empty source reads 0 bytes and is refused, and so is one that was not read to its
        // end.
        bool const sound = read > 0 && payload.eof() && !payload.bad();
        if (keep) {
            if (sound)
                keep->complete(read);
            else
                keep->release();
        }
        return sound;
    } catch (std::exception const&) {
        // Bytes kept before the failure must not be taken for a whole payload.
        if (keep) keep->release();
        return false;
    }
}

bool extract_payload(std::istream& payload, std::wstring const& install_path,
                     std::wstring const& sample_path, std::wstring const& temporary_path,
                     payload_callback const& callback, std::function<decoded_payload const*()> const& decoded,
                     kiv::folder_chain const* install_folder) {
    // Declared outside the try so that the handler can still ask which file was open; it is empty
    // if the started callback throws.
    std::optional<payload_archive> archive;
    try {
        callback(notification::started{});
        archive.emplace(install_path, sample_path, temporary_path, callback, install_folder);
        decoded_payload const* kept = decoded ? decoded() : nullptr;
        std::uint64_t read = 0;
        if (kept && kept->complete()) {
            kept->copy_to(*archive);
            read = kept->compressed_size();
        } else {
            read = copy_decompressed(payload, *archive);
        }
        // finish() also creates empty files at the end of the directory, for which no more data
        // arrives, and is false when the data stopped short of the total.
        if (!archive->finish()) throw_compress_error(compress_errc::unexpected_error);
        callback(notification::finished{read, archive->total()});
        return true;
    } catch (std::exception const& failure) {
        // An open destination takes precedence over the path named in the exception.
        std::wstring path = archive && archive->file_open() ? archive->current_destination()
                                                            : error_path(failure);
        kiv::trace_failure(path.empty() ? std::wstring(L"Extracting the payload")
                                        : L"Extracting the payload to \"" + path + L"\"",
                           failure);
        try {
            callback(notification::failed{payload_error_code(failure), std::move(path)});
        } catch (std::exception const&) {
            // The failure is already being reported; the handler's own is dropped.
        }
        return false;
    }
}

std::error_code payload_error_code(std::exception const& failure) {
    // Must come before the std::system_error test, since ios_base::failure derives from it and its
    // own code says little about the cause. The run time's last error is preferred: a _doserrno of
    // 112 is reported as system error 112.
    if (auto const* stream = dynamic_cast<std::ios_base::failure const*>(&failure)) {
#ifdef _WIN32
        if (_doserrno != 0) return {static_cast<int>(_doserrno), std::system_category()};
#endif
        if (errno != 0) return {errno, std::generic_category()};
        return stream->code();
    }
    if (auto const* system = dynamic_cast<std::system_error const*>(&failure)) return system->code();
    // Boost's categories are not the standard ones, so the value is moved to the matching standard
    // category; a code of another category ends as unexpected_error.
    if (auto const* boost_error = dynamic_cast<boost::system::system_error const*>(&failure)) {
        boost::system::error_code const& code = boost_error->code();
        if (code.category() == boost::system::generic_category())
            return {code.value(), std::generic_category()};
        if (code.category() == boost::system::system_category())
            return {code.value(), std::system_category()};
    }
    return make_error_code(compress_errc::unexpected_error);
}
