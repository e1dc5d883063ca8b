// The maker's payload tool, run in-process: commands, exit codes, messages,
// and the archive it makes of the fixture manifest, byte for byte.
#include "bzip2/bzip2_stream.h"
#include "payload/payload_format.h"
#include "support/payload_maker.h"
#include "support/scratch_folder.h"
#include "text/path_text.h"
#include "tools/payload_tool/payload_tool.h"
#include "winsys/file_system.h"
#include "winsys/utf8_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Drives the payload tool through run_payload_tool with string streams in place of a console, and
// judges it by exit code, printed text and the files it leaves. The expected codes are 0 for
// success, 1 for a command that failed and 2 for unusable arguments. Most inputs are made in a
// scratch_folder from small file lists or manifests. Damage done before bzip2_compress leaves a
// valid compressed stream, so the directory's checks must find it; damage done afterwards has to
// be found by the decompression.
struct tool_run {
    int exit_code;
    std::string out, err;
};

// The list begins with the command itself, without a program name in front. Both streams are
// local, so no text carries over from one run to the next.
tool_run run_tool(std::vector<std::wstring> const& arguments) {
    std::ostringstream out, err;
    int const code = run_payload_tool(arguments, out, err);
    return {code, out.str(), err.str()};
}

std::wstring fixture(std::wstring const& name) {
    return kiv::utf8_to_wide(LUMENIX_TEST_FIXTURES) + L"/payload/" + name;
}

