#include "scanner/scan_engine.hpp"

#include <algorithm>
#include <chrono>
#include <functional>
#include <unordered_map>

#include "core/detached_thread.hpp"
#include "core/paths.hpp"
#include "core/text.hpp"
#include "core/texts.hpp"
#include "platform/directory_walker.hpp"
#include "platform/file_system.hpp"
#include "scanner/bounded_file_list.hpp"
#include "scanner/completed_identity.hpp"
#include "scanner/duplicate_candidates.hpp"
#include "scanner/file_types.hpp"
#include "scanner/folder_map.hpp"
#include "scanner/linked_files.hpp"
#include "scanner/location_rules.hpp"
#include "scanner/tree_walker.hpp"

namespace tidewell {
namespace {

using Clock = std::chrono::steady_clock;

constexpr FileTime OLD_FILE_AGE_TICKS =
    static_cast<FileTime>(std::chrono::seconds(OLD_FILE_AGE).count()) * FILE_TIME_TICKS_PER_SECOND;

// Walker paths are built from the canonical root with one separator between
// names, so a text prefix that ends at a separator is a component prefix.
bool starts_with_folder(NativeView path, NativeView folder) {
    if (!path.starts_with(folder)) return false;
    if (path.size() == folder.size()) return true;
    const NativeChar next = path[folder.size()];
    const NativeChar last = folder.empty() ? NativeChar(0) : folder.back();
    const auto is_sep = [](NativeChar c) { return c == NativeChar('/') || (NATIVE_SYNTAX == PathSyntax::windows && c == NativeChar('\\')); };
    return is_sep(next) || is_sep(last);
}

// Which files of this scan can lie in the temporary folder at all.
enum class TemporaryReach { none, every_file, some_files };

class Scan {
public:
    Scan(std::filesystem::path root, std::optional<std::filesystem::path> temporary_root, LocationRules rules,
         const CancelFlag& cancel, const Sender<ScanMessage>& sender)
        : root_(std::move(root)),
          temporary_root_(std::move(temporary_root)),
          rules_(std::move(rules)),
          cancel_(cancel),
          sender_(sender) {
        if (temporary_root_) {
            if (is_same_or_under(root_, *temporary_root_)) {
                reach_ = TemporaryReach::every_file;
            } else if (is_same_or_under(*temporary_root_, root_)) {
                reach_ = TemporaryReach::some_files;
            }
        }
    }

    // With `two_threads`, the files read again after the walk are read on
    // two threads, as the walk was.
    ScanReport run(TreeWalker& walker, bool two_threads) {
        start_ = Clock::now();
        last_progress_ = start_;
        while (const WalkItem* item = walker.next()) {
            if (cancel_.is_set()) break;
            visit(*item, walker);
        }
        ScanReport report;
        report.root = root_;
        report.largest_files = largest_.take_sorted();
        report.temporary_files = temporary_.take_sorted();
        // The folders, the map and the file types are put in order while
        // the late reads run.
        complete_identities(report, two_threads, [&] {
            std::stable_sort(folders_.begin(), folders_.end(),
                             [](const FolderEntry& a, const FolderEntry& b) { return a.bytes > b.bytes; });
            report.folders = std::move(folders_);
            report.folder_map = folder_totals_.finish();
            report.file_types = file_types_.take_sorted();
        });
        if constexpr (!platform::LISTING_READS_LINKS) {
            if (!cancel_.is_set()) read_link_counts(report);
        }
        report.cancelled = cancel_.is_set();
        report.duplicate_candidates = std::move(duplicates_);
        report.totals = std::move(counters_);
        report.allocation_known = platform::listing_reads_allocation();
        // Where the listing does not say how many links a file has, the walk
        // cannot tell a file's second link from another file.
        report.links_may_count_twice = !platform::LISTING_READS_LINKS || linked_files_.bound_reached();
        report.scanned_at = file_time_now();
        const auto elapsed = Clock::now() - start_;
        const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
        report.seconds = static_cast<double>(whole.count()) +
                         static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole).count()) / 1e9;
        return report;
    }

private:
    // An open folder of the walk as the lists see it.
    struct OpenFolder {
        CompactPath path;
        bool is_protected = false;  // its folder part of the protection test
        bool under_protected_folder = false;
        bool valid_unicode = true;
    };

