/*
 * Takes the first non-empty source: the given id, the product name, or the program's file name
 * without its extension.
 */
#include "app/application_id.h"

std::wstring choose_application_id(std::wstring_view application_id_value,
                                   std::wstring_view product_name_value,
                                   std::wstring_view program_path) {
    if (!application_id_value.empty()) return std::wstring(application_id_value);
    if (!product_name_value.empty()) return std::wstring(product_name_value);
    // Without a separator, npos + 1 wraps to 0 and keeps everything.
    auto name = program_path.substr(program_path.find_last_of(L"\\/") + 1);
    if (auto dot = name.rfind(L'.'); dot != std::wstring_view::npos) name = name.substr(0, dot);
    return std::wstring(name);
}
