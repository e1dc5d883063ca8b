/*
 * Picks the first source that is not empty, in a fixed order. Programs that should share kernel
 * objects by this name must arrive at the same text.
 */
#include "product/application_id.h"

#include "text/file_name.h"

std::wstring choose_application_id(std::wstring_view application_id_value,
                                   std::wstring_view product_name_value,
                                   std::wstring_view program_path) {
    if (!application_id_value.empty()) return std::wstring(application_id_value);
    if (!product_name_value.empty()) return std::wstring(product_name_value);
    return std::wstring(kiv::file_stem(program_path));
}
