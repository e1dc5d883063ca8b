/*
 * Fetches the system's message for an error code and falls back in steps: the wanted language, the
 * system's choice, the text of E_FAIL, then a fixed word.
 */
#include "winsys/error_text.h"

#include <memory>

namespace {

constexpr std::uint32_t e_fail = 0x80004005;
constexpr std::uint32_t customer_bit = 0x20000000;

struct local_free {
    void operator()(wchar_t* block) const { LocalFree(block); }
};

std::wstring system_message(std::uint32_t code, LANGID langid) {
    wchar_t* buffer = nullptr;
    DWORD const length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        code, langid, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::unique_ptr<wchar_t, local_free> const owned(buffer);
    if (length == 0 || !owned) return {};
    return trim_message_end(std::wstring(owned.get(), length));
}

}  // namespace

std::wstring error_text(std::uint32_t code, LANGID langid) {
    std::wstring text;
    // The program's own codes (customer bit) have no system text.
    if ((code & customer_bit) == 0) {
        text = system_message(code, langid);
        if (text.empty() && langid != 0) text = system_message(code, 0);
    }
    if (!text.empty()) return text;
    // Calls itself at most once more, since the second call has code == e_fail and ends in
    // "Error".
    return code == e_fail ? std::wstring(L"Error") : error_text(e_fail, langid);
}
