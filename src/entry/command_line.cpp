#include "entry/command_line.hpp"

#include <chrono>
#include <cstdio>
#include <numeric>

#include "core/text.hpp"
#include "platform/file_system.hpp"
#include "scanner/format_size.hpp"
#include "scanner/json_report.hpp"
#include "scanner/scan_engine.hpp"

namespace tidewell {
namespace {

constexpr std::chrono::milliseconds CLI_PROGRESS_INTERVAL{250};
constexpr std::size_t SUMMARY_FOLDER_ROWS = 10;
constexpr std::size_t SUMMARY_FILE_ROWS = 20;
constexpr std::size_t SUMMARY_TYPE_ROWS = 5;
constexpr int SIZE_COLUMN_WIDTH = 11;

void append_row(std::string& out, std::uint64_t bytes, std::string_view label) {
    char size[64];
    std::snprintf(size, sizeof size, "  %*s  ", SIZE_COLUMN_WIDTH, format_size(bytes).c_str());
    out += size;
    out += label;
    out += '\n';
}

std::string type_label(const FileTypeEntry& type) {
    const std::string name = type.other ? "other types" : type.extension.empty() ? "no extension" : "." + type.extension;
    return name + " (" + std::to_string(type.files) + (type.files == 1 ? " file)" : " files)");
}

int export_report(const ScanReport& report, const platform::Argument& json_path) {
    if (const auto written = write_report(report, json_path.path); !written) {
        platform::write_error("Couldn't write report: " + written.error() + "\n");
        return 1;
    }
    platform::write_output("Report written to " + json_path.text + "\n");
    return 0;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<platform::Argument>& arguments) {
    ParsedArguments parsed;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& text = arguments[i].text;
        if (text == "--scan" || text == "--json") {
            auto& target = text == "--scan" ? parsed.scan_path : parsed.json_path;
            if (i + 1 < arguments.size()) {
                target = arguments[++i];
            } else {
                target.reset();
            }
        } else if (text == "-h" || text == "--help") {
            parsed.outcome = ParsedArguments::Outcome::help;
            return parsed;
        } else {
            parsed.outcome = ParsedArguments::Outcome::unknown_argument;
            parsed.unknown = text;
            return parsed;
        }
    }
    if (!parsed.scan_path) parsed.outcome = ParsedArguments::Outcome::missing_scan;
    return parsed;
}

std::string progress_line(const ScanProgress& progress) {
    return "\rScanning… " + std::to_string(progress.files_scanned) + " files, " +
           format_size(progress.logical_bytes) + ", " + std::to_string(progress.skipped_entries) + " skipped    ";
}

std::string summary_text(const ScanReport& report) {
    std::string out = "Scan of " + path_text(report.root) + (report.cancelled ? " (partial)" : "") + "\n";
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
    out += "  " + std::to_string(report.totals.files_scanned) + " files, " + format_size(report.totals.logical_bytes) +
           ", " + std::to_string(report.totals.skipped_entries) + " skipped, " + seconds + " s\n";
    const std::uint64_t temporary_bytes =
        std::accumulate(report.temporary_files.begin(), report.temporary_files.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const FileEntry& e) { return saturating_add(sum, e.bytes); });
    out += "  " + std::to_string(report.temporary_files.size()) + " temporary files older than 24 h (" +
           format_size(temporary_bytes) + ")\n";
    out += "\nTop folders:\n";
    for (std::size_t i = 0; i < report.folders.size() && i < SUMMARY_FOLDER_ROWS; ++i) {
        append_row(out, report.folders[i].bytes, path_text(report.folders[i].path));
    }
    out += "\nFile types:\n";
    for (std::size_t i = 0; i < report.file_types.size() && i < SUMMARY_TYPE_ROWS; ++i) {
        append_row(out, report.file_types[i].bytes, type_label(report.file_types[i]));
    }
    out += "\nLargest files:\n";
    for (std::size_t i = 0; i < report.largest_files.size() && i < SUMMARY_FILE_ROWS; ++i) {
        append_row(out, report.largest_files[i].bytes, path_text(report.largest_files[i].path));
    }
    return out;
}

int run_command_line(const std::vector<platform::Argument>& arguments) {
    const ParsedArguments parsed = parse_arguments(arguments);
    switch (parsed.outcome) {
        case ParsedArguments::Outcome::help:
            platform::write_error(USAGE_TEXT);
            return 0;
        case ParsedArguments::Outcome::unknown_argument:
            platform::write_error("Unknown argument: " + parsed.unknown + "\n" + std::string(USAGE_TEXT));
            return 2;
        case ParsedArguments::Outcome::missing_scan:
            platform::write_error("Missing --scan PATH\n" + std::string(USAGE_TEXT));
            return 2;
        case ParsedArguments::Outcome::scan:
            break;
    }
    const platform::Argument& scan_path = *parsed.scan_path;
    if (!platform::is_existing_directory(scan_path.path)) {
        platform::write_error(scan_path.text + " is not an accessible folder\n");
        return 2;
    }

    ScanHandle handle = spawn_scan(scan_path.path);
    std::optional<std::chrono::steady_clock::time_point> last_line;
    for (;;) {
        std::optional<ScanMessage> message = handle.receiver.receive();
        if (!message) {
            platform::write_error("\nScan stopped unexpectedly before returning results\n");
            return 1;
        }
        if (auto* progress = std::get_if<ScanMessage::Progress>(&message->value)) {
            const auto now = std::chrono::steady_clock::now();
            if (!last_line || now - *last_line >= CLI_PROGRESS_INTERVAL) {
                platform::write_error(progress_line(progress->progress));
                last_line = now;
            }
        } else if (auto* failed = std::get_if<ScanMessage::Failed>(&message->value)) {
            platform::write_error("\nScan failed: " + failed->message + "\n");
            return 1;
        } else {
            const ScanReport& report = std::get<ScanMessage::Finished>(message->value).report;
            platform::write_error("\n");
            if (parsed.json_path) return export_report(report, *parsed.json_path);
            platform::write_output(summary_text(report));
            return 0;
        }
    }
}

}  // namespace tidewell
