/*
 * Runs one UI frame of the App. Each frame it first reads the scan worker's channel and polls the
 * cleanup channel, then handles a close request and keyboard shortcuts, then draws the pages,
 * which queue UiActions instead of acting at once. The queued actions are applied in order after
 * all drawing, and schedule() then decides how soon the next frame is needed. Long work lives in
 * the optional scan_job and cleanup_job. busy() and an open review decide which actions may start
 * new work. A finished scan replaces the report, clears what pointed into the old one and raises
 * report_generation so cached totals are rebuilt.
 */
#include "ui/app.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "imgui.h"
#include "platform/file_system.hpp"
#include "scanner/json_report.hpp"
#include "scanner/scan_engine.hpp"
#include "ui/cleanup_views.hpp"
#include "ui/selection.hpp"
#include "ui/views.hpp"

namespace tidewell {
namespace {

// Becomes the scan's failure when the channel disconnects before a Finished or Failed message has
// arrived.
constexpr std::string_view SCANNER_VANISHED = "the scanner stopped unexpectedly before returning results";

// The file lists' sort column that starts ascending (the name).
constexpr unsigned ASCENDING_FIRST_COLUMN = 1;

// Merges several lambdas into one visitor, so std::visit picks a handler by the alternative held
// in a message or an action.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

}  // namespace

App::App(std::unique_ptr<AppServices> services, FontSet fonts)
    : drives(services->read_drives()),
      path(services->default_scan_location()),
      services_(std::move(services)),
      fonts_(std::move(fonts)) {}

App::~App() {
    // The worker runs on by itself and finds nobody listening.
    if (scan_job) scan_job->cancel.set();
}

// Channels are read before input, so a job that has just ended no longer blocks closing or
// shortcuts. Actions run only after everything is drawn, so every page drew from the same state
// this frame.
platform::FrameOutput App::update(const platform::FrameInput& input) {
    drain_scan_channel();
    poll_cleanup_channel();

    platform::FrameOutput output;
    if (input.close_requested) {
        // A running cleanup vetoes the close. A running scan is only asked to cancel, and the
        // close goes ahead.
        if (cleanup_job) {
            output.cancel_close = true;
        } else if (scan_job) {
            scan_job->cancel.set();
        }
    }
    handle_shortcuts(input);

    std::vector<UiAction> actions;
    draw(actions);
    // Confirm starts the cleanup. Cancel or close drops the review only while no cleanup runs, so
    // a running cleanup keeps its list on screen.
    const ReviewDialogFlags review_flags = draw_review_dialog(*this);
    if (review_flags.confirm) {
        start_cleanup();
    } else if ((review_flags.cancel || review_flags.close_requested) && !cleanup_job) {
        review.reset();
    }
    for (const UiAction& action : actions) apply(action);

    // Only the frame delay is taken from schedule(), so cancel_close set above is kept.
    const platform::FrameOutput next = schedule();
    output.next_frame_after = next.next_frame_after;
    return output;
}

// Reads messages until a final one (Finished or Failed) or a disconnect. Progress only replaces
// the shown progress. An empty channel returns with the job still running, and it is read again
// next frame.
void App::drain_scan_channel() {
    if (!scan_job) return;
    std::optional<std::variant<ScanReport, std::string>> result;
    while (!result) {
        std::optional<ScanMessage> message;
        const TryReceive got = scan_job->receiver.try_receive(message);
        if (got == TryReceive::empty) return;
        if (got == TryReceive::disconnected) {
            result = std::string(SCANNER_VANISHED);
            break;
        }
        std::visit(Overloaded{
                       [&](ScanMessage::Progress& p) { scan_job->progress = std::move(p.progress); },
                       [&](ScanMessage::Finished& f) { result = std::move(f.report); },
                       [&](ScanMessage::Failed& f) { result = std::move(f.message); },
                   },
                   message->value);
    }
    // quick is copied out before the job that holds it is reset.
    const bool quick = scan_job->quick;
    // The job is dropped whether the scan failed or finished.
    scan_job.reset();
    if (auto* error = std::get_if<std::string>(&*result)) {
        status_message = "Scan failed: " + *error;
        return;
    }
    ScanReport& finished = std::get<ScanReport>(*result);
    // The finished scan becomes the current report. The selection and the map folder are cleared
    // because they pointed into the old report, and report_generation rises so totals keyed on it
    // are worked out again.
    path = finished.root;
    selection.clear();
    map_folder.clear();
    report = std::move(finished);
    ++report_generation;
    // A quick scan of the temporary folder opens on the Temporary files tab.
    if (quick) tab = Tab::TemporaryFiles;
}

void App::handle_shortcuts(const platform::FrameInput& input) {
    // draw() clears this flag at the end of the frame, so a Ctrl+F focuses the filter for one
    // frame only.
    focus_filter_ = input.ctrl_f && !review;
    // While a review is open only Escape acts, and not during a cleanup. Every other shortcut is
    // ignored.
    if (review) {
        if (input.escape && !cleanup_job) review.reset();
        return;
    }
    if (input.ctrl_o) choose_folder();
    if (input.f5 && !busy()) start_scan(path, false);
}

void App::draw(std::vector<UiAction>& actions) {
    draw_side_panel(*this, actions);
    float selection_bar_height = 0;
    if (!selection.empty()) {
        // Worked out again only when the report or the selection changed.
        const std::pair totals_key{report_generation, selection.revision()};
        // For example, with generation 3 and selection revision 7 the key is {3, 7}. A selection
        // change that yields revision 8 makes the totals summed again. Frames that change neither
        // reuse the cached totals.
        if (selection_totals_key_ != totals_key) {
            selection_totals_ = selection_totals(report, selection.paths());
            selection_totals_key_ = totals_key;
        }
        selection_bar_height = draw_selection_bar(*this, selection_totals_, actions);
    }
    draw_result_page(*this, selection_bar_height, actions);
    focus_filter_ = false;
}

bool App::notice_visible() const {
    return notice && std::chrono::duration_cast<std::chrono::seconds>(services_->now() - notice->since) < NOTICE_LIFETIME;
}

// While a job runs, frames come every JOB_FRAME_INTERVAL so progress moves. Otherwise they come
// only while a notice is visible, so it is removed once NOTICE_LIFETIME has passed. Else
// next_frame_after keeps its default.
platform::FrameOutput App::schedule() const {
    platform::FrameOutput output;
    if (busy()) {
        output.next_frame_after = JOB_FRAME_INTERVAL;
    } else if (notice_visible()) {
        output.next_frame_after = NOTICE_FRAME_INTERVAL;
    }
    return output;
}

void App::start_scan(const std::filesystem::path& requested, bool quick) {
    // Only one piece of work runs at a time: a scan, a cleanup or an open review turns the request
    // into a no-op.
    if (scan_job || cleanup_job || review) return;
    // A path that is not an accessible folder yields a status message, and no job is started.
    if (!platform::is_existing_directory(requested)) {
        status_message = path_text(requested) + " is not an accessible folder.";
        return;
    }
    status_message.reset();
    ScanHandle handle = spawn_scan(requested);
    // path changes only once the scan has started, so a rejected folder leaves the previous one
    // shown.
    path = requested;
    // The job keeps the receiver that drain_scan_channel reads, the cancel handle and the start
    // time from the services' clock.
    scan_job = ScanJob{std::move(handle.receiver), ScanProgress{}, requested, services_->now(), handle.cancel, quick, false};
}

void App::choose_folder() {
    if (busy()) return;
    const auto chosen = services_->pick_folder("Choose a folder to scan", path);
    // The picker gives an error (shown as the status), no choice (a cancel, ignored), or a folder,
    // and only a folder starts a scan.
    if (!chosen) {
        status_message = chosen.error();
        return;
    }
    if (*chosen) start_scan(**chosen, false);
}

void App::export_report() {
    if (!report) return;
    const auto chosen = services_->pick_save_file("Export scan report", "tidewell-report.json", "JSON", "json");
    if (!chosen) {
        status_message = chosen.error();
        return;
    }
    if (!*chosen) return;
    // A write failure goes to the status line. A successful write shows a timed notice with the
    // chosen path.
    if (const auto written = write_report(*report, **chosen); !written) {
        status_message = "Couldn't export the report: " + written.error();
        return;
    }
    notice = Notice{"Report saved to " + path_text(**chosen), services_->now()};
}

void App::apply(const UiAction& action) {
    namespace a = ui_action;
    // Each handler checks again the state it needs, because an earlier action in the same queue
    // may already have started a job or dropped the report.
    std::visit(
        Overloaded{
            [&](const a::ScanFolder& scan) { start_scan(scan.path, false); },
            [&](const a::QuickScanTemp&) {
                if (const auto temporary = services_->temporary_folder()) start_scan(*temporary, true);
            },
            [&](const a::ChooseFolder&) { choose_folder(); },
            [&](const a::StopScan&) {
                // The cancel is only requested. The job stays until the worker's final message or
                // disconnect arrives in drain_scan_channel.
                if (!scan_job) return;
                scan_job->cancel.set();
                scan_job->stopping = true;
            },
            [&](const a::RevealPath& reveal) {
                if (const auto shown = services_->reveal(reveal.path); !shown) {
                    status_message = "Couldn't open File Explorer: " + shown.error();
                }
            },
            [&](const a::CopyPath& copy) {
                ImGui::SetClipboardText(copy.text.c_str());
                notice = Notice{"Path copied to the clipboard.", services_->now()};
            },
            [&](const a::SetSelected& set) {
                // The selection cannot change while a cleanup runs.
                if (cleanup_job) return;
                if (set.selected) {
                    selection.insert(set.path);
                } else {
                    selection.erase(set.path);
                }
            },
            [&](const a::SetTab& set) { tab = set.tab; },
            [&](const a::SortBy& sort) {
                // Clicking the current column reverses the order. A new column starts descending,
                // except the name column, which starts ascending.
                if (sort.column == sort_column) {
                    sort_descending = !sort_descending;
                } else {
                    sort_column = sort.column;
                    sort_descending = sort.column != ASCENDING_FIRST_COLUMN;
                }
            },
            [&](const a::SelectAllShown&) {
                if (cleanup_job || !report) return;
                // visible_rows index into the current tab's list. Rows out of range and files that
                // cannot be recycled are skipped.
                const auto& list = tab == Tab::TemporaryFiles ? report->temporary_files : report->largest_files;
                for (const std::size_t row : visible_rows) {
                    if (row < list.size() && list[row].can_recycle) selection.insert(list[row].path);
                }
            },
            [&](const a::ClearSelection&) {
                if (!cleanup_job) selection.clear();
            },
            [&](const a::OpenReview&) {
                // The review is built against the current report and refused while busy(), with
                // nothing selected or with no report.
                if (busy() || selection.empty() || !report) return;
                review = review_list(report, selection.paths());
            },
            [&](const a::RefreshDrives&) { drives = services_->read_drives(); },
            [&](const a::ExportJson&) { export_report(); },
            [&](const a::OpenRecycleBin&) {
                if (const auto opened = services_->open_recycle_bin(); !opened) {
                    status_message = "Couldn't open the Recycle Bin: " + opened.error();
                }
            },
            [&](const a::DismissMessage&) { status_message.reset(); },
            [&](const a::DismissCleanupResult&) { cleanup_result.reset(); },
            [&](const a::OpenMapFolder& open) { map_folder = open.path; },
            [&](const a::ShowFileType& show) {
                // Choosing a file type also switches to the Largest files tab.
                type_filter = show.extension;
                tab = Tab::LargestFiles;
            },
            [&](const a::ClearFileType&) { type_filter.reset(); },
        },
        action);
}

}  // namespace tidewell
