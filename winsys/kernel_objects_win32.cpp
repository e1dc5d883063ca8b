#include "winsys/kernel_objects.h"
#include "winsys/named_objects.h"

#include "winsys/advapi32.h"
#include "winsys/heap_block.h"
#include "winsys/well_known_sid.h"

#include <windows.h>

#include <optional>
#include <utility>
#include <vector>

namespace kiv {

namespace kernel_object {

namespace {
// An empty name makes an unnamed object.
wchar_t const* name_or_null(std::wstring const& name) { return name.empty() ? nullptr : name.c_str(); }
}  // namespace

object_handle create_mutex(bool initial_owner, std::wstring const& name) {
    return CreateMutexW(nullptr, initial_owner, name_or_null(name));
}

object_handle create_semaphore(std::int32_t initial_count, std::int32_t maximum_count, std::wstring const& name) {
    return CreateSemaphoreW(nullptr, initial_count, maximum_count, name_or_null(name));
}

bool already_existed() { return GetLastError() == ERROR_ALREADY_EXISTS; }

wait_result wait(object_handle object, bool forever) {
    switch (WaitForSingleObject(object, forever ? INFINITE : 0)) {
    case WAIT_OBJECT_0: return wait_result::signalled;
    case WAIT_ABANDONED: return wait_result::abandoned;
    case WAIT_TIMEOUT: return wait_result::timed_out;
    default: return wait_result::failed;
    }
}

bool release_mutex(object_handle mutex) { return ReleaseMutex(mutex) != FALSE; }

bool release_semaphore(object_handle semaphore, std::int32_t count, std::int32_t* previous) {
    LONG before = 0;
    if (!ReleaseSemaphore(semaphore, count, &before)) return false;
    if (previous) *previous = before;
    return true;
}

void close(object_handle object) {
    if (object) CloseHandle(object);
}

}  // namespace kernel_object

namespace {

// An absolute security descriptor for a global object, and the security
// attributes that carry it: everyone may open the object with `others_mask`,
// the administrators and SYSTEM with `all_mask` (where that is more); with
// `administrators_own`, they own it (the creator's default owner otherwise).
class object_descriptor {
public:
    object_descriptor(DWORD all_mask, DWORD others_mask, bool administrators_own) {
        owned_sid const everyone = make_well_known_sid(well_known_sid::everyone);
        administrators_ = make_well_known_sid(well_known_sid::administrators);
        owned_sid const system = make_well_known_sid(well_known_sid::local_system);
        std::vector<std::pair<PSID, DWORD>> entries;
        if (others_mask != all_mask) entries = {{administrators_.get(), all_mask}, {system.get(), all_mask}};
        entries.emplace_back(everyone.get(), others_mask);
        DWORD acl_size = sizeof(ACL);
        for (auto const& [sid, mask] : entries)
            acl_size += sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) + advapi32::GetLengthSid(sid);
        dacl_ = heap_block(acl_size);
        advapi32::InitializeAcl(dacl_.as<ACL>(), acl_size);
        for (auto const& [sid, mask] : entries) advapi32::AddAccessAllowedAce(dacl_.as<ACL>(), mask, sid);
        descriptor_ = advapi32::InitializeSecurityDescriptor();
        advapi32::SetSecurityDescriptorDacl(descriptor_.get(), TRUE, dacl_.as<ACL>(), FALSE);
        if (administrators_own)
            advapi32::SetSecurityDescriptorOwner(descriptor_.get(), administrators_.get(), FALSE);
        attributes_ = {sizeof(SECURITY_ATTRIBUTES), descriptor_.get(), FALSE};
    }
    object_descriptor(object_descriptor const&) = delete;
    object_descriptor& operator=(object_descriptor const&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    owned_sid administrators_;  // the owner's SID lives as long as the descriptor
    heap_block dacl_;
    heap_block descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

static_assert(sizeof(SECURITY_ATTRIBUTES) == 12, "the 32-bit layout");

template <class Create>
object_handle create_global(std::wstring const& name, DWORD all_mask, DWORD others_mask, bool administrators_own,
                            Create create) {
    std::wstring const global_name = L"Global\\" + name;
    std::optional<object_descriptor> security;
    try {
        security.emplace(all_mask, others_mask, administrators_own);
    } catch (long) {
        SetLastError(ERROR_CAN_NOT_COMPLETE);
        return nullptr;
    }
    HANDLE object = create(security->attributes(), global_name.c_str());
    DWORD const error = GetLastError();
    security.reset();
    SetLastError(error);
    return object;
}

}  // namespace

object_handle create_global_mutex(bool initial_owner, std::wstring const& name) {
    auto const create = [&](SECURITY_ATTRIBUTES* security, wchar_t const* global_name) {
        return CreateMutexW(security, initial_owner, global_name);
    };
    // Everyone else may find the mutex and see whether it is held
    // (MUTANT_QUERY_STATE), never hold it (whoever may wait on it may keep
    // it) nor change its rights. A process that may not name the
    // administrators as owner (one that is not elevated) makes it with its
    // own default owner, and the elevated programs then take no notice of it.
    constexpr DWORD query_state = 0x0001;  // MUTANT_QUERY_STATE
    object_handle const mutex = create_global(name, MUTEX_ALL_ACCESS, query_state, true, create);
    if (mutex || GetLastError() != ERROR_INVALID_OWNER) return mutex;
    return create_global(name, MUTEX_ALL_ACCESS, query_state, false, create);
}

object_handle create_global_semaphore(std::int32_t initial_count, std::int32_t maximum_count,
                                      std::wstring const& name) {
    return create_global(name, SEMAPHORE_ALL_ACCESS, SEMAPHORE_ALL_ACCESS, false,
                         [&](SECURITY_ATTRIBUTES* security, wchar_t const* global_name) {
                             return CreateSemaphoreW(security, initial_count, maximum_count, global_name);
                         });
}

}  // namespace kiv
