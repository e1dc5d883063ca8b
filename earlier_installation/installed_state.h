// How an earlier installation of the product compares with this installer.
#pragma once

#include <cstdint>

// What the search for an earlier installation found.
enum installed_states : std::int32_t {
    newer_installed = -1,
    not_installed = 0,
    same_installed = 1,
    older_installed = 2,
};
