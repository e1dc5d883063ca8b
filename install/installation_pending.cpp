// TEMPORARY: stands in for the installation procedure until it lands in
// install/installation.cpp; this file is then removed. It installs nothing:
// it logs the separator, reports a failed installation and returns false.
#include "install/installation_page.h"

#include "app/text_ids.h"
#include "app/texts.h"

#include <string>

bool run_installation(installation_page& page) {
    page.append_log(std::wstring(45, L'\u2500') + L"\r\n");
    page.set_status(format_text(load_text(text_installation_failed), std::wstring(L"7")));
    return false;
}
