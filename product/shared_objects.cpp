/*
 * Names the shared objects by adding a fixed suffix to the application identifier; programs meet
 * at the same object only while they build the same name.
 */
#include "product/shared_objects.h"

#include "product/application_id.h"

std::wstring setup_mutex_name(std::wstring_view application_id) {
    return std::wstring(application_id) + L".{5ead623c-dfcd-474d-8e3c-e6978cac039e}";
}

std::wstring instance_semaphore_name(std::wstring_view application_id) {
    return std::wstring(application_id) + L".{a3526b56-ca7c-4e16-8a26-da7758a378fd}";
}

kiv::instance_counter& product_instance_counter() {
    // Made on the first call, so later calls add no second unit.
    static kiv::instance_counter counter(instance_semaphore_name(application_id()));
    return counter;
}

unsigned count_instances() { return product_instance_counter().count(); }
