// The access keys of the frame's buttons in the current language. Every
// text a button can show (Back, Next, Install, Cancel, Exit) keeps one key
// on every page, and the pages mark their own texts after them, so that the
// keys of the frame and of the page shown never meet.
#pragma once

#include "ui/access_keys.h"

#include <array>
#include <string>

class frame_keys {
public:
    frame_keys();

    // The button text `text_id` (text_back ... text_exit) with its key.
    std::wstring const& button_text(int text_id) const;
    // The keys taken so far, for a page to mark its texts after them.
    access_keys page_keys() const { return keys; }

private:
    access_keys keys;
    std::array<std::wstring, 5> marked;
};

// Text `text_id` in the current language marked by `keys`; a text without
// a letter of its own borrows its key from the English text.
std::wstring marked_text(access_keys& keys, unsigned text_id);
// The same for a text already made (a prompt with the product's name).
std::wstring marked_text(access_keys& keys, std::wstring const& text, unsigned english_text_id);
