/*
 * Keeps asking the user to close the product until the instance count drops or the user cancels.
 */
#include "app/running_product.h"

#include "app/product.h"
#include "app/shared_objects.h"
#include "app/text_ids.h"
#include "app/texts.h"
#include "ui/message_box.h"

bool wait_for_product_to_end(std::wstring const& caption) {
    // A count of 1 passes; Retry counts again.
    while (count_instances() >= 2) {
        int const answer =
            message_box(format_text(load_text(text_close_product), product_name), caption, MB_RETRYCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) return false;
    }
    return true;
}
