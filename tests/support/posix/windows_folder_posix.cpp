// Without Windows there is no Windows folder: the temporary folder stands
// for it, so that a test can point it at a folder of its own.
#include "guarded_files/work_parent.h"
#include "winsys/file_system.h"

namespace kiv {

std::wstring system_windows_folder(std::error_code& ec) { return temp_folder(ec); }

}  // namespace kiv
