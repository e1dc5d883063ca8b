/*
 * Reads a Windows version resource, from the running module or from a file, and answers queries on
 * it. Both factories hand a block to the constructor, which finds the fixed header and the
 * translation keys that later lookups need. The results point into the block, so it must outlive
 * them. A missing resource gives an empty object whose lookups return zero or empty strings.
 */
#include "text/version_info.h"

#include "text/version_label.h"
#include "language/language.h"

#include <cwchar>

namespace kiv {

namespace {

struct resource_view {
    void const* data = nullptr;
    std::uint32_t size = 0;
};

resource_view own_version_resource() {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16) /* RT_VERSION */);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    DWORD size = SizeofResource(module, found);
    void const* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return {};
    return {data, size};
}

// VerQueryValueW takes a non-const block although it only reads it.
bool query(void const* data, wchar_t const* sub_block, void** value, UINT* length) {
    return VerQueryValueW(const_cast<void*>(data), sub_block, value, length) != FALSE;
}

}  // namespace

version_info version_info::own_module() {
    // Looked up once per process; the resource stays mapped with the module, so no owned copy is
    // needed.
    static const resource_view view = own_version_resource();
    return version_info({}, view.data, view.size);
}

version_info version_info::from_file(std::wstring const& path) {
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    if (size == 0) return version_info({}, nullptr, 0);
    std::vector<std::byte> buffer(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, buffer.data()))
        return version_info({}, nullptr, 0);
    // Moving the vector keeps its heap storage, so this pointer stays valid inside the new object.
    void const* data = buffer.data();
    return version_info(std::move(buffer), data, size);
}

version_info::version_info(std::vector<std::byte> owned, void const* data, std::uint32_t size)
    : owned_data_(std::move(owned)), data_(data), size_(size) {
    if (size_ == 0) return;
    void* value = nullptr;
    UINT length = 0;
    // Without a full fixed header the translations are not read either, so string lookups come
    // back empty.
    if (!query(data_, L"\\", &value, &length) || length < sizeof(VS_FIXEDFILEINFO)) return;
    fixed_ = static_cast<VS_FIXEDFILEINFO const*>(value);

    if (!query(data_, L"\\VarFileInfo\\Translation", &value, &length)) return;
    auto const* pairs = static_cast<WORD const*>(value);
    for (UINT i = 0; i + 1 < length / sizeof(WORD); i += 2) {
        if (pairs[i + 1] != 1200) continue;
        // Eight hex digits and the terminator: language 0409 with code page 1200 becomes
        // "040904b0".
        wchar_t text[9];
        std::swprintf(text, 9, L"%04x%04x", pairs[i], pairs[i + 1]);
        translations_.emplace_back(text);
    }
}

std::uint64_t version_info::file_version() const {
    if (!fixed_) return 0;
    // High words 1 and 2 with low words 3 and 4 give 0x0001000200030004, so versions compare as
    // plain integers.
    return (std::uint64_t{fixed_->dwFileVersionMS} << 32) | fixed_->dwFileVersionLS;
}

std::wstring version_info::string_value(std::wstring_view name) const {
    if (size_ == 0 || translations_.empty()) return {};
    // Only the first translation kept is consulted.
    std::wstring sub_block = L"\\StringFileInfo\\" + translations_.front() + L'\\';
    sub_block += name;
    void* value = nullptr;
    UINT length = 0;
    if (!query(data_, sub_block.c_str(), &value, &length) || length == 0) return {};
    auto const* text = static_cast<wchar_t const*>(value);
    // The reported length can include the terminator, which must not end up in the string.
    if (text[length - 1] == L'\0') --length;
    return std::wstring(text, length);
}

std::wstring version_info::display_label() const {
    return display_label(language_state().lcid);
}

std::wstring version_info::display_label(LCID lcid) const {
    // The mask says which flag bits are meaningful; the others are dropped.
    std::uint32_t flags = fixed_ ? (fixed_->dwFileFlags & fixed_->dwFileFlagsMask) : 0;
    return version_display_label(product_name(), product_version(), flags, lcid);
}

}  // namespace kiv
