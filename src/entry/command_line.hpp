// The command-line mode: argument parsing, the scan with its progress line,
// and the text summary or the JSON export.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/console.hpp"
#include "scanner/records.hpp"
#include "scanner/report_compare.hpp"

namespace tidewell {

inline constexpr std::string_view USAGE_TEXT = tr(TextId::cli_usage);

struct ParsedArguments {
    enum class Outcome { scan, help, unknown_argument, missing_scan, missing_compare_file, quoted_path };
    Outcome outcome = Outcome::scan;
    std::string unknown;  // the argument that was not understood, or the path with a quote
    std::optional<platform::Argument> scan_path;
    std::optional<platform::Argument> json_path;
    std::optional<platform::Argument> compare_path;
    bool duplicates = false;
};

// With Windows paths a path that holds a quote is refused (quoted_path):
// no Windows name can contain one, and the line was most likely split at a
// quoted folder that ends in a backslash.
ParsedArguments parse_arguments(const std::vector<platform::Argument>& arguments,
                                PathSyntax syntax = NATIVE_SYNTAX);

// How to write a quoted folder that ends in a backslash, for the refusal.
inline constexpr std::string_view QUOTED_PATH_HINT = tr(TextId::cli_quoted_path_hint);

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
