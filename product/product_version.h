// Build settings of the product this installer carries. Plain macros so that
// both the C++ code and the resource compiler read the same values.
#pragma once

#define LUMENIX_VERSION_MAJOR 8
#define LUMENIX_VERSION_MINOR 2
#define LUMENIX_VERSION_BUILD 3
#define LUMENIX_VERSION_REVISION 0
#define LUMENIX_VERSION_LABEL "8.2c"
#define LUMENIX_PRODUCT_NAME "Lumenix"
#define LUMENIX_MAKER_NAME "Veltrand Works"
#define LUMENIX_APPLICATION_ID "Lumenix8"
#define LUMENIX_COPYRIGHT "Copyright \xA9 2026 Veltrand Works"
#define LUMENIX_VERSION_TEXT "8.2.3.0"
// The maker's contact details, shown in the list of installed programs.
#define LUMENIX_MAKER_WEB_ADDRESS "https://www.veltrand-works.example/"
#define LUMENIX_SUPPORT_TELEPHONE "+33 1 99 00 41 27"
