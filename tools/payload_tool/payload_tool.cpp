/*
 * Runs the commands pack, list, verify and extract, and turns their exceptions into messages and
 * exit codes. run_payload_tool picks a command function by the first argument; that function
 * parses the rest, works through the payload functions and returns 0 or throws. Extraction is the
 * strictest path: arguments, shell folder redirection, verification of the whole archive, check of
 * the destinations, and only then the writing. The redirection works through a global variable and
 * a replaced lookup function, so it affects the whole process while it lasts.
 */
#include "tools/payload_tool/payload_tool.h"

#include "bzip2/bzip2_stream.h"
#include "bzip2/compress_error.h"
#include "payload/payload.h"
#include "payload/payload_check.h"
#include "payload/payload_format.h"
#include "payload/shell_folder.h"
#include "text/path_text.h"
#include "tools/payload_tool/destination_check.h"
#include "tools/payload_tool/manifest.h"
#include "tools/payload_tool/pack.h"
#include "tools/payload_tool/tool_failure.h"
#include "winsys/file_system.h"
#include "winsys/utf8_text.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

namespace {

// Must be kept in step with the parse_arguments calls, which decide what is accepted, and with the
// exit codes of run_payload_tool.
char const usage_text[] =
    "usage: payload_tool COMMAND ARGUMENTS\n"
    "\n"
    "commands:\n"
    "  pack MANIFEST OUTPUT [--block-size N]\n"
    "      packs the files that MANIFEST lists into the payload archive OUTPUT,\n"
    "      compressed with bzip2 blocks of N x 100,000 bytes (1 to 9, default 9).\n"
    "      MANIFEST is UTF-8 text, one file per line: SOURCE<tab>DESTINATION<tab>KIND,\n"
    "      SOURCE relative to the manifest's folder, DESTINATION a folder such as\n"
    "      <InstallPath>\\Lang, KIND 0-5 or language_module, main_program, uninstaller,\n"
    "      shared_data, sample, runtime_setup; lines starting with # are comments.\n"
    "  list ARCHIVE\n"
    "      one line per entry: kind, size, CRC-32, destination folder, file name.\n"
    "  verify ARCHIVE\n"
    "      decompresses the whole archive as the setup program's verification does,\n"
    "      and checks its directory and every file's bytes against their CRC-32.\n"
    "  extract ARCHIVE --install-path DIR [--sample-path DIR] [--temporary-path DIR]\n"
    "                  [--folders-root DIR] [--allow-outside]\n"
    "      verifies the archive, then extracts every file as the setup program does,\n"
    "      checking each CRC-32 again on disk; a damaged archive writes nothing.\n"
    "      --folders-root puts the shell's folders (<CommonData>, <Desktop>, ...)\n"
    "      below DIR, one folder per placeholder; without Windows they exist only so.\n"
    "      An entry whose destination starts with no placeholder or an unknown one,\n"
    "      or climbs with \"..\", is refused before anything is written, unless\n"
    "      --allow-outside lets it land where it says.\n"
    "\n"
    "Exit code 0 on success, 2 on a usage error, 1 on any other failure.\n";

// Not derived from std::exception, so the general handler cannot take it and only its own handler
// gives exit code 2.
struct usage_error {
    std::string message;
};

std::string text(std::wstring_view wide) { return kiv::wide_to_utf8(wide); }

// Category name and number, such as "generic:2" for a file that does not exist.
std::string code_text(std::error_code code) {
    return std::string(code.category().name()) + ":" + std::to_string(code.value());
}

// Arguments after the command: positional ones, --name VALUE options and
// --name flags.
struct parsed_arguments {
    std::vector<std::wstring> positional;
    std::map<std::wstring, std::wstring> options;
    std::set<std::wstring> flags;
};

// Options and positional arguments may be mixed in any order. Index 0 holds the command, so the
// loop starts at 1; the caller must pass a list that is not empty.
parsed_arguments parse_arguments(std::vector<std::wstring> const& arguments, std::size_t positional_count,
                                 std::vector<std::wstring> const& allowed_options,
                                 std::vector<std::wstring> const& allowed_flags = {}) {
    parsed_arguments parsed;
    auto const listed = [](std::vector<std::wstring> const& names, std::wstring const& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::wstring const& argument = arguments[i];
        // A bare "--" is no option and counts as a positional argument, as does anything with a
        // single dash.
        if (argument.size() > 2 && argument.compare(0, 2, L"--") == 0) {
            if (listed(allowed_flags, argument)) {
                parsed.flags.insert(argument);
                continue;
            }
            if (!listed(allowed_options, argument)) throw usage_error{"unknown option " + text(argument)};
            if (i + 1 >= arguments.size()) throw usage_error{text(argument) + " needs a value"};
            // The next argument is taken as the value whatever it looks like: after --sample-path,
            // even "--allow-outside" becomes the path. An option given twice keeps its last value.
            parsed.options[argument] = arguments[++i];
        } else {
            parsed.positional.push_back(argument);
        }
    }
    // Counted after the loop, so an unknown option is reported before a wrong number of arguments.
    if (parsed.positional.size() != positional_count)
        throw usage_error{"wrong number of arguments for " + text(arguments[0])};
    return parsed;
}

// An absent option and one with an empty value look the same to the callers.
std::wstring option(parsed_arguments const& parsed, std::wstring const& name) {
    auto const found = parsed.options.find(name);
    return found == parsed.options.end() ? std::wstring() : found->second;
}

std::ifstream open_archive(std::wstring const& path) {
    std::filesystem::path const file = kiv::native_path(path);
    // Cleared so that a failure reports its own reason; ENOENT is used when the library leaves
    // none.
    errno = 0;
    std::ifstream in(file, std::ios_base::binary);
    if (!in)
        throw std::filesystem::filesystem_error("cannot open file", file,
                                                std::error_code(errno ? errno : ENOENT, std::generic_category()));
    return in;
}

// The shell folders below one root, for --folders-root.
std::wstring folders_root;
// Serves as a plain function pointer and can carry no state, which is why the root is a global.
// The profile folder is the root itself, and a folder without a name gives an empty path.
std::wstring folder_below_root(int csidl) {
    if (csidl == csidl::profile) return folders_root;
    std::wstring const name = shell_folder_name(csidl);
    return name.empty() ? std::wstring() : join_path(folders_root, name);
}

// Replaces the shell folder lookup for as long as the object lives, and does nothing for an empty
// root. The destructor puts the former lookup back, also when an exception leaves the command.
// Copying is deleted because each copy would restore the lookup once more.
class shell_folders_redirection {
public:
    explicit shell_folders_redirection(std::wstring const& root) : active_(!root.empty()) {
        if (!active_) return;
        // Set before the lookup is replaced, so the new lookup cannot see an empty root.
        folders_root = root;
        previous_ = replace_shell_folder_lookup(&folder_below_root);
    }
    ~shell_folders_redirection() {
        if (active_) replace_shell_folder_lookup(previous_);
    }
    shell_folders_redirection(shell_folders_redirection const&) = delete;
    shell_folders_redirection& operator=(shell_folders_redirection const&) = delete;

private:
    bool active_;
    // Has a meaning only while active_ is true.
    shell_folder_lookup previous_ = nullptr;
};

int pack_command(std::vector<std::wstring> const& arguments, std::ostream& out) {
    parsed_arguments const parsed = parse_arguments(arguments, 2, {L"--block-size"});
    int block_size = 9;
    if (std::wstring const value = option(parsed, L"--block-size"); !value.empty()) {
        // With the length held to one character, subtracting '0' gives the number: "7" becomes 7,
        // while "10" and "0" are refused.
        if (value.size() != 1 || value[0] < L'1' || value[0] > L'9')
            throw usage_error{"--block-size takes a digit from 1 to 9"};
        block_size = value[0] - L'0';
    }
    // The whole manifest is read and checked before the output is opened, so a mistake in it
    // leaves an existing archive untouched.
    std::vector<manifest_item> const items = read_manifest(parsed.positional[0]);
    pack_result const result = pack_payload(items, parsed.positional[1], block_size);
    out << "packed " << result.entries << " files, " << result.decompressed_bytes << " bytes into "
        << result.compressed_bytes << " bytes: " << text(parsed.positional[1]) << "\n";
    return 0;
}

// Collects the directory and stops the decompression there.
class directory_sink final : public byte_sink {
public:
    // Thrown by write to leave copy_decompressed early. It signals success, not a failure, and
    // read_directory catches it.
    struct complete {};

