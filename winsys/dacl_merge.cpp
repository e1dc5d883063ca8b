/*
 * Decides the order of entries in a merged DACL and which control bits go with it, working on
 * plain numbers without touching a security descriptor.
 */
#include "winsys/dacl_merge.h"

namespace kiv {

namespace {
constexpr std::uint16_t dacl_auto_inherit_req = 0x0100;
constexpr std::uint16_t dacl_auto_inherited = 0x0400;
constexpr std::uint16_t dacl_protected = 0x1000;
}  // namespace

std::vector<std::size_t> merged_ace_order(std::span<ace_summary const> old_entries) {
    std::vector<std::size_t> order;
    order.reserve(old_entries.size() + 1);
    std::size_t i = 0;
    // Stops at the first inherited entry, the place for the new one, because explicit entries come
    // before inherited ones. With explicit {other, Users} and inherited {other, Users} the result
    // is 0, new_users_entry, 2; an empty list gives new_users_entry alone.
    for (; i < old_entries.size() && !(old_entries[i].flags & inherited_ace_flag); ++i)
        if (!old_entries[i].for_users) order.push_back(i);
    order.push_back(new_users_entry);
    for (; i < old_entries.size(); ++i)
        if (!old_entries[i].for_users) order.push_back(i);
    return order;
}

std::uint16_t carried_control_bits(std::uint16_t control) {
    // Tested first, so it wins when both bits are set: 0x1400 gives 0x0500, while 0x1000 alone
    // stays 0x1000. The request bit goes along because Windows keeps the auto-inherited bit on a
    // DACL being set only when it is requested.
    if (control & dacl_auto_inherited) return dacl_auto_inherit_req | dacl_auto_inherited;
    if (control & dacl_protected) return dacl_protected;
    return 0;
}

}  // namespace kiv
