#pragma once

#include <cstdint>
#include <string>

namespace tidewell {

// "0 B" … "1023 B", then one decimal in KiB, MiB, GiB or TiB. The unit is
// chosen before rounding, so 1,048,575 bytes read "1024.0 KiB".
std::string format_size(std::uint64_t bytes);

}  // namespace tidewell
