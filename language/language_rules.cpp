#include "language/language_rules.h"

namespace kiv {

namespace {

// Indexed by language index.
constexpr std::array<std::uint16_t, language_count> langids = {
    0x040C,  //  0 French
    0x0409,  //  1 English (United States)
    0x0407,  //  2 German
    0x0C0A,  //  3 Spanish
    0x0816,  //  4 Portuguese (Portugal)
    0x0413,  //  5 Dutch
    0x0406,  //  6 Danish
    0x041F,  //  7 Turkish
    0x0402,  //  8 Bulgarian
    0x0418,  //  9 Romanian
    0x0804,  // 10 Chinese (Simplified)
    0x0410,  // 11 Italian
    0x0405,  // 12 Czech
    0x0414,  // 13 Norwegian (Bokmal)
    0x0408,  // 14 Greek
    0x0415,  // 15 Polish
    0x040D,  // 16 Hebrew
    0x042A,  // 17 Vietnamese
    0x0411,  // 18 Japanese
    0x040E,  // 19 Hungarian
    0x081A,  // 20 Serbian (Latin)
    0x0401,  // 21 Arabic
    0x0424,  // 22 Slovenian
    0x0419,  // 23 Russian
    0x041A,  // 24 Croatian
    0x0422,  // 25 Ukrainian
};

// Indexed by language index, as langids.
constexpr std::array<std::wstring_view, language_count> tags = {
    L"fr-FR", L"en-US", L"de-DE", L"es-ES", L"pt-PT", L"nl-NL", L"da-DK", L"tr-TR", L"bg-BG",
    L"ro-RO", L"zh-CN", L"it-IT", L"cs-CZ", L"nb-NO", L"el-GR", L"pl-PL", L"he-IL", L"vi-VN",
    L"ja-JP", L"hu-HU", L"sr-Latn-CS", L"ar-SA", L"sl-SI", L"ru-RU", L"hr-HR", L"uk-UA",
};

constexpr int french = 0, english = 1, chinese_simplified = 10, hebrew = 16, serbian = 20,
              arabic = 21, croatian = 24;

constexpr std::uint16_t primary_language(std::uint16_t langid) { return langid & 0x3FF; }
constexpr std::uint16_t sublanguage(std::uint16_t langid) { return langid >> 10; }

constexpr std::uint16_t lang_chinese = 0x04;
// Croatian, Serbian and Bosnian share this primary language; the sublanguage
// tells them apart.
constexpr std::uint16_t lang_serbo_croatian = 0x1A;

int serbo_croatian_index(std::uint16_t sub) {
    switch (sub) {
    case 1:  // Croatia
    case 4:  // Croatian, Bosnia and Herzegovina
        return croatian;
    case 5:  // Bosnian, Latin
    case 8:  // Bosnian, Cyrillic
        return -1;
    default:  // the Serbian forms, Latin and Cyrillic
        return serbian;
    }
}

int chinese_index(std::uint16_t sub) {
    // Simplified Chinese only: People's Republic and Singapore.
    return (sub == 2 || sub == 4) ? chinese_simplified : -1;
}

bool in_set(int index, std::uint32_t set) { return index >= 0 && (set >> index) & 1; }

}  // namespace

std::uint16_t language_langid(int index) {
    if (index < 0 || index >= language_count) return langids[french];
    return langids[index];
}

int language_index_of_langid(std::uint16_t langid) {
    std::uint16_t const primary = primary_language(langid);
    if (primary == lang_chinese) return chinese_index(sublanguage(langid));
    if (primary == lang_serbo_croatian) return serbo_croatian_index(sublanguage(langid));
    // Every other primary language belongs to one index at most.
    for (int index = 0; index < language_count; ++index)
        if (primary_language(langids[index]) == primary) return index;
    return -1;
}

int language_index_for_user(std::uint16_t user_langid, std::uint32_t set) {
    int const fallback = in_set(english, set) ? english : french;
    int const index = language_index_of_langid(user_langid);
    return in_set(index, set) ? index : fallback;
}

std::uint32_t lcid_for_user(int index, std::uint32_t user_lcid) {
    std::uint16_t const langid = language_langid(index);
    return (user_lcid & 0xFFFF) == langid ? user_lcid : langid;
}

std::uint32_t locale_name_lcid_for_user(int index, std::uint16_t user_langid,
                                        std::uint32_t user_lcid) {
    if (primary_language(user_langid) == primary_language(language_langid(index)))
        return user_default_lcid;
    return lcid_for_user(index, user_lcid);
}

bool right_to_left_in_unicode_subsets(std::array<std::uint32_t, 4> const& unicode_subsets) {
    return (unicode_subsets[3] >> 27) & 1;
}

std::wstring_view language_tag(int index) {
    return index >= 0 && index < language_count ? tags[static_cast<std::size_t>(index)] : std::wstring_view{};
}

bool right_to_left_by_index(int index) { return index == hebrew || index == arabic; }

}  // namespace kiv
