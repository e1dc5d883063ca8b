/*
 * Shows the language list with its flags and tells the user what the installation will do, given
 * the version already installed. on_init fills the list from listed_languages; a choice made there
 * runs through on_command, apply_chosen_language and change_language, which has the frame set the
 * texts anew and so comes back to update_texts. The flags are kept in one image list, which
 * refresh_flags makes again when scale or direction has changed. The entries carry the language
 * index as item data, so that selection and choice do not depend on the order shown.
 */
#include "ui/dlg_start.h"

#include "install/install_session.h"
#include "product/languages.h"
#include "product/message_box.h"
#include "product/product.h"
#include "product/text_ids.h"
#include "product/texts.h"
#include "resources/resource_ids.h"
#include "ui/display_scale.h"
#include "ui/frame_keys.h"
#include "ui/mirroring.h"
#include "window_kit/accessible_controls.h"
#include "winsys/common_controls.h"
#include "window_kit/gdi_object.h"
#include "language/language.h"

namespace {

// The languages of the list, in the order shown, with their flags.
struct listed_language {
    // The number kiv::set_language takes, not the place in the list: Italian has index 11 but
    // stands at position 3.
    int index;
    int flag;
};
constexpr listed_language listed_languages[] = {
    {0, IDI_FLAG_FR},   {1, IDI_FLAG_US},  {2, IDI_FLAG_DE},  {11, IDI_FLAG_IT}, {3, IDI_FLAG_ES},
    {4, IDI_FLAG_PT},   {5, IDI_FLAG_NL},  {15, IDI_FLAG_PL}, {12, IDI_FLAG_CZ}, {24, IDI_FLAG_HR},
    {19, IDI_FLAG_HU},  {9, IDI_FLAG_RO},  {20, IDI_FLAG_RS}, {23, IDI_FLAG_RU}, {8, IDI_FLAG_BG},
    {14, IDI_FLAG_GR},  {7, IDI_FLAG_TR},  {16, IDI_FLAG_IL}, {10, IDI_FLAG_CN}, {17, IDI_FLAG_VN},
    {21, IDI_FLAG_ARAB},
};

// The flags at `dpi`, in the list order; `images` gets each one's index.
HIMAGELIST make_flags(int dpi, std::vector<int>& images) {
    // `images` gets one element for each listed language, even when its icon fails to load: -1
    // then holds the place, so that element n still belongs to language n. Replacing at -1 appends
    // to the image list, which keeps its own copy, so the icon can be destroyed at once.
    flag_sizes const size = flag_sizes_for_dpi(dpi);
    HIMAGELIST list = kiv::image_list_create(size.list_image.width, size.list_image.height, ILC_COLOR24, 8, 1);
    HMODULE const module = kiv::resource_module();
    images.clear();
    for (listed_language const& language : listed_languages) {
        // The icon resource's image of this size, or the one nearest to it.
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(language.flag), IMAGE_ICON,
                                                   size.flag.width, size.flag.height, LR_DEFAULTCOLOR));
        images.push_back(list && icon ? kiv::image_list_replace_icon(list, -1, icon) : -1);
        if (icon) DestroyIcon(icon);
    }
    return list;
}

