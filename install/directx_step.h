// The DirectX runtime update of the installation: the setup engine that the
// payload put into the working folder installs the Direct3D 9 pieces the
// product needs, unless it cannot be used or an earlier installation did it.
#pragma once

#include "install/installation_page.h"

void run_directx_step(installation_page& page);
