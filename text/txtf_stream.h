// Wide text-file streams that convert through the text-file facet: the
// installer writes with wofstream in UTF-16 mode and reads with wifstream in
// the automatic mode.
#pragma once

#include "text/txtf_codecvt.h"

#include <filesystem>
#include <fstream>
#include <ios>
#include <locale>
#include <system_error>

namespace kiv::txtf {

namespace details {

// libstdc++'s file buffer reports a character cut off at the end of a file
// (the facet still asking for bytes when none come) by throwing. A text file
// of this program ends before such a character instead, as a file holding
// only part of a byte-order mark reads as empty.
template <class Char, class Traits>
class text_filebuf : public std::basic_filebuf<Char, Traits> {
protected:
    typename Traits::int_type underflow() override {
        try {
            return std::basic_filebuf<Char, Traits>::underflow();
        } catch (std::ios_base::failure const& e) {
            if (e.code() != std::io_errc::stream) throw;  // a read error of the system
            return Traits::eof();
        }
    }
};

// A standard file stream (Stream is std::basic_ifstream or basic_ofstream)
// opened in binary mode, Mode 1 for reading and 2 for writing (truncating),
// with the text-file facet built from `mode` in its locale. The stream works
// on its own text_filebuf; the base's buffer stays closed and unused.
template <template <class, class> class Stream, class Char, class Traits, int Mode>
class stream_impl : public Stream<Char, Traits> {
    static_assert(Mode == 1 || Mode == 2);

public:
    // A failed open leaves the stream in the fail state.
    stream_impl(std::filesystem::path const& path, std::uint32_t mode) {
        this->set_rdbuf(&buffer_);
        constexpr auto open_mode = Mode == 1 ? std::ios_base::in | std::ios_base::binary
                                             : std::ios_base::out | std::ios_base::binary |
                                                   std::ios_base::trunc;
        if (!buffer_.open(path, open_mode)) this->setstate(std::ios_base::failbit);
        install_facet(mode);
    }

    stream_impl(stream_impl const&) = delete;
    stream_impl& operator=(stream_impl const&) = delete;

    text_filebuf<Char, Traits>* rdbuf() const { return const_cast<text_filebuf<Char, Traits>*>(&buffer_); }
    bool is_open() const { return buffer_.is_open(); }
    // A failed close (the last bytes could not be written) sets the fail state.
    void close() {
        if (!buffer_.close()) this->setstate(std::ios_base::failbit);
    }
    template <class... Args>
    void open(Args&&...) = delete;

private:
    void install_facet(std::uint32_t mode) {
        std::locale loc = this->getloc();
        using base_facet = std::codecvt<Char, char, std::mbstate_t>;
        if (dynamic_cast<codecvt<Char> const*>(&std::use_facet<base_facet>(loc))) return;
        this->imbue(std::locale(loc, new codecvt<Char>(mode, loc)));
    }

    text_filebuf<Char, Traits> buffer_;
};

}  // namespace details

using wofstream = details::stream_impl<std::basic_ofstream, wchar_t, std::char_traits<wchar_t>, 2>;
using wifstream = details::stream_impl<std::basic_ifstream, wchar_t, std::char_traits<wchar_t>, 1>;

}  // namespace kiv::txtf
