// The start-up of the installer's session: its checks and the search for an
// earlier installation.
#pragma once

// False: the program ends (every refusal has shown its message already).
bool init_session();
