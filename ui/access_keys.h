// Access keys ("mnemonics") for the texts of the wizard's controls. The
// string tables hold the texts without them, in every language; the keys are
// chosen where a text is set, so that the tables' texts, and the status lines
// that quote them, stay as they are. The frame's buttons and the controls of
// the page shown answer Alt together, so one `access_keys` object marks them
// all and no key is given twice.
#pragma once

#include <string>
#include <string_view>

class access_keys {
public:
    // `text` with "&" before a letter or digit that no earlier text took,
    // the first letter of a word if one is free; an ampersand of the text
    // itself is doubled. A text without a free letter of its own (Chinese,
    // Japanese, Korean, or every letter taken) gets " (&X)" after it, with
    // the first free letter of `fallback` (the English text, so that the key
    // is the one of other programs' English buttons), else of A to Z or 0
    // to 9.
    std::wstring mark(std::wstring_view text, std::wstring_view fallback = {});

    // True when `key` (either case) is taken.
    bool taken(wchar_t key) const;

private:
    bool take(wchar_t key);

    std::wstring taken_;  // upper case
};

// A letter or digit that can serve as an access key: Latin, Greek,
// Cyrillic, Hebrew and Arabic letters and the digits.
bool is_access_key_letter(wchar_t c);

// The upper case of an access key letter, for comparing keys.
wchar_t access_key_upper(wchar_t c);

// The key `shown` marks (upper case); 0 when it marks none.
wchar_t access_key_of(std::wstring_view shown);

// `shown` without its access key: the text as the string table has it.
std::wstring without_access_key(std::wstring_view shown);
