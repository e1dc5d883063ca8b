// The first lines of a /LOG= file, so that a log read on another machine
// says which program ran there, how it was started and on what.
#pragma once

#include <string_view>

// Traces (winsys/trace.h) the product and `program` with its version, the
// command line, the Windows version and whether the program sees the 32-bit
// registry of 64-bit Windows, whether it runs with administrator rights,
// and the user's languages.
void trace_run_header(std::wstring_view program);

// The outcome's line: the exit code the program ends with.
void trace_exit_code(int code);
