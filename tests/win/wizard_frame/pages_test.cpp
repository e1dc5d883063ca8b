// The start page's language list and language change, and the options
// page's folder input and its notice of a folder that others could rename.
#include "frame_fixture.h"

#include "guarded_files/folder_rights.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "install/installation_page.h"
#include "ui/access_keys.h"
#include "ui/dlg_install.h"
#include "ui/wizard_rules.h"
#include "winsys/known_folders.h"
#include "language/language.h"
#include "winsys/scoped_seam.h"
#include "winsys/trace.h"

#include <commctrl.h>
#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct list_entry {
    std::wstring name;
    int language;
    int image;
};

std::vector<list_entry> language_list(HWND list) {
    std::vector<list_entry> entries;
    int const count = static_cast<int>(SendMessageW(list, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        wchar_t name[64] = {};
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_LPARAM | CBEIF_IMAGE;
        item.iItem = i;
        item.pszText = name;
        item.cchTextMax = 64;
        SendMessageW(list, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
        entries.push_back({name, static_cast<int>(item.lParam), item.iImage});
    }
    return entries;
}

std::wstring program_files() { return known_folder(FOLDERID_ProgramFiles); }

// A folder that users made on a second drive: owned by the Users group,
// Modify for everybody signed in, deletion and renaming included. Wine keeps
// no DACLs; the rights seam gives them to this folder, every other keeps the
// file system's.
std::wstring const shared_folder = L"C:\\Shared Games";

std::optional<kiv::object_rights> shared_folder_rights(std::wstring const& path) {
    if (path != shared_folder) return std::nullopt;
    return kiv::object_rights{
        false,
        true,
        {{kiv::ace::allowed, 0x10 | kiv::ace::object_inherit | kiv::ace::container_inherit, 0x001301BF,
          kiv::trustee::other, L"S-1-5-11"}},
        L"S-1-5-32-545"};
}

struct collected_trace final : kiv::trace_sink {
    std::vector<std::wstring> lines;
    void write_trace(std::wstring_view line) override { lines.emplace_back(line.substr(25)); }
};

}  // namespace

TEST_F(frame_test, the_language_list_shows_21_languages_in_their_own_names_with_flags) {
    HWND list = page_item(0, IDC_LANGUAGE_LIST);
    std::vector<list_entry> const entries = language_list(list);
    int const order[] = {0, 1, 2, 11, 3, 4, 5, 15, 12, 24, 19, 9, 20, 23, 8, 14, 7, 16, 10, 17, 21};
    ASSERT_EQ(entries.size(), std::size(order));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].language, order[i]) << i;
        EXPECT_EQ(entries[i].image, static_cast<int>(i)) << i;
        ASSERT_FALSE(entries[i].name.empty()) << "no entry is blank: " << i;
        // Where the system has no name of the language's own the entry
        // shows another (the seam's test below shows which).
        if (kiv::native_language_name(kiv::lcid_for_index(order[i])).empty()) continue;
        EXPECT_FALSE(IsCharLowerW(entries[i].name[0])) << "first letter upper-cased: " << i;
    }
    EXPECT_EQ(entries[0].name, L"Fran\u00e7ais");
    EXPECT_EQ(entries[2].name, L"Deutsch");
    HIMAGELIST flags = reinterpret_cast<HIMAGELIST>(SendMessageW(list, CBEM_GETIMAGELIST, 0, 0));
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(ImageList_GetImageCount(flags), 21);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(flags, &cx, &cy);
    EXPECT_EQ(cx, 18);
    EXPECT_EQ(cy, 12);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1) << "English, the current language";
}