    void visit(const WalkItem& item, TreeWalker& walker) {
        folder_totals_.reach(item.depth);
        if (item.depth == 1) {
            current_top_.assign(item.path);
            current_top_index_.reset();
        }
        if (item.is_error || !item.metadata) {
            ++counters_.skipped_entries;
            return;
        }
        const EntryMetadata& m = *item.metadata;
        if (m.is_reparse_point()) {
            ++counters_.skipped_entries;
            // A reparse folder that is not a link would otherwise be entered.
            if (m.is_directory() && (m.reparse_tag & reparse_tag::NAME_SURROGATE_BIT) == 0) walker.skip_contents();
            return;
        }
        // The root passed the whole test before the walk began, and every
        // other entry lies in a folder the walk entered.
        if ((m.attributes & attribute::CLOUD_OR_OFFLINE) != 0 ||
            (item.depth > 0 && rules_.excludes_entry_of_entered_folder(item.path, item.name))) {
            ++counters_.skipped_entries;
            if (m.is_directory()) walker.skip_contents();
            return;
        }
        if (m.is_directory()) {
            folder_totals_.open(item.path, item.depth);
            // A folder entered at this depth ends the one met there before.
            if (open_folders_.size() > item.depth) open_folders_.resize(item.depth);
            return;
        }
        count_file(item, m, walker);
    }

    void count_file(const WalkItem& item, const EntryMetadata& m, const TreeWalker& walker) {
        ++counters_.files_scanned;
        counters_.logical_bytes = saturating_add(counters_.logical_bytes, m.bytes);
        const std::uint64_t on_disk = counted_allocation(m, walker);
        counters_.allocated_bytes = saturating_add(counters_.allocated_bytes, on_disk);
        if (item.depth >= 2) add_to_top_folder(m.bytes, on_disk);
        tally_for_map(item.name, m.bytes, on_disk);

        const bool temporary = is_old_temporary(item.path, m.modified);
        const bool candidate = largest_.admits(m.bytes) || (temporary && temporary_.admits(m.bytes));
        const bool duplicate_candidate = duplicates_->admits(m.bytes);
        if (candidate || duplicate_candidate) {
            const std::optional<FileSnapshot> listed = matching_snapshot(walker, m);
            // Files that cannot enter a list are not looked at further: their
            // entry would be discarded anyway.
            const OpenFolder& folder = open_folder(item.path, item.depth - 1);
            const NativeView name = item.name;
            const bool can_recycle = listed && folder.valid_unicode && native_is_valid_unicode(name) &&
                                     !folder.is_protected &&
                                     !rules_.protects_file_in(item.path, name, folder.under_protected_folder);
            if (duplicate_candidate && listed) {
                // Where the system does not report the space on disk, the
                // logical size stands in for it.
                duplicates_->add(item.path, DuplicateCandidate{.bytes = m.bytes,
                                                               .allocated_bytes = platform::listing_reads_allocation()
                                                                                      ? m.allocated_bytes
                                                                                      : m.bytes,
                                                               .identity = listed->identity,
                                                               .modified = m.modified,
                                                               .links = m.links,
                                                               .can_recycle = can_recycle,
                                                               .generation_deferred = listed->generation_deferred,
                                                               .listed_change_time = listed->changed});
            }
            if (candidate) {
                FileEntry entry;
                entry.path = CompactPath::child(folder.path, name);
                entry.bytes = m.bytes;
                entry.modified = m.modified;
                entry.temporary = temporary;
                entry.allocated_bytes = m.allocated_bytes;
                entry.links = m.links;
                if (listed) entry.identity = listed->identity;
                entry.unproven = !listed;
                if (listed && listed->generation_deferred) entry.listed_change_time = listed->changed;
                entry.can_recycle = can_recycle;
                if (temporary) temporary_.insert(entry);
                largest_.insert(std::move(entry));
            }
        }

        // Reading the clock for every file costs more than the rest of the
        // tally; every 64th file is often enough even on a slow disk.
        if ((++files_since_clock_ & 63) != 0) return;
        const auto now = Clock::now();
        if (now - last_progress_ >= PROGRESS_INTERVAL) {
            counters_.current_path = native_text(item.path);
            sender_.send(ScanMessage{ScanMessage::Progress{counters_}});
            last_progress_ = now;
        }
    }

    // The file's space on disk as the totals count it: a file of several
    // links counts at the first link the walk meets, later links add nothing.
    std::uint64_t counted_allocation(const EntryMetadata& m, const TreeWalker& walker) {
        if (m.links <= 1 || m.allocated_bytes == 0) return m.allocated_bytes;
        // Where the listing read the entry itself this is that read, no
        // second look at the file.
        const auto snapshot = walker.read_identity();
        if (!snapshot) return m.allocated_bytes;
        return linked_files_.first_link(snapshot->identity, m.links) ? m.allocated_bytes : 0;
    }

