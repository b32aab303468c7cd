// Conversions between Windows UTF-16 strings and the core's UTF-8 text.
#pragma once

#include <string>
#include <string_view>

#include "core/text.hpp"

namespace tidewell::platform::win32 {

inline std::string to_utf8(std::wstring_view units) { return native_text(units); }

inline std::wstring to_wide(std::string_view utf8) { return native_from_utf8(utf8); }

}  // namespace tidewell::platform::win32
