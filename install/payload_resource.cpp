/*
 * Finds the payload among the resources of the given module, or else of the running program, and
 * wraps it in a stream. A payload that is absent, empty or cannot be loaded gives an empty stream,
 * not an error.
 */
#include "install/payload.h"

#include "winsys/language.h"

#include <windows.h>

namespace {

constexpr WORD payload_type = 260;
constexpr WORD payload_name = 134;

}  // namespace

memory_istream open_payload_resource(void* module) {
    HMODULE const program = GetModuleHandleW(nullptr);
    auto source = static_cast<HMODULE>(module);
    HRSRC found = FindResourceW(source, MAKEINTRESOURCEW(payload_name), MAKEINTRESOURCEW(payload_type));
    if (!found && source != program) {
        // The module changes along with the handle, since LoadResource and SizeofResource need the
        // one the resource was found in.
        source = program;
        found = FindResourceW(source, MAKEINTRESOURCEW(payload_name), MAKEINTRESOURCEW(payload_type));
    }
    if (!found) return memory_istream(nullptr, 0);
    HGLOBAL const loaded = LoadResource(source, found);
    DWORD const size = SizeofResource(source, found);
    void const* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return memory_istream(nullptr, 0);
    return memory_istream(data, size);
}

memory_istream open_payload_resource() { return open_payload_resource(kiv::resource_module()); }
