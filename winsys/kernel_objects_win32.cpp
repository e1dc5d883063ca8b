#include "winsys/kernel_objects.h"
#include "winsys/named_objects.h"

#include "winsys/advapi32.h"
#include "winsys/heap_block.h"
#include "winsys/well_known_sid.h"

#include <windows.h>

#include <optional>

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

// An absolute security descriptor whose DACL lets everyone open the object
// with `access_mask`, and the security attributes that carry it.
class everyone_descriptor {
public:
    explicit everyone_descriptor(DWORD access_mask) {
        DWORD acl_size = 0;
        {
            owned_sid everyone = make_well_known_sid(well_known_sid::everyone);
            acl_size = sizeof(ACL) + sizeof(ACE_HEADER) + sizeof(ACCESS_MASK) +
                       advapi32::GetLengthSid(everyone.get());
            dacl_ = heap_block(acl_size);
            advapi32::InitializeAcl(dacl_.as<ACL>(), acl_size);
            advapi32::AddAccessAllowedAce(dacl_.as<ACL>(), access_mask, everyone.get());
        }
        descriptor_ = advapi32::InitializeSecurityDescriptor();
        advapi32::SetSecurityDescriptorDacl(descriptor_.get(), TRUE, dacl_.as<ACL>(), FALSE);
        attributes_ = {sizeof(SECURITY_ATTRIBUTES), descriptor_.get(), FALSE};
    }
    everyone_descriptor(everyone_descriptor const&) = delete;
    everyone_descriptor& operator=(everyone_descriptor const&) = delete;

    SECURITY_ATTRIBUTES* attributes() { return &attributes_; }

private:
    heap_block dacl_;
    heap_block descriptor_;
    SECURITY_ATTRIBUTES attributes_{};
};

static_assert(sizeof(SECURITY_ATTRIBUTES) == 12, "the 32-bit layout");

template <class Create>
object_handle create_global(std::wstring const& name, DWORD access_mask, Create create) {
    std::wstring const global_name = L"Global\\" + name;
    std::optional<everyone_descriptor> security;
    try {
        security.emplace(access_mask);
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
    return create_global(name, MUTEX_ALL_ACCESS, [&](SECURITY_ATTRIBUTES* security, wchar_t const* global_name) {
        return CreateMutexW(security, initial_owner, global_name);
    });
}

object_handle create_global_semaphore(std::int32_t initial_count, std::int32_t maximum_count,
                                      std::wstring const& name) {
    return create_global(name, SEMAPHORE_ALL_ACCESS, [&](SECURITY_ATTRIBUTES* security, wchar_t const* global_name) {
        return CreateSemaphoreW(security, initial_count, maximum_count, global_name);
    });
}

}  // namespace kiv