    // Where the listing gives no link counts, they are read for the files
    // that made the lists, one open each, so that a file of several links
    // shows them and frees nothing while other links stay. A file in both
    // lists is read once.
    static void read_link_counts(ScanReport& report) {
        std::unordered_map<NativeString, std::uint32_t> temporary_links;
        for (FileEntry& entry : report.largest_files) {
            entry.links = platform::read_link_count(entry.path.path()).value_or(0);
            if (entry.temporary) temporary_links.emplace(entry.path.native(), entry.links);
        }
        for (FileEntry& entry : report.temporary_files) {
            const auto known = temporary_links.find(entry.path.native());
            entry.links = known != temporary_links.end() ? known->second
                                                         : platform::read_link_count(entry.path.path()).value_or(0);
        }
    }

    void add_to_top_folder(std::uint64_t bytes, std::uint64_t on_disk) {
        if (!current_top_index_) {
            current_top_index_ = folders_.size();
            folders_.push_back(FolderEntry{CompactPath(current_top_), 0, 0});
        }
        FolderEntry& folder = folders_[*current_top_index_];
        folder.bytes = saturating_add(folder.bytes, bytes);
        folder.allocated_bytes = saturating_add(folder.allocated_bytes, on_disk);
        ++folder.files;
    }

    // The open folder at `depth` that holds `file`, made from the folders
    // above it: its path shares its parent's, so the kept files of a deep
    // tree cost their own names, and its verdicts extend its parent's, so a
    // file deep in a tree does not cost its depth again. Only the folders of
    // files that may enter a list are made, each once while the walk is in it.
    const OpenFolder& open_folder(NativeView file, std::size_t depth) {
        if (open_folders_.empty()) {
            const NativeView root = root_.native();
            open_folders_.push_back(OpenFolder{CompactPath(NativeString(root)), rules_.protects_folder_part(root),
                                               rules_.under_protected_folder(root), native_is_valid_unicode(root)});
        }
        while (open_folders_.size() <= depth) {
            const OpenFolder& parent = open_folders_.back();
            std::size_t start = parent.path.native_size();
            while (start < file.size() && paths_detail::is_separator(file[start], NATIVE_SYNTAX)) ++start;
            std::size_t end = start;
            while (end < file.size() && !paths_detail::is_separator(file[end], NATIVE_SYNTAX)) ++end;
            const NativeView name = file.substr(start, end - start);
            const NativeView path = file.substr(0, end);
            OpenFolder folder{CompactPath::child(parent.path, name),
                              parent.is_protected || rules_.protects_last_folder_name(path),
                              parent.under_protected_folder || rules_.under_protected_folder(path),
                              parent.valid_unicode && native_is_valid_unicode(name)};
            open_folders_.push_back(std::move(folder));
        }
        return open_folders_[depth];
    }

    // The space map's folder totals and the file types.
    void tally_for_map(NativeView name, std::uint64_t bytes, std::uint64_t on_disk) {
        folder_totals_.add_file(bytes, on_disk);
        file_types_.add(name, bytes, on_disk);
    }

    bool is_old_temporary(NativeView path, FileTime modified) const {
        if (reach_ == TemporaryReach::none) return false;
        if (reach_ == TemporaryReach::some_files && !starts_with_folder(path, temporary_root_->native())) return false;
        const FileTime now = file_time_now();
        return now > modified && now - modified > OLD_FILE_AGE_TICKS;
    }

    // The identity read through the file's own handle, kept only when it
    // shows the same plain file that the listing described.
    static std::optional<FileSnapshot> matching_snapshot(const TreeWalker& walker, const EntryMetadata& m) {
        auto snapshot = walker.read_identity();
        if (!snapshot || (snapshot->attributes & attribute::NOT_A_PLAIN_FILE) != 0 || snapshot->bytes != m.bytes ||
            snapshot->modified != m.modified) {
            return std::nullopt;
        }
        return std::move(*snapshot);
    }

    // The generations the listing left out, read for the files the scan
    // keeps; a file in several lists is read once. A file no longer
    // provably the one listed, or left unread by a cancel, keeps no
    // identity: the cleanup refuses it and the search for duplicates lets
    // it go. `meanwhile` runs beside the reads (read_late_identities).
    void complete_identities(ScanReport& report, bool two_threads, const std::function<void()>& meanwhile) {
        std::vector<LateRead> reads;
        // Each path is kept once, by the map, whose keys never move; the
        // reads view them.
        std::unordered_map<NativeString, std::size_t> read_of_path;
        const auto due = [&](const CompactPath& path, const ListedFile& listed) {
            const auto [at, added] = read_of_path.try_emplace(path.native(), reads.size());
            if (added) reads.push_back({at->first, listed, {}});
        };
        const auto lists = {&report.largest_files, &report.temporary_files};
        for (auto* list : lists) {
            for (const FileEntry& entry : *list) {
                if (!entry.listed_change_time) continue;
                due(entry.path, {*entry.identity, entry.bytes, entry.modified.value_or(0), *entry.listed_change_time});
            }
        }
        for (const DuplicateCandidate& c : duplicates_->files()) {
            if (c.generation_deferred) due(duplicates_->path_of(c), {c.identity, c.bytes, c.modified, c.listed_change_time});
        }
        read_late_identities(reads, cancel_, two_threads, meanwhile);
        const auto identity_of = [&](const CompactPath& path) { return reads[read_of_path.at(path.native())].identity; };
        for (auto* list : lists) {
            for (FileEntry& entry : *list) {
                if (!entry.listed_change_time) continue;
                entry.identity = identity_of(entry.path);
                entry.listed_change_time.reset();
                if (!entry.identity) {
                    entry.can_recycle = false;
                    entry.unproven = true;
                }
            }
        }
        duplicates_->revise([&](DuplicateCandidate& c, const CompactPath& path) {
            if (!c.generation_deferred) return true;
            const auto identity = identity_of(path);
            if (!identity) return false;
            c.identity = *identity;
            c.generation_deferred = false;
            return true;
        });
    }

