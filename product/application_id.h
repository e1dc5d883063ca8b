// The identifier that names the kernel objects shared with the product.
#pragma once

#include <string>
#include <string_view>

// "ApplicationId" of the version resource; else its "ProductName"; else the
// program's file name without folder and extension.
std::wstring choose_application_id(std::wstring_view application_id_value,
                                   std::wstring_view product_name_value,
                                   std::wstring_view program_path);

// The running program's identifier, determined once (during static
// initialisation, before the entry point). The build without Windows has no
// version resource: there it is the program's file name.
std::wstring const& application_id();

#ifdef _WIN32
namespace kiv { class version_info; }

// The identifier of the program at `program_path` whose version resource is
// `version`.
std::wstring application_id_from(kiv::version_info const& version, std::wstring_view program_path);
#endif
