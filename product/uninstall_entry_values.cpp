/*
 * Builds the product's entry for Windows' list of installed programs as data only; nothing is
 * written to the registry here. The type each value holds decides its registry type, so numbers
 * are made as std::uint32_t and the rest as wide strings.
 */
#include "product/uninstall_entry_values.h"

#include "product/product.h"

namespace {

// major.minor.build.revision of a packed version.
std::wstring version_text(std::uint64_t version) {
    std::wstring text;
    for (int shift = 48; shift >= 0; shift -= 16) {
        if (!text.empty()) text += L'.';
        text += std::to_wstring((version >> shift) & 0xFFFF);
    }
    return text;
}

}  // namespace

// record_text in the log format ends its uninstall key with the same product_display_name(), so
// the logged key and this one agree.
std::wstring const& uninstall_entry_key_name() { return product_display_name(); }

std::vector<uninstall_entry_value> uninstall_entry_values(std::wstring const& uninstaller_path,
                                                          std::wstring const& main_program_path,
                                                          std::int32_t language_index) {
    // The empty wide literal joins with the macro's literal and makes the whole text wide.
    std::wstring const web_address = L"" LUMENIX_MAKER_WEB_ADDRESS;
    return {
        {L"DisplayName", product_full_name()},
        {L"UninstallString", uninstaller_path},
        {L"DisplayIcon", main_program_path + L",0"},
        {L"DisplayVersion", version_text(product_version_number)},
        {L"Publisher", L"" LUMENIX_MAKER_NAME},
        {L"URLInfoAbout", web_address},
        {L"HelpLink", web_address},
        {L"URLUpdateInfo", web_address},
        {L"HelpTelephone", L"" LUMENIX_SUPPORT_TELEPHONE},
        {L"NoModify", std::uint32_t{1}},
        {L"NoRepair", std::uint32_t{1}},
        {L"KivLanguage", static_cast<std::uint32_t>(language_index)},
        // What deployment tools run to uninstall without a person.
        {L"QuietUninstallString", L"\"" + uninstaller_path + L"\" /quiet"},
    };
}
