// Whole registry keys: their content read into a key_tree, a key's content
// replaced by a kept tree, and a key deleted with everything below it.
#pragma once

#include "winsys/key_tree.h"
#include "winsys/registry.h"

#include <string>

namespace kiv {

// Every value and sub-key of `key`, recursively. Registry errors throw
// std::system_error; a sub-key deleted while it is read is left out.
key_tree read_key_tree(registry_key const& key);

// Makes `key` hold exactly `tree`: every value and sub-key it has is deleted,
// then the tree's are written. Registry errors throw std::system_error.
void replace_key_content(registry_key const& key, key_tree const& tree);

// Deletes the sub-key `name` of `parent` with everything below it. False when
// there was no such key; other registry errors throw std::system_error.
bool delete_key_tree(registry_key const& parent, std::wstring const& name);

}  // namespace kiv
