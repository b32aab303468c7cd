// The window's state between frames and the one place that changes it.
// Panels read the App and queue UiAction values; update() carries them out
// after everything has been drawn. What a page keeps for itself (the list's
// filter and rows, the space map's layout) is not here: see view_state.hpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cleanup/recycle_outcome.hpp"
#include "core/channel.hpp"
#include "core/paths.hpp"
#include "platform/window.hpp"
#include "scanner/comparison_job.hpp"
#include "scanner/duplicate_finder.hpp"
#include "scanner/records.hpp"
#include "ui/app/actions.hpp"
#include "ui/app/desktop_replies.hpp"
#include "ui/app/selection.hpp"
#include "ui/app/tab.hpp"
#include "ui/desktop/app_services.hpp"
#include "ui/widgets/style.hpp"

namespace tidewell {

struct ScanJob {
    Receiver<ScanMessage> receiver;
    ScanProgress progress;
    std::filesystem::path root;
    AppServices::Clock::time_point started;
    CancelFlag cancel;
    bool quick = false;
    bool stopping = false;
};

struct CleanupJob {
    Receiver<RecycleOutcome> receiver;
    CancelFlag stop{};
    bool stopping = false;
    bool close_asked = false;  // the window was asked to close meanwhile
};

// A comparison with a saved report running on its worker. It belongs to one
// report (`generation`): a result for an older one is never shown.
struct CompareJob {
    Receiver<ComparisonResult> receiver;
    CancelFlag cancel;
    std::string file_text;  // the saved report's file, for people
    std::uint64_t generation = 0;
};

struct DuplicateJob {
    Receiver<DuplicateMessage> receiver;
    DuplicateProgress progress;
    CancelFlag cancel;
    bool stopping = false;
};

// The report compared with a saved report of the same folder. The changes
// are worked out again, on the comparison's worker, whenever the report
// changes (a rescan, a cleanup); until then they belong to an older report
// and are not shown. The comparison ends when a scan of another folder
// replaces the report.
struct Comparison {
    std::shared_ptr<const SavedReport> saved;
    std::string file_text;  // the saved report's file, for people
    ReportChanges changes;
    FolderChangeIndex folders;  // every compared folder by path
    std::uint64_t generation = 0;  // the report_generation the changes belong to
};

struct Notice {
    std::string text;
    AppServices::Clock::time_point since;
};

inline constexpr std::chrono::milliseconds JOB_FRAME_INTERVAL{100};
inline constexpr std::chrono::milliseconds NOTICE_FRAME_INTERVAL{500};
inline constexpr std::chrono::seconds NOTICE_LIFETIME{4};

struct ViewState;
class DuplicateIndex;

class App final {
public:
    // `fonts` is empty in tests that draw with the built-in font.
    App(std::unique_ptr<AppServices> services, FontSet fonts);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Before a frame, outside it: rebuilds the font atlas for `content_scale`; true when it did.
    bool refresh_fonts(float content_scale) { return fonts_.rebuild_if_needed(content_scale); }
    // One frame: the jobs' and the desktop's news, the shortcuts, the pages
    // drawn from a const App and the pages' own `views`, then their actions.
    platform::FrameOutput update(const platform::FrameInput& input, ViewState& views);

    void start_scan(const std::filesystem::path& path, bool quick);
    // Asks for a folder; the scan starts when the picker answers.
    void choose_folder();
    // Starts the cleanup worker for the files under review.
    void start_cleanup();
    // Takes the moved files out of the report and the selection.
    void apply_recycle_outcome(RecycleOutcome outcome);
    void apply(const UiAction& action);
    // Asks for a saved report of the scanned folder and compares with it.
    void compare_with_saved_report();

    // A comparison runs beside these and never blocks them: a scan or a
    // cleanup that changes the report makes it start again.
    bool busy() const { return scan_job.has_value() || cleanup_job.has_value() || duplicate_job.has_value(); }
    // The comparison to show: its changes belong to the report on show and
    // no other comparison is being worked out.
    const Comparison* shown_comparison() const {
        return comparison && !compare_job && comparison->generation == report_generation ? &*comparison : nullptr;
    }
    // A folder picker or save dialog is open and its answer has not come yet.
    bool folder_dialog_open() const { return folder_dialog_open_; }
    bool save_dialog_open() const { return save_dialog_open_; }
    bool notice_visible() const;
    // The desktop's answers to questions; what changes the desktop is asked for through actions.
    const AppServices& services() const { return *services_; }
    const FontSet& fonts() const { return fonts_; }
    // Ctrl+F was pressed this frame: the list page focuses its filter field.
    bool filter_focus_requested() const { return focus_filter_; }
    // Whether folder sizes are shown as space on disk: the switch is on and
    // the report holds the figures. The Folders tab and the space map follow it.
    bool shows_size_on_disk() const { return size_on_disk && report && report->allocation_known; }
    // A folder's size as the folder views show it, and the whole scan's.
    std::uint64_t shown_bytes(const FolderEntry& folder) const {
        return shows_size_on_disk() ? folder.allocated_bytes : folder.bytes;
    }
    std::uint64_t shown_total_bytes() const {
        if (!report) return 0;
        return shows_size_on_disk() ? report->totals.allocated_bytes : report->totals.logical_bytes;
    }

