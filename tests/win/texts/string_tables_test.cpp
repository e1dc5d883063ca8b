// The string tables that LumenixSetup.exe ships, read through the program's
// own text loader.
#include "product/languages.h"
#include "product/texts.h"
#include "support/setup_module.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The English texts, quoted exactly.
std::map<unsigned, std::wstring> const english = {
    {1000, L"Installer"},
    {1001, L"OK"},
    {1002, L"Cancel"},
    {1003, L"About '{0}'"},
    {1004, L"Exit"},
    {1005, L"Back"},
    {1006, L"Next"},
    {1007, L"Install"},
    {1008, L"Browse..."},
    {1010, L"Installation Folder Selection"},
    {1011, L"OK"},
    {1012, L"Failed"},
    {1014, L"Select Installation Langage"},
    {1015, L"Installation Method"},
    {1016, L"Quick Installation (Recommended)"},
    {1017, L"Advanced Installation"},
    {1018, L"{0} Examples"},
    {1100, L"'{0}' Installation."},
    {1101, L"Update from '{0}' to '{1}'."},
    {1102, L"'{0}' is already installed."},
    {1103, L"A more recent Version ({0}) is already installed."},
    {1104, L"Do you confirm Reinstallation ?"},
    {1105, L"Click on '{0}' to continue or on '{1}' to exit Installation."},
    {1106, L"Click on '{0}' to continue."},
    {1107, L"Click on '{0}' to exit Installation."},
    {1108, L"Click on '{0}' to start Installation."},
    {1110, L"Installation is not complete.\n\nDo you still confirm exit Installation ?"},
    {1111, L"Select '{0}' Installation Folder."},
    {1112, L"Create a Shortcut in the Start Menu."},
    {1113, L"Create a Shortcut on the Desktop."},
    {1114, L"Preparing Installation..."},
    {1115, L"Copying File \"{0}\"..."},
    {1117, L"Shortcuts Creation..."},
    {1118, L"Registry Data Writing..."},
    {1119, L"Installation Data Writing..."},
    {1120, L"Installation is complete."},
    {1121, L"Installation failed (Error Code {0})."},
    {1122, L"Installation Options"},
    {1123, L"Installation Folder: \"{0}\"."},
    {1124, L"Creating a Shortcut in the Start Menu."},
    {1125, L"Creating a Shortcut on the Desktop."},
    {1126, L"You should have Administrator Rights in order to proceed to Installation."},
    {1127, L"You should close '{0}' before continuing Installation."},
    {1129, L"'{0}' will be installed in the selected Langage, but the Installer, still under translation, shall run "
           L"in English."},
    {1131, L"Updating DirectX..."},
    {1132, L"Could not be undone: {0} ({1})"},
    {1133, L"The original of {0} is kept as {1}."},
    {1134, L"Opening \"{0}\" to all users..."},
    {1135, L"An interrupted installation has been undone."},
    {1136, L"An interrupted installation could not be undone: its journal in \"{0}\" cannot be read."},
    {1140, L"Someone other than the administrators can rename or replace the folder \"{0}\" or the folders in it. "
           L"After the installation, that person could put a program of their own in the place of '{1}', which an "
           L"administrator would then run."},
    {1141, L"Do you want to install in this folder anyway?"},
    {1142, L"The installation folder is refused. The switch {0} allows it."},
    {1143, L"The folder \"{0}\" cannot be used for the installation."},
    {1144, L"The name \"{0}\" contains a character that Windows does not allow in names: < > : \" / \\ | ? *"},
    {1145, L"The name \"{0}\" ends with a dot or a space, which Windows does not allow."},
    {1146, L"Windows keeps the name \"{0}\" for a device."},
    {1147, L"The path is too long for the files of {0}. Choose a folder whose path has at most {1} characters."},
    {1148, L"There is no drive {0} on this computer."},
    {1149, L"The path starts neither with a drive, such as C:\\, nor with a network share, such as "
           L"\\\\server\\share."},
    {1150, L"The log file \"{0}\" cannot be written ({1}). The installation goes on without it."},
    // The uninstaller's.
    {1200, L"Uninstaller"},
    {1201, L"Do you want to remove '{0}' and all of its components from your computer?"},
    {1202, L"'{0}' has been removed from your computer."},
    {1203, L"These items could not be removed:"},
    {1204, L"These items were changed after the installation or hold other files, and were kept:"},
    {1205, L"...and {0} more."},
    {1206, L"Line {0} of the uninstall log, which cannot be read"},
    {1207, L"The uninstall log \"{0}\" cannot be read. Nothing has been removed."},
    {1208, L"These items are in use and will be removed when Windows restarts:"},
    {1209, L"'{0}' has not been completely removed from your computer."},
    {1210, L"This uninstaller removes '{0}' only from its registered installation folder, which only administrators "
           L"may change. \"{1}\" is not such a folder. Nothing has been removed."},
    {1211, L"The uninstaller \"{0}\" is removed as soon as it has ended, with the folders that hold it once they "
           L"are empty."},
};