    std::size_t write(char const* data, std::size_t size) override {
        std::size_t const take = collector_.collect(data, size);
        // Asked after each block, so decompression stops with the block that completes the
        // directory, even if file bytes follow in it.
        if (collector_.complete()) throw complete{};
        return take;
    }
    std::string const& bytes() const noexcept { return collector_.bytes(); }

private:
    directory_collector collector_;
};

// The archive's directory, its destinations as folder texts.
std::vector<payload_entry> read_directory(std::istream& in) {
    directory_sink sink;
    try {
        copy_decompressed(in, sink);
        // A normal return of copy_decompressed means that the data ran out before the directory
        // was complete; the good path leaves through the exception.
        throw tool_failure("the archive ends inside its directory", make_error_code(compress_errc::unexpected_error));
    } catch (directory_sink::complete const&) {
    }
    return parse_payload_directory(sink.bytes());
}

// Decompresses the whole archive once, as the setup program's verification
// does, checking its directory and every entry's CRC-32 on the way; returns
// the directory. A damaged archive fails as that verification does.
std::vector<payload_entry> verify_archive(std::istream& in, std::wstring const& name,
                                          decoded_payload* keep = nullptr) {
    payload_check checked = check_payload(in, {}, keep);
    // The move is spelled out because a member of a local object is not moved by a plain return.
    if (!checked.error) return std::move(checked.entries);
    if (checked.error == compress_errc::invalid_checksum) {
        // The index counts from 0 and the message from 1, the same numbering that
        // check_destinations uses.
        payload_entry const& entry = checked.entries[checked.entry];
        throw tool_failure(checked.error.message() + ": " + text(name) + ": entry " +
                               std::to_string(checked.entry + 1) + ", " + text(file_name_of(entry.source_path)) +
                               ": its bytes do not match the CRC-32 of the directory",
                           checked.error);
    }
    if (checked.error == compress_errc::unexpected_error)
        throw tool_failure(text(name) + ": the archive's directory does not match its data", checked.error);
    // Every remaining error is reported as verification_failed, whatever code the check gave.
    throw tool_failure(text(name) + ": the archive is damaged or truncated",
                       make_error_code(compress_errc::verification_failed));
}

void rewind(std::istream& in) {
    // Reading to the end can leave failbit set, and seekg does nothing while it is, so the state
    // is cleared first.
    in.clear();
    in.seekg(0);
}

// Reads no further than the directory, so damage in later file data goes unnoticed here; verify is
// the command that finds it.
int list_command(std::vector<std::wstring> const& arguments, std::ostream& out) {
    parsed_arguments const parsed = parse_arguments(arguments, 1, {});
    std::ifstream in = open_archive(parsed.positional[0]);
    for (auto const& entry : read_directory(in)) {
        // The longest line part is 10 digits, 20 digits and 8 hexadecimal digits with three tabs
        // and the final zero, 42 characters.
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%" PRIu32 "\t%" PRIu64 "\t%08" PRIx32 "\t", entry.kind, entry.size,
                      entry.crc32);
        out << numbers << text(entry.destination) << "\t" << text(file_name_of(entry.source_path)) << "\n";
    }
    return 0;
}

