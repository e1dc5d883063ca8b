/*
 * Asks the user to close the product's other processes, and counts again after each answer until
 * none is left or the user cancels.
 */
#include "product/running_product.h"

#include "product/message_box.h"
#include "product/product.h"
#include "product/shared_objects.h"
#include "product/text_ids.h"
#include "product/texts.h"

std::optional<std::wstring> running_product_text() {
    // This process is in the count itself, so 1 means no other.
    if (count_instances() < 2) return std::nullopt;
    return format_text(load_text(text_close_product), product_name);
}

bool wait_for_product_to_end(std::wstring const& caption) {
    while (std::optional<std::wstring> const text = running_product_text())
        if (message_box(*text, caption, MB_RETRYCANCEL | MB_ICONWARNING) == IDCANCEL) return false;
    return true;
}
