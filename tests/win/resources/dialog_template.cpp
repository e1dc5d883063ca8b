/*
 * Turns an extended dialog resource of a module into a dialog_template with its items.
 * read_dialog_template finds the resource and walks it front to back with one template_reader,
 * whose position is the only state. The fields have no offsets of their own, so even unused ones
 * must be read in order to reach the next. A missing, differently formatted or truncated template
 * gives nullopt, not a partial dialog.
 */
#include "dialog_template.h"

#include <cstring>

namespace {

// A forward reader over the template's bytes; reads past the end give zeros
// and mark the reader as failed.
class template_reader {
public:
    // Keeps only the pointer, so the bytes must outlive the reader.
    template_reader(std::uint8_t const* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T read() {
        T value{};
        if (at_ + sizeof(T) > size_) {
            // Moving to the end makes later reads fail too, so callers need not check each one.
            failed_ = true;
            at_ = size_;
            return value;
        }
        std::memcpy(&value, data_ + at_, sizeof(T));
        at_ += sizeof(T);
        return value;
    }

    std::wstring read_string() {
        std::wstring text;
        // A failed read gives 0, so an unterminated string ends here as well.
        for (wchar_t c = read<wchar_t>(); c != 0 && !failed_; c = read<wchar_t>())
            text += c;
        return text;
    }

    // A name or an ordinal: 0 for none, 0xFFFF and a number, or a string.
    std::wstring read_name_or_ordinal() {
        auto first = read<std::uint16_t>();
        if (first == 0)
            return {};
        if (first == 0xFFFF)
            return L"#" + std::to_wstring(read<std::uint16_t>());
        // The unit was already the first character of a string, so it is put back.
        at_ -= sizeof(std::uint16_t);
        return read_string();
    }

    // Counts from the start of the template: 5 becomes 8, 8 stays.
    void align_to_dword() { at_ = (at_ + 3) & ~std::size_t{3}; }
    void skip(std::size_t count) { at_ += count; }
    // A skip is not checked when made; one past the end shows up here.
    bool failed() const { return failed_ || at_ > size_; }

private:
    std::uint8_t const* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool failed_ = false;
};

// Atoms 0x80 to 0x85 stand for the six system classes: "#128" gives "Button", "#133" "ComboBox".
// Other names pass through.
std::wstring predefined_class(std::wstring const& name) {
    static wchar_t const* const names[] = {L"Button", L"Edit", L"Static", L"ListBox", L"ScrollBar", L"ComboBox"};
    if (name.size() > 1 && name[0] == L'#') {
        int atom = std::stoi(name.substr(1));
        if (atom >= 0x80 && atom <= 0x85)
            return names[atom - 0x80];
    }
    return name;
}

}  // namespace

std::optional<dialog_template> read_dialog_template(HMODULE module, int id) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!found)
        return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    auto data = static_cast<std::uint8_t const*>(LockResource(loaded));
    if (!data)
        return std::nullopt;
    template_reader in(data, SizeofResource(module, found));
    // Only version 1 with the mark 0xFFFF, the extended format, is accepted.
    if (in.read<std::uint16_t>() != 1 || in.read<std::uint16_t>() != 0xFFFF)
        return std::nullopt;
    dialog_template dialog;
    in.read<std::uint32_t>();  // help id
    dialog.ex_style = in.read<std::uint32_t>();
    dialog.style = in.read<std::uint32_t>();
    auto count = in.read<std::uint16_t>();
    dialog.x = in.read<short>();
    dialog.y = in.read<short>();
    dialog.cx = in.read<short>();
    dialog.cy = in.read<short>();
    in.read_name_or_ordinal();  // menu
    in.read_name_or_ordinal();  // class
    dialog.caption = in.read_string();
    // These fields exist only if the style announces them; reading them regardless would shift
    // every item.
    if (dialog.style & (DS_SETFONT | DS_SHELLFONT)) {
        dialog.point_size = in.read<std::uint16_t>();
        in.read<std::uint16_t>();  // weight
        in.read<std::uint8_t>();   // italic
        in.read<std::uint8_t>();   // character set
        dialog.font = in.read_string();
    }
    for (int i = 0; i < count; ++i) {
        // Items start on 4-byte boundaries, whatever length the strings before had.
        in.align_to_dword();
        template_item item;
        in.read<std::uint32_t>();  // help id
        item.ex_style = in.read<std::uint32_t>();
        item.style = in.read<std::uint32_t>();
        item.x = in.read<short>();
        item.y = in.read<short>();
        item.cx = in.read<short>();
        item.cy = in.read<short>();
        item.id = in.read<std::int32_t>();
        item.class_name = predefined_class(in.read_name_or_ordinal());
        item.text = in.read_name_or_ordinal();
        in.skip(in.read<std::uint16_t>());  // creation data
        dialog.items.push_back(item);
    }
    // One check suffices, since reads past the end only yield zeros.
    if (in.failed())
        return std::nullopt;
    return dialog;
}
