// The window's side of a cleanup: starting the worker, polling for its one
// outcome, and bringing the report, the selection and the drives up to date.
#include <algorithm>

#include "cleanup/cleanup_worker.hpp"
#include "cleanup/freed_space.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "platform/recycle_bin.hpp"
#include "core/texts.hpp"
#include "scanner/folder_map.hpp"
#include "ui/app/app.hpp"

namespace tidewell {
namespace {

constexpr std::string_view CLEANUP_VANISHED = tr(TextId::cleanup_vanished);

std::uint64_t saturating_sub(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

// The space on disk a moved file took from the totals: a file of several
// links counted where the scan first met one of them, which the report does
// not keep, so its share stays until the next scan.
std::uint64_t counted_on_disk(const FileEntry& entry) { return entry.links <= 1 ? entry.allocated_bytes : 0; }

// The top folder holding a moved file loses its size and one file; a file
// directly in the scanned folder (or outside it) changes no folder.
void lower_folder_total(ScanReport& report, const FileEntry& entry) {
    const NativeString& path = entry.path.native();
    const NativeString& root = report.root.native();
    if (!is_same_or_under<NativeChar>(path, root, NATIVE_SYNTAX)) return;
    const auto path_components = split_components<NativeChar>(path, NATIVE_SYNTAX);
    const std::size_t root_size = split_components<NativeChar>(root, NATIVE_SYNTAX).size();
    if (path_components.size() < root_size + 2) return;
    const std::filesystem::path top = report.root / NativeString(path_components[root_size].text);
    const auto folder = std::find_if(report.folders.begin(), report.folders.end(),
                                     [&](const FolderEntry& f) { return f.path == top; });
    if (folder == report.folders.end()) return;
    folder->bytes = saturating_sub(folder->bytes, entry.bytes);
    folder->allocated_bytes = saturating_sub(folder->allocated_bytes, counted_on_disk(entry));
    folder->files = saturating_sub(folder->files, 1);
}

// When the scan began: its end less its length. Unknown for reports put
// together by hand.
ScanStart scan_started(const ScanReport& report) {
    if (!report.scanned_at) return std::nullopt;
    const double seconds = std::max(report.seconds, 0.0);
    const auto ticks = static_cast<FileTime>(seconds * static_cast<double>(FILE_TIME_TICKS_PER_SECOND)) +
                       FILE_TIME_TICKS_PER_SECOND;  // a second more for the rounding of the two clocks
    return *report.scanned_at > ticks ? *report.scanned_at - ticks : 0;
}

}  // namespace

void App::start_cleanup() {
    if (!review || !report || scan_job || cleanup_job) return;
    // Questions the system asks during the cleanup belong to this window.
    CleanupOptions options;
    options.owner = platform::recycle_owner_window();
    options.scan_started = scan_started(*report);
    cleanup_job = CleanupJob{spawn_cleanup(report->root, *review, options), options.stop};
    cleanup_result.reset();
}

void App::poll_cleanup_channel() {
    if (!cleanup_job) return;
    std::optional<RecycleOutcome> outcome;
    const TryReceive got = cleanup_job->receiver.try_receive(outcome);
    if (got == TryReceive::empty) return;
    cleanup_job.reset();
    review.reset();
    if (got == TryReceive::value) {
        apply_recycle_outcome(std::move(*outcome));
        return;
    }
    // Files already moved stay in the bin; the report is left as it was.
    status_message = std::string(CLEANUP_VANISHED);
    drives = services_->read_drives();
}

void App::apply_recycle_outcome(RecycleOutcome outcome) {
    // Files the shell deleted instead of recycling are gone just the same,
    // and so are the ones in the bin without proof.
    PathSet moved(outcome.moved.begin(), outcome.moved.end());
    moved.insert(outcome.deleted.begin(), outcome.deleted.end());
    for (const RecycleFailure& unconfirmed : outcome.unconfirmed) moved.insert(unconfirmed.path);
    const std::size_t gone_files = outcome.moved.size() + outcome.deleted.size() + outcome.unconfirmed.size();
    const std::uint64_t gone_bytes =
        saturating_add(saturating_add(outcome.moved_bytes, outcome.deleted_bytes), outcome.unconfirmed_bytes);
    cleanup_frees.reset();
    if (report) {
        // Only files that reached the bin wait there to be freed.
        const PathSet recycled(outcome.moved.begin(), outcome.moved.end());
        std::vector<FileEntry> recycled_entries;
        if (!moved.empty()) {
            // A file in both lists lowers its folder once.
            PathSet counted;
            for (const auto* list : {&report->largest_files, &report->temporary_files}) {
                for (const FileEntry& entry : *list) {
                    if (moved.contains(entry.path) && counted.insert(entry.path).second) {
                        lower_folder_total(*report, entry);
                        lower_map_totals(report->folder_map, entry.path.native(), entry.bytes, counted_on_disk(entry));
                        report->totals.allocated_bytes =
                            saturating_sub(report->totals.allocated_bytes, counted_on_disk(entry));
                        if (recycled.contains(entry.path)) recycled_entries.push_back(entry);
                    }
                }
            }
        }
        if (report->allocation_known) cleanup_frees = freed_space(recycled_entries).bytes;
        report->totals.files_scanned = saturating_sub(report->totals.files_scanned, gone_files);
        report->totals.logical_bytes = saturating_sub(report->totals.logical_bytes, gone_bytes);
        std::stable_sort(report->folders.begin(), report->folders.end(),
                         [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
        // Stable: a parent still comes before a child of the same size.
        std::stable_sort(report->folder_map.begin(), report->folder_map.end(),
                         [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
        const auto was_moved = [&](const FileEntry& entry) { return moved.contains(entry.path); };
        std::erase_if(report->largest_files, was_moved);
        std::erase_if(report->temporary_files, was_moved);
    }
    for (const std::filesystem::path& path : moved) selection.erase(path);
    drop_moved_duplicates(moved);
    ++report_generation;
    drives = services_->read_drives();
    cleanup_result = std::move(outcome);
}

}  // namespace tidewell
