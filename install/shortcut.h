// Shell links to the installed program.
#pragma once

#include <string>

// Writes the link `folder`\`name`.lnk to `target`, with the target's folder
// as working folder and nothing else set; an empty `name` uses the target's
// file name without its extension. An existing link of that name is
// replaced. The file is written relative to the held folder (never by its
// path through the shell). Returns the link's path; throws
// std::system_error carrying the HRESULT when COM, the link object or the
// file fails.
std::wstring create_shortcut(std::wstring const& target, std::wstring const& folder, std::wstring const& name);

// The path that create_shortcut gives the link.
std::wstring shortcut_path(std::wstring const& target, std::wstring const& folder, std::wstring const& name);
