// The wizard's dialog framework: every dialog window of the wizard is tied to
// one program object, and a single dialog procedure hands the messages the
// program handles to that object's virtual operations. The base class also
// keeps child windows anchored when the frame is resized.
#pragma once

#include <windows.h>

#include <cstddef>
#include <span>
#include <string>
#include <vector>

// The dialog template `template_id` of the program's resources, its font
// raised to the size of the user's message font; empty when it cannot be
// read.
std::vector<std::byte> dialog_template_in_user_font(int template_id);

// How a child window follows its parent's growth by dx, dy.
enum layout_anchor : unsigned {
    move_x = 1,  // moves right by dx
    move_y = 2,  // moves down by dy
    size_x = 4,  // grows wider by dx
    size_y = 8,  // grows taller by dy
};

struct layout_item {
    unsigned anchor;
    HWND window;
};

class basic_dialog {
public:
    basic_dialog() = default;
    basic_dialog(basic_dialog const&) = delete;
    basic_dialog& operator=(basic_dialog const&) = delete;
    virtual ~basic_dialog() = default;

    // Sets every text of the dialog in the current language.
    virtual void update_texts() = 0;
    // WM_INITDIALOG.
    virtual void on_init() {}
    // The control that has the focus when the dialog opens, asked after
    // on_init; null: the dialog's first tab stop.
    virtual HWND initial_focus() const { return nullptr; }
    // The dialog has just become visible (WM_WINDOWPOSCHANGED that showed it).
    virtual void on_shown() {}
    // WM_DESTROY.
    virtual void on_destroy() {}
    // WM_SIZE with the new client size.
    virtual void on_size(int, int) {}
    // WM_GETMINMAXINFO.
    virtual void on_min_max_info(MINMAXINFO*) {}
    // WM_COMMAND; false leaves the command to the system.
    virtual bool on_command(int, int) { return false; }
    // WM_SYSCOMMAND (masked by 0xFFF0); false leaves it to the system.
    virtual bool on_sys_command(unsigned) { return false; }
    // The window moved to a screen of another scale (WM_DPICHANGED, with
    // the rectangle the system suggests), or, without a rectangle, the
    // frame tells a page that it has been scaled. False leaves it to the
    // system.
    virtual bool on_dpi_changed(int, RECT const*) { return false; }

    // With a parent: creates the dialog as a modeless child and returns its
    // window (0 on failure). Without: runs it modally and returns what
    // EndDialog gave.
    INT_PTR create(HWND parent, int template_id);

    // The dialog window; null while it does not exist.
    HWND handle() const { return hwnd; }
    // The program object of a dialog window that this framework runs; null
    // for any other window (a page asks for its frame this way, without
    // knowing the frame's class).
    static basic_dialog* of_window(HWND window);
    // The dots per inch the dialog is laid out for.
    int dpi() const { return layout_dpi; }

    // Scales the client size of the last layout and the place and size of
    // every child window from the dialog's DPI to `new_dpi`, which it
    // records.
    void scale_layout(int new_dpi);

protected:
    // Moves and sizes `items` for the new client size (cx, cy) by how much
    // it changed since the last layout, in one deferred step.
    void layout_children(int cx, int cy, std::span<layout_item const> items);

    HWND item(int id) const { return GetDlgItem(hwnd, id); }
    void set_item_text(int id, std::wstring const& text) const { SetDlgItemTextW(hwnd, id, text.c_str()); }
    // The page's status line (control IDC_STATUS), announced to a screen
    // reader as a changed name while the page is shown.
    void show_status(std::wstring const& text) const;

private:
    friend INT_PTR CALLBACK dialog_procedure(HWND, UINT, WPARAM, LPARAM);

    HWND hwnd = nullptr;
    int width = 0;   // client size at the last layout
    int height = 0;
    int layout_dpi = 96;
};

// The dialog procedure of every wizard dialog but the About box: binds the
// window to its object (given with WM_INITDIALOG) and forwards to it.
INT_PTR CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// What a dialog procedure returns for a handled message: `result` itself for
// the messages whose result is the return value, else TRUE after storing
// `result` in DWLP_MSGRESULT.
INT_PTR set_dialog_result(HWND window, UINT message, LRESULT result);
