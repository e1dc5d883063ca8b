// What the stand-ins of the product's own programs share with the tests that
// drive them: where they record what they were asked, where a test tells them
// how to answer, and the events of a running main program.
#pragma once

// Below HKEY_CURRENT_USER. The main program's stand-in writes here:
//   "CommandLine"      REG_SZ     its whole command line of a registration run
//   "CurrentFolder"    REG_SZ     its working folder during that run
//   "PriorityClass"    REG_DWORD  its priority class during that run
//   "SetupMutexFree"   REG_DWORD  1 when it could take the setup mutex
//   "Registrations"    REG_DWORD  registration runs so far
// and reads, when a test has written it:
//   "RegistrationExitCode"  REG_DWORD  the exit code of a registration run
//                                      (when absent: the build's, normally -10)
#define LUMENIX_STAND_IN_KEY L"Software\\Veltrand Works\\Lumenix stand-in"

// The registration of the main program's stand-in, below HKEY_CLASSES_ROOT:
// its default value names the document type, "Program" the program's path,
// shell\open\command the command that opens a document.
#define LUMENIX_STAND_IN_CLASS L"Lumenix.Document.8"

// Suffixes of the event names of a running main program (after the product's
// application id): "running" is set once it holds its unit of the instance
// semaphore; it ends when "quit" is set or its waiting time is over.
#define LUMENIX_STAND_IN_RUNNING_EVENT L".stand-in.running"
#define LUMENIX_STAND_IN_QUIT_EVENT L".stand-in.quit"

// The DirectX setup library's stand-in reads its answers from this file in
// its own folder, one "name=value" a line (all optional):
//   version=<hex>     what DirectXSetupGetVersion gives as version (default 40009)
//   revision=<dec>    ... and as revision (default 904)
//   get_version=<dec> its return value (default 1)
//   result=<dec>      what DirectXSetupW returns (default 0)
//   progress=<dec>    how many times DirectXSetupW calls the callback with
//                     reason 18 (progress) before it returns (default 3)
// and appends to "DSetup.calls.txt" in the same folder one line a call:
//   GetVersion
//   SetCallback <1 when a callback was given, else 0>
//   Setup <flags in hex> <callback answers, comma-separated, or -> <owner or
//         no-owner> <companion or no-companion: whether dsetup32.dll, loaded
//         by its bare name, was the stand-in's companion> <source folder>
#define DSETUP_STAND_IN_ANSWERS L"DSetup.answers.txt"
#define DSETUP_STAND_IN_CALLS L"DSetup.calls.txt"
// The companion library that the engine loads by its bare name while it
// runs, found only when the engine's folder is in the search.
#define DSETUP_STAND_IN_COMPANION L"dsetup32.dll"
