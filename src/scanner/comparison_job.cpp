/*
 * Compares a saved report with the current scan, either on the caller's thread or on a detached
 * worker that sends its one result over a channel. saved_report gives the saved side, reading the
 * file only when the variant holds a path. compare then checks both reports share a root, runs
 * compare_reports and indexes every folder change by path. The worker gets the handle's cancel
 * flag, and compare checks it at two points.
 */
#include "scanner/comparison_job.hpp"

#include <utility>

#include "core/detached_thread.hpp"

namespace tidewell {
namespace {

std::expected<std::shared_ptr<const SavedReport>, std::string> saved_report(const SavedSide& side,
                                                                           const CancelFlag* cancel) {
    // A report read before is shared as it is: no read and no cancel check.
    if (const auto* read = std::get_if<std::shared_ptr<const SavedReport>>(&side)) return *read;
    auto read = read_report(std::get<std::filesystem::path>(side));
    if (!read) return std::unexpected(std::move(read.error()));
    // The cancel is checked only after the read, the long step; a failed read reports its own
    // error even when cancelled.
    if (cancel != nullptr && cancel->is_set()) return std::unexpected(std::string("cancelled"));
    return std::make_shared<const SavedReport>(std::move(*read));
}

ComparisonResult compare(const SavedSide& side, const ScanReport& current, const CancelFlag* cancel) {
    auto saved = saved_report(side, cancel);
    if (!saved) return std::unexpected(std::move(saved.error()));
    if (auto same = check_same_root((*saved)->report, current.root); !same) return std::unexpected(same.error());
    ReportChanges changes = compare_reports((*saved)->report, current);
    // compare_reports sees only the reports, so the saved file's time is carried over here.
    changes.before_time_from_file = (*saved)->time_from_file;
    ComparedReports result{std::move(*saved), std::move(changes), {}};
    // Checked again before the index is built, the last step that grows with the report's width.
    if (cancel != nullptr && cancel->is_set()) return std::unexpected(std::string("cancelled"));
    result.folders.reserve(result.changes.folders.size());
    // On two changes with the same path, emplace keeps the first.
    for (const FolderChange& change : result.changes.folders) result.folders.emplace(change.path.path(), change);
    return result;
}

}  // namespace

ComparisonResult compare_with_saved(const SavedSide& saved, const ScanReport& current) {
    // No flag: this comparison cannot be cancelled.
    return compare(saved, current, nullptr);
}

ComparisonHandle spawn_comparison(SavedSide saved, std::shared_ptr<const ScanReport> current) {
    auto [sender, receiver] = make_channel<ComparisonResult>();
    CancelFlag cancel;
    start_detached_thread([sender = std::move(sender), saved = std::move(saved), current = std::move(current), cancel] {
        // Nothing may escape the worker; one that fails (out of memory, say)
        // sends nothing, and its receiver sees the channel close.
        try {
            ComparisonResult result = compare(saved, *current, &cancel);
            // A cancelled result is dropped, so the receiver sees the channel close without it.
            if (!cancel.is_set()) sender.send(std::move(result));
        } catch (...) {
        }
    });
    return ComparisonHandle{std::move(receiver), cancel};
}

ScanReport comparable_part(const ScanReport& report) {
    ScanReport part;
    part.root = report.root;
    part.largest_files = report.largest_files;
    part.folders = report.folders;
    part.folder_map = report.folder_map;
    part.totals = report.totals;
    part.seconds = report.seconds;
    part.scanned_at = report.scanned_at;
    part.cancelled = report.cancelled;
    part.links_may_count_twice = report.links_may_count_twice;
    part.allocation_known = report.allocation_known;
    return part;
}

}  // namespace tidewell
