// The shell call that opens a folder in File Explorer with one of its items
// selected. Tests put a function of their own in its place, to see what
// Reveal hands to the shell without opening windows.
#pragma once

#include <windows.h>
#include <shtypes.h>

namespace tidewell::platform::win32 {

// Opens the folder that holds `item` and selects it there.
using OpenFolderAndSelect = HRESULT (*)(PCIDLIST_ABSOLUTE item);

// Replaces the call; nullptr restores the shell's SHOpenFolderAndSelectItems.
void set_open_folder_and_select(OpenFolderAndSelect function);

}  // namespace tidewell::platform::win32
