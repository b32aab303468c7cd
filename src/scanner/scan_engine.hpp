// The read-only walk of one folder tree on a worker thread.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "core/channel.hpp"
#include "scanner/records.hpp"
#include "scanner/tree_walker.hpp"

namespace tidewell {

// Starts a detached worker that scans `root` and returns at once. The
// worker sends Progress messages, then one Finished or one Failed.
ScanHandle spawn_scan(const std::filesystem::path& root);

// The scan itself, on the caller's thread: Progress goes through `progress`
// (failed sends are ignored); the result is the report or the message.
std::expected<ScanReport, std::string> scan_folder(const std::filesystem::path& root, const CancelFlag& cancel,
                                                   const Sender<ScanMessage>& progress);
// The same with the walk chosen by the caller (the default is
// walk_mode_for_this_machine()).
std::expected<ScanReport, std::string> scan_folder(const std::filesystem::path& root, const CancelFlag& cancel,
                                                   const Sender<ScanMessage>& progress, WalkMode mode);

}  // namespace tidewell
