#include "cleanup/recycle_files.hpp"

#include <chrono>
#include <expected>
#include <optional>
#include <set>
#include <string>

#include "cleanup/kept_copy.hpp"
#include "core/paths.hpp"
#include "core/texts.hpp"
#include "platform/file_system.hpp"

namespace tidewell {
namespace {

constexpr const char* ORIGINAL_STILL_THERE = tr(TextId::original_still_there).data();
constexpr const char* KEPT_COPY_GONE = tr(TextId::kept_copy_gone).data();

struct PathLess {
    bool operator()(const std::filesystem::path& a, const std::filesystem::path& b) const {
        return compare_paths(a, b) < 0;
    }
};

// A batch closes at this many files, or once it has been filling for the
// options' batch time.
constexpr std::size_t BATCH_FILES = 64;

// The files of one batch, in the order given, each with its result once
// it has one.
struct Slot {
    const FileEntry* entry;
    std::optional<platform::RecycleResult> result;  // none: not attempted
};

class Batch {
public:
    Batch(const std::filesystem::path& scan_root, const CleanupOptions& options, RecycleOutcome& outcome)
        : scan_root_(scan_root), options_(options), outcome_(outcome) {}

    // Checks the file and queues it for the move, or records why it stays.
    void add(const FileEntry& entry) {
        if (slots_.empty()) started_ = std::chrono::steady_clock::now();
        // A duplicate moves only while a copy meant to stay is still there:
        // the check runs before the move and again right before the rename.
        platform::RecycleRecheck checked = [scan_root = scan_root_, &entry, started = options_.scan_started]()
            -> std::expected<std::filesystem::path, std::string> {
            if (entry.keep_one_of && !kept_copy_remains(*entry.keep_one_of)) return std::unexpected(KEPT_COPY_GONE);
            return check_recyclable(scan_root, entry, started);
        };
        auto final_path = checked();
        if (!final_path) {
            slots_.push_back({&entry, std::unexpected(platform::NotRecycled{std::move(final_path.error())})});
        } else {
            // The check proved an identity was recorded.
            requests_.push_back({std::move(*final_path), *entry.identity, std::move(checked)});
            slots_.push_back({&entry, std::nullopt});
            queued_.push_back(slots_.size() - 1);
        }
        if (requests_.size() >= BATCH_FILES || std::chrono::steady_clock::now() - started_ >= options_.batch_time) finish();
    }

    // Moves the queued files and records every file's outcome.
    void finish() {
        if (!requests_.empty()) {
            auto results = platform::move_all_to_recycle_bin(
                requests_, [stop = options_.stop] { return stop.is_set(); }, options_.owner);
            for (std::size_t i = 0; i < queued_.size(); ++i) slots_[queued_[i]].result = std::move(results[i]);
        }
        for (Slot& slot : slots_) record(*slot.entry, std::move(slot.result));
        slots_.clear();
        requests_.clear();
        queued_.clear();
    }

private:
    void record(const FileEntry& entry, std::optional<platform::RecycleResult> done) {
        if (!done) {
            outcome_.failures.push_back({entry.path, std::string(tr(TextId::not_attempted))});
            return;
        }
        // Confirmed by the system; the original path must no longer hold the
        // recorded file. Something else may already have taken the name (a
        // program recreating its lock or log file): that is not our file.
        if (*done) {
            const auto at_original = platform::read_file_identity(entry.path);
            if (at_original && at_original->identity == *entry.identity) {
                done = std::unexpected(platform::NotRecycled{ORIGINAL_STILL_THERE, true});
            }
        }
        if (!*done && done->error().left_its_place) {
            outcome_.unconfirmed.push_back({entry.path, std::move(done->error().reason)});
            outcome_.unconfirmed_bytes = saturating_add(outcome_.unconfirmed_bytes, entry.bytes);
        } else if (!*done) {
            outcome_.failures.push_back({entry.path, std::move(done->error().reason)});
        } else if (**done == platform::Disposal::deleted) {
            outcome_.deleted.push_back(entry.path);
            outcome_.deleted_bytes = saturating_add(outcome_.deleted_bytes, entry.bytes);
        } else {
            outcome_.moved.push_back(entry.path);
            outcome_.moved_bytes = saturating_add(outcome_.moved_bytes, entry.bytes);
        }
    }

    const std::filesystem::path& scan_root_;
    const CleanupOptions& options_;
    RecycleOutcome& outcome_;
    std::vector<Slot> slots_;
    std::vector<platform::RecycleRequest> requests_;
    std::vector<std::size_t> queued_;  // the slot of each request
    std::chrono::steady_clock::time_point started_;
};

}  // namespace

RecycleOutcome recycle_files(const std::filesystem::path& scan_root, const std::vector<FileEntry>& entries,
                             const CleanupOptions& options) {
    RecycleOutcome outcome;
    std::set<std::filesystem::path, PathLess> seen;
    Batch batch(scan_root, options, outcome);
    for (const FileEntry& entry : entries) {
        if (!seen.insert(entry.path).second) continue;
        if (options.stop.is_set()) {
            batch.finish();
            outcome.failures.push_back({entry.path, std::string(tr(TextId::not_attempted))});
            continue;
        }
        batch.add(entry);
    }
    batch.finish();
    return outcome;
}

}  // namespace tidewell
