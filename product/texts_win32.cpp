/*
 * Fetches texts from a module's string-table resources and composes the window titles from them.
 * load_text walks the language indices; for each, lookup_string finds the block through
 * find_string_block, which lists the languages the block exists in and tries the matching ones.
 * The first text that is not empty wins, and an empty result means that no table had one.
 */
#include "product/texts.h"

#include "product/languages.h"
#include "product/product.h"
#include "language/language.h"

namespace {

BOOL CALLBACK collect_language(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR languages) {
    reinterpret_cast<std::vector<std::uint16_t>*>(languages)->push_back(language);
    // TRUE keeps the enumeration going, so that every language of the block is collected.
    return TRUE;
}

HRSRC find_string_block(HMODULE module, std::uint16_t langid, wchar_t const* block) {
    if (langid != 0) {
        std::vector<std::uint16_t> available;
        EnumResourceLanguagesW(module, MAKEINTRESOURCEW(6) /* RT_STRING */, block, collect_language,
                               reinterpret_cast<LONG_PTR>(&available));
        for (std::uint16_t candidate : string_language_candidates(langid, available))
            if (HRSRC found = FindResourceExW(module, MAKEINTRESOURCEW(6), block, candidate)) return found;
    }
    // Reached for `langid` 0 and when no candidate was found. It is part of each lookup, so
    // language 0 is asked before load_text moves on to its next index.
    return FindResourceExW(module, MAKEINTRESOURCEW(6), block, 0);
}

}  // namespace

std::wstring lookup_string(HMODULE module, std::uint16_t langid, unsigned id) {
    if (id > 0xFFFF) return {};
    // A block holds sixteen strings and block names start at 1: id 1000 is entry 8 of block 63
    // (1000 / 16 + 1, 1000 % 16).
    HRSRC found = find_string_block(module, langid, MAKEINTRESOURCEW(id / 16 + 1));
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    void const* data = loaded ? LockResource(loaded) : nullptr;
    DWORD const size = SizeofResource(module, found);
    if (!data || size == 0) return {};
    // The resource memory belongs to the module and needs no release; the returned string is a
    // copy.
    return string_block_entry({static_cast<std::byte const*>(data), size}, id % 16);
}

std::wstring load_text(unsigned id, int language_index, HMODULE module) {
    for (int index : text_language_order(language_index))
        if (std::wstring text = lookup_string(module, language_langid(index), id); !text.empty()) return text;
    return {};
}

std::wstring load_text(unsigned id) {
    return load_text(id, kiv::language_state().language_index, kiv::resource_module());
}

std::wstring installer_title() { return load_text(1000); }

namespace {

std::wstring long_title(std::wstring const& short_title) { return short_title + L" \u2013 " + product_full_name(); }

}  // namespace

std::wstring installer_long_title() { return long_title(installer_title()); }

std::wstring uninstaller_long_title() { return long_title(load_text(1200)); }
