// The comparison of a scan with a saved report, on a worker thread: reading
// a report can take a second and comparing a wide one a good part of one,
// too long for the window's thread. The worker reads the file (unless the
// report was read already), checks it is a report of the same folder,
// compares, and sends one result.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <variant>

#include "core/channel.hpp"
#include "core/paths.hpp"
#include "scanner/records.hpp"
#include "scanner/report_compare.hpp"
#include "scanner/report_reader.hpp"

namespace tidewell {

// Every compared folder by path, for the folder views' change column.
using FolderChangeIndex = std::unordered_map<std::filesystem::path, FolderChange, PathHash, PathEqual>;

// The saved side: a file still to read, or a report read before (a new
// comparison after a cleanup or a rescan reads nothing again).
using SavedSide = std::variant<std::filesystem::path, std::shared_ptr<const SavedReport>>;

struct ComparedReports {
    std::shared_ptr<const SavedReport> saved;
    ReportChanges changes;
    FolderChangeIndex folders;
};

// The one message of a comparison: the result, or why there is none (one line).
using ComparisonResult = std::expected<ComparedReports, std::string>;

struct ComparisonHandle {
    Receiver<ComparisonResult> receiver;
    // Set when nobody wants the result any more: the worker skips what is left.
    CancelFlag cancel;
};

// The comparison itself, on the caller's thread.
ComparisonResult compare_with_saved(const SavedSide& saved, const ScanReport& current);

// Starts the worker on `current`, a copy the window no longer changes. A
// refused thread leaves the channel closed without a result.
ComparisonHandle spawn_comparison(SavedSide saved, std::shared_ptr<const ScanReport> current);

// What the comparison reads of a report: all but the temporary files, the
// file types and the duplicates' candidates.
ScanReport comparable_part(const ScanReport& report);

}  // namespace tidewell
