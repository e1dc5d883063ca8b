// Reads a dialog template (DLGTEMPLATEEX) from a module's resources, so that
// tests can compare what the resource compiler produced with what the
// wizard expects of its dialogs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct template_item {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::wstring class_name;  // the predefined classes by their names
    std::wstring text;        // an ordinal as "#" and its number
};

struct dialog_template {
    std::uint32_t style = 0;
    std::uint32_t ex_style = 0;
    short x = 0, y = 0, cx = 0, cy = 0;
    std::wstring caption;
    int point_size = 0;
    std::wstring font;
    std::vector<template_item> items;
};

// The template `id` of `module`, or nothing when it is missing or is not an
// extended template.
std::optional<dialog_template> read_dialog_template(HMODULE module, int id);
