/*
 * Puts together the product's two names, each built on its first call and kept, so the returned
 * references stay valid.
 */
#include "product/product.h"

#include "text/product_identity.h"

std::wstring const& product_full_name() {
    static const std::wstring name =
        std::wstring(product_name) + L' ' + std::wstring(product_version_label);
    return name;
}

std::wstring const& product_display_name() {
    static const std::wstring name = kiv::product_identity_name(product_code);
    return name;
}
