// The owner of the shell's questions during a cleanup: the main window. It
// lives with the window layer, which the move itself does not need.
#include "platform/recycle_bin.hpp"
#include "platform/win32/main_window.hpp"

namespace tidewell::platform {

RecycleOwner recycle_owner_window() { return reinterpret_cast<RecycleOwner>(win32::main_window()); }

}  // namespace tidewell::platform