namespace {

// The system's locale texts, less the kinds each case's system lacks.
std::wstring system_text(std::uint32_t lcid, std::uint32_t type) {
    wchar_t text[128] = {};
    return GetLocaleInfoW(lcid, type, text, 128) > 0 ? text : L"";
}
std::wstring without_native_names(std::uint32_t lcid, std::uint32_t type) {
    return type == LOCALE_SNATIVELANGNAME ? L"" : system_text(lcid, type);
}
std::wstring without_native_or_english_names(std::uint32_t lcid, std::uint32_t type) {
    return type == LOCALE_SNATIVELANGNAME || type == LOCALE_SENGLISHLANGUAGENAME ? L"" : system_text(lcid, type);
}

}  // namespace

TEST_F(frame_test, a_language_without_a_name_of_its_own_is_listed_by_its_english_or_its_locale_name) {
    struct lacking {
        kiv::locale_info_lookup lookup;
        std::uint32_t shown;  // the kind of name each entry shows
    };
    for (lacking const row : {lacking{without_native_names, LOCALE_SENGLISHLANGUAGENAME},
                              lacking{without_native_or_english_names, LOCALE_SNAME}}) {
        destroy_frame();
        kiv::scoped_seam<kiv::locale_info_lookup> const system(kiv::replace_locale_info_lookup, row.lookup);
        create_frame();
        HWND const list = page_item(start_page, IDC_LANGUAGE_LIST);
        std::vector<list_entry> const entries = language_list(list);
        ASSERT_EQ(entries.size(), 21u);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            // A locale the system does not know at all (Serbian (Latin)'s
            // LCID on some systems) has the program's own locale name.
            std::wstring expected = system_text(kiv::lcid_for_index(entries[i].language), row.shown);
            if (expected.empty()) expected = kiv::language_tag(entries[i].language);
            ASSERT_FALSE(expected.empty()) << i;
            EXPECT_EQ(entries[i].name, expected) << i;
            // What a screen reader reads when the entry is chosen.
            SendMessageW(list, CB_SETCURSEL, i, 0);
            EXPECT_EQ(text_of(reinterpret_cast<HWND>(SendMessageW(list, CBEM_GETCOMBOCONTROL, 0, 0))), expected) << i;
        }
    }
}

TEST_F(frame_test, a_language_outside_the_list_leaves_it_without_selection) {
    destroy_frame();
    kiv::set_language(6);  // Danish
    create_frame();
    EXPECT_EQ(SendMessageW(page_item(0, IDC_LANGUAGE_LIST), CB_GETCURSEL, 0, 0), CB_ERR);
}

TEST_F(frame_test, choosing_a_language_without_texts_says_so_in_english_and_keeps_the_choice) {
    HWND list = page_item(0, IDC_LANGUAGE_LIST);
    // What the list tells its page after a click in the open list: it
    // closes, then reports the changed selection.
    auto choose = [&](int position) {
        SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(position), 0);
        SendMessageW(page(0), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, CBN_CLOSEUP), reinterpret_cast<LPARAM>(list));
        SendMessageW(page(0), WM_COMMAND, MAKEWPARAM(IDC_LANGUAGE_LIST, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    };
    answered_box const russian = answer_box(IDOK, [&] { choose(13); });
    EXPECT_TRUE(russian.shown);
    EXPECT_EQ(russian.caption, installer_long_title());
    EXPECT_EQ(russian.text, format_text(load_text(text_untranslated_language, 1, kiv::resource_module()), product_name));
    EXPECT_EQ(kiv::language_state().language_index, 23) << "the product is installed in Russian";
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 13);
    EXPECT_EQ(without_access_key(item_text(frame, IDCANCEL)), load_text(text_cancel, 1, kiv::resource_module()));

    answered_box const german = answer_box(IDOK, [&] { choose(2); });
    EXPECT_FALSE(german.shown);
    EXPECT_EQ(text_of(frame), installer_long_title());
    EXPECT_EQ(item_text(page(1), IDC_MODE_GROUP), load_text(text_installation_method, 2, kiv::resource_module()))
        << "hidden pages change too";
    EXPECT_EQ(without_access_key(item_text(page(2), IDC_BROWSE)), load_text(text_browse, 2, kiv::resource_module()));
    EXPECT_EQ(item_text(page(4), IDC_STATUS),
              format_text(load_text(text_click_exit, 2, kiv::resource_module()),
                          load_text(text_exit, 2, kiv::resource_module())));
}

