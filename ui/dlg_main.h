// The wizard's window: a resizable modal dialog with a picture strip on the
// left, the page area on the right and the buttons Back, Next and Exit. It
// owns the five pages, moves between them, starts the installation, asks
// before an unfinished installation is left, offers the About box from the
// system menu and remembers its size between runs.
#pragma once

#include "ui/basic_dialog.h"
#include "window_kit/gdi_object.h"

#include <array>
#include <functional>
#include <utility>

class dlg_main final : public basic_dialog {
public:
    void update_texts() override;
    void on_init() override;
    // The language list of the start page.
    HWND initial_focus() const override;
    void on_shown() override;
    void on_destroy() override;
    void on_size(int cx, int cy) override;
    void on_min_max_info(MINMAXINFO* info) override;
    bool on_command(int id, int code) override;
    bool on_sys_command(unsigned command) override;
    bool on_dpi_changed(int new_dpi, RECT const* suggested) override;

    // The texts of the three buttons.
    void update_buttons();
    // Shows page `index` and sets the buttons for it.
    void go_to_page(int index);
    int page_shown() const { return current_page; }
    // Work to start once the first page has been drawn, so that it does not
    // hold back the window the user waits for.
    void after_first_show(std::function<void()> start) { first_shown = std::move(start); }

private:
    void lay_out_at_start();
    void run_installation();
    void enable_button(int id, bool enabled) const { EnableWindow(item(id), enabled); }
    void make_default_button(int id) const;
    // Moves the focus to `control`, a control of the frame or of a page.
    void focus_into(HWND control) const;
    // The picture of the left strip drawn for the frame's scale.
    void scale_picture();

    std::array<basic_dialog*, 5> pages{};
    std::function<void()> first_shown;
    int min_width = 0;
    int min_height = 0;
    int current_page = 0;
    // What the frame made for a scale other than its template's: the
    // picture and the dialog font. Kept while the windows use them.
    kiv::gdi_object<HBITMAP> picture;
    kiv::gdi_object<HFONT> font;
};

dlg_main& get_main_frame();