    std::optional<ScanJob> scan_job;
    std::optional<CleanupJob> cleanup_job;
    std::optional<DuplicateJob> duplicate_job;
    std::vector<DriveInfo> drives;
    std::filesystem::path path;
    std::optional<ScanReport> report;
    std::optional<std::vector<FileEntry>> review;
    std::optional<RecycleOutcome> cleanup_result;
    // The space on disk emptying the Recycle Bin gives back after the last
    // cleanup; none where the report does not know it.
    std::optional<std::uint64_t> cleanup_frees;
    std::optional<std::string> status_message;
    std::optional<Notice> notice;
    std::optional<Comparison> comparison;
    std::optional<CompareJob> compare_job;
    Selection selection;
    // The file whose check box was clicked last without Shift.
    std::optional<std::filesystem::path> selection_anchor;
    std::uint64_t report_generation = 0;
    bool sort_descending = true;
    unsigned sort_column = 0;
    Tab tab = Tab::Overview;
    // The file tabs show only files of this extension ("" for none) when set.
    std::optional<std::string> type_filter;
    // The folder the space map shows; empty for the scan root.
    std::filesystem::path map_folder;
    // The Folders tab's row another view asked to show, until the tab is
    // left or another scan arrives; each request bumps the count, so the
    // list scrolls to it once.
    std::optional<std::filesystem::path> shown_folder;
    std::uint64_t shown_folder_request = 0;
    // The size / size-on-disk switch of the folder views, kept for the
    // session whatever is scanned.
    bool size_on_disk = false;
    // The last search for duplicates in this report, kept up to date with
    // cleanups; bumped with report_generation when it changes.
    std::optional<DuplicateSearch> duplicates;
    std::uint64_t duplicate_floor = DUPLICATE_FLOOR;

private:
    void drain_scan_channel();
    void poll_cleanup_channel();
    void start_duplicate_search();
    void poll_duplicate_channel();
    void keep_in_groups(const ui_action::KeepInGroups& keep);
    // Opens the Folders tab marking the row that is `folder` or holds it.
    void show_in_folders(const std::filesystem::path& folder);
    // Adds `path` to the selection unless that would select every copy of
    // a group of duplicates (then a notice says so); false when refused.
    bool select(const std::filesystem::path& path);
    // Takes moved files out of the groups of duplicates.
    void drop_moved_duplicates(const PathSet& moved);
    void handle_shortcuts(const platform::FrameInput& input);
    void draw(ViewState& views, std::vector<UiAction>& actions);
    // The list of the file tab `shown` was computed for, when the rows still
    // index it: rows of the Folders table, or of an older report, would pick
    // unrelated files.
    const std::vector<FileEntry>* shown_file_list(const ui_action::ShownRows& shown) const;
    void export_report();
    void write_export(const platform::DialogResult& chosen);
    // Carries out the desktop's answers that have arrived; whether there were any.
    bool take_desktop_replies();
    void take(desktop_reply::FolderChosen& reply);
    void take(desktop_reply::ExportFileChosen& reply);
    void take(desktop_reply::RevealFailed& reply);
    void take(desktop_reply::RecycleBinFailed& reply);
    void take(desktop_reply::ReportFileChosen& reply);
    // A callback that hands its value, from any thread, back to this App as
    // `Reply` and wakes the window.
    template <typename Reply, typename Value>
    std::function<void(Value)> reply_as() const {
        return [sender = replies_.first](Value value) {
            if (sender.send(DesktopReply{Reply{std::move(value)}})) platform::wake_window();
        };
    }
    // Starts the comparison's worker on the report as it is now, in place of any running one.
    void start_comparison(SavedSide saved, std::string file_text);
    void poll_compare_channel();
    void drop_compare_job();
    // Starts the comparison again when the report changed since its changes.
    void refresh_comparison();
    platform::FrameOutput schedule() const;
    // Hands the fonts the characters of the names and paths on show, when
    // the report, the location or the drives changed.
    void update_font_characters();

    std::unique_ptr<AppServices> services_;
    FontSet fonts_;
    std::pair<Sender<DesktopReply>, Receiver<DesktopReply>> replies_ = make_channel<DesktopReply>();
    bool folder_dialog_open_ = false;
    bool save_dialog_open_ = false;
    bool open_dialog_open_ = false;  // the saved report to compare with
    std::optional<std::string> font_characters_key_;
    bool focus_filter_ = false;
    // The selection bar's figures and what they were worked out from
    // (report generation, selection revision).
    SelectionTotals selection_totals_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> selection_totals_key_;
    // Every link in `duplicates` by path, rebuilt whenever they change.
    std::shared_ptr<const DuplicateIndex> duplicate_index_;
};

}  // namespace tidewell
