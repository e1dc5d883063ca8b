// The recorded path of the installed product's main program: a value named
// after the product ("Lumenix 8 Path") under the maker's key of the machine
// part of the registry.
#pragma once

#include <string>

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

// find_registered_product_path for this installer's product, searched once
// per process: later changes of the registry are not seen.
std::wstring registered_product_path();

}  // namespace kiv
