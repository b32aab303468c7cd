#include "platform/os_error.hpp"

#include <cerrno>
#include <cstring>

namespace tidewell::platform {

std::string os_error_text(int code) {
    char buffer[256];
    // GNU strerror_r returns the message, which may or may not be in buffer.
    const char* message = strerror_r(code, buffer, sizeof buffer);
    return std::string(message) + " (os error " + std::to_string(code) + ")";
}

int last_os_error() { return errno; }

}  // namespace tidewell::platform
