#include "product/running_product.h"

#include "product/message_box.h"
#include "product/product.h"
#include "product/shared_objects.h"
#include "product/text_ids.h"
#include "product/texts.h"

bool wait_for_product_to_end(std::wstring const& caption) {
    while (count_instances() >= 2) {
        int const answer =
            message_box(format_text(load_text(text_close_product), product_name), caption, MB_RETRYCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) return false;
    }
    return true;
}
