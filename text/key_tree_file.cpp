/*
 * Turns a registry key tree into one block of bytes and back. The writer appends a tree depth
 * first, and the reader takes the same fields in the same order with a cursor that cannot pass the
 * end of its data. When decoding, the CRC over the whole body is compared before the body is
 * parsed, and damage found at either stage ends in the same exception.
 */
#include "text/key_tree_file.h"

#include "text/crc32.h"

#include <cstddef>
#include <system_error>

namespace kiv {

namespace {

constexpr std::string_view signature = "KIVKEYS1";

class tree_writer {
public:
    void number(std::uint32_t value) {
        // Shifting makes the byte order independent of the machine: 0x01020304 is stored as 04 03
        // 02 01.
        for (int shift = 0; shift < 32; shift += 8) bytes_ += static_cast<char>(value >> shift & 0xFF);
    }
    void name(std::wstring const& text) {
        // The length counts wide units, not bytes; `tree_reader::name` doubles it again.
        number(static_cast<std::uint32_t>(text.size()));
        for (wchar_t unit : text) {
            bytes_ += static_cast<char>(unit & 0xFF);
            bytes_ += static_cast<char>(unit >> 8 & 0xFF);
        }
    }
    void tree(key_tree const& tree) {
        number(static_cast<std::uint32_t>(tree.values.size()));
        for (auto const& value : tree.values) {
            name(value.name);
            number(value.type);
            number(static_cast<std::uint32_t>(value.data.size()));
            bytes_ += value.data;
        }
        number(static_cast<std::uint32_t>(tree.subkeys.size()));
        for (auto const& subkey : tree.subkeys) {
            name(subkey.name);
            this->tree(subkey.content);
        }
    }
    std::string& bytes() { return bytes_; }

private:
    std::string bytes_;
};

[[noreturn]] void damaged() {
    throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence), "registry key backup");
}

class tree_reader {
public:
    explicit tree_reader(std::string_view bytes) : bytes_(bytes) {}

    std::uint32_t number() {
        std::string_view const b = take(4);
        std::uint32_t value = 0;
        for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(b[static_cast<std::size_t>(i)]);
        return value;
    }
    std::wstring name() {
        std::uint32_t const length = number();
        // Halving the bytes left, instead of doubling the length, keeps this test from overflowing
        // where size_t has 32 bits.
        if (length > remaining() / 2) damaged();
        std::string_view const b = take(std::size_t{length} * 2);
        std::wstring text(length, L'\0');
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<wchar_t>(static_cast<unsigned char>(b[2 * i]) |
                                           static_cast<unsigned char>(b[2 * i + 1]) << 8);
        return text;
    }
    // Counts are not trusted for reserving: every element read consumes
    // bytes, so a false count runs into the end of the data.
    key_tree tree(unsigned depth) {
        // Checked before anything is read at this level, so nested data cannot drive the recursion
        // past the limit. The root counts as depth 1.
        if (depth > key_tree_max_depth) damaged();
        key_tree tree;
        for (std::uint32_t n = number(); n > 0; --n) {
            key_value value;
            value.name = name();
            value.type = number();
            value.data = std::string(take(number()));
            tree.values.push_back(std::move(value));
        }
        for (std::uint32_t n = number(); n > 0; --n) {
            key_tree::subkey subkey;
            subkey.name = name();
            subkey.content = this->tree(depth + 1);
            tree.subkeys.push_back(std::move(subkey));
        }
        return tree;
    }
    std::size_t remaining() const { return bytes_.size() - position_; }

private:
    std::string_view take(std::size_t size) {
        // `position_` moves only after this test, so it never exceeds the size and the subtraction
        // in `remaining()` cannot wrap.
        if (size > remaining()) damaged();
        std::string_view const part = bytes_.substr(position_, size);
        position_ += size;
        return part;
    }

    // Only a view: the caller's bytes must outlive the reader.
    std::string_view bytes_;
    std::size_t position_ = 0;
};

}  // namespace

std::string encode_key_tree(key_tree const& tree) {
    tree_writer writer;
    writer.tree(tree);
    std::string& body = writer.bytes();
    std::uint32_t const crc = crc32_of(body.data(), body.size());
    // A second writer gives the CRC the same little-endian form without making it part of the
    // bytes it covers.
    tree_writer trailer;
    trailer.number(crc);
    return std::string(signature) + body + trailer.bytes();
}

key_tree decode_key_tree(std::string_view bytes) {
    // At least 12 bytes are needed, 8 for the signature and 4 for the CRC; with fewer, the
    // subtraction below would wrap.
    if (bytes.size() < signature.size() + 4 || bytes.substr(0, signature.size()) != signature) damaged();
    std::string_view const body = bytes.substr(signature.size(), bytes.size() - signature.size() - 4);
    if (tree_reader(bytes.substr(bytes.size() - 4)).number() != crc32_of(body.data(), body.size())) damaged();
    tree_reader reader(body);
    key_tree tree = reader.tree(1);
    // A matching CRC does not prove the structure, so bytes left after the root tree are refused
    // as well.
    if (reader.remaining() != 0) damaged();
    return tree;
}

}  // namespace kiv
