// The security functions of "advapi32.dll", bound by name on first use and
// kept for the life of the process. A missing library or export becomes an
// HRESULT that callers catch and route around (older calls, or false).
//
// Error convention of everything built on the binding: failures are thrown
// as a plain long HRESULT (no exception class).
#pragma once

#include <windows.h>

#include <array>
#include <optional>

namespace kiv {

enum class advapi32_entry : unsigned {
    open_process_token,
    open_thread_token,
    allocate_and_initialize_sid,
    get_length_sid,
    is_valid_sid,
    equal_sid,
    free_sid,
    check_token_membership,
    impersonate_self,
    revert_to_self,
    access_check,
    initialize_acl,
    add_access_allowed_ace,
    add_access_allowed_ace_ex,
    get_ace,
    add_ace,
    get_acl_information,
    initialize_security_descriptor,
    is_valid_security_descriptor,
    set_security_descriptor_dacl,
    set_security_descriptor_group,
    set_security_descriptor_owner,
    get_security_descriptor_dacl,
    get_security_descriptor_control,
    set_security_descriptor_control,
    get_file_security,
    set_file_security,
    lookup_privilege_value,
    adjust_token_privileges,
    get_kernel_object_security,
    set_kernel_object_security,
    get_security_descriptor_owner,
};
inline constexpr std::size_t advapi32_entry_count =
    static_cast<std::size_t>(advapi32_entry::get_security_descriptor_owner) + 1;

// The export name of `entry`, as GetProcAddress wants it.
char const* advapi32_export_name(advapi32_entry entry);

[[noreturn]] void throw_hresult(long hresult);
// Throws the HRESULT of GetLastError() (a function of the binding returned FALSE).
[[noreturn]] void throw_last_error();

class advapi32_binding {
public:
    using module_source = HMODULE (*)();

    // A table whose module comes from `source` on the first lookup.
    explicit advapi32_binding(module_source source) : source_(source) {}
    advapi32_binding(advapi32_binding const&) = delete;
    advapi32_binding& operator=(advapi32_binding const&) = delete;

    // The process-wide table, bound to the system's "advapi32.dll".
    static advapi32_binding& process();

    // The address of `entry`, looked up on first use. Throws E_UNEXPECTED
    // when the library cannot be had, E_NOTIMPL when it lacks the export.
    FARPROC address(advapi32_entry entry);

    // `entry` as a typed pointer: Function is the Windows declaration,
    // for example decltype(::CheckTokenMembership).
    template <class Function>
    Function* function(advapi32_entry entry) {
        return reinterpret_cast<Function*>(reinterpret_cast<void*>(address(entry)));
    }

    // Seam for tests: `entry` resolves to `replacement` until restore(); a
    // null replacement makes it missing, as if the library lacked the export.
    void substitute(advapi32_entry entry, FARPROC replacement);
    void restore(advapi32_entry entry);

private:
    module_source source_;
    HMODULE module_ = nullptr;
    std::array<FARPROC, advapi32_entry_count> slots_{};
    std::array<std::optional<FARPROC>, advapi32_entry_count> substitutes_{};
};

}  // namespace kiv
