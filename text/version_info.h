// The Windows version resource of the running program or of another file.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

class version_info {
public:
    // The version resource (id 1) of the running executable, viewed in place.
    static version_info own_module();
    // The version resource of the file at `path`; empty when it has none.
    static version_info from_file(std::wstring const& path);

    version_info(version_info&&) noexcept = default;
    version_info& operator=(version_info&&) noexcept = default;
    version_info(version_info const&) = delete;
    version_info& operator=(version_info const&) = delete;

    // dwFileVersionMS in the high half, dwFileVersionLS in the low half; 0
    // without a fixed part.
    std::uint64_t file_version() const;
    // Whether the resource has its fixed part (VS_FIXEDFILEINFO).
    bool has_fixed_part() const noexcept { return fixed_ != nullptr; }
    // The named value of the first UTF-16 translation; empty when absent.
    std::wstring string_value(std::wstring_view name) const;
    std::wstring product_name() const { return string_value(L"ProductName"); }
    std::wstring product_version() const { return string_value(L"ProductVersion"); }
    std::wstring legal_copyright() const { return string_value(L"LegalCopyright"); }
    // Product name and version with the build markers, in the current language.
    std::wstring display_label() const;
    std::wstring display_label(LCID lcid) const;

    std::vector<std::wstring> const& translations() const { return translations_; }

private:
    version_info(std::vector<std::byte> owned, void const* data, std::uint32_t size);

    std::vector<std::byte> owned_data_;
    void const* data_ = nullptr;
    std::uint32_t size_ = 0;
    VS_FIXEDFILEINFO const* fixed_ = nullptr;
    std::vector<std::wstring> translations_;
};

}  // namespace kiv
