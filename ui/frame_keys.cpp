/*
 * Marks the texts of the frame's buttons one after another with a single access_keys object, whose
 * state page_keys then hands to the pages.
 */
#include "ui/frame_keys.h"

#include "product/languages.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "language/language.h"

namespace {

// `marked` runs parallel to this list: button_text finds an id's position here and returns the
// text stored there.
constexpr std::array<int, 5> button_texts = {text_back, text_next, text_install, text_cancel, text_exit};

}  // namespace

std::wstring marked_text(access_keys& keys, std::wstring const& text, unsigned english_text_id) {
    return keys.mark(text, load_text(english_text_id, english_index, kiv::resource_module()));
}

std::wstring marked_text(access_keys& keys, unsigned text_id) {
    return marked_text(keys, load_text(text_id), text_id);
}

frame_keys::frame_keys() {
    for (std::size_t n = 0; n < button_texts.size(); ++n)
        marked[n] = marked_text(keys, static_cast<unsigned>(button_texts[n]));
}

std::wstring const& frame_keys::button_text(int text_id) const {
    for (std::size_t n = 0; n < button_texts.size(); ++n)
        if (button_texts[n] == text_id) return marked[n];
    // Static because the function returns a reference.
    static std::wstring const none;
    return none;
}
