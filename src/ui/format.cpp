/*
 * Turns numbers, file times and paths into display text with plain string work, and keeps no state
 * between calls.
 */
#include "ui/format.hpp"

#include <cstdio>

#include "core/text.hpp"

namespace tidewell {

std::string format_count(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it, so 1234567
        // gets commas before the 2 and the 5.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format_age(std::optional<FileTime> modified, FileTime now) {
    if (!modified || *modified > now) return "—";
    // Ages in whole seconds fall through fixed bands, with months of 30 days and years of 365. For
    // example, 100 days is 8,640,000 s, which is past 60 days but under 730, so it reads 3 months
    // ago.
    const std::uint64_t age = (now - *modified) / FILE_TIME_TICKS_PER_SECOND;
    if (age < 3600) return "Within the hour";
    if (age < 86400) return std::to_string(age / 3600) + " h ago";
    if (age < 172800) return "Yesterday";
    if (age < 5184000) return std::to_string(age / 86400) + " days ago";
    if (age < 63072000) return std::to_string(age / 2592000) + " months ago";
    return std::to_string(age / 31536000) + " years ago";
}

std::string format_age(std::optional<FileTime> modified) { return format_age(modified, file_time_now()); }

std::string format_percent(float fraction, PercentStyle style) {
    const float percent = fraction * 100.0f;
    char buffer[64];
    if (style == PercentStyle::share_of_scan) {
        std::snprintf(buffer, sizeof buffer, "%.1f%% of scan", static_cast<double>(percent));
    } else {
        std::snprintf(buffer, sizeof buffer, "%.0f%% used", static_cast<double>(percent));
    }
    return buffer;
}

std::string display_path_text(std::string text) {
    // The eight-character verbatim UNC prefix becomes two backslashes, so \\?\UNC\server\share
    // shows as \\server\share.
    if (text.starts_with("\\\\?\\UNC\\")) return "\\\\" + text.substr(8);
    if (text.starts_with("\\\\?\\")) return text.substr(4);
    return text;
}

std::string display_path(const std::filesystem::path& path) { return display_path_text(path_text(path)); }

}  // namespace tidewell