    std::filesystem::path root_;
    std::optional<std::filesystem::path> temporary_root_;
    TemporaryReach reach_ = TemporaryReach::none;
    LocationRules rules_;
    const CancelFlag& cancel_;
    const Sender<ScanMessage>& sender_;

    ScanProgress counters_;
    BoundedFileList largest_{LARGEST_FILES_LIMIT};
    BoundedFileList temporary_{TEMPORARY_FILES_LIMIT};
    std::vector<FolderEntry> folders_;
    NativeString current_top_;
    std::optional<std::size_t> current_top_index_;
    std::vector<OpenFolder> open_folders_;  // by depth, those that hold files met so far
    FolderTotals folder_totals_;
    FileTypeTotals file_types_;
    LinkedFiles linked_files_;
    std::shared_ptr<DuplicateCandidates> duplicates_ = std::make_shared<DuplicateCandidates>();
    Clock::time_point start_;
    Clock::time_point last_progress_;
    unsigned files_since_clock_ = 0;
};

}  // namespace

std::expected<ScanReport, std::string> scan_folder(const std::filesystem::path& root, const CancelFlag& cancel,
                                                   const Sender<ScanMessage>& progress) {
    return scan_folder(root, cancel, progress, walk_mode_for_this_machine());
}

std::expected<ScanReport, std::string> scan_folder(const std::filesystem::path& root, const CancelFlag& cancel,
                                                   const Sender<ScanMessage>& progress, WalkMode mode) {
    // The root is opened once; every check below reads the open folder and
    // the walk starts from it, so nothing can be swapped in between.
    auto opened = platform::ScanRoot::open(root);
    if (!opened) return std::unexpected(fill(TextId::cannot_open, {path_text(root), opened.error()}));
    const EntryMetadata& metadata = opened->metadata();
    if (!metadata.is_directory() || metadata.is_reparse_point()) {
        return std::unexpected(std::string(tr(TextId::not_ordinary_folder)));
    }
    auto canonical = opened->canonical_path();
    if (!canonical) return std::unexpected(canonical.error());
    // The system folders are read once per scan, not once per entry.
    LocationRules rules = LocationRules::from_environment();
    if (rules.is_excluded(*canonical)) return std::unexpected(std::string(tr(TextId::excluded_location)));
    auto listing = opened->open_listing(*canonical);
    if (!listing) return std::unexpected(std::string(tr(TextId::cannot_read_folder)) + listing.error());
    std::optional<std::filesystem::path> temporary_root;
    if (const auto folder = platform::temporary_folder()) {
        if (auto resolved = platform::canonical_path(*folder)) temporary_root = std::move(*resolved);
    }
    TreeWalker walker(std::move(*listing), canonical->native(), metadata, mode);
    Scan scan(std::move(*canonical), std::move(temporary_root), std::move(rules), cancel, progress);
    return scan.run(walker, mode == WalkMode::read_ahead);
}

ScanHandle spawn_scan(const std::filesystem::path& root) {
    auto [sender, receiver] = make_channel<ScanMessage>();
    CancelFlag cancel;
    // A refused thread takes the sender with it: the owner finds the
    // channel closed and reports the scan as stopped unexpectedly.
    start_detached_thread([sender = std::move(sender), root, cancel] {
        // Nothing may escape the worker: an uncaught exception would end the
        // whole process. A worker that fails this way (out of memory, say)
        // sends nothing more; its sender goes with it, so the receiver sees
        // the channel close without a result.
        try {
            auto result = scan_folder(root, cancel, sender);
            if (result) {
                sender.send(ScanMessage{ScanMessage::Finished{std::move(*result)}});
            } else {
                sender.send(ScanMessage{ScanMessage::Failed{std::move(result.error())}});
            }
        } catch (...) {
        }
    });
    return ScanHandle{std::move(receiver), cancel};
}

}  // namespace tidewell
