/*
 * Switches the language before showing any text, so that the notice for an untranslated index and
 * the refreshed wizard both follow the new choice.
 */
#include "app/language_choice.h"

#include "app/languages.h"
#include "app/product.h"
#include "app/text_ids.h"
#include "app/texts.h"
#include "ui/dlg_main.h"
#include "ui/message_box.h"
#include "winsys/language.h"

void change_language(int index) {
    kiv::set_language(index);
    if (!is_translated(index))
        message_box(format_text(load_text(text_untranslated_language), product_name), installer_long_title(),
                    MB_ICONINFORMATION);
    get_main_frame().update_texts();
}
