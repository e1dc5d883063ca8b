// TEMPORARY: replaced by the DirectX update
#include "install/directx_step.h"

void run_directx_step(installation_page&) {}