// A copy of `list` with every image turned left for right: a mirrored list
// turns it again as it draws it, so that the flags show as they are.
HIMAGELIST turned_flags(HIMAGELIST list, int dpi, std::vector<int>& images) {
    // Rewrites `images` from indexes into `list` to indexes into the new list. Since the images
    // are added in the same order, a full set keeps its numbers, and entries already in the combo
    // box stay right when the lists are swapped. The caller still owns `list` and must destroy it.
    window_size const size = flag_sizes_for_dpi(dpi).list_image;
    HIMAGELIST turned = kiv::image_list_create(size.width, size.height, ILC_COLOR24, 8, 1);
    if (!turned) return nullptr;
    HDC screen = GetDC(nullptr);
    HDC upright_dc = CreateCompatibleDC(screen);
    HDC turned_dc = CreateCompatibleDC(screen);
    kiv::gdi_object<HBITMAP> upright(CreateCompatibleBitmap(screen, size.width, size.height));
    HGDIOBJ const old_upright = SelectObject(upright_dc, upright.get());
    for (int& image : images) {
        // A language without a flag keeps its -1.
        if (image < 0) continue;
        kiv::gdi_object<HBITMAP> bitmap(CreateCompatibleBitmap(screen, size.width, size.height));
        HGDIOBJ const old = SelectObject(turned_dc, bitmap.get());
        kiv::image_list_draw(list, image, upright_dc, 0, 0, ILD_NORMAL);
        // A negative width makes StretchBlt mirror the image, starting from the right edge. With a
        // width of 24 it starts at x = 23 and runs left, so source column 0 lands in column 23 and
        // column 23 in column 0.
        StretchBlt(turned_dc, size.width - 1, 0, -size.width, size.height, upright_dc, 0, 0, size.width, size.height,
                   SRCCOPY);
        // The bitmap has to leave the device context before the image list reads it and before its
        // owner deletes it.
        SelectObject(turned_dc, old);
        image = kiv::image_list_add(turned, bitmap.get(), nullptr);
    }
    SelectObject(upright_dc, old_upright);
    DeleteDC(turned_dc);
    DeleteDC(upright_dc);
    ReleaseDC(nullptr, screen);
    return turned;
}

}  // namespace

dlg_start& get_start_page() {
    static dlg_start page;
    return page;
}

void dlg_start::on_init() {
    fill_language_list();
    kiv::tell_chosen_item_as_text(item(IDC_LANGUAGE_LIST));
}

void dlg_start::refresh_flags() {
    // Direction counts as well as scale, because a mirrored page needs the turned copy. After a
    // failed attempt `flags` is null, so the next call tries again.
    bool const mirrored = has_mirrored_layout(handle());
    // The image list outlives the page's windows: made again only for
    // another scale or direction.
    if (flags && flags_dpi == dpi() && flags_mirrored == mirrored) return;
    HIMAGELIST made = make_flags(dpi(), flag_images);
    if (made && mirrored) {
        HIMAGELIST upright = made;
        made = turned_flags(upright, dpi(), flag_images);
        kiv::image_list_destroy(upright);
    }
    // The old list is destroyed only at the end: the control does not own its image list and would
    // go on drawing from the old one until it is given the new one.
    HIMAGELIST const old = flags;
    flags = made;
    flags_dpi = dpi();
    flags_mirrored = mirrored;
    if (handle()) {
        SendMessageW(item(IDC_LANGUAGE_LIST), CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(flags));
        InvalidateRect(item(IDC_LANGUAGE_LIST), nullptr, TRUE);
    }
    kiv::image_list_destroy(old);
}

bool dlg_start::on_dpi_changed(int, RECT const*) {
    refresh_flags();
    return true;
}

