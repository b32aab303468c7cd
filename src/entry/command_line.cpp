#include "entry/command_line.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "core/visible_text.hpp"
#include "platform/file_system.hpp"
#include "scanner/format_size.hpp"
#include "core/utc_time.hpp"
#include "scanner/duplicate_report.hpp"
#include "scanner/json_report.hpp"
#include "scanner/report_reader.hpp"
#include "scanner/scan_engine.hpp"

namespace tidewell {
namespace {

constexpr std::chrono::milliseconds CLI_PROGRESS_INTERVAL{250};
constexpr std::size_t SUMMARY_FOLDER_ROWS = 10;
constexpr std::size_t SUMMARY_FILE_ROWS = 20;
constexpr std::size_t SUMMARY_TYPE_ROWS = 5;
constexpr int SIZE_COLUMN_WIDTH = 11;
constexpr std::size_t CHANGE_GROWN_FOLDER_ROWS = 10;
constexpr std::size_t CHANGE_GROWN_FILE_ROWS = 10;
constexpr std::size_t CHANGE_SHRUNK_FOLDER_ROWS = 5;
constexpr std::size_t CHANGE_SHRUNK_FILE_ROWS = 5;

// Every name printed goes through here: control characters in a name would
// otherwise act on the terminal or split a row.
std::string shown_path(const std::filesystem::path& path) { return visible_text(display_path_text(path_text(path))); }

void append_text_row(std::string& out, const std::string& size_text, std::string_view label,
                     std::string_view suffix = {}) {
    char size[64];
    std::snprintf(size, sizeof size, "  %*s  ", SIZE_COLUMN_WIDTH, size_text.c_str());
    out += size;
    out += label;
    out += suffix;
    out += '\n';
}

void append_row(std::string& out, std::uint64_t bytes, std::string_view label) {
    append_text_row(out, format_size(bytes), label);
}

std::string presence_mark(Presence presence) {
    switch (presence) {
        case Presence::added: return " (" + std::string(tr(TextId::since_new_mark)) + ")";
        case Presence::removed: return " (" + std::string(tr(TextId::since_gone_mark)) + ")";
        case Presence::beyond_earlier_cut: return " (" + std::string(tr(TextId::since_new_or_grown_mark)) + ")";
        case Presence::beyond_later_cut: return " (" + std::string(tr(TextId::since_gone_or_shrunk_mark)) + ")";
        case Presence::both: break;
    }
    return {};
}

template <class Change>
void append_change_rows(std::string& out, TextId heading, const std::vector<Change>& changes) {
    if (changes.empty()) return;
    out.append("\n").append(tr(heading)).append(":\n");
    for (const Change& change : changes) {
        append_text_row(out, format_size_change(change.bytes), shown_path(change.path), presence_mark(change.presence));
    }
}

template <class Change>
bool mentions_cut(const std::vector<Change>& changes) {
    return std::any_of(changes.begin(), changes.end(), [](const Change& c) {
        return c.presence == Presence::beyond_earlier_cut || c.presence == Presence::beyond_later_cut;
    });
}

// "+1 file", "-12 files", "0 files".
std::string file_count_change(const SizeChange& count) {
    const TextId unit = count.amount() == 1 ? TextId::one_file : TextId::many_files;
    if (count.amount() == 0) return fill(unit, {"0"});
    return fill(unit, {(count.grew() ? "+" : "-") + std::to_string(count.amount())});
}

std::string type_label(const FileTypeEntry& type) {
    const std::string name = type.other              ? std::string(tr(TextId::cli_other_types))
                             : type.extension.empty() ? std::string(tr(TextId::cli_no_extension))
                                                      : "." + visible_text(type.extension);
    const std::string files = fill(type.files == 1 ? TextId::one_file : TextId::many_files, {std::to_string(type.files)});
    return fill(TextId::cli_type_files, {name, files});
}

int export_report(const ScanReport& report, const platform::Argument& json_path, JsonValue::Object extra) {
    if (const auto written = write_report(report, json_path.path, std::move(extra)); !written) {
        platform::write_error(fill(TextId::cli_write_failed, {visible_text(written.error())}) + "\n");
        return 1;
    }
    platform::write_output(fill(TextId::cli_report_written, {visible_text(json_path.text)}) + "\n");
    return 0;
}

// Reads the candidates the scan collected, with a progress line on the
// error stream like the scan's.
DuplicateSearch search_duplicates(const ScanReport& report) {
    if (!report.duplicate_candidates) return {};
    std::optional<std::chrono::steady_clock::time_point> last_line;
    DuplicateSearchOptions options;
    options.progress = [&](const DuplicateProgress& progress) {
        const auto now = std::chrono::steady_clock::now();
        if (last_line && now - *last_line < CLI_PROGRESS_INTERVAL) return;
        platform::write_error(duplicate_progress_line(progress));
        last_line = now;
    };
    DuplicateSearch search = find_duplicates(*report.duplicate_candidates, options, CancelFlag{});
    if (last_line) platform::write_error("\n");
    return search;
}

}  // namespace

ParsedArguments parse_arguments(const std::vector<platform::Argument>& arguments, PathSyntax syntax) {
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
        } else if (text == "--duplicates") {
            parsed.duplicates = true;
        } else if (text == "--compare") {
            // Unlike a trailing --json, a comparison that silently did not
            // happen would mislead.
            if (i + 1 >= arguments.size()) {
                parsed.outcome = ParsedArguments::Outcome::missing_compare_file;
                return parsed;
            }
            parsed.compare_path = arguments[++i];
        } else if (text == "-h" || text == "--help") {
            parsed.outcome = ParsedArguments::Outcome::help;
            return parsed;
        } else {
            parsed.outcome = ParsedArguments::Outcome::unknown_argument;
            parsed.unknown = text;
            return parsed;
        }
    }
    for (const auto* path : {&parsed.scan_path, &parsed.json_path}) {
        if (syntax == PathSyntax::windows && *path && (*path)->text.find('"') != std::string::npos) {
            parsed.outcome = ParsedArguments::Outcome::quoted_path;
            parsed.unknown = (*path)->text;
            return parsed;
        }
    }
    if (!parsed.scan_path) parsed.outcome = ParsedArguments::Outcome::missing_scan;
    return parsed;
}

