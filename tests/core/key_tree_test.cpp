// The kept form of a registry key: exact bytes, a round trip of every kind
// of value and nesting, and the refusal of anything damaged.
#include "undo/key_backup.h"
#include "undo/uninstall_log.h"
#include "support/records_fixture.h"
#include "text/crc32.h"
#include "text/key_tree_file.h"

#include <gtest/gtest.h>

using kiv::key_tree;
using kiv::key_value;

namespace {

// Each value becomes one byte, zeros included, so binary data can be written out without a literal
// ending at its first NUL.
std::string bytes_of(std::initializer_list<unsigned> values) {
    std::string s;
    for (unsigned v : values) s += static_cast<char>(v);
    return s;
}

// Builds an equal tree on every call, so tests use a fresh one as the expected value. The order
// matters: the first sub-key must hold "Inner" with its eight-byte value, because a test reaches
// into it by index.
key_tree sample_tree() {
    key_tree tree;
    // The literals with embedded NULs pass their length explicitly; without it the string would
    // end at the first NUL and "L\0u\0m" would shrink to one byte.
    tree.values = {
        {L"DisplayName", 1, std::string("L\0u\0m\0\0\0", 8)},
        {L"", 1, std::string("d\0", 2)},                            // the default value, without its NUL
        {L"NoModify", 4, bytes_of({1, 0, 0, 0})},
        {L"Empty", 3, ""},
        {L"Odd\u00E9\u2500", 0x12345678, std::string("\0\xFF\x80", 3)},  // an unknown type and odd size
        {L"Multi", 7, std::string("a\0\0\0b\0\0\0\0\0", 10)},
    };
    key_tree inner;
    inner.values = {{L"Deep", 11, std::string(8, '\x7F')}};
    key_tree middle;
    middle.subkeys = {{L"Inner", inner}, {L"Empty key", {}}};
    tree.subkeys = {{L"Foreign", middle}, {L"Z", {}}};
    return tree;
}

// Passes only if decoding throws a std::system_error for an illegal byte sequence. The checks are
// non-fatal, so a loop over many damaged inputs goes on after a failure, and `what` tells which
// kind failed.
void expect_damaged(std::string_view bytes, char const* what) {
    try {
        kiv::decode_key_tree(bytes);
        ADD_FAILURE() << what << ": accepted";
    } catch (std::system_error const& e) {
        EXPECT_EQ(e.code(), std::errc::illegal_byte_sequence) << what;
    }
}

// A body with its signature and a correct CRC, for damage that the CRC
// cannot see.
std::string sealed(std::string const& body) {
    std::string const whole = kiv::encode_key_tree({});  // signature, empty tree, crc
    std::string const signature = whole.substr(0, 8);
    // The CRC covers the body alone, not the eight signature bytes before it.
    std::uint32_t const crc = crc32_of(body.data(), body.size());
    return signature + body + bytes_of({crc & 0xFF, crc >> 8 & 0xFF, crc >> 16 & 0xFF, crc >> 24});
}

// Lowest byte first: 0x12345678 gives 78 56 34 12. The shift binds tighter than the mask, so each
// term is shifted and then cut to eight bits.
std::string u32(std::uint32_t v) { return bytes_of({v & 0xFF, v >> 8 & 0xFF, v >> 16 & 0xFF, v >> 24}); }

}  // namespace

TEST(key_tree, the_exact_bytes_of_a_small_tree) {
    key_tree tree;
    tree.values = {{L"A", 4, bytes_of({1, 0, 0, 0})}};
    tree.subkeys = {{L"S\u00E9", {}}};
    // The layout in order: value count, then for each value its name length, name, type, data size
    // and data; then the sub-key count, and for each sub-key its name length, name and own tree.
    // Name lengths count UTF-16 units, not bytes: the two-character sub-key name has length 2 but
    // takes four bytes. The last two zeros are the empty sub-key's counts.
    std::string const body = u32(1) + u32(1) + bytes_of({'A', 0}) + u32(4) + u32(4) + bytes_of({1, 0, 0, 0}) +
                             u32(1) + u32(2) + bytes_of({'S', 0, 0xE9, 0}) + u32(0) + u32(0);
    std::uint32_t const crc = crc32_of(body.data(), body.size());
    EXPECT_EQ(kiv::encode_key_tree(tree), "KIVKEYS1" + body + u32(crc));
    EXPECT_EQ(kiv::encode_key_tree({}), "KIVKEYS1" + u32(0) + u32(0) + u32(crc32_of(std::string(8, '\0').data(), 8)));
}

TEST(key_tree, every_value_and_subkey_comes_back) {
    key_tree const tree = sample_tree();
    std::string const bytes = kiv::encode_key_tree(tree);
    EXPECT_TRUE(kiv::decode_key_tree(bytes) == tree);
    key_tree changed = tree;
    // Changes one byte two levels down, which shows that the comparison reaches nested keys and
    // that the equality above means something.
    changed.subkeys[0].content.subkeys[0].content.values[0].data[3] = 'x';
    EXPECT_FALSE(kiv::decode_key_tree(bytes) == changed);
}

TEST(key_tree, a_cut_or_changed_file_is_refused) {
    std::string const bytes = kiv::encode_key_tree(sample_tree());
    // Starts at length 0, so the empty file is refused as well as every proper prefix.
    for (std::size_t length = 0; length < bytes.size(); ++length)
        expect_damaged(std::string_view(bytes).substr(0, length), "cut short");
    expect_damaged(bytes + '\0', "a byte too many");
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string flipped = bytes;
        // XOR with a nonzero mask changes the byte whatever it was, and the loop covers the
        // signature and the stored CRC as well as the body.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x10);
        expect_damaged(flipped, "a changed byte");
    }
}

