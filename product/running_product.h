// The wait, with the user, until no other process of the product runs: the
// installer asks it at start-up and the uninstaller before it removes
// anything.
#pragma once

#include <optional>
#include <string>

// The text that asks the user to close the product while another process of
// it runs (count_instances() is 2 or more); none when none does. A run
// without a person reports it and ends.
std::optional<std::wstring> running_product_text();

// While count_instances() is 2 or more, asks the user to close the product
// (Retry and Cancel, captioned `caption`). False: the user chose Cancel.
bool wait_for_product_to_end(std::wstring const& caption);
