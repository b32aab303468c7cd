// The OpenGL version the window's renderer needs, checked against what the
// graphics driver reports before the renderer loads its functions: a driver
// that offers less (the basic GL 1.1 renderer of virtual machines, servers
// and remote sessions) is a start failure, not a crash in the first frame.
#pragma once

#include <charconv>
#include <expected>
#include <string>
#include <string_view>

namespace tidewell::platform::win32 {

inline constexpr int REQUIRED_GL_MAJOR = 3;
inline constexpr int REQUIRED_GL_MINOR = 0;

// `reported` is the driver's GL_VERSION text ("<major>.<minor>[.<release>]
// [vendor text]"); null when the driver gave none.
inline std::expected<void, std::string> check_opengl_version(const char* reported) {
    const std::string needed =
        "OpenGL " + std::to_string(REQUIRED_GL_MAJOR) + "." + std::to_string(REQUIRED_GL_MINOR) + " or later is needed";
    if (reported == nullptr || *reported == '\0') {
        return std::unexpected("the graphics driver did not report its OpenGL version; " + needed);
    }
    const std::string_view text(reported);
    int major = 0, minor = 0;
    const auto [after_major, major_error] = std::from_chars(text.data(), text.data() + text.size(), major);
    bool parsed = major_error == std::errc() && after_major != text.data() + text.size() && *after_major == '.';
    if (parsed) {
        const auto [after_minor, minor_error] = std::from_chars(after_major + 1, text.data() + text.size(), minor);
        parsed = minor_error == std::errc() && after_minor != after_major + 1;
    }
    if (parsed && (major > REQUIRED_GL_MAJOR || (major == REQUIRED_GL_MAJOR && minor >= REQUIRED_GL_MINOR))) return {};
    return std::unexpected("the graphics driver offers only OpenGL " + std::string(text) + "; " + needed);
}

}  // namespace tidewell::platform::win32
