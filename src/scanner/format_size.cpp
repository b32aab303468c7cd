/*
 * Renders a byte count as text: exact bytes below 1024, else one decimal in a binary unit.
 */
#include "scanner/format_size.hpp"

#include <cstdio>

namespace tidewell {

std::string format_size(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " B";
    static constexpr const char* UNITS[] = {"KiB", "MiB", "GiB", "TiB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Stops at TiB, so 2^50 bytes reads "1024.0 TiB".
    while (value >= 1024.0 && unit + 1 < std::size(UNITS)) {
        value /= 1024.0;
        ++unit;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, UNITS[unit]);
    return buffer;
}

}  // namespace tidewell
