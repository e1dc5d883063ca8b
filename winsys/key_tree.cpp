/*
 * Compares kept keys at every depth; the order of entries counts.
 */
#include "winsys/key_tree.h"

namespace kiv {

bool operator==(key_tree const& a, key_tree const& b) {
    return a.values == b.values && a.subkeys == b.subkeys;
}

}  // namespace kiv
