/*
 * Derives the identifier from the target of /proc/self/exe. A failed read does not throw but
 * passes on an empty path.
 */
#include "product/application_id.h"

#include <filesystem>

std::wstring const& application_id() {
    static const std::wstring id = [] {
        std::error_code error;
        auto program = std::filesystem::read_symlink("/proc/self/exe", error);
        return choose_application_id(L"", L"", program.wstring());
    }();
    return id;
}