TEST_F(frame_test, a_typed_folder_is_taken_inside_program_files_in_its_normal_form) {
    HWND edit = page_item(2, IDC_FOLDER);
    EXPECT_EQ(text_of(edit), get_session().install_folder);
    struct typed_case {
        wchar_t const* typed;
        std::wstring stored;
    } const cases[] = {
        {L"Apps\\Lumenix", program_files() + L"\\Apps\\Lumenix"},
        {L"D:/Apps/./x/../Lumenix", L"D:\\Apps\\Lumenix"},
        {L"\\\\server\\share\\Apps\\\\Lumenix\\", L"\\\\server\\share\\Apps\\Lumenix"},
        {L"", program_files()},
    };
    for (typed_case const& c : cases) {
        SetWindowTextW(edit, c.typed);
        EXPECT_EQ(get_session().install_folder, c.stored) << std::wstring(c.typed).size();
        EXPECT_EQ(text_of(edit), c.typed) << "the box keeps what was typed";
    }
}

// Before the install page the user is told which folder on the way someone
// else could rename or replace, and what it means; No stays (on the options
// page in the folder box, to type another one), Yes goes on. The quick
// installation asks the same when it leaves the mode page.
TEST_F(frame_test, a_folder_on_the_way_that_others_could_rename_is_named_before_installing) {
    CreateDirectoryW(shared_folder.c_str(), nullptr);
    kiv::scoped_seam const seam(kiv::replace_rights_prober, &shared_folder_rights);
    std::wstring const notice =
        format_text(load_text(text_folder_changeable, 1, kiv::resource_module()), shared_folder, product_name) +
        L"\n\n" + load_text(text_install_there_anyway, 1, kiv::resource_module());

    click(IDOK);
    click_page_button(mode_page, IDC_ADVANCED);
    click(IDOK);
    ASSERT_EQ(shown_page(), options_page);
    SetWindowTextW(page_item(options_page, IDC_FOLDER), (shared_folder + L"\\Lumenix 8").c_str());
    SetFocus(GetDlgItem(frame, IDOK));  // where a click on Next leaves it
    collected_trace trace;
    std::optional<kiv::scoped_seam<kiv::trace_sink*>> sink(std::in_place, kiv::replace_trace_sink, &trace);
    answered_box const no = answer_box(IDNO, [&] { click(IDOK); });
    sink.reset();
    // The log says what decided it, which the window does not: the owner.
    std::wstring const decided = L"its owner is S-1-5-32-545 (BUILTIN\\Users)";
    EXPECT_EQ(trace.lines, std::vector<std::wstring>{L"WARN A folder on the way to \"" + shared_folder +
                                                     L"\\Lumenix 8\" can be changed by others: \"" + shared_folder +
                                                     L"\" (" + decided + L"); the user is asked"});
    EXPECT_TRUE(no.shown);
    EXPECT_EQ(no.caption, installer_long_title());
    EXPECT_EQ(no.text, notice);
    EXPECT_EQ(shown_page(), options_page);
    EXPECT_EQ(GetFocus(), page_item(options_page, IDC_FOLDER)) << "ready for another folder";
    EXPECT_EQ(get_session().install_folder, shared_folder + L"\\Lumenix 8");

    answered_box const yes = answer_box(IDYES, [&] { click(IDOK); });
    EXPECT_EQ(yes.text, notice);
    EXPECT_EQ(shown_page(), install_page);

    // The quick installation into the same folder (an update's stays where
    // it is): asked on leaving the mode page.
    click(IDC_BACK);
    click(IDC_BACK);
    click_page_button(mode_page, IDC_QUICK);
    EXPECT_EQ(answer_box(IDNO, [&] { click(IDOK); }).text, notice);
    EXPECT_EQ(shown_page(), mode_page);
    EXPECT_EQ(answer_box(IDYES, [&] { click(IDOK); }).text, notice);
    EXPECT_EQ(shown_page(), install_page);

    // A folder below one that the administrators keep goes on unasked.
    click(IDC_BACK);
    click_page_button(mode_page, IDC_ADVANCED);
    click(IDOK);
    SetWindowTextW(page_item(options_page, IDC_FOLDER), L"C:\\Kept Games\\Lumenix 8");
    EXPECT_FALSE(answer_box(IDNO, [&] { click(IDOK); }).shown);
    EXPECT_EQ(shown_page(), install_page);
    RemoveDirectoryW(shared_folder.c_str());
}