int verify_command(std::vector<std::wstring> const& arguments, std::ostream& out) {
    parsed_arguments const parsed = parse_arguments(arguments, 1, {});
    std::ifstream in = open_archive(parsed.positional[0]);
    // Damage leaves by an exception, so the next line is reached only for an archive that passed.
    verify_archive(in, parsed.positional[0]);
    out << "verified: " << text(parsed.positional[0]) << "\n";
    return 0;
}

int extract_command(std::vector<std::wstring> const& arguments, std::ostream& out) {
    parsed_arguments const parsed =
        parse_arguments(arguments, 1, {L"--install-path", L"--sample-path", L"--temporary-path", L"--folders-root"},
                        {L"--allow-outside"});
    std::wstring const install_path = option(parsed, L"--install-path");
    if (install_path.empty()) throw usage_error{"extract needs --install-path DIR"};
    // Needs a name and the scope of the whole function: as a temporary it would restore the lookup
    // before extract_payload runs.
    shell_folders_redirection const redirection(option(parsed, L"--folders-root"));
    std::ifstream in = open_archive(parsed.positional[0]);
    // Nothing is written before the whole archive is known to be sound and
    // every destination to stay inside the folders given.
    // The bytes checked are kept, within a budget, and written without a
    // second decompression.
    decoded_payload kept;
    std::vector<payload_entry> const entries = verify_archive(in, parsed.positional[0], &kept);
    // The flag skips only this check; the verification above has already taken place. The entries
    // must still hold their placeholders here, as the check looks for them.
    if (!parsed.flags.contains(L"--allow-outside")) check_destinations(entries);
    // The verification has read from this stream, and the extraction starts again at its
    // beginning.
    rewind(in);

    // Filled by the callback. The code after a false return of extract_payload reads it
    // unconditionally, so it relies on a failed notification having come first.
    std::optional<notification::failed> failure;
    std::size_t files = 0;
    auto const callback = [&](notification n) {
        if (auto const* begin = std::get_if<notification::file_begin>(&n)) {
            out << "extracting " << text(begin->entry->destination) << "\n";
        } else if (std::get_if<notification::file_end>(&n)) {
            // Counted when a file ends, so one that fails midway is not included.
            ++files;
        } else if (auto const* end = std::get_if<notification::finished>(&n)) {
            out << "extracted " << files << " files, " << end->total << " bytes from " << end->bytes_read
                << " compressed bytes\n";
        } else if (auto const* failed = std::get_if<notification::failed>(&n)) {
            failure = *failed;
        }
        // The tool does not cancel; a failure is recorded and reported after extract_payload
        // returns.
        return notification::result::proceed;
    };
    // The lambda hands over the bytes kept by the verification, by reference, so kept has to
    // outlive this call.
    if (extract_payload(in, install_path, option(parsed, L"--sample-path"), option(parsed, L"--temporary-path"),
                        callback, [&kept] { return &kept; }))
        return 0;
    std::string message = failure->error.message();
    if (!failure->path.empty()) message += ": " + text(failure->path);
#ifndef _WIN32
    // Adds a hint for the likely cause: this error with no path, on a system without shell folders
    // and with no root given.
    if (failure->error == compress_errc::unexpected_error && failure->path.empty() &&
        option(parsed, L"--folders-root").empty())
        message += " (without Windows, placeholders of shell folders need --folders-root)";
#endif
    throw tool_failure(message, failure->error);
}

}  // namespace

