/*
 * Turns an exception into a Windows error code and tidies system message text. A system error of
 * the system category gives its own value, and one of the generic category goes through a sorted
 * table. Code that reports failures calls reported_error_code, which reaches this translation only
 * through an installed function pointer and falls back to E_FAIL.
 */
#include "winsys/error_text.h"

#include <algorithm>
#include <iterator>
#include <system_error>
#include <utility>

namespace {

// Generic conditions with a Windows equivalent, sorted by condition.
constexpr std::pair<int, std::uint32_t> generic_to_windows[] = {
    {0, 0},       {1, 5},       {2, 3},       {4, 10004},   {8, 11},      {9, 10009},
    {11, 1237},   {12, 8},      {13, 10013},  {14, 10014},  {16, 170},    {17, 183},
    {18, 17},     {22, 10022},  {23, 4},      {24, 10024},  {28, 112},    {32, 109},
    {33, 87},     {36, 32},     {38, 10063},  {40, 1},      {41, 145},    {42, 582},
    {100, 10048}, {101, 10049}, {102, 10047}, {103, 10037}, {105, 995},   {106, 10053},
    {107, 10061}, {108, 10054}, {109, 10039}, {110, 10065}, {112, 10036}, {113, 10056},
    {114, 10062}, {115, 10040}, {116, 10050}, {117, 10052}, {118, 10051}, {119, 10055},
    {123, 10042}, {126, 10057}, {128, 10038}, {129, 50},    {130, 10045}, {135, 10043},
    {136, 10041}, {138, 10060}, {140, 10035},
};

// A plain pointer without a lock: set it before other threads can report failures.
error_code_translator installed_translator = nullptr;

constexpr std::uint32_t e_fail = 0x80004005;

}  // namespace

std::optional<std::uint32_t> windows_error_from_generic(int condition) {
    auto const end = std::end(generic_to_windows);
    // The binary search relies on the table being sorted by its first column. It yields the first
    // row not below the condition, so the key must still be compared: 3 has no row and lands on
    // that of 4, which gives none.
    auto found = std::lower_bound(std::begin(generic_to_windows), end, condition,
                                  [](auto const& row, int value) { return row.first < value; });
    if (found == end || found->first != condition) return std::nullopt;
    return found->second;
}

std::optional<std::uint32_t> exception_error_code(std::exception_ptr failure) {
    // std::rethrow_exception must not be given a null pointer.
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (std::system_error const& error) {
        std::error_code const code = error.code();
        // An HRESULT held as a negative int gets its usual form back: -2147467259 becomes
        // 0x80004005.
        if (code.category() == std::system_category()) return static_cast<std::uint32_t>(code.value());
        if (code.category() == std::generic_category()) return windows_error_from_generic(code.value());
    } catch (...) {
    }
    return std::nullopt;
}

void set_error_code_translator(error_code_translator translator) { installed_translator = translator; }

std::uint32_t reported_error_code(std::exception_ptr failure) {
    if (!installed_translator) return e_fail;
    // Only an absent answer is replaced by E_FAIL; a translated 0 is reported as 0.
    return installed_translator(std::move(failure)).value_or(e_fail);
}

std::wstring trim_message_end(std::wstring text) {
    // For "Denied.\r\n" the last kept character is at 6 and erasing starts at 7. When nothing is
    // to be kept the search gives npos, and npos + 1 wraps to 0, which empties the text.
    text.erase(text.find_last_not_of(L" \t\r\n") + 1);
    return text;
}
