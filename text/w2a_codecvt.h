// A conversion facet between UTF-16 and the ANSI code page of the calling
// thread, through MultiByteToWideChar and WideCharToMultiByte. Each call
// converts its whole input at once; the facet keeps no state.
#pragma once

#include <cwchar>
#include <locale>

namespace kiv::details {

class w2a_codecvt : public std::codecvt<wchar_t, char, std::mbstate_t> {
public:
    explicit w2a_codecvt(std::size_t refs = 0);

protected:
    ~w2a_codecvt() override;

    bool do_always_noconv() const noexcept override { return false; }
    int do_max_length() const noexcept override;
    int do_encoding() const noexcept override { return 0; }
    result do_in(state_type& s, const char* from, const char* from_end, const char*& from_next,
                 wchar_t* to, wchar_t* to_end, wchar_t*& to_next) const override;
    result do_out(state_type& s, const wchar_t* from, const wchar_t* from_end,
                  const wchar_t*& from_next, char* to, char* to_end, char*& to_next) const override;
    result do_unshift(state_type& s, char* to, char* to_end, char*& to_next) const override;
    // Counts wide characters, not bytes: the number of UTF-16 units that the
    // input gives, at most `max`.
    int do_length(state_type& s, const char* from, const char* end, std::size_t max) const override;

private:
    unsigned code_page_;
};

}  // namespace kiv::details
