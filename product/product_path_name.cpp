/*
 * Builds the record's value name from the product code and, for display, puts the hive and the
 * maker's key before it.
 */
#include "product/product_path.h"

#include "text/product_identity.h"

namespace kiv {

std::wstring product_path_value_name(int code) { return product_identity_name(code) + L" Path"; }

std::wstring product_path_record_name() {
    return L"HKEY_LOCAL_MACHINE\\" + std::wstring(maker_key_path) + L"\\" + product_path_value_name(product_code);
}

}  // namespace kiv
