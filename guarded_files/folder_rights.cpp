#include "guarded_files/folder_rights.h"

#include <cwchar>
#include <iterator>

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

// The first entry that gives someone other than the administrators one of
// `guarded`; null when there is none.
access_entry const* giving_entry(object_rights const& rights, guarded_rights guarded) {
    std::uint32_t const mask = guarded_mask(guarded);
    for (access_entry const& entry : rights.entries) {
        // Any type that is not a denial counts as allowing: an entry of a
        // type unknown here is not taken to grant nothing.
        if (denies(entry.type) || entry.who != trustee::other || !(entry.mask & mask)) continue;
        if (!(entry.flags & ace::inherit_only)) return &entry;
        bool const passed_on = (entry.flags & (ace::object_inherit | ace::container_inherit)) != 0;
        if (guarded == guarded_rights::contents && passed_on) return &entry;
    }
    return nullptr;
}

// The names of the rights in `mask` as Windows' documentation gives them.
std::wstring rights_names(std::uint32_t mask) {
    struct named_right {
        std::uint32_t bit;
        wchar_t const* name;
    };
    static constexpr named_right names[] = {
        {write_data, L"FILE_WRITE_DATA"},
        {append_data, L"FILE_APPEND_DATA"},
        {write_ea, L"FILE_WRITE_EA"},
        {delete_child, L"FILE_DELETE_CHILD"},
        {write_attributes, L"FILE_WRITE_ATTRIBUTES"},
        {delete_right, L"DELETE"},
        {write_dac, L"WRITE_DAC"},
        {write_owner, L"WRITE_OWNER"},
        {synchronize, L"SYNCHRONIZE"},
        {generic_all, L"GENERIC_ALL"},
        {generic_execute, L"GENERIC_EXECUTE"},
        {generic_write, L"GENERIC_WRITE"},
    };
    std::wstring text;
    for (named_right const& right : names) {
        if (!(mask & right.bit)) continue;
        if (!text.empty()) text += L", ";
        text += right.name;
    }
    return text;
}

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
    return rights.owner_trusted && rights.has_dacl && !giving_entry(rights, guarded);
}

std::wstring why_not_kept(object_rights const& rights, guarded_rights guarded, account_namer name_of) {
    auto const named = [name_of](std::wstring const& sid) {
        std::wstring const name = name_of && !sid.empty() ? name_of(sid) : std::wstring();
        return name.empty() ? sid : sid + L" (" + name + L")";
    };
    if (!rights.owner_trusted)
        return rights.owner.empty() ? L"its owner is not one of the administrators"
                                    : L"its owner is " + named(rights.owner);
    if (!rights.has_dacl) return L"it has no DACL, which lets everybody do everything";
    access_entry const* const entry = giving_entry(rights, guarded);
    if (!entry) return {};
    std::uint32_t const given = entry->mask & guarded_mask(guarded);
    wchar_t number[16] = {};
    std::swprintf(number, std::size(number), L"0x%08X", static_cast<unsigned>(given));
    std::wstring const who = entry->sid.empty() ? std::wstring(L"someone other than the administrators")
                                                : named(entry->sid);
    std::wstring text = who + L" holds " + rights_names(given) + L" (" + number + L")";
    if (entry->flags & ace::inherit_only) text += L" on what is made in it";
    return text;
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
