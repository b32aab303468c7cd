// Functions from DLLs in System32, resolved at run time. A DLL in the
// import table that is not a Known DLL is looked for beside the program
// first, before any start-up code can restrict the search; loaded here by
// the system folder alone, a file planted beside the program is never used.
#pragma once

#include <windows.h>

namespace tidewell::platform::win32 {

// The module from System32, loaded on first use and kept; null on failure
// (the thread's last error says why).
HMODULE system_library(const wchar_t* dll);

// `name` from the System32 module `dll`, or null.
template <typename Function>
Function* system_function(const wchar_t* dll, const char* name) {
    const HMODULE module = system_library(dll);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace tidewell::platform::win32
