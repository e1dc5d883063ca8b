#include "winsys/object_handle.h"

#include "winsys/advapi32.h"
#include "winsys/hresult.h"

namespace kiv {

kernel_handle open_as_itself(std::wstring const& path, DWORD access, DWORD sharing) {
    return kernel_handle(CreateFileW(path.c_str(), access | SYNCHRONIZE, sharing, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool is_link(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION information{};
    return !GetFileInformationByHandle(object, &information) ||
           (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::wstring final_path(HANDLE object) {
    std::wstring text(MAX_PATH, L'\0');
    for (;;) {
        DWORD const n = GetFinalPathNameByHandleW(object, text.data(), static_cast<DWORD>(text.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0) return {};
        if (n < text.size()) {
            text.resize(n);
            return text;
        }
        text.resize(n + 1);
    }
}

heap_block read_object_security(HANDLE object, SECURITY_INFORMATION what) {
    DWORD needed = 0;
    try {
        advapi32::GetKernelObjectSecurity(object, what, nullptr, 0, &needed);
    } catch (long hresult) {
        if (hresult != hresult_from_win32(ERROR_INSUFFICIENT_BUFFER)) throw;
    }
    heap_block descriptor(needed);
    advapi32::GetKernelObjectSecurity(object, what, descriptor.get(), needed, &needed);
    return descriptor;
}

}  // namespace kiv
