#include "guarded_files/folder_rights.h"

namespace kiv {

namespace {

// File and folder rights, as Windows numbers them.
constexpr std::uint32_t write_data = 0x0002;        // FILE_WRITE_DATA, FILE_ADD_FILE
constexpr std::uint32_t append_data = 0x0004;       // FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY
constexpr std::uint32_t write_ea = 0x0010;          // FILE_WRITE_EA
constexpr std::uint32_t delete_child = 0x0040;      // FILE_DELETE_CHILD
constexpr std::uint32_t write_attributes = 0x0100;  // FILE_WRITE_ATTRIBUTES
constexpr std::uint32_t delete_right = 0x00010000;  // DELETE
constexpr std::uint32_t write_dac = 0x00040000;
constexpr std::uint32_t write_owner = 0x00080000;
constexpr std::uint32_t synchronize = 0x00100000;
constexpr std::uint32_t generic_all = 0x10000000;
constexpr std::uint32_t generic_execute = 0x20000000;
constexpr std::uint32_t generic_write = 0x40000000;

bool denies(std::uint8_t type) {
    return type == ace::denied || type == ace::denied_object || type == ace::denied_callback ||
           type == ace::denied_callback_object;
}

rights_prober current_prober = nullptr;

}  // namespace

std::uint32_t guarded_mask(guarded_rights guarded) {
    // Whoever may change the rights or the owner may give themselves the rest.
    std::uint32_t const always = delete_right | delete_child | write_dac | write_owner | generic_all;
    if (guarded == guarded_rights::names) return always;
    if (guarded == guarded_rights::taking) return always | synchronize | generic_execute;
    return always | write_data | append_data | write_ea | write_attributes | generic_write;
}

bool kept_by_administrators(object_rights const& rights, guarded_rights guarded) {
    // The owner may always rewrite the DACL; without one, everybody may do
    // everything.
    if (!rights.owner_trusted || !rights.has_dacl) return false;
    std::uint32_t const mask = guarded_mask(guarded);
    for (access_entry const& entry : rights.entries) {
        // Any type that is not a denial counts as allowing: an entry of a
        // type unknown here is not taken to grant nothing.
        if (denies(entry.type) || entry.who != trustee::other || !(entry.mask & mask)) continue;
        if (!(entry.flags & ace::inherit_only)) return false;
        bool const passed_on = (entry.flags & (ace::object_inherit | ace::container_inherit)) != 0;
        if (guarded == guarded_rights::contents && passed_on) return false;
    }
    return true;
}

rights_prober replace_rights_prober(rights_prober prober) noexcept {
    rights_prober const previous = current_prober;
    current_prober = prober;
    return previous;
}

std::optional<object_rights> probed_rights(std::wstring const& path) {
    return current_prober ? current_prober(path) : std::nullopt;
}

}  // namespace kiv
