// The keys that the product's main program writes under HKEY_CLASSES_ROOT
// when it registers itself (its "/Register" run at the end of an
// installation). The uninstall log records that run only as
// "HKEY_CLASSES_ROOT\...", so the names are kept here, in one place.
#pragma once

#include <string_view>

inline constexpr std::wstring_view product_class_keys[] = {
    L"Lumenix.Document.8",
};