// The copyright line of the start page: not among the texts above, but in
// every translated table.
constexpr unsigned copyright_line = 1109;

// US English: sublanguage 1 in the bits from 10 upwards and primary language 9 below, so 0x0400 +
// 0x0009.
constexpr std::uint16_t english_langid = 0x0409;

// Blocks are named by number, and the number is carried in the pointer value itself.
// IS_INTRESOURCE has to be asked first, since a real string pointer cast this way would give a
// meaningless block.
BOOL CALLBACK collect_block(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR blocks) {
    if (IS_INTRESOURCE(name))
        reinterpret_cast<std::vector<unsigned>*>(blocks)->push_back(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(name)));
    // Returning FALSE would end the enumeration after this block.
    return TRUE;
}

// The last parameter carries the address of the caller's set, which must have exactly the type
// cast to here.
BOOL CALLBACK collect_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::set<std::uint16_t>*>(languages)->insert(language);
    return TRUE;
}

// Every entry stored in the tables of exactly `langid`, "#" included.
std::map<unsigned, std::wstring> stored_texts(HMODULE module, std::uint16_t langid) {
    std::vector<unsigned> blocks;
    // Resource type 6 is RT_STRING. The callback runs during this call, so handing it the address
    // of a local vector is enough.
    EnumResourceNamesW(module, MAKEINTRESOURCEW(6), collect_block, reinterpret_cast<LONG_PTR>(&blocks));
    std::map<unsigned, std::wstring> texts;
    for (unsigned block : blocks) {
        HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(block), langid);
        // A block need not exist in this language; it then adds no entries.
        if (!found) continue;
        // The bytes belong to the loaded module and are not freed here. They stay valid as long as
        // the module is loaded.
        auto const* data = static_cast<std::byte const*>(LockResource(LoadResource(module, found)));
        std::span<std::byte const> const bytes(data, SizeofResource(module, found));
        // A string block has 16 slots whether they are used or not. Unused ones hold an empty text
        // and are left out below, so the keys of the result are the ids that really have a text.
        for (unsigned entry = 0; entry < 16; ++entry) {
            auto text = stored_block_entry(bytes, entry);
            // Turns block and entry back into the id: entry 6 of block 70 is (70 - 1) * 16 + 6 =
            // 1110.
            if (text && !text->empty()) texts[(block - 1) * 16 + entry] = *text;
        }
    }
    return texts;
}

// The fields ("{0}", "{1}", ...) and line feeds of a text, which every
// translation keeps.
std::multiset<std::wstring> fields_and_line_feeds(std::wstring const& text) {
    // A multiset ignores order but keeps the number of occurrences: a translation may swap {0} and
    // {1}, but may not drop one or use one twice.
    std::multiset<std::wstring> found;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == L'\n') found.insert(L"\\n");
        if (text[at] == L'{') {
            std::size_t const end = text.find(L'}', at);
            // The length takes in both braces: in "About '{0}'" the field starts at 7 and ends at
            // 9, which gives 3 characters. A brace that is never closed takes the rest of the
            // text, so it shows as a difference from the English fields.
            found.insert(text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at + 1));
        }
    }
    return found;
}

}  // namespace

