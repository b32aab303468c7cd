#include "ui/text/format.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"

namespace tidewell {

std::string format_count(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    out.reserve(digits.size() + digits.size() / 3);
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string format_age(std::optional<FileTime> modified, FileTime now) {
    if (!modified || *modified > now) return "—";
    const std::uint64_t age = (now - *modified) / FILE_TIME_TICKS_PER_SECOND;
    if (age < 3600) return std::string(tr(TextId::within_the_hour));
    if (age < 86400) return fill(TextId::hours_ago, {std::to_string(age / 3600)});
    if (age < 172800) return std::string(tr(TextId::yesterday));
    if (age < 5184000) return fill(TextId::days_ago, {std::to_string(age / 86400)});
    if (age < 63072000) return fill(TextId::months_ago, {std::to_string(age / 2592000)});
    return fill(TextId::years_ago, {std::to_string(age / 31536000)});
}

std::string format_age(std::optional<FileTime> modified) { return format_age(modified, file_time_now()); }

std::string format_percent(float fraction, PercentStyle style) {
    const float percent = fraction * 100.0f;
    char buffer[64];
    if (style == PercentStyle::share_of_scan) {
        return fill(TextId::share_of_scan, {format_share(fraction)});
    } else {
        std::snprintf(buffer, sizeof buffer, "%.0f", static_cast<double>(percent));
    }
    return fill(TextId::share_used, {buffer});
}

std::string format_share(float fraction) {
    const double percent = static_cast<double>(fraction) * 100.0;
    if (percent > 0 && percent < 0.05) return "< 0.1%";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f%%", percent);
    return buffer;
}

float share_of(std::uint64_t part, std::uint64_t whole) {
    if (whole == 0) return 0.0f;
    return static_cast<float>(std::min(1.0, static_cast<double>(part) / static_cast<double>(whole)));
}

std::string count_phrase(std::uint64_t n, TextId one, TextId many) {
    return fill(n == 1 ? one : many, {format_count(n)});
}

std::string display_path(const std::filesystem::path& path) { return display_path_text(path_text(path)); }

std::string_view progress_headline(bool stopping, bool quick) {
    if (stopping) return tr(TextId::stopping);
    return quick ? tr(TextId::scanning_temporary) : tr(TextId::scanning);
}

std::string format_elapsed(std::chrono::steady_clock::duration elapsed) {
    return std::to_string(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count()) + "s";
}

std::string format_duration(double seconds) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f s", seconds);
    return buffer;
}

std::string_view scan_badge(bool cancelled) { return cancelled ? tr(TextId::partial) : tr(TextId::complete); }

std::optional<std::string_view> skipped_footnote(std::uint64_t skipped_entries) {
    if (skipped_entries == 0) return std::nullopt;
    return tr(TextId::skipped_footnote);
}

std::vector<StatTile> progress_tiles(const ScanProgress& progress) {
    return {{tr(TextId::files_scanned), format_count(progress.files_scanned)},
            {tr(TextId::size_found), format_size(progress.logical_bytes)},
            {tr(TextId::skipped_entries), format_count(progress.skipped_entries)}};
}

std::vector<StatTile> summary_tiles(const ScanReport& report) {
    std::uint64_t temporary_bytes = 0;
    for (const FileEntry& entry : report.temporary_files) temporary_bytes = saturating_add(temporary_bytes, entry.bytes);
    std::vector<StatTile> tiles{
        {tr(TextId::files_scanned), format_count(report.totals.files_scanned)},
        {tr(TextId::total_size), format_size(report.totals.logical_bytes)},
        {tr(TextId::old_temporary_files), format_count(report.temporary_files.size()) + " · " + format_size(temporary_bytes)},
        {tr(TextId::skipped), format_count(report.totals.skipped_entries)},
        {tr(TextId::duration), format_duration(report.seconds)}};
    // The space the scan takes on disk, beside its total.
    if (report.allocation_known) {
        tiles.insert(tiles.begin() + 2, StatTile{tr(TextId::column_on_disk), format_size(report.totals.allocated_bytes)});
    }
    return tiles;
}

std::string drive_label(const DriveInfo& drive) {
    const bool blank = std::all_of(drive.name.begin(), drive.name.end(),
                                   [](unsigned char c) { return std::isspace(c) != 0; });
    return blank ? std::string(tr(TextId::local_disk)) : drive.name;
}

bool drive_usage_high(float used_fraction) { return used_fraction > 0.9f; }

}  // namespace tidewell