bool ends_with(std::string const& text, std::string const& end) {
    // The size test must come first: with a longer `end` the unsigned subtraction would wrap, and
    // compare would throw std::out_of_range for a start beyond the text. An empty `end` matches
    // every text.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST(payload_tool, usage_errors_exit_with_2) {
    // The test creates none of the files named here, so an exit code of 2 instead of 1 shows that
    // the arguments are refused before a file is opened. Block sizes 0 and 10 lie just outside the
    // 1 to 9 that bzip2 knows.
    std::vector<std::vector<std::wstring>> const cases = {
        {},
        {L"unpack", L"x"},
        {L"pack", L"manifest.txt"},
        {L"list"},
        {L"verify", L"a", L"b"},
        {L"extract", L"archive.bz2"},
        {L"extract", L"archive.bz2", L"--install-path"},
        {L"extract", L"archive.bz2", L"--install-path", L"x", L"--colour", L"red"},
        {L"pack", L"m", L"o", L"--block-size", L"0"},
        {L"pack", L"m", L"o", L"--block-size", L"10"},
    };
    for (auto const& arguments : cases) {
        tool_run const r = run_tool(arguments);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        // rfind with position 0 can match only at the very start, which makes this a "starts with"
        // check. The later tests use the same form.
        EXPECT_EQ(r.err.rfind("error: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

TEST(payload_tool, help) {
    tool_run const r = run_tool({L"--help"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out.rfind("usage: payload_tool", 0), 0u);
    EXPECT_NE(r.out.find("extract ARCHIVE --install-path DIR"), std::string::npos);
}

TEST(payload_tool, packs_the_fixture_manifest_to_the_same_bytes) {
    scratch_folder folder;
    std::wstring const output = folder / L"payload.bz2";
    tool_run const r = run_tool({L"pack", fixture(L"manifest.txt"), output});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("packed 10 files", 0), 0u) << r.out;
    std::string const made = read_bytes(output);
    std::string const expected = read_bytes(fixture(L"fixture.bz2"));
    // Two empty strings would compare equal below, so the fixture has to hold something before the
    // comparison means anything.
    ASSERT_FALSE(expected.empty());
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both binary archives when they
    // differ.
    EXPECT_TRUE(made == expected) << "the archive differs from tests/fixtures/payload/fixture.bz2";
}

TEST(payload_tool, lists_verifies_and_extracts) {
    tool_run const listed = run_tool({L"list", fixture(L"fixture.bz2")});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    // One line per entry in archive order: kind, size, CRC-32 as eight hex digits, destination and
    // file name, with tabs between. The placeholders stay unresolved and the source's folder is
    // left out. An empty file has the CRC-32 00000000, and the names come out as UTF-8.
    EXPECT_EQ(listed.out,
              "0\t8\t382cd8fb\t<InstallPath>\\Lang\tLumenix.de.dll\n"
              "0\t10\t1c93ef21\t<InstallPath>\\Lang\tLumenix.fr.dll\n"
              "1\t39\ted8a7d08\t<InstallPath>\tLumenix.exe\n"
              "2\t38\td6143364\t<InstallPath>\tUninstall.exe\n"
              "3\t24\t728b6a0e\t<CommonData>\\Veltrand Works\\Lumenix 8\tsettings.xml\n"
              "3\t0\t00000000\t<CommonData>\\Veltrand Works\\Lumenix 8\tempty.cfg\n"
              "3\t8\t86437a2c\t<UserData>\\Veltrand Works\\Lumenix 8\tuser.xml\n"
              "4\t19\tbf30c424\t<SamplePath>\tW\xC3\xBCrfel \xE2\x80\x93 Beispiel.lmx\n"
              "4\t20000\t058e0531\t<CommonData>\\Veltrand Works\\Textures\\Lumenix\tnoise.bin\n"
              "5\t29\t55dd3cac\t<Temporary>\tDSETUP.dll\n");

    tool_run const verified = run_tool({L"verify", fixture(L"fixture.bz2")});
    EXPECT_EQ(verified.exit_code, 0) << verified.err;

    scratch_folder folder;
    // The install and temporary paths replace their placeholders directly. The sample path given
    // here is relative and ends up below CommonDesktop under the folders root, where CommonData
    // lies as well; that keeps every file checked below inside the scratch folder.
    tool_run const extracted =
        run_tool({L"extract", fixture(L"fixture.bz2"), L"--install-path", folder / L"install", L"--sample-path",
                  L"Lumenix Examples", L"--temporary-path", folder / L"work", L"--folders-root", folder / L"shell"});
    ASSERT_EQ(extracted.exit_code, 0) << extracted.err;
    // The ten sizes listed above add up to 20175, so this total counts 1190 bytes beyond the
    // contents of the files.
    EXPECT_TRUE(ends_with(extracted.out, "extracted 10 files, 21365 bytes from 21159 compressed bytes\n"))
        << extracted.out;
    EXPECT_EQ(read_bytes(folder / L"install\\Lumenix.exe"), read_bytes(fixture(L"files/Lumenix.exe")));
    EXPECT_EQ(read_bytes(folder / L"shell\\CommonDesktop\\Lumenix Examples\\W\u00FCrfel \u2013 Beispiel.lmx"),
              "an example project\n");
    EXPECT_EQ(read_bytes(folder / L"shell\\CommonData\\Veltrand Works\\Textures\\Lumenix\\noise.bin"),
              read_bytes(fixture(L"files/Textures/noise.bin")));
    // An entry of size 0 must still create its file, although there is no data to write for it.
    EXPECT_TRUE(exists((folder / L"shell\\CommonData\\Veltrand Works\\Lumenix 8\\empty.cfg")));
    EXPECT_EQ(read_bytes(folder / L"work\\DSETUP.dll"), "setup engine (test stand-in)\n");
}

TEST(payload_tool, bad_archives_fail_with_their_codes) {
    scratch_folder folder;
    std::string const good = read_bytes(fixture(L"fixture.bz2"));
    std::string damaged = good;
    // The last bytes of a bzip2 stream hold the checksum over all its blocks. The flipped bit lies
    // in it, so every block still decodes and the damage shows only at the very end, after the
    // directory and all files have been read.
    damaged[damaged.size() - 2] ^= 0x10;
    write_bytes(folder / L"damaged.bz2", damaged);
    // A flipped byte in the first block: the directory comes out garbled.
    std::string garbled = good;
    garbled[40] ^= 0x01;
    write_bytes(folder / L"garbled.bz2", garbled);
    write_bytes(folder / L"truncated.bz2", good.substr(0, good.size() / 2));
    // A proper bzip2 stream whose content is wrong: the header size says 64 where 12 bytes exist.
    // The explicit length is needed because the string would otherwise end at the first zero byte.
    write_bytes(folder / L"short_directory.bz2", bzip2_compress(std::string("\x40\0\0\0\0\0\0\0\0\0\0\0", 12)));
    std::string decompressed = decompressed_payload({{L"a.txt", L"<InstallPath>", 0, "contents"}});
    // Changes the last letter of "contents" before compression, so the checksums of bzip2 fit the
    // changed data and only the CRC-32 in the directory can tell.
    decompressed.back() ^= 1;
    write_bytes(folder / L"bad_crc.bz2", bzip2_compress(decompressed));

    struct row {
        std::vector<std::wstring> arguments;
        std::string code;
    };
    std::wstring const install = folder / L"install";
    std::wstring const shell = folder / L"shell";
    // The code depends on the layer that notices: 4 for a damaged or cut stream, 3 for a file that
    // misses its CRC-32, 7 for a directory that does not fit. The garbled archive must give 4,
    // although its directory is unreadable too. Rows with an empty code leave the number open and
    // check only that the message ends its line.
    row const rows[] = {
        {{L"verify", folder / L"damaged.bz2"}, "(compress:4)"},
        {{L"verify", folder / L"truncated.bz2"}, "(compress:4)"},
        // Verified before anything is written, as the setup program does.
        {{L"extract", folder / L"truncated.bz2", L"--install-path", install, L"--folders-root", shell}, "(compress:4)"},
        {{L"extract", folder / L"damaged.bz2", L"--install-path", install, L"--folders-root", shell}, "(compress:4)"},
        {{L"extract", folder / L"garbled.bz2", L"--install-path", install, L"--folders-root", shell}, "(compress:4)"},
        {{L"extract", folder / L"bad_crc.bz2", L"--install-path", install, L"--folders-root", shell}, "(compress:3)"},
        {{L"list", folder / L"short_directory.bz2"}, "(compress:7)"},
        {{L"list", folder / L"truncated.bz2"}, ""},
        {{L"verify", folder / L"missing.bz2"}, ""},
        {{L"extract", folder / L"missing.bz2", L"--install-path", install, L"--folders-root", shell}, ""},
    };
    for (auto const& r : rows) {
        tool_run const result = run_tool(r.arguments);
        EXPECT_EQ(result.exit_code, 1) << result.err;
        EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
        EXPECT_TRUE(ends_with(result.err, r.code + "\n")) << result.err;
    }
    // One check after the loop is enough, since all the extract rows share this folders root.
    EXPECT_FALSE(exists(shell)) << "a damaged archive writes nothing";
    tool_run const crc = run_tool({L"extract", folder / L"bad_crc.bz2", L"--install-path", install, L"--folders-root", shell});
    EXPECT_NE(crc.err.find("invalid checksum: "), std::string::npos) << crc.err;
    tool_run const missing = run_tool({L"verify", folder / L"missing.bz2"});
    EXPECT_NE(missing.err.find("missing.bz2"), std::string::npos) << missing.err;
}

TEST(payload_tool, an_archive_whose_data_does_not_match_its_directory_fails_before_anything_is_written) {
    scratch_folder folder;
    std::vector<test_file> const files = {{L"C:\\build\\a.txt", L"<InstallPath>", 0, "first file"},
                                          {L"C:\\build\\b.txt", L"<InstallPath>\\Lang", 0, "second file"},
                                          {L"C:\\build\\c.txt", L"<CommonData>\\Veltrand Works", 3, "third file"}};
    std::vector<payload_entry> entries = test_entries(files);
    // Flipping a bit makes the value differ from the right one whatever that is. The sizes stay as
    // they were, so the total length still matches and only the checksum of the second file is
    // wrong.
    entries[1].crc32 ^= 0x100;
    std::string bad_crc = build_payload_directory(entries);
    for (auto const& f : files) bad_crc += f.data;
    std::string const sound = decompressed_payload(files);
    std::string const archive = kiv::wide_to_utf8(folder / L"archive.bz2");
    std::string const not_matching = archive + ": the archive's directory does not match its data (compress:7)\n";
    // The messages lack the "error: " that both commands print in front. Entries are counted from
    // 1 there, so entries[1] is reported as entry 2.
    struct row {
        char const* name;
        std::string decompressed;
        std::string message;
    } const rows[] = {
        {"the second entry's CRC-32", bad_crc,
         "invalid checksum: " + archive +
             ": entry 2, b.txt: its bytes do not match the CRC-32 of the directory (compress:3)\n"},
        {"a byte more than the directory says", sound + "x", not_matching},
        {"a byte less", sound.substr(0, sound.size() - 1), not_matching},
    };
    for (row const& r : rows) {
        SCOPED_TRACE(r.name);
        // The same file is overwritten for each row, because the expected messages contain its
        // path.
        write_bytes(folder / L"archive.bz2", bzip2_compress(r.decompressed));
        tool_run const verified = run_tool({L"verify", folder / L"archive.bz2"});
        EXPECT_EQ(verified.exit_code, 1);
        EXPECT_EQ(verified.err, "error: " + r.message);
        tool_run const extracted = run_tool({L"extract", folder / L"archive.bz2", L"--install-path",
                                             folder / L"out\\install", L"--folders-root", folder / L"out\\shell"});
        EXPECT_EQ(extracted.exit_code, 1);
        EXPECT_EQ(extracted.err, "error: " + r.message);
        EXPECT_TRUE(extracted.out.empty()) << extracted.out;
        // `out` is the parent of the install folder and the shell folder, so a single check covers
        // both.
        EXPECT_FALSE(exists(folder / L"out")) << "nothing is written, not even the entries before";
    }
}

TEST(payload_tool, extract_keeps_every_destination_inside_the_given_folders) {
    scratch_folder folder;
    std::wstring const install = folder / L"given\\install";
    std::wstring const shell = folder / L"given\\shell";
    // The unknown placeholder would leave its folder relative to the current one.
    std::wstring const relative = L"lumenix-outside-" + std::to_wstring(std::random_device{}());
    struct row {
        test_file outside;
        std::string reason;
    };
    // A destination climbs out when it goes up more often than down. `<InstallPath>\..\..\escaped`
    // starts in given\install, passes `given` and ends in `escaped` directly in the scratch
    // folder. In the second row one ".." only cancels "Veltrand Works", and the other two leave
    // the CommonData folder.
    row const rows[] = {
        {{L"C:\\build\\escaped.txt", L"<InstallPath>\\..\\..\\escaped", 0, "x"}, "climbs out of its folder"},
        {{L"C:\\build\\escaped.txt", L"<CommonData>\\Veltrand Works\\..\\..\\..", 0, "x"}, "climbs out of its folder"},
        {{L"C:\\build\\escaped.txt", L"C:\\Tools", 0, "x"}, "is an absolute folder"},
        {{L"C:\\build\\escaped.txt", L"\\\\server\\share", 0, "x"}, "is an absolute folder"},
        {{L"C:\\build\\escaped.txt", L"\\Tools", 0, "x"}, "is an absolute folder"},
        {{L"C:\\build\\escaped.txt", L"<Elsewhere>\\" + relative, 0, "x"}, "unknown placeholder \"<Elsewhere>\""},
        {{L"C:\\build\\escaped.txt", relative, 0, "x"}, "starts with no placeholder"},
        {{L"C:\\build\\..", L"<InstallPath>", 0, "x"}, "its file name \"..\" names no file"},
    };
    for (auto const& r : rows) {
        SCOPED_TRACE(kiv::wide_to_utf8(r.outside.destination));
        // The harmless entry comes first, so a tool that checked each destination only when its
        // turn came would already have written Lumenix.exe. It also makes the refused entry number
        // 2 in the message.
        std::vector<test_file> const files = {{L"C:\\build\\Lumenix.exe", L"<InstallPath>", 1, "program"},
                                              r.outside};
        write_bytes(folder / L"outside.bz2", bzip2_compress(decompressed_payload(files)));
        tool_run const refused = run_tool({L"extract", folder / L"outside.bz2", L"--install-path", install,
                                           L"--temporary-path", folder / L"given\\work", L"--folders-root", shell});
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.err.rfind("error: entry 2, " + kiv::wide_to_utf8(file_name_of(r.outside.source_path)) +
                                        ": its ", 0), 0u) << refused.err;
        EXPECT_NE(refused.err.find(r.reason), std::string::npos) << refused.err;
        EXPECT_NE(refused.err.find("--allow-outside"), std::string::npos) << refused.err;
        EXPECT_TRUE(refused.out.empty()) << refused.out;
        EXPECT_FALSE(exists(folder / L"given")) << "nothing is written, not even the entries inside";
        // A relative path is looked up in the current directory, outside the scratch folder. The
        // random number in its name keeps a folder left there by another run from failing this
        // check.
        EXPECT_FALSE(exists(relative));
    }

    // Told so, the tool writes where the archive says.
    std::vector<test_file> const climbing = {{L"C:\\build\\escaped.txt", L"<InstallPath>\\..\\..\\escaped", 0, "x"}};
    write_bytes(folder / L"climbing.bz2", bzip2_compress(decompressed_payload(climbing)));
    tool_run const allowed = run_tool({L"extract", folder / L"climbing.bz2", L"--install-path", install,
                                       L"--folders-root", shell, L"--allow-outside"});
    EXPECT_EQ(allowed.exit_code, 0) << allowed.err;
    // The same destination that was refused above, now written beside `given` and not below it.
    EXPECT_EQ(read_bytes(folder / L"escaped\\escaped.txt"), "x");
}

TEST(payload_tool, manifest_mistakes_name_their_line) {
    scratch_folder folder;
    // With a.txt present beside the manifest, the rows that name it can fail only because of what
    // their manifest says.
    write_bytes(folder / L"a.txt", "a");
    struct row {
        std::string manifest;
        std::string message;
    };
    // Line numbers count comments and blank lines, hence 3 in the third row. Placeholders are
    // compared with their case, and after the closing bracket only a backslash or the end may
    // follow. Text that is not UTF-8 is refused as a whole, so that message names no line.
    row const rows[] = {
        {"a.txt\t<InstallPath>\tmain_program\na.txt\t<InstallPath>\tprogram\n", ":2: unknown kind 'program' (generic:22)"},
        {"a.txt\t<InstallPath>\t6\n", ":1: unknown kind '6' (generic:22)"},
        {"# comment\n\na.txt <InstallPath> 1\n", ":3: expected SOURCE, DESTINATION and KIND separated by tabs"},
        {"a.txt\t<installpath>\\Lang\t0\n", ":1: unknown placeholder <installpath>"},
        {"a.txt\t<InstallPath>Lang\t0\n", ":1: unknown placeholder <InstallPath>Lang"},
        {"a.txt\t\t0\n", ":1: the destination folder is empty"},
        {"dir/\t<InstallPath>\t0\n", ":1: the source names no file"},
        {"\xFF\xFE\t<InstallPath>\t0\n", "the manifest is not UTF-8 text (generic:22)"},
    };
    for (auto const& r : rows) {
        write_bytes(folder / L"manifest.txt", r.manifest);
        tool_run const result = run_tool({L"pack", folder / L"manifest.txt", folder / L"out.bz2"});
        EXPECT_EQ(result.exit_code, 1) << r.manifest;
        EXPECT_EQ(result.err.rfind("error: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find(r.message), std::string::npos) << result.err;
        EXPECT_FALSE(exists((folder / L"out.bz2")));
    }

    // A missing source file: the system's error, with its path; no archive is left.
    write_bytes(folder / L"manifest.txt", "a.txt\t<InstallPath>\t1\nmissing.dll\t<InstallPath>\\Lang\t0\r\n");
    tool_run const missing = run_tool({L"pack", folder / L"manifest.txt", folder / L"out.bz2"});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_NE(missing.err.find("missing.dll ("), std::string::npos) << missing.err;
    EXPECT_FALSE(exists((folder / L"out.bz2")));

    // Comments, blank lines, CR LF, a byte-order mark, kinds by number and name.
    write_bytes(folder / L"manifest.txt", "\xEF\xBB\xBF# files\r\n\r\na.txt\t<InstallPath>\t1\r\na.txt\tC:\\Tools\tsample\r\n");
    tool_run const good = run_tool({L"pack", folder / L"manifest.txt", folder / L"out.bz2", L"--block-size", L"1"});
    ASSERT_EQ(good.exit_code, 0) << good.err;
    tool_run const listed = run_tool({L"list", folder / L"out.bz2"});
    // "sample" is listed as kind 4. The same source may appear twice, and pack takes the absolute
    // C:\Tools, which extract refuses unless --allow-outside is given.
    EXPECT_EQ(listed.out, "1\t1\te8b7be43\t<InstallPath>\ta.txt\n4\t1\te8b7be43\tC:\\Tools\ta.txt\n");
}
