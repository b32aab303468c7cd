// Operating-system errors as one line for people: the system's message,
// then " (os error N)".
#pragma once

#include <string>

namespace tidewell::platform {

std::string os_error_text(int code);
int last_os_error();
inline std::string last_os_error_text() { return os_error_text(last_os_error()); }

}  // namespace tidewell::platform