// The handlers for failures print the message with its code and fall through to the final return
// of 1; only the usage handler returns by itself, with 2.
int run_payload_tool(std::vector<std::wstring> const& arguments, std::ostream& out, std::ostream& err) {
    try {
        if (arguments.empty()) throw usage_error{"no command given"};
        std::wstring const& command = arguments[0];
        // Help that was asked for goes to the normal output with code 0, while a missing command
        // is a usage error on err.
        if (command == L"--help" || command == L"-h" || command == L"help") {
            out << usage_text;
            return 0;
        }
        if (command == L"pack") return pack_command(arguments, out);
        if (command == L"list") return list_command(arguments, out);
        if (command == L"verify") return verify_command(arguments, out);
        if (command == L"extract") return extract_command(arguments, out);
        throw usage_error{"unknown command " + text(command)};
    } catch (usage_error const& usage) {
        err << "error: " << usage.message << "\n(payload_tool --help shows the usage)\n";
        return 2;
    } catch (tool_failure const& failure) {
        // The specific handlers stand before the one for std::exception, which would otherwise
        // take a filesystem_error and lose its separate path.
        err << "error: " << failure.what() << " (" << code_text(failure.code()) << ")\n";
    } catch (std::filesystem::filesystem_error const& failure) {
        err << "error: " << failure.code().message() << ": " << text(kiv::wide_path(failure.path1())) << " ("
            << code_text(failure.code()) << ")\n";
    } catch (std::exception const& failure) {
        // Other exceptions carry no code of their own in this handler, so payload_error_code
        // supplies one for the message.
        err << "error: " << failure.what() << " (" << code_text(payload_error_code(failure)) << ")\n";
    }
    return 1;
}
