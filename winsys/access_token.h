// What the running process may do: the administrator check and the switch
// of a named privilege in the process token.
#pragma once

namespace kiv {

// Whether the process may act as an administrator: membership of the
// Administrators group in the thread's effective token, or, where that
// cannot be asked, an access check against a descriptor that only
// administrators pass. False when neither can be decided; never throws an
// HRESULT.
bool is_administrator();

// Enables or disables the privilege `name` (for example "SeBackupPrivilege")
// in the process token. False when the name is unknown, the token does not
// hold the privilege or a call fails; the token is then unchanged.
bool set_privilege(wchar_t const* name, bool enable);

}  // namespace kiv
