/*
 * Forwards calls to comctl32.dll through pointers looked up at run time, so the program needs no
 * import of it. Each wrapper asks common_controls_entry once, which in turn gets the module from
 * common_controls_library, and keeps the answer in a local static. A null answer is kept too:
 * after a failed first call the wrapper goes on returning its failure value for the life of the
 * process.
 */
#include "winsys/common_controls.h"

#include "winsys/system_library.h"

namespace kiv {

namespace {

// The entry `name` of the library as a pointer of the type of `Function`.
template <class Function>
Function* common_controls_entry(char const* name) {
    // The decltype given as Function supplies the calling convention and parameters; it has to
    // name the same function as the string, since the cast checks nothing.
    HMODULE const library = common_controls_library();
    if (!library) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

}  // namespace

HMODULE common_controls_library() {
    // The activation context of the manifest redirects the name to the
    // side-by-side copy before any folder is searched.
    static HMODULE const library = load_system_library(L"comctl32.dll");
    return library;
}

BOOL init_common_controls(INITCOMMONCONTROLSEX const& controls) {
    static auto* const entry = common_controls_entry<decltype(::InitCommonControlsEx)>("InitCommonControlsEx");
    return entry ? entry(&controls) : FALSE;
}

HIMAGELIST image_list_create(int width, int height, UINT flags, int initial, int grow) {
    static auto* const entry = common_controls_entry<decltype(::ImageList_Create)>("ImageList_Create");
    return entry ? entry(width, height, flags, initial, grow) : nullptr;
}

int image_list_replace_icon(HIMAGELIST list, int index, HICON icon) {
    static auto* const entry = common_controls_entry<decltype(::ImageList_ReplaceIcon)>("ImageList_ReplaceIcon");
    // -1 and not 0 for a missing entry, because 0 is the index of the first image in a list.
    return entry ? entry(list, index, icon) : -1;
}

int image_list_add(HIMAGELIST list, HBITMAP image, HBITMAP mask) {
    static auto* const entry = common_controls_entry<decltype(::ImageList_Add)>("ImageList_Add");
    return entry ? entry(list, image, mask) : -1;
}

BOOL image_list_draw(HIMAGELIST list, int index, HDC target, int x, int y, UINT style) {
    static auto* const entry = common_controls_entry<decltype(::ImageList_Draw)>("ImageList_Draw");
    return entry ? entry(list, index, target, x, y, style) : FALSE;
}

void image_list_destroy(HIMAGELIST list) {
    static auto* const entry = common_controls_entry<decltype(::ImageList_Destroy)>("ImageList_Destroy");
    // A null list is skipped, so the result of a failed image_list_create may be passed here.
    if (entry && list) entry(list);
}

}  // namespace kiv
