/*
 * Shows the program's message boxes. Both error boxes and the failure box go through message_box,
 * which finds the owner window and applies the flag rules and the default caption.
 */
#include "product/message_box.h"

#include "product/texts.h"

#include "text/version_info.h"
#include "language/current_error_text.h"
#include "language/language.h"
#include "winsys/module_path.h"
#include "winsys/window_helpers.h"

// message_box.cpp spells these values out because it does not depend on windows.h; a mismatch
// stops the build here.
static_assert(MB_ICONMASK == 0xF0 && MB_TYPEMASK == 0x0F && MB_USERICON == 0x80 && MB_RTLREADING == 0x00100000);

int message_box(std::wstring_view text, std::wstring_view caption, UINT flags) {
    HWND const owner = find_owner_window();
    // A box leaves its owner disabled after it closes if the owner was
    // disabled before; enabled first, the owner is usable again afterwards.
    if (owner) EnableWindow(owner, TRUE);
    // Without an owner the box reads left to right, unless the caller's flags already ask
    // otherwise.
    bool const right_to_left = owner && (GetWindowLongW(owner, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) != 0;
    // A string_view need not end in a null character, which MessageBoxW requires, so both texts
    // are copied into strings.
    std::wstring const shown_text(text);
    std::wstring const shown_caption = caption.empty() ? default_caption() : std::wstring(caption);
    return MessageBoxW(owner, shown_text.c_str(), shown_caption.c_str(), message_box_flags(flags, right_to_left));
}

std::wstring const& default_caption() {
    static const std::wstring caption =
        default_caption_from(kiv::version_info::own_module().product_name(), kiv::module_file_name(nullptr));
    return caption;
}

// The empty caption makes message_box use the default one.
int error_box(std::uint32_t code, LANGID langid) {
    return message_box(error_text(code, langid), {}, MB_OK | MB_ICONWARNING);
}

int error_box(std::uint32_t code) { return error_box(code, LANGIDFROMLCID(kiv::language_state().lcid)); }

// Unlike error_box, this passes no language to error_text.
void installer_failure_box(HRESULT result) {
    message_box(error_text(static_cast<std::uint32_t>(result)), installer_long_title(), MB_OK | MB_ICONWARNING);
}
