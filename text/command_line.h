// The switches of a program's command line as administrators and deployment
// tools write them: "/name" or "/name=value" (also "-name"), names in any
// case, a value in double quotes when it holds spaces. A switch named in
// `rest_of_line` takes the rest of the line as its value, spaces and all,
// as NSIS's "/D=" does: it comes last, and a folder needs no quotes.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

struct command_switch {
    std::wstring name;                  // as written, without its slash
    std::optional<std::wstring> value;  // none for "/name"
};

// The switches of `arguments` (the line after the program's name) in their
// order. A word that is not a switch is kept with an empty name and the word
// as its value, so that a caller can ignore it or refuse it.
std::vector<command_switch> split_switches(std::wstring_view arguments,
                                           std::initializer_list<std::wstring_view> rest_of_line);

// Whether two switch names are the same, ignoring the case of ASCII letters.
bool same_switch(std::wstring_view a, std::wstring_view b);

}  // namespace kiv
