/*
 * Wraps one system conversion call per range in the codecvt interface. do_in and do_out set both
 * output pointers before any return, so even after an error the source counts as consumed and
 * to_next stands at the start of the target. A non-empty target too small for the whole result is
 * an error, not a partial conversion.
 */
#include "text/w2a_codecvt.h"

#include <windows.h>

#include <algorithm>
#include <climits>

namespace kiv::details {

namespace {
// Lengths beyond an int cannot be handed to the conversion functions.
bool fits(std::ptrdiff_t n) { return n >= 0 && n <= INT_MAX; }
}  // namespace

// CP_THREAD_ACP is resolved at each call, so one facet follows whichever thread uses it.
w2a_codecvt::w2a_codecvt(std::size_t refs)
    : std::codecvt<wchar_t, char, std::mbstate_t>(refs), code_page_(CP_THREAD_ACP) {}

w2a_codecvt::~w2a_codecvt() = default;

int w2a_codecvt::do_max_length() const noexcept {
    CPINFO info;
    // 5 is the fallback when the code page cannot be queried.
    return GetCPInfo(code_page_, &info) ? static_cast<int>(info.MaxCharSize) : 5;
}

w2a_codecvt::result w2a_codecvt::do_in(state_type&, const char* from, const char* from_end,
                                       const char*& from_next, wchar_t* to, wchar_t* to_end,
                                       wchar_t*& to_next) const {
    from_next = from_end;
    to_next = to;
    if (from == from_end) return ok;
    if (!fits(from_end - from) || !fits(to_end - to)) return error;
    int n = MultiByteToWideChar(code_page_, MB_PRECOMPOSED, from, static_cast<int>(from_end - from),
                                to, static_cast<int>(to_end - to));
    to_next = to + n;
    return n == 0 ? error : ok;
}

w2a_codecvt::result w2a_codecvt::do_out(state_type&, const wchar_t* from, const wchar_t* from_end,
                                        const wchar_t*& from_next, char* to, char* to_end,
                                        char*& to_next) const {
    from_next = from_end;
    to_next = to;
    if (from == from_end) return ok;
    if (!fits(from_end - from) || !fits(to_end - to)) return error;
    // A character without an exact counterpart becomes the code page's default character, not a
    // look-alike. The two null arguments mean that nobody is told of it, and the call still
    // succeeds.
    int n = WideCharToMultiByte(code_page_, WC_NO_BEST_FIT_CHARS, from,
                                static_cast<int>(from_end - from), to,
                                static_cast<int>(to_end - to), nullptr, nullptr);
    to_next = to + n;
    return n == 0 ? error : ok;
}

w2a_codecvt::result w2a_codecvt::do_unshift(state_type&, char* to, char*, char*& to_next) const {
    to_next = to;
    return ok;
}

int w2a_codecvt::do_length(state_type&, const char* from, const char* end, std::size_t max) const {
    if (from == end || !fits(end - from)) return 0;
    // A target size of 0 makes the call count the units without writing them.
    int n = MultiByteToWideChar(code_page_, MB_PRECOMPOSED, from, static_cast<int>(end - from),
                                nullptr, 0);
    return static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(n), max));
}

}  // namespace kiv::details
