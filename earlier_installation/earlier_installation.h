// What start-up finds of an earlier installation of the product: its
// version against this installer's, its language, its uninstall log and
// its folders. The decisions are plain functions of what was found, so that
// they can be checked without a machine to search.
#pragma once

#include "earlier_installation/installed_state.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The installed product as compared with this installer's.
struct installed_product {
    std::int32_t state = 0;  // an installed_states value
    // The installed version, kept only for an update.
    std::uint64_t version = 0;
    // Whether the installed file's version label is shown (update, newer).
    bool keep_version_text = false;
};

// `registered`: whether a registered program path exists; `file_version`:
// its file version, none when the file carries no fixed version part.
installed_product compare_installed(bool registered, std::optional<std::uint64_t> file_version,
                                    std::uint64_t product_version);

// The language index to start with: the earlier installation's, when it
// recorded one, else `current`; English for an untranslated or unknown one.
int earlier_language(std::optional<std::int32_t> recorded, int current);

// The folders where an earlier uninstall log may lie, in the order they are
// tried: next to the earlier uninstaller (when its command is known), next
// to the running program, next to the registered program (when there is
// one). The uninstaller command is taken as a path as it stands.
std::vector<std::wstring> earlier_log_folders(std::optional<std::wstring_view> uninstall_command,
                                              std::wstring_view own_program,
                                              std::wstring_view registered_program);

// Whether an earlier log found at `log_path` may give the installation its
// folders and its records (which later runs move aside and delete): only a
// log in the folder of the registered program or of the recorded uninstaller
// (`machine_recorded`: paths that the machine's registry, which only
// administrators write, names), in a folder that the administrators own and
// that nobody else may write into, delete from or change the rights or the
// owner of (`folder_kept_by_administrators`: kiv::kept_by_administrators for
// guarded_rights::contents). Any other log (next to the running setup
// program, say: a downloads folder) gives at most the shortcut choice.
bool earlier_log_trusted(std::wstring_view log_path, std::vector<std::wstring_view> const& machine_recorded,
                         std::optional<bool> folder_kept_by_administrators);

// The uninstall log's file name.
inline constexpr wchar_t earlier_log_name[] = L"Uninstall.ulog";

#ifdef _WIN32
// The product's key under the machine's Uninstall key.
std::wstring product_uninstall_key_path();

// The "UninstallString" of the product's Uninstall key; none when the key
// or the value is missing or cannot be read.
std::optional<std::wstring> recorded_uninstall_command();

// Applies the earlier installation's language, or English where the
// current one is untranslated.
void take_earlier_language();

// The earlier uninstall logs that exist, in the order of
// earlier_log_folders. `registered_program` is the registered program path
// (may be empty).
std::vector<std::wstring> find_earlier_logs(std::wstring const& registered_program);

// The first of them, empty when none exists.
std::wstring find_earlier_log(std::wstring const& registered_program);
std::wstring find_earlier_log();

#endif
