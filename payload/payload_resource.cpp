/*
 * Finds the payload as a resource and hands out its bytes where the loaded module holds them. The
 * view owns nothing, so it is valid only while that module stays loaded. The overloads without a
 * parameter start from kiv::resource_module().
 */
#include "payload/payload.h"

#include "language/language.h"

#include <windows.h>

namespace {

constexpr WORD payload_type = 260;
constexpr WORD payload_name = 134;

}  // namespace

std::string_view payload_resource_bytes(void* module) {
    HMODULE const program = GetModuleHandleW(nullptr);
    auto source = static_cast<HMODULE>(module);
    HRSRC found = FindResourceW(source, MAKEINTRESOURCEW(payload_name), MAKEINTRESOURCEW(payload_type));
    // `source` moves on together with the handle, because LoadResource and SizeofResource need the
    // module in which the resource was found.
    if (!found && source != program) {
        source = program;
        found = FindResourceW(source, MAKEINTRESOURCEW(payload_name), MAKEINTRESOURCEW(payload_type));
    }
    if (!found) return {};
    HGLOBAL const loaded = LoadResource(source, found);
    DWORD const size = SizeofResource(source, found);
    void const* data = loaded ? LockResource(loaded) : nullptr;
    // Not found, not loadable and zero bytes long all give the same empty view.
    if (!data || size == 0) return {};
    return {static_cast<char const*>(data), size};
}

std::string_view payload_resource_bytes() { return payload_resource_bytes(kiv::resource_module()); }

memory_istream open_payload_resource(void* module) {
    std::string_view const bytes = payload_resource_bytes(module);
    return memory_istream(bytes.data(), bytes.size());
}

memory_istream open_payload_resource() { return open_payload_resource(kiv::resource_module()); }
