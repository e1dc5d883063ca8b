// The maker's product identity table: product code -> identity name.
#pragma once

#include <string>

namespace kiv {

// The identity name of a product code (high byte: product line, low byte:
// major version), at most 15 characters. A code outside the table is a
// programming error and throws std::logic_error.
std::wstring product_identity_name(int code);

}  // namespace kiv
