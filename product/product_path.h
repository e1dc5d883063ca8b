// The recorded path of the installed product's main program: a value named
// after the product ("Lumenix 8 Path") under the maker's key of the machine
// part of the registry.
#pragma once

#include "product/product.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kiv {

// Records `path` for this installer's product in the 32-bit view, so that
// the record exists in that view only. Registry errors throw
// std::system_error.
void record_product_path(std::wstring const& path);

// The path recorded for `product_code`: from the 32-bit view, else from the
// 64-bit view, taking only a path where something (file or folder) exists.
// The path comes back as stored, never expanded. Empty when there is none;
// never throws.
std::wstring find_registered_product_path(int product_code);

// Deletes this installer's product record from the 32-bit view, where
// record_product_path writes it, and the maker's key with it when nothing
// else is left in it. False when there was no record. Registry errors throw
// std::system_error.
bool forget_product_path();

// The key and value of the record as a person would name them.
std::wstring product_path_record_name();

// The maker's key below HKEY_LOCAL_MACHINE, and the record's value name for
// `code`.
inline constexpr wchar_t maker_key_path[] = L"Software\\" LUMENIX_MAKER_NAME;
std::wstring product_path_value_name(int code);

// A registry value as it was: whether it existed, its type and its bytes.
struct saved_value {
    bool present = false;
    std::uint32_t type = 0;
    std::vector<std::uint8_t> data;
    bool operator==(saved_value const&) const = default;
};

// This installer's product record in both registry views (the 64-bit one
// only where the views are separate), as record_product_path finds it.
struct saved_product_path {
    saved_value view_32;
    saved_value view_64;
    bool operator==(saved_product_path const&) const = default;
};

// The record as it is now, to put back after record_product_path. Registry
// errors throw std::system_error.
saved_product_path save_product_path();
// Puts the record back in both views as `saved` holds it, and deletes the
// maker's key when that leaves it empty. Registry errors throw
// std::system_error.
void restore_product_path(saved_product_path const& saved);

// find_registered_product_path for this installer's product, searched once
// per process: later changes of the registry are not seen.
std::wstring registered_product_path();

}  // namespace kiv
