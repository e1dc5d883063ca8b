// The language layer under Wine: the reading direction and native names from
// Wine's locale data, what a language change sets in the process, and, through
// the language probe started under several Linux locales, the first language
// chosen for users of different languages.
#include "language/language.h"

#include "text/version_info.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <vector>

using namespace kiv;

namespace {

// The environment of this process without the variables that choose a Linux
// locale, plus LANG and LC_ALL set to `locale`.
std::wstring environment_with_locale(std::wstring const& locale) {
    std::wstring block;
    wchar_t* const strings = GetEnvironmentStringsW();
    for (wchar_t const* entry = strings; *entry; entry += wcslen(entry) + 1) {
        std::wstring name(entry, wcscspn(entry, L"="));
        for (wchar_t& c : name) c = static_cast<wchar_t>(std::towupper(c));
        if (name == L"LANG" || name == L"LANGUAGE" || name.rfind(L"LC_", 0) == 0) continue;
        block.append(entry).push_back(L'\0');
    }
    FreeEnvironmentStringsW(strings);
    for (wchar_t const* name : {L"LANG=", L"LC_ALL="}) block.append(name).append(locale).push_back(L'\0');
    block.push_back(L'\0');
    return block;
}

std::wstring report_folder() {
    wchar_t path[MAX_PATH + 1];
    DWORD const length = GetTempPathW(MAX_PATH + 1, path);
    std::wstring folder = std::wstring(path, length) + L"lumenix language probe\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    return folder;
}

std::map<std::string, std::string> parse_report(std::string const& text) {
    std::map<std::string, std::string> values;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t const end = text.find('\n', at);
        std::string const line = text.substr(at, end - at);
        std::size_t const equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return values;
}

// One run of the language probe as a user of the Linux locale `locale`.
//
// Wine fixes the user's language of a process from the process's Linux
// environment when it starts, and a Windows program started from Windows
// gets the Linux environment of its parent whatever environment block it is
// given. A Linux program started from Windows gets the block, though: so the
// probe is started by env(1) running wine, with LANG and LC_ALL naming the
// locale. Wine returns no process handle for a Linux program; the probe's
// report file appears when the probe has finished.
class probe_run {
public:
    explicit probe_run(std::wstring const& locale)
        : report_path_(report_folder() + locale + L".txt") {
        DeleteFileW(report_path_.c_str());
        std::wstring command_line =
            L"env wine \"" + fixture_path(L"language_probe.exe") + L"\" \"" + report_path_ + L"\"";
        std::wstring environment = environment_with_locale(locale);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        started_ = CreateProcessW(L"Z:\\usr\\bin\\env", command_line.data(), nullptr, nullptr,
                                  FALSE, CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr,
                                  &startup, &started);
        if (!started_) return;
        if (started.hThread) CloseHandle(started.hThread);
        if (started.hProcess) CloseHandle(started.hProcess);
    }

    // The probe's report, waited for until `deadline` (GetTickCount64); empty
    // when it did not come. A probe still running then ends with the test
    // program's Wine prefix.
    std::map<std::string, std::string> report(ULONGLONG deadline) const {
        if (!started_) {
            ADD_FAILURE() << "the probe did not start";
            return {};
        }
        for (;;) {
            HANDLE file = CreateFileW(report_path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file != INVALID_HANDLE_VALUE) {
                std::string text(4096, '\0');
                DWORD count = 0;
                ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &count, nullptr);
                CloseHandle(file);
                text.resize(count);
                return parse_report(text);
            }
            if (GetTickCount64() >= deadline) {
                ADD_FAILURE() << "no report from the probe in time";
                return {};
            }
            Sleep(200);
        }
    }

private:
    std::wstring report_path_;
    bool started_ = false;
};

}  // namespace

TEST(language, right_to_left_from_wines_font_signatures) {
    struct case_row {
        int index;
        bool right_to_left;
    };
    case_row const rows[] = {{16, true}, {21, true}, {0, false}, {1, false}, {2, false},
                             {10, false}, {23, false}};
    for (auto const& row : rows) {
        // Wine has the signature: the answer comes from it, not from the
        // fallback by index.
        LOCALESIGNATURE signature{};
        ASSERT_EQ(GetLocaleInfoW(language_langid(row.index), LOCALE_FONTSIGNATURE,
                                 reinterpret_cast<wchar_t*>(&signature), 16),
                  16)
            << row.index;
        EXPECT_EQ(is_right_to_left(row.index), row.right_to_left) << row.index;
    }
}

TEST(language, native_names) {
    EXPECT_EQ(native_language_name(0x0407), L"Deutsch");
    EXPECT_EQ(native_language_name(0x040C), L"fran\u00E7ais");
    EXPECT_EQ(native_language_name(0x0409), L"English");
    // The name comes whole, without its NUL.
    std::wstring const hebrew = native_language_name(0x040D);
    EXPECT_FALSE(hebrew.empty());
    EXPECT_EQ(hebrew.find(L'\0'), std::wstring::npos);
    EXPECT_EQ(native_language_name(0x12345), L"");
}