TEST(key_tree, damage_under_a_correct_crc_is_refused_too) {
    expect_damaged(sealed(""), "no tree");
    expect_damaged(sealed(u32(0) + u32(0) + "x"), "bytes after the tree");
    expect_damaged(sealed(u32(0xFFFFFFFF) + u32(0)), "more values than bytes");
    // A length of 0x7FFFFFFF units is 0xFFFFFFFE bytes, far beyond what follows.
    expect_damaged(sealed(u32(1) + u32(0x7FFFFFFF)), "a name longer than the file");
    // One value with an empty name and type 1. Its size is so near the 32-bit limit that adding an
    // offset of 16 would wrap to 0, so a bounds check must not rely on such a sum.
    expect_damaged(sealed(u32(1) + u32(0) + u32(1) + u32(0xFFFFFFF0)), "data longer than the file");
    expect_damaged(sealed(u32(0) + u32(0x40000000)), "more sub-keys than bytes");
    // Nesting: the registry's 512 levels are kept, one more is refused.
    auto nested = [](unsigned levels) {
        std::string body;
        // Each round adds a key with no values and one sub-key named "k", whose tree is whatever
        // comes next. The root counts as a level: one level is just the eight zero bytes appended
        // after the loop.
        for (unsigned i = 1; i < levels; ++i) body += u32(0) + u32(1) + u32(1) + bytes_of({'k', 0});
        body += u32(0) + u32(0);
        return body;
    };
    key_tree const deep = kiv::decode_key_tree(sealed(nested(kiv::key_tree_max_depth)));
    EXPECT_EQ(deep.subkeys.size(), 1u);
    expect_damaged(sealed(nested(kiv::key_tree_max_depth + 1)), "too deep");
    expect_damaged(sealed(nested(100000)), "far too deep");
    std::string wrong = kiv::encode_key_tree({});
    // Changes the last signature byte. The CRC stays correct because it does not cover the
    // signature, so only the signature check can refuse this.
    wrong[7] = '2';
    expect_damaged(wrong, "another signature");
}

TEST(key_backup, files_hold_the_tree_and_refuse_damage) {
    records_fixture f;
    std::wstring const path = f.folder / L"key.tmp";
    ASSERT_TRUE(kiv::write_key_backup(path, sample_tree()));
    EXPECT_TRUE(kiv::read_key_backup(path) == sample_tree());
    std::string bytes = read_bytes(path);
    write_bytes(path, bytes.substr(0, bytes.size() / 2));
    EXPECT_THROW(kiv::read_key_backup(path), std::system_error);
    EXPECT_THROW(kiv::read_key_backup(f.folder / L"missing.tmp"), std::system_error);
    // Writing into a folder that does not exist is reported by false, whereas a failed read
    // throws.
    EXPECT_FALSE(kiv::write_key_backup(f.folder / L"no folder/key.tmp", sample_tree()));
}

TEST(key_backup, the_uninstall_key_record_keeps_an_existing_key) {
    records_fixture f;
    // The log takes a function that reads the key, not the tree itself, so a failure to read can
    // be recorded by the log.
    f.log.add_uninstall_key([] { return sample_tree(); });
    f.log.complete_last(true, L"");
    auto const& record = f.log.new_records().back();
    EXPECT_EQ(record.type, kiv::record_type::uninstall_key);
    EXPECT_FALSE(record.unsaved_original);
    ASSERT_EQ(f.temp_files().size(), 1u);
    EXPECT_EQ(kiv::native_path(record.backup).parent_path(), kiv::native_path(f.temp.path()));
    EXPECT_TRUE(kiv::read_key_backup(record.backup) == sample_tree());
    // Written like the other backups: gone once the log is written.
    EXPECT_TRUE(f.log.write(f.folder / L"Uninstall.ulog", f.folder.path(), f.folder.path()));
    EXPECT_TRUE(f.temp_files().empty());
}

TEST(key_backup, a_key_that_cannot_be_read_is_left_alone) {
    records_fixture f;
    // The return type must be spelled out: a lambda that only throws would otherwise return void
    // and could not stand for a function that returns a tree.
    f.log.add_uninstall_key([]() -> key_tree { throw std::system_error(5, std::system_category()); });
    auto const& record = f.log.new_records().back();
    EXPECT_TRUE(record.backup.empty());
    // An empty backup alone is ambiguous. This flag tells a key that existed but could not be kept
    // from a new key, which has an empty backup too but leaves the flag false.
    EXPECT_TRUE(record.unsaved_original);
    EXPECT_TRUE(f.temp_files().empty());
    EXPECT_TRUE(f.log.pending());

    f.log.add_uninstall_key(nullptr);  // a new key: nothing to keep
    EXPECT_TRUE(f.log.new_records().back().backup.empty());
    EXPECT_FALSE(f.log.new_records().back().unsaved_original);
    // Neither record was completed and neither has a backup; the rollback must still run through
    // and empty the list.
    EXPECT_NO_THROW(f.log.rollback());
    EXPECT_TRUE(f.log.new_records().empty());
}

TEST(key_backup, a_rollback_is_done_with_the_kept_key) {
    records_fixture f;
    f.log.add_uninstall_key([] { return sample_tree(); });
    f.log.complete_last(true, L"");
    // Makes sure that a backup exists first, otherwise the empty folder after the rollback would
    // prove nothing.
    ASSERT_EQ(f.temp_files().size(), 1u);
    f.log.rollback();  // without Windows there is no registry to put it back into
    EXPECT_TRUE(f.temp_files().empty());
    EXPECT_TRUE(f.log.new_records().empty());
}
