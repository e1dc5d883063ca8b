// How an access-allowed entry for the Users group is merged into an existing
// DACL. Plain decisions over a list of entries; the Windows code applies them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace kiv {

inline constexpr std::uint8_t inherited_ace_flag = 0x10;

// What the merge needs to know of one entry of the old DACL.
struct ace_summary {
    std::uint8_t flags;  // the ACE header's flags
    bool for_users;      // its SID is the local Users group
};

// Stands for the new Users entry in the result of merged_ace_order.
inline constexpr std::size_t new_users_entry = std::numeric_limits<std::size_t>::max();

// The entries of the new DACL, as indices into `old_entries` and
// new_users_entry: the entries set on the object itself (those before the
// first inherited one) in their order, then the new entry, then the rest in
// their order. Every earlier entry for Users, allowing or denying, explicit
// or inherited, is left out: the new one replaces them.
std::vector<std::size_t> merged_ace_order(std::span<ace_summary const> old_entries);

// The security-descriptor control bits that the new descriptor takes over
// from the object's own `control` word, so that it keeps taking part in
// automatic inheritance or stays protected. 0: none.
std::uint16_t carried_control_bits(std::uint16_t control);

}  // namespace kiv