namespace {

int failed_runs = 0;
bool failing_installation(installation_page& page) {
    ++failed_runs;
    page.set_status(L"Installation failed (Error Code 1:00000005).");
    return false;
}

}  // namespace

// A folder that Windows cannot make is refused when the options page is
// left, in the user's language, before anything is written; after a failed
// run Back leads to the options page for another folder.
TEST_F(frame_test, a_folder_that_cannot_be_one_is_refused_on_the_options_page_with_its_reason) {
    constexpr int english = 1, german = 2, arabic = 21;
    std::wstring const too_long = L"C:\\" + std::wstring(230, L'x');
    struct case_row {
        int language;
        std::wstring typed;
        int reason;
        std::wstring field;  // the reason's first field
    };
    case_row const rows[] = {
        {english, L"C:\\<>", text_name_bad_character, L"<>"},
        {german, L"C:\\Apps\\CON", text_name_device, L"CON"},
        {arabic, L"C:\\Apps.\\Lumenix 8", text_name_bad_ending, L"Apps."},
        {english, L"Q:\\Lumenix 8", text_no_such_drive, L"Q:"},
        {german, too_long, text_path_too_long, product_name.data()},
    };
    failed_runs = 0;
    set_installation_procedure(failing_installation);
    for (case_row const& row : rows) {
        SCOPED_TRACE(row.language);
        destroy_frame();
        reset_session();
        kiv::set_language(row.language);
        create_frame();
        click(IDOK);
        click_page_button(mode_page, IDC_ADVANCED);
        click(IDOK);
        ASSERT_EQ(shown_page(), options_page);
        SetWindowTextW(page_item(options_page, IDC_FOLDER), row.typed.c_str());
        SetFocus(GetDlgItem(frame, IDOK));
        answered_box const box = answer_box(IDOK, [&] { click(IDOK); });
        ASSERT_TRUE(box.shown);
        EXPECT_EQ(box.caption, installer_long_title());
        // The folder, then why, in the user's language ("229": the longest
        // folder that leaves room for the installation's files).
        EXPECT_EQ(box.text, format_text(load_text(text_folder_unusable), row.typed) + L"\n\n" +
                                format_text(load_text(row.reason), row.field, std::wstring(L"229")));
        EXPECT_EQ(shown_page(), options_page);
        EXPECT_EQ(GetFocus(), page_item(options_page, IDC_FOLDER)) << "ready for another folder";
    }
    EXPECT_EQ(failed_runs, 0) << "nothing was run, so nothing was written";

    // A folder that passes goes on; a failed run lets the user go back to
    // the options page and choose another.
    SetWindowTextW(page_item(options_page, IDC_FOLDER), L"C:\\Apps\\Lumenix 8");
    answer_box(IDYES, [&] { click(IDOK); });  // at most the question on the folders on the way
    ASSERT_EQ(shown_page(), install_page);
    click(IDOK);
    EXPECT_EQ(failed_runs, 1);
    ASSERT_TRUE(enabled(IDC_BACK));
    click(IDC_BACK);
    EXPECT_EQ(shown_page(), options_page);
    set_installation_procedure(nullptr);
}
