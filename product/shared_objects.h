// The kernel objects that this installer shares with the product's programs,
// named after application_id().
#pragma once

#include "winsys/named_objects.h"

#include <string>
#include <string_view>

// The setup mutex: one setup program of the product runs at a time.
// (create_global_mutex puts "Global\" in front.)
std::wstring setup_mutex_name(std::wstring_view application_id);
// The semaphore that counts the running processes of the product.
std::wstring instance_semaphore_name(std::wstring_view application_id);

// This process's unit of the instance semaphore: added on first use (during
// static initialisation), taken back at process exit.
kiv::instance_counter& product_instance_counter();

// The running processes of the product, this installer included.
unsigned count_instances();
