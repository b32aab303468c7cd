// The command-line mode: argument parsing, the scan with its progress line,
// and the text summary or the JSON export.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.hpp"
#include "scanner/records.hpp"
#include "scanner/report_compare.hpp"

namespace tidewell {

inline constexpr std::string_view USAGE_TEXT =
    "Usage: tidewell [--scan PATH [--json OUTPUT] [--compare OLD]]\n"
    "  --scan PATH     Read-only scan of PATH; prints a summary\n"
    "  --json OUTPUT   Write the full scan report as JSON to OUTPUT\n"
    "  --compare OLD   Also show what changed since OLD, an earlier JSON report of PATH\n"
    "Run without arguments to open the Tidewell window.\n";

struct ParsedArguments {
    enum class Outcome { scan, help, unknown_argument, missing_scan, missing_compare_file };
    Outcome outcome = Outcome::scan;
    std::string unknown;  // the argument that was not understood
    std::optional<platform::Argument> scan_path;
    std::optional<platform::Argument> json_path;
    std::optional<platform::Argument> compare_path;
};

ParsedArguments parse_arguments(const std::vector<platform::Argument>& arguments);

// "\rScanning… 12 files, 1.5 KiB, 0 skipped    "
std::string progress_line(const ScanProgress& progress);

std::string summary_text(const ScanReport& report);

// What changed since the earlier report, printed after the summary: the
// total, the folders that grew most, the new or grown files and the folders
// that shrank most.
std::string changes_text(const ReportChanges& changes);

// Runs the whole command-line mode and returns the exit code.
int run_command_line(const std::vector<platform::Argument>& arguments);

}  // namespace tidewell
