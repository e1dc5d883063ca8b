/*
 * Feeds the version resource and the module's path into choose_application_id. The running
 * program's identifier is computed on the first call and kept, so the returned reference stays
 * valid.
 */
#include "product/application_id.h"

#include "text/version_info.h"
#include "winsys/module_path.h"

std::wstring application_id_from(kiv::version_info const& version, std::wstring_view program_path) {
    return choose_application_id(version.string_value(L"ApplicationId"), version.product_name(),
                                 program_path);
}

std::wstring const& application_id() {
    static const std::wstring id =
        application_id_from(kiv::version_info::own_module(), kiv::module_file_name(nullptr));
    return id;
}