TEST(string_tables, the_setup_program_is_readable_as_data) { ASSERT_NE(setup_module(), nullptr); }

// Each text is read in two ways, by language identifier straight from the tables and by language
// index through the fallback of load_text. Both must give the same wording, misspellings included.
TEST(string_tables, english_texts_are_quoted_exactly) {
    for (auto const& [id, text] : english) {
        EXPECT_EQ(lookup_string(setup_module(), english_langid, id), text) << id;
        EXPECT_EQ(load_text(id, english_index, setup_module()), text) << id;
    }
    EXPECT_EQ(format_text(load_text(copyright_line, english_index, setup_module()), L"Lumenix 8.2c"),
              L"Lumenix 8.2c \u2013 Copyright \u00A9 2026 Veltrand Works. All rights reserved.");
}

TEST(string_tables, one_table_per_language_but_ukrainian) {
    std::set<std::uint16_t> expected;
    // Stops before the last index, 25, which is Ukrainian and has no table. The size check below
    // also shows that the other 25 languages have distinct identifiers, as the set would merge
    // equal ones.
    for (int index = 0; index < language_count - 1; ++index) expected.insert(language_langid(index));
    ASSERT_EQ(expected.size(), 25u);
    // Every block holds the same languages.
    for (unsigned id : {1000u, 1008u, 1100u, 1115u, 1129u, 1200u}) {
        std::set<std::uint16_t> found;
        // Resources are found by block, not by string id: 1000 / 16 + 1 = 63. The six ids lie in
        // the blocks 63, 64, 69, 70, 71 and 76.
        EnumResourceLanguagesW(setup_module(), MAKEINTRESOURCEW(6), MAKEINTRESOURCEW(id / 16 + 1), collect_language,
                               reinterpret_cast<LONG_PTR>(&found));
        EXPECT_EQ(found, expected) << "block of " << id;
    }
}

// A text that is not translated is stored as "#" and not left out, so even an untranslated table
// must have the full set of ids. The English table is checked against the list first and then
// serves as the measure for the others.
TEST(string_tables, every_table_holds_every_english_id) {
    auto const reference = stored_texts(setup_module(), english_langid);
    std::set<unsigned> reference_ids;
    for (auto const& [id, text] : reference) reference_ids.insert(id);
    std::set<unsigned> expected_ids{copyright_line};
    for (auto const& [id, text] : english) expected_ids.insert(id);
    // An ASSERT, because the comparisons below mean nothing if the reference itself is wrong.
    ASSERT_EQ(reference_ids, expected_ids) << "the English table holds the listed texts and the copyright line";

    // Texts that a translated table does not have yet.
    std::set<std::pair<int, unsigned>> const missing = {{2, 1131}, {3, 1131}, {4, 1131}, {11, 1131}, {7, 1131},
                                                        {12, 1007}};
    for (int index = 0; index < language_count - 1; ++index) {
        auto const texts = stored_texts(setup_module(), language_langid(index));
        std::set<unsigned> ids;
        for (auto const& [id, text] : texts) ids.insert(id);
        EXPECT_EQ(ids, reference_ids) << "index " << index;
        for (auto const& [id, text] : texts) {
            // In an untranslated language each text is expected to be "#"; in a translated one,
            // only the listed pairs are. The check works both ways: once a listed text is
            // translated, its pair must leave the list or the test fails.
            bool const expect_missing = !is_translated(index) || missing.contains({index, id});
            if (expect_missing) {
                EXPECT_EQ(text, L"#") << "index " << index << ", id " << id;
                continue;
            }
            EXPECT_NE(text, L"#") << "index " << index << ", id " << id;
            // Catches a translation that lost a field or a line feed, which format_text alone need
            // not notice.
            EXPECT_EQ(fields_and_line_feeds(text), fields_and_line_feeds(reference.at(id)))
                << "index " << index << ", id " << id;
            // Two arguments are enough, since no English text uses a field above {1} and the line
            // before compares the fields with the English ones.
            EXPECT_NO_THROW(format_text(text, L"a", L"b")) << "index " << index << ", id " << id;
        }
    }
}