std::string progress_line(const ScanProgress& progress) {
    return "\r" +
           fill(TextId::cli_progress, {std::to_string(progress.files_scanned), format_size(progress.logical_bytes),
                                       std::to_string(progress.skipped_entries)}) +
           "    ";
}

// " (X on disk)" after the logical total, where the scan read the space on disk.
static std::string on_disk_note(const ScanReport& report) {
    if (!report.allocation_known) return {};
    return fill(report.links_may_count_twice ? TextId::cli_on_disk_twice : TextId::cli_on_disk,
                {format_size(report.totals.allocated_bytes)});
}

std::string summary_text(const ScanReport& report) {
    std::string out = fill(report.cancelled ? TextId::cli_scan_of_partial : TextId::cli_scan_of, {shown_path(report.root)}) + "\n";
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.1f", report.seconds);
    out += "  " +
           fill(TextId::cli_scan_totals, {std::to_string(report.totals.files_scanned), format_size(report.totals.logical_bytes),
                                          on_disk_note(report), std::to_string(report.totals.skipped_entries), seconds}) +
           "\n";
    const std::uint64_t temporary_bytes =
        std::accumulate(report.temporary_files.begin(), report.temporary_files.end(), std::uint64_t{0},
                        [](std::uint64_t sum, const FileEntry& e) { return saturating_add(sum, e.bytes); });
    out += "  " + fill(TextId::cli_old_temporary, {std::to_string(report.temporary_files.size()), format_size(temporary_bytes)}) +
           "\n";
    out += "\n" + std::string(tr(TextId::cli_top_folders)) + "\n";
    for (std::size_t i = 0; i < report.folders.size() && i < SUMMARY_FOLDER_ROWS; ++i) {
        append_row(out, report.folders[i].bytes, shown_path(report.folders[i].path));
    }
    out += "\n" + std::string(tr(TextId::cli_file_types)) + "\n";
    for (std::size_t i = 0; i < report.file_types.size() && i < SUMMARY_TYPE_ROWS; ++i) {
        append_row(out, report.file_types[i].bytes, type_label(report.file_types[i]));
    }
    out += "\n" + std::string(tr(TextId::cli_largest_files)) + "\n";
    for (std::size_t i = 0; i < report.largest_files.size() && i < SUMMARY_FILE_ROWS; ++i) {
        append_row(out, report.largest_files[i].bytes, shown_path(report.largest_files[i].path));
    }
    return out;
}

