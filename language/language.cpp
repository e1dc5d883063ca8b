#include "language/language.h"

#include "winsys/trace.h"

#include <algorithm>
#include <clocale>
#include <locale>
#include <stdexcept>
#include <utility>

namespace kiv {

namespace {

std::wstring system_locale_info(std::uint32_t lcid, std::uint32_t type) {
    int const length = GetLocaleInfoW(lcid, type, nullptr, 0);
    if (length <= 0) return {};
    std::wstring text(length - 1, L'\0');
    if (GetLocaleInfoW(lcid, type, text.data(), length) == 0) return {};
    return text;
}

locale_info_lookup locale_info = system_locale_info;

// Locale names are ASCII. A name with any other character is treated as
// unknown rather than guessed at.
std::string ascii_locale_name(wchar_t const* wide) {
    std::string name;
    for (; *wide; ++wide) {
        if (*wide > 0x7F) return {};
        name += static_cast<char>(*wide);
    }
    return name;
}

void apply_standard_library_locale(std::string const& name) {
    constexpr auto categories =
        std::locale::collate | std::locale::ctype | std::locale::monetary | std::locale::time;
    std::locale global = std::locale::classic();
    if (!name.empty()) {
        try {
            global = std::locale(std::locale::classic(), std::locale(name), categories);
        } catch (std::runtime_error const&) {
            // A name the library does not know: the classic facets stay.
        }
    }
    std::locale::global(global);
}

// The C run time shipped with Windows (msvcrt.dll) refuses a name such as
// "de-DE" but knows the same locale as "de_DE".
std::string run_time_locale_form(std::string name) {
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

void apply_run_time_locale(std::string const& name) {
    std::setlocale(LC_ALL, "C");
    // An empty name would mean the user's environment locale to setlocale:
    // without a name of its own the language keeps "C".
    if (name.empty()) return;
    std::string form = name;
    if (!std::setlocale(LC_CTYPE, form.c_str())) {
        form = run_time_locale_form(name);
        std::setlocale(LC_CTYPE, form.c_str());
    }
    // LC_NUMERIC stays "C": numbers are always written with a point.
    for (int category : {LC_COLLATE, LC_TIME, LC_MONETARY}) std::setlocale(category, form.c_str());
}

struct language_state_holder {
    language_record record;

    language_state_holder() {
        record.lcid = lcid_for_index(0);
        // The locale set below is the process's, not only this thread's.
        _configthreadlocale(_DISABLE_PER_THREAD_LOCALE);
        apply_language_locale(0);
        SetThreadLocale(record.lcid);
    }
};

}  // namespace

language_record& language_state() {
    static language_state_holder holder;
    return holder.record;
}

int user_language_index(std::uint32_t set) {
    if (set == 0) set = language_state().available_languages;
    return language_index_for_user(GetUserDefaultLangID(), set);
}

std::uint32_t lcid_for_index(int index) { return lcid_for_user(index, GetUserDefaultLCID()); }

void set_language(int index) {
    language_record& state = language_state();
    if (index != state.language_index) apply_language_locale(index);
    state.language_index = index;
    state.lcid = lcid_for_index(index);
    // Once for every language chosen, not for every time one is set again.
    static int traced = -1;
    if (std::exchange(traced, index) != index) trace_info(L"Installer language: " + std::wstring(language_tag(index)));
    state.resource_module = nullptr;
    state.right_to_left = is_right_to_left(index);
}

void apply_language_locale(int index) {
    std::string const name = language_locale_name(index);
    apply_standard_library_locale(name);
    apply_run_time_locale(name);
}

std::string language_locale_name(int index) {
    LCID const lcid = locale_name_lcid_for_user(index, GetUserDefaultLangID(), GetUserDefaultLCID());
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(lcid, name, LOCALE_NAME_MAX_LENGTH, 0) <= 0) return {};
    return ascii_locale_name(name);
}

bool is_right_to_left(int index) {
    LOCALESIGNATURE signature{};
    static_assert(sizeof signature == 16 * sizeof(wchar_t));
    if (GetLocaleInfoW(language_langid(index), LOCALE_FONTSIGNATURE,
                       reinterpret_cast<wchar_t*>(&signature), 16) == 0)
        return right_to_left_by_index(index);
    return right_to_left_in_unicode_subsets(
        {signature.lsUsb[0], signature.lsUsb[1], signature.lsUsb[2], signature.lsUsb[3]});
}

locale_info_lookup replace_locale_info_lookup(locale_info_lookup lookup) noexcept {
    return std::exchange(locale_info, lookup ? lookup : system_locale_info);
}

std::wstring native_language_name(std::uint32_t lcid) { return locale_info(lcid, LOCALE_SNATIVELANGNAME); }

std::wstring listed_language_name(int index) {
    std::uint32_t const lcid = lcid_for_index(index);
    std::wstring name = native_language_name(lcid);
    if (!name.empty()) {
        wchar_t* first = name.data();
        CharUpperBuffW(first, static_cast<DWORD>(CharNextW(first) - first));
        return name;
    }
    name = locale_info(lcid, LOCALE_SENGLISHLANGUAGENAME);
    if (name.empty()) name = locale_info(lcid, LOCALE_SNAME);
    if (name.empty()) name = language_tag(index);
    return name;
}

HMODULE resource_module() {
    language_record& state = language_state();
    if (!state.resource_module) state.resource_module = GetModuleHandleW(nullptr);
    return state.resource_module;
}

}  // namespace kiv