TEST(load_text, falls_back_to_english_then_french) {
    HMODULE const module = setup_module();
    // The index is the language asked for, and the source is the index of the table that must
    // answer. They are equal where no fallback is expected.
    struct case_row {
        int index;
        unsigned id;
        int source;
        char const* why;
    };
    for (auto row : {
             case_row{2, 1000, 2, "German text"},
             case_row{2, 1131, 1, "German 1131 is missing: English"},
             case_row{3, 1131, 1, "Spanish 1131 is missing: English"},
             case_row{12, 1007, 1, "Czech 1007 is missing: English"},
             case_row{12, 1131, 12, "Czech 1131 is there"},
             case_row{0, 1131, 0, "French has every text"},
             case_row{21, 1110, 21, "Arabic text"},
             case_row{15, 1000, 1, "Polish is untranslated: English"},
             case_row{25, 1006, 1, "Ukrainian has no table: English"},
             case_row{6, 1129, 1, "Danish is untranslated: English"},
             case_row{26, 1000, 1, "index past the table: English"},
             case_row{-1, 1000, 1, "negative index: English"},
         }) {
        // The expected text comes straight from the source's table through lookup_string. For
        // German 1131 the row names source 1, so load_text must pass over the "#" of the German
        // table and return the English text.
        std::wstring const expected = lookup_string(module, language_langid(row.source), row.id);
        // Without this, a lookup that found nothing on both sides would pass as two equal empty
        // strings.
        ASSERT_FALSE(expected.empty()) << row.why;
        EXPECT_EQ(load_text(row.id, row.index, module), expected) << row.why;
    }
    // The sources are told apart by their wording.
    EXPECT_EQ(load_text(1000, 2, module), L"Installationsprogramm");
    EXPECT_EQ(load_text(1007, 12, module), L"Install");
    EXPECT_EQ(load_text(1006, 0, module), L"Suivant");
    EXPECT_EQ(load_text(1131, 2, module), L"Updating DirectX...");
}

TEST(load_text, a_text_missing_in_every_table_is_empty) {
    for (int index : {0, 1, 2, 15}) {
        // 1009 is entry 1 of block 64, which exists because of its neighbours 1008 and 1010, but
        // the slot is empty.
        EXPECT_EQ(load_text(1009, index, setup_module()), L"") << "id between two texts, index " << index;
        // 5000 would be in block 313, so here the block itself is not found, which is another path
        // to the same empty result.
        EXPECT_EQ(load_text(5000, index, setup_module()), L"") << "block in no table, index " << index;
    }
    // Shows that the direct lookup is empty as well, so the result above does not come from the
    // fallback alone.
    EXPECT_EQ(lookup_string(setup_module(), 0x0409, 1009), L"");
}

TEST(lookup_string, other_sublanguages_read_the_default_one) {
    struct case_row {
        std::uint16_t langid;
        wchar_t const* expected;
    };
    // The low ten bits are the primary language and the bits above them the sublanguage. 0x0C07 is
    // language 7 with sublanguage 3; with the default sublanguage 1 it becomes 0x0407, whose table
    // answers "Weiter". In the same way 0x101A leads to 0x041A.
    for (auto row : {case_row{0x0407, L"Weiter"}, case_row{0x0C07, L"Weiter"}, case_row{0x0807, L"Weiter"},
                     case_row{0x0809, L"Next"}, case_row{0x0C0C, L"Suivant"}, case_row{0x0801, L"\u0627\u0644\u062A\u0627\u0644\u064A"},
                     case_row{0x101A, L"Dalje"}}) {
        // Printed in hexadecimal so that a failure shows the identifier as the rows write it.
        EXPECT_EQ(lookup_string(setup_module(), row.langid, 1006), row.expected) << std::hex << row.langid;
    }
    // Language 0 leaves the choice to the loader: some table answers.
    EXPECT_FALSE(lookup_string(setup_module(), 0, 1006).empty());
}