std::string changes_text(const ReportChanges& changes) {
    std::string out;
    if (changes.before_time) {
        out = fill(TextId::since_title, {utc_minute_text(*changes.before_time)});
        if (changes.after_time) {
            const TextId when =
                *changes.before_time <= *changes.after_time ? TextId::since_before_scan : TextId::since_after_scan;
            out += " (" + fill(when, {interval_text(*changes.before_time, *changes.after_time)}) + ")";
        }
    } else {
        out = tr(TextId::since_unknown);
    }
    out += ":\n";
    out += "  " +
           fill(TextId::cli_change_total, {format_size_change(changes.logical_bytes), format_size(changes.logical_bytes.after),
                                           file_count_change(changes.files_scanned)}) +
           "\n";
    const auto note = [&out](TextId id) { out.append("  ").append(tr(id)).append("\n"); };
    if (changes.before_time_from_file) note(TextId::since_time_from_file);
    if (changes.basis == FolderBasis::top_folders) note(TextId::since_top_folders_only);
    if (changes.before_cancelled) note(TextId::since_before_cancelled);
    if (changes.after_cancelled) note(TextId::since_after_cancelled);
    const auto grown = explaining_folders(changes, true, CHANGE_GROWN_FOLDER_ROWS);
    const auto grown_list = grown_files(changes, CHANGE_GROWN_FILE_ROWS);
    const auto shrunk = explaining_folders(changes, false, CHANGE_SHRUNK_FOLDER_ROWS);
    const auto shrunk_list = shrunk_files(changes, CHANGE_SHRUNK_FILE_ROWS);
    if (grown.empty() && grown_list.empty() && shrunk.empty() && shrunk_list.empty()) {
        note(TextId::since_nothing_changed);
    }
    append_change_rows(out, TextId::since_grew_heading, grown);
    append_change_rows(out, TextId::since_new_files_heading, grown_list);
    append_change_rows(out, TextId::since_shrank_heading, shrunk);
    append_change_rows(out, TextId::since_shrunk_files_heading, shrunk_list);
    if (mentions_cut(grown) || mentions_cut(grown_list) || mentions_cut(shrunk) || mentions_cut(shrunk_list)) {
        out.append("\n").append(tr(TextId::since_cut_note)).append("\n");
    }
    if (changes.folders_not_compared + changes.files_not_compared > 0) {
        out += "\n" +
               fill(TextId::cli_not_compared,
                    {std::to_string(changes.folders_not_compared), std::to_string(changes.files_not_compared)}) +
               "\n";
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
            platform::write_error(fill(TextId::cli_unknown_argument, {quoted_text(parsed.unknown)}) + "\n" +
                                  std::string(USAGE_TEXT));
            return 2;
        case ParsedArguments::Outcome::missing_scan:
            platform::write_error(std::string(tr(TextId::cli_missing_scan)) + "\n" + std::string(USAGE_TEXT));
            return 2;
        case ParsedArguments::Outcome::quoted_path:
            platform::write_error(fill(TextId::cli_quoted_path, {quoted_text(parsed.unknown)}) + "\n" +
                                  std::string(QUOTED_PATH_HINT));
            return 2;
        case ParsedArguments::Outcome::missing_compare_file:
            platform::write_error(std::string(tr(TextId::cli_missing_compare_file)) + "\n" + std::string(USAGE_TEXT));
            return 2;
        case ParsedArguments::Outcome::scan:
            break;
    }
    const platform::Argument& scan_path = *parsed.scan_path;
    if (!platform::is_existing_directory(scan_path.path)) {
        platform::write_error(fill(TextId::cli_not_a_folder, {quoted_text(scan_path.text)}) + "\n");
        return 2;
    }
    // The earlier report is read before the scan, so a wrong file costs no wait.
    std::optional<SavedReport> saved;
    if (parsed.compare_path) {
        auto read = read_report(parsed.compare_path->path);
        if (read) {
            if (const auto root = platform::canonical_path(scan_path.path)) {
                if (auto same = check_same_root(read->report, *root); !same) read = std::unexpected(same.error());
            }
        }
        if (!read) {
            platform::write_error(
                fill(TextId::compare_failed, {quoted_text(parsed.compare_path->text), visible_text(read.error())}) + "\n");
            return 2;
        }
        saved = std::move(*read);
    }

    // The report's file too, so a name that exists or a folder that takes
    // no new file costs no wait: it is created and removed again.
    if (parsed.json_path) {
        if (const auto usable = platform::write_new_file(parsed.json_path->path, {}); !usable) {
            platform::write_error(fill(TextId::cli_cannot_write_report,
                                       {quoted_text(parsed.json_path->text), visible_text(usable.error())}) +
                                  "\n");
            return 2;
        }
        std::error_code ignored;
        std::filesystem::remove(parsed.json_path->path, ignored);
    }

    ScanHandle handle = spawn_scan(scan_path.path);
    std::optional<std::chrono::steady_clock::time_point> last_line;
    for (;;) {
        std::optional<ScanMessage> message = handle.receiver.receive();
        if (!message) {
            platform::write_error("\n" + std::string(tr(TextId::cli_scanner_vanished)) + "\n");
            return 1;
        }
        if (auto* progress = std::get_if<ScanMessage::Progress>(&message->value)) {
            const auto now = std::chrono::steady_clock::now();
            if (!last_line || now - *last_line >= CLI_PROGRESS_INTERVAL) {
                platform::write_error(progress_line(progress->progress));
                last_line = now;
            }
        } else if (auto* failed = std::get_if<ScanMessage::Failed>(&message->value)) {
            platform::write_error("\n" + std::string(tr(TextId::scan_failed)) + visible_text(failed->message) + "\n");
            return 1;
        } else {
            const ScanReport& report = std::get<ScanMessage::Finished>(message->value).report;
            platform::write_error("\n");
            std::optional<DuplicateSearch> duplicates;
            if (parsed.duplicates) duplicates = search_duplicates(report);
            std::optional<ReportChanges> changes;
            if (saved) {
                changes = compare_reports(saved->report, report);
                changes->before_time_from_file = saved->time_from_file;
            }
            if (parsed.json_path) {
                JsonValue::Object extra;
                if (changes) extra.emplace("changes", changes_json(*changes, parsed.compare_path->text));
                if (duplicates) extra.emplace("duplicates", duplicates_json(*duplicates));
                return export_report(report, *parsed.json_path, std::move(extra));
            }
            platform::write_output(summary_text(report) +
                                   (duplicates ? duplicates_text(*duplicates, [](const CompactPath& p) { return shown_path(p); }) : "") +
                                   (changes ? "\n" + changes_text(*changes) : ""));
            return 0;
        }
    }
}

}  // namespace tidewell