TEST(language, a_change_of_language_updates_the_record_and_the_locales) {
    language_record& state = language_state();
    EXPECT_EQ(state.available_languages, default_language_set);
    EXPECT_EQ(user_language_index(0), 0);

    set_language(21);
    EXPECT_EQ(state.language_index, 21);
    EXPECT_EQ(state.lcid, lcid_for_index(21));
    EXPECT_EQ(state.lcid & 0xFFFF, 0x0401u);
    EXPECT_TRUE(state.right_to_left);

    EXPECT_EQ(resource_module(), GetModuleHandleW(nullptr));
    EXPECT_EQ(state.resource_module, GetModuleHandleW(nullptr));
    set_language(2);
    EXPECT_EQ(state.resource_module, nullptr);
    EXPECT_EQ(state.language_index, 2);
    EXPECT_EQ(state.lcid & 0xFFFF, 0x0407u);
    EXPECT_FALSE(state.right_to_left);

    // German money, but numbers with a point.
    EXPECT_STRNE(std::setlocale(LC_MONETARY, nullptr), "C");
    EXPECT_STRNE(std::setlocale(LC_CTYPE, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->mon_decimal_point, ",");
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", 1234.5);
    EXPECT_STREQ(text, "1234.50");
    EXPECT_DOUBLE_EQ(std::strtod("2.5", nullptr), 2.5);

    // The same index again changes nothing but the cached module.
    resource_module();
    set_language(2);
    EXPECT_EQ(state.resource_module, nullptr);
    EXPECT_STREQ(std::localeconv()->mon_decimal_point, ",");
}

TEST(language, the_version_label_follows_the_current_language) {
    auto const version = version_info::from_file(fixture_path(L"version_build_flags.exe"));
    set_language(0);
    EXPECT_EQ(version.display_label(), L"Lumenix 9.0 b\u00EAta \u2013 Private \u2013 Debug");
    set_language(1);
    EXPECT_EQ(version.display_label(), L"Lumenix 9.0 beta \u2013 Private \u2013 Debug");
}

// Wine fixes a process's user language when the process starts, so each
// user is one run of the probe; the runs go side by side.
TEST(language, the_first_language_of_users_of_several_languages) {
    struct case_row {
        wchar_t const* locale;
        char const* user_langid;
        char const* product_index;  // user_language_index(product_language_set)
        char const* lcid_of_product_index;
        char const* locale_name_of_product_index;
        // A French user in Canada gets the Canadian variant, every other
        // user France's.
        char const* locale_name_0;
    };
    case_row const rows[] = {
        {L"fr_CA.UTF-8", "0c0c", "0", "040c", "fr-CA", "fr-CA"},
        {L"de_DE.UTF-8", "0407", "2", "0407", "de-DE", "fr-FR"},
        {L"da_DK.UTF-8", "0406", "1", "0409", "en-US", "fr-FR"},
        {L"nl_NL.UTF-8", "0413", "5", "0413", "nl-NL", "fr-FR"},
        {L"zh_CN.UTF-8", "0804", "10", "0804", "zh-CN", "fr-FR"},
        {L"zh_TW.UTF-8", "0404", "1", "0409", "en-US", "fr-FR"},
    };
    struct report_line {
        char const* name;
        char const* value;
    };
    report_line const same_for_every_user[] = {
        // The default set holds French only.
        {"default_index", "0"},
        {"locale_name_2", "de-DE"},
        // The record as created: French, with the thread locale set to it.
        {"initial_index", "0"},
        {"initial_lcid", "040c"},
        {"thread_locale", "040c"},
        {"initial_available", "0001"},
        {"initial_right_to_left", "0"},
        // German applied: German money, but numbers keep their point.
        {"german_lcid", "0407"},
        {"german_money_decimal_point", ","},
        {"german_lc_numeric", "C"},
        {"german_decimal_point", "."},
        {"german_number", "1234.50"},
        {"german_native_name", "Deutsch"},
    };
    std::vector<probe_run> runs;
    for (auto const& row : rows) runs.emplace_back(row.locale);
    ULONGLONG const deadline = GetTickCount64() + 150'000;

    for (std::size_t i = 0; i < runs.size(); ++i) {
        case_row const& row = rows[i];
        SCOPED_TRACE(testing::Message() << "user locale " << row.locale);
        auto values = runs[i].report(deadline);
        ASSERT_EQ(values["user_langid"], row.user_langid) << "Wine did not take the locale";
        EXPECT_EQ(values["product_index"], row.product_index);
        EXPECT_EQ(values["lcid_of_product_index"], row.lcid_of_product_index);
        EXPECT_EQ(values["locale_name_of_product_index"], row.locale_name_of_product_index);
        EXPECT_EQ(values["locale_name_0"], row.locale_name_0);
        for (auto const& line : same_for_every_user) EXPECT_EQ(values[line.name], line.value) << line.name;
        EXPECT_NE(values["german_lc_monetary"], "C");
    }
}
