#include "platform/win32/system_library.hpp"

namespace tidewell::platform::win32 {

HMODULE system_library(const wchar_t* dll) {
    // Loading an already loaded module only takes a reference; they all
    // stay for the life of the process.
    return LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace tidewell::platform::win32
