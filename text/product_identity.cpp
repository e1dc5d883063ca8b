/*
 * Maps a product code to its identity name and throws for a code it has no name for.
 */
#include "text/product_identity.h"

#include <stdexcept>

namespace kiv {

std::wstring product_identity_name(int code) {
    switch (code) {
    case 0x308:
        return L"Lumenix 8";
    default:
        throw std::logic_error("Debug Assertion Failed!");
    }
}

}  // namespace kiv