void dlg_start::fill_language_list() {
    HWND const list = item(IDC_LANGUAGE_LIST);
    refresh_flags();
    // Counts successful insertions only, so that a failed one leaves no gap in the positions asked
    // for; `n` goes on regardless and keeps names and flags together.
    int inserted = 0;
    for (std::size_t n = 0; n < std::size(listed_languages); ++n) {
        listed_language const& language = listed_languages[n];
        std::wstring name = kiv::listed_language_name(language.index);
        int const image = flag_images[n];
        COMBOBOXEXITEMW entry{};
        entry.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_LPARAM;
        entry.iItem = inserted;
        entry.pszText = name.data();
        entry.iImage = entry.iSelectedImage = image;
        entry.lParam = language.index;
        LRESULT const position = SendMessageW(list, CBEM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
        if (position >= 0) ++inserted;
    }
    SendMessageW(list, CBEM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(flags));
    auto const combo = reinterpret_cast<HWND>(SendMessageW(list, CBEM_GETCOMBOCONTROL, 0, 0));
    // The style belongs to the combo box inside the ComboBoxEx control, so that window has to be
    // fetched first.
    if (combo) SetWindowLongW(combo, GWL_STYLE, GetWindowLongW(combo, GWL_STYLE) & ~CBS_NOINTEGRALHEIGHT);
    select_current_language();
}

void dlg_start::select_current_language() {
    HWND const list = item(IDC_LANGUAGE_LIST);
    int const current = kiv::language_state().language_index;
    // Stays -1 when the current language is not listed, as with index 6; CB_SETCURSEL then clears
    // the selection.
    LRESULT selected = -1;
    LRESULT const count = SendMessageW(list, CB_GETCOUNT, 0, 0);
    for (LRESULT position = 0; position < count; ++position)
        if (SendMessageW(list, CB_GETITEMDATA, static_cast<WPARAM>(position), 0) == current) selected = position;
    SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
}

void dlg_start::update_texts() {
    // A language change may have turned the page's direction.
    refresh_flags();
    std::wstring const& product = product_full_name();
    // The label's key leads to the list that follows it.
    access_keys keys = frame_keys().page_keys();
    set_item_text(IDC_LANGUAGE_LABEL, marked_text(keys, text_select_language));
    set_item_text(IDC_COPYRIGHT, format_text(load_text(text_copyright), product));

    std::wstring version;
    std::wstring situation, status;
    // The same call fills `version`, which the older and newer cases put into their texts. With a
    // newer version installed the status line speaks only of leaving, not of Next.
    switch (get_session().installed_state_and_text(&version)) {
    case older_installed:
        situation = format_text(load_text(text_update_from_to), version, product);
        status = format_text(load_text(text_click_continue), load_text(text_next));
        break;
    case same_installed:
        situation = format_text(load_text(text_already_installed), product) + L"\n" +
                    load_text(text_confirm_reinstallation);
        status = format_text(load_text(text_click_continue_or_exit), load_text(text_next), load_text(text_cancel));
        break;
    case newer_installed:
        situation = format_text(load_text(text_installation_of), product) + L"\n" +
                    format_text(load_text(text_newer_installed), version);
        status = format_text(load_text(text_click_exit), load_text(text_cancel));
        break;
    default:
        situation = format_text(load_text(text_installation_of), product);
        status = format_text(load_text(text_click_continue), load_text(text_next));
        break;
    }
    set_item_text(IDC_SITUATION, situation);
    show_status(status);
}

void dlg_start::on_size(int cx, int cy) {
    layout_item const items[] = {
        {size_x, item(IDC_LANGUAGE_LIST)},
        {size_x, item(IDC_COPYRIGHT)},
        {size_x | size_y, item(IDC_SITUATION)},
        {move_y | size_x, item(IDC_STATUS)},
    };
    layout_children(cx, cy, items);
}

bool dlg_start::on_command(int id, int code) {
    if (id != IDC_LANGUAGE_LIST) return false;
    switch (code) {
    case CBN_SELENDCANCEL:  // Escape in the open list
        // CBN_CLOSEUP follows a cancel too. With the selection put back first,
        // apply_chosen_language finds the current language there and does nothing.
        select_current_language();
        return true;
    case CBN_CLOSEUP:  // a click in the open list, or Enter there
        apply_chosen_language();
        return true;
    case CBN_SELCHANGE:  // a step of the arrow keys, or the click before CBN_CLOSEUP
        // Taken without applying anything, so that stepping through the open list does not switch
        // the whole wizard at each entry.
        return true;
    default:
        return false;
    }
}

// True only when the language was changed; no selection, an unreadable entry or the language
// already in use gives false.
bool dlg_start::apply_chosen_language() {
    HWND const list = item(IDC_LANGUAGE_LIST);
    LRESULT const selection = SendMessageW(list, CB_GETCURSEL, 0, 0);
    if (selection == CB_ERR) return false;
    COMBOBOXEXITEMW entry{};
    entry.mask = CBEIF_LPARAM;
    entry.iItem = selection;
    if (!SendMessageW(list, CBEM_GETITEMW, 0, reinterpret_cast<LPARAM>(&entry)) ||
        entry.lParam == kiv::language_state().language_index)
        return false;
    change_language(static_cast<int>(entry.lParam));
    return true;
}

// The language is set before any text is loaded, so that the notice about a missing translation
// and the new labels follow the choice. Without a frame to ask, the page updates only itself.
void dlg_start::change_language(int index) {
    kiv::set_language(index);
    if (!is_translated(index))
        message_box(format_text(load_text(text_untranslated_language), product_name), installer_long_title(),
                    MB_ICONINFORMATION);
    // The frame sets its own texts and every page's.
    if (basic_dialog* frame = of_window(GetParent(handle())))
        frame->update_texts();
    else
        update_texts();
}
