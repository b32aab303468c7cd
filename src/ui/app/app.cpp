/*
 * Runs one UI frame of the App, which owns the scan, cleanup, duplicate-search and comparison
 * jobs, the current report and the selection. A frame polls every job channel and takes any
 * desktop dialog replies from replies_, handles a close request and shortcuts, and draws the pages
 * from a const App plus a ViewState. The pages queue UiActions, which are applied in order
 * afterwards. Dialogs and the file manager answer through reply_as channels, so a reply may arrive
 * in a later frame; an open flag keeps each dialog single. Actions on shown rows carry their tab
 * and report_generation and are refused once either has changed.
 */
#include "ui/app/app.hpp"

#include <algorithm>

#include "core/text.hpp"
#include "core/texts.hpp"
#include "imgui.h"
#include "platform/file_system.hpp"
#include "scanner/json_report.hpp"
#include "scanner/scan_engine.hpp"
#include "ui/cleanup/cleanup_views.hpp"
#include "ui/duplicates/duplicate_choice.hpp"
#include "ui/text/report_characters.hpp"
#include "ui/app/selected_files.hpp"
#include "ui/app/view_state.hpp"
#include "ui/window/views.hpp"

namespace tidewell {
namespace {

// Becomes the scan's failure when the channel disconnects before a final message has arrived.
constexpr std::string_view SCANNER_VANISHED = tr(TextId::scanner_vanished);

// The file lists' sort column that starts ascending (the name).
constexpr unsigned ASCENDING_FIRST_COLUMN = 1;

// Merges several lambdas into one visitor for std::visit.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

// Both join translated text to a platform error. Each is used both for a failure returned at once
// and for one that arrives later as a reply.
std::string reveal_failed(const std::string& error) { return std::string(tr(TextId::reveal_failed)) + error; }

std::string recycle_bin_failed(const std::string& error) { return std::string(tr(TextId::open_bin_failed)) + error; }

}  // namespace

App::App(std::unique_ptr<AppServices> services, FontSet fonts)
    : services_(std::move(services)), fonts_(std::move(fonts)) {
    // Read through the member: the parameter is moved from by now.
    drives = services_->read_drives();
    path = services_->default_scan_location();
}

// Every running background job is asked to cancel, and none is waited for.
App::~App() {
    // The worker runs on by itself and finds nobody listening.
    if (scan_job) scan_job->cancel.set();
    if (duplicate_job) duplicate_job->cancel.set();
    if (compare_job) compare_job->cancel.set();
}

// Job results and dialog replies are taken before input and drawing, so this frame already draws
// their effects.
platform::FrameOutput App::update(const platform::FrameInput& input, ViewState& views) {
    drain_scan_channel();
    poll_cleanup_channel();
    poll_duplicate_channel();
    poll_compare_channel();
    // replies records whether any dialog reply came in. Together with the queued actions it
    // decides output.changed.
    const bool replies = take_desktop_replies();
    refresh_comparison();

    platform::FrameOutput output;
    if (input.close_requested) {
        if (cleanup_job) {
            // A cleanup is stopped only between files; the dialog asks for it.
            output.cancel_close = true;
            cleanup_job->close_asked = true;
        } else if (scan_job) {
            scan_job->cancel.set();
        }
        // A duplicate search is cancelled on every close request, even when a running cleanup
        // vetoes the close.
        if (duplicate_job) duplicate_job->cancel.set();
    }
    handle_shortcuts(input);

    std::vector<UiAction> actions;
    draw(views, actions);
    // Actions run only after all drawing, in the order they were queued.
    for (const UiAction& action : actions) apply(action);
    // Runs after the actions, so a report, path or drive list they changed is covered in this same
    // frame.
    update_font_characters();

    const platform::FrameOutput next = schedule();
    output.next_frame_after = next.next_frame_after;
    // Tells the platform that state moved this frame: a dialog reply arrived or at least one
    // action was queued.
    output.changed = replies || !actions.empty();
    return output;
}

// Drains every pending reply and sends each alternative to its take() overload. Returns whether
// any reply arrived.
bool App::take_desktop_replies() {
    bool took = false;
    std::optional<DesktopReply> reply;
    // The loop ends on an empty or disconnected channel alike.
    while (replies_.second.try_receive(reply) == TryReceive::value) {
        std::visit([&](auto& answer) { take(answer); }, *reply);
        took = true;
    }
    return took;
}

void App::take(desktop_reply::FolderChosen& reply) {
    // Cleared on every reply, so the picker can be opened again.
    folder_dialog_open_ = false;
    // An error becomes the status. An empty choice is a cancel and does nothing. A folder starts a
    // scan.
    if (!reply.choice) {
        status_message = reply.choice.error();
    } else if (*reply.choice) {
        start_scan(**reply.choice, false);
    }
}

void App::take(desktop_reply::ExportFileChosen& reply) {
    // write_export sorts out the error, cancel and chosen-path cases.
    save_dialog_open_ = false;
    write_export(reply.choice);
}

void App::take(desktop_reply::RevealFailed& reply) { status_message = reveal_failed(reply.error); }

void App::take(desktop_reply::RecycleBinFailed& reply) { status_message = recycle_bin_failed(reply.error); }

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
    const bool quick = scan_job->quick;
    scan_job.reset();
    if (auto* error = std::get_if<std::string>(&*result)) {
        status_message = std::string(tr(TextId::scan_failed)) + *error;
        return;
    }
    ScanReport& finished = std::get<ScanReport>(*result);
    path = finished.root;
    selection.clear();
    // The anchor named a row of the old report, so the next Shift+click range starts afresh.
    selection_anchor.reset();
    // A scan of the same folder again keeps the map where it was; a folder
    // that is gone shows the root.
    if (!report || compare_paths(CompactPath(report->root), CompactPath(finished.root)) != 0) map_folder.clear();
    // Duplicate results, their index and the marked folder all belong to the old report.
    duplicates.reset();
    duplicate_index_.reset();
    shown_folder.reset();
    report = std::move(finished);
    ++report_generation;
    if (quick) tab = Tab::TemporaryFiles;
}

// The key joins the report generation, the path and every drive's label and mount point. The font
// is asked for characters only when the key changes, as after a rescan, a new path or a drive
// refresh.
void App::update_font_characters() {
    std::string key = std::to_string(report_generation) + '\n' + path_text(path);
    for (const DriveInfo& drive : drives) key += '\n' + drive.name + '\t' + path_text(drive.mount_point);
    if (key == font_characters_key_) return;
    font_characters_key_ = std::move(key);
    // The characters of those texts are gathered, with names capped at MAX_NAME_CHARACTERS. A
    // missing report is passed as null.
    fonts_.need_characters(window_characters(report ? &*report : nullptr, path, drives, MAX_NAME_CHARACTERS));
}

void App::handle_shortcuts(const platform::FrameInput& input) {
    focus_filter_ = input.ctrl_f && !review;
    if (review) {
        if (input.escape && !cleanup_job) review.reset();
        return;
    }
    if (input.ctrl_o) choose_folder();
    if (input.f5 && !busy()) start_scan(path, false);
}

void App::draw(ViewState& views, std::vector<UiAction>& actions) {
    // The pages see the App only as const; what they keep for themselves is in `views`.
    const App& app = *this;
    draw_side_panel(app, actions);
    float selection_bar_height = 0;
    // The selection bar is drawn only for a non-empty selection. Its height goes to the result
    // page, which is drawn after it.
    if (!selection.empty()) {
        // Worked out again only when the report or the selection changed.
        const std::pair totals_key{report_generation, selection.revision()};
        // For example, a key of {3, 7} is reused until either a new report or a selection change
        // alters one of the two numbers.
        if (selection_totals_key_ != totals_key) {
            selection_totals_ = selection_totals(report, selection.paths(), duplicates ? &*duplicates : nullptr);
            selection_totals_key_ = totals_key;
        }
        selection_bar_height = draw_selection_bar(app, selection_totals_, actions);
    }
    draw_result_page(app, views, selection_bar_height, actions);
    // The review dialog's buttons come back as queued StartCleanup and CloseReview actions, like
    // the pages' actions.
    draw_review_dialog(app, actions);
    // This limits a Ctrl+F focus request to the frame it arrived in.
    focus_filter_ = false;
}

bool App::notice_visible() const {
    return notice && std::chrono::duration_cast<std::chrono::seconds>(services_->now() - notice->since) < NOTICE_LIFETIME;
}

platform::FrameOutput App::schedule() const {
    platform::FrameOutput output;
    // compare_job is tested beside busy(), so a running comparison also keeps regular frames
    // coming.
    if (busy() || compare_job) {
        output.next_frame_after = JOB_FRAME_INTERVAL;
    } else if (notice_visible()) {
        output.next_frame_after = NOTICE_FRAME_INTERVAL;
    }
    return output;
}

void App::start_scan(const std::filesystem::path& requested, bool quick) {
    // busy() or an open review turns the request into a no-op.
    if (busy() || review) return;
    if (!platform::is_existing_directory(requested)) {
        status_message = fill(TextId::not_accessible_folder, {path_text(requested)});
        return;
    }
    status_message.reset();
    ScanHandle handle = spawn_scan(requested);
    path = requested;
    scan_job = ScanJob{std::move(handle.receiver), ScanProgress{}, requested, services_->now(), handle.cancel, quick, false};
}

void App::choose_folder() {
    // The flag stops a second picker from opening while the first still waits for its reply.
    if (busy() || folder_dialog_open_) return;
    folder_dialog_open_ = true;
    // The choice comes back as a FolderChosen reply on the replies channel, not as a return value.
    services_->pick_folder(tr(TextId::choose_folder_title), path,
                           reply_as<desktop_reply::FolderChosen, platform::DialogResult>());
    // A dialog that is modal inside the window has answered already.
    take_desktop_replies();
}

void App::export_report() {
    // No report or an already open save dialog makes this a no-op. The chosen name arrives later
    // as ExportFileChosen.
    if (!report || save_dialog_open_) return;
    save_dialog_open_ = true;
    services_->pick_save_file(tr(TextId::export_title), "tidewell-report.json", "JSON", "json",
                              reply_as<desktop_reply::ExportFileChosen, platform::DialogResult>());
    take_desktop_replies();
}

void App::write_export(const platform::DialogResult& chosen) {
    // The report on screen when the name comes back is the one written.
    if (!report) return;
    // An error goes to the status line. No choice is a cancel. A path is written to and announced
    // in a timed notice.
    if (!chosen) {
        status_message = chosen.error();
        return;
    }
    if (!*chosen) return;
    if (const auto written = write_report(*report, **chosen); !written) {
        status_message = std::string(tr(TextId::export_failed)) + written.error();
        return;
    }
    notice = Notice{std::string(tr(TextId::report_saved)) + path_text(**chosen), services_->now()};
}

// For example, with C:\a and C:\b among the report's folders, a request for C:\a\x\y marks C:\a. A
// folder under none of them clears the mark, and the tab still switches.
void App::show_in_folders(const std::filesystem::path& folder) {
    if (!report) return;
    tab = Tab::Folders;
    // The tab lists the scan root's own folders; a deeper folder is found
    // in the one that holds it.
    const auto holder = std::find_if(report->folders.begin(), report->folders.end(), [&](const FolderEntry& entry) {
        return is_same_or_under(folder, entry.path.path());
    });
    if (holder == report->folders.end()) {
        shown_folder.reset();
        return;
    }
    shown_folder = holder->path.path();
    // The counter rises on every request, so asking again for the same folder is still a new
    // request.
    ++shown_folder_request;
}

// Returns the list the shown rows index into. It is null unless the rows came from a file tab that
// is still the current tab of the current report generation, so rows from a stale frame never pick
// the wrong files.
const std::vector<FileEntry>* App::shown_file_list(const ui_action::ShownRows& shown) const {
    const bool file_tab = shown.tab == Tab::LargestFiles || shown.tab == Tab::TemporaryFiles;
    if (!report || !file_tab || shown.tab != tab || shown.generation != report_generation) return nullptr;
    return shown.tab == Tab::TemporaryFiles ? &report->temporary_files : &report->largest_files;
}

void App::apply(const UiAction& action) {
    namespace a = ui_action;
    std::visit(
        Overloaded{
            [&](const a::ScanFolder& scan) { start_scan(scan.path, false); },
            [&](const a::QuickScanTemp&) {
                if (const auto temporary = services_->temporary_folder()) start_scan(*temporary, true);
            },
            [&](const a::ChooseFolder&) { choose_folder(); },
            [&](const a::StopScan&) {
                if (!scan_job) return;
                scan_job->cancel.set();
                scan_job->stopping = true;
            },
            [&](const a::RevealPath& reveal) {
                // A failure may come at once as the returned error, or later as a RevealFailed
                // reply; both end on the status line.
                const auto shown =
                    services_->reveal(reveal.path, reply_as<desktop_reply::RevealFailed, std::string>());
                if (!shown) status_message = reveal_failed(shown.error());
            },
            [&](const a::CopyPath& copy) {
                ImGui::SetClipboardText(copy.text.c_str());
                notice = Notice{std::string(tr(TextId::path_copied)), services_->now()};
            },
            [&](const a::SetSelected& set) {
                if (cleanup_job) return;
                // A click on the check box itself sets the start of the next Shift+click range.
                if (set.anchor) selection_anchor = set.path;
                if (set.selected) {
                    select(set.path);
                } else {
                    selection.erase(set.path);
                }
            },
            [&](const a::SelectRange& range) {
                if (cleanup_job) return;
                const std::vector<FileEntry>* list = shown_file_list(range.shown);
                if (list == nullptr) return;
                for (const auto& path : range_paths(*list, range.shown.rows, selection_anchor, range.path)) select(path);
                // Without an anchor, the clicked path becomes one, so the next Shift+click ranges
                // from here.
                if (!selection_anchor) selection_anchor = range.path;
            },
            [&](const a::SetTab& set) {
                tab = set.tab;
                // Any tab change drops the folder marked by show_in_folders.
                shown_folder.reset();
            },
            [&](const a::ShowSizeOnDisk& show) { size_on_disk = show.on; },
            [&](const a::SortBy& sort) {
                if (sort.column == sort_column) {
                    sort_descending = !sort_descending;
                } else {
                    sort_column = sort.column;
                    sort_descending = sort.column != ASCENDING_FIRST_COLUMN;
                }
            },
            [&](const a::SelectAllShown& all) {
                if (cleanup_job) return;
                const std::vector<FileEntry>* list = shown_file_list(all.shown);
                if (list == nullptr) return;
                // Rows out of range and files that cannot be recycled are skipped.
                for (const std::size_t row : all.shown.rows) {
                    if (row < list->size() && (*list)[row].can_recycle) select((*list)[row].path);
                }
            },
            [&](const a::ClearSelection&) {
                if (!cleanup_job) selection.clear();
            },
            [&](const a::OpenReview&) {
                if (busy() || selection.empty() || !report) return;
                // A review is refused while busy(), with nothing selected or with no report.
                // Duplicate results are passed when there are any.
                review = review_list(report, selection.paths(), duplicates ? &*duplicates : nullptr);
            },
            [&](const a::RefreshDrives&) { drives = services_->read_drives(); },
            [&](const a::ExportJson&) { export_report(); },
            [&](const a::OpenRecycleBin&) {
                const auto opened =
                    services_->open_recycle_bin(reply_as<desktop_reply::RecycleBinFailed, std::string>());
                if (!opened) status_message = recycle_bin_failed(opened.error());
            },
            [&](const a::DismissMessage&) { status_message.reset(); },
            [&](const a::DismissCleanupResult&) { cleanup_result.reset(); },
            [&](const a::CompareWithReport&) { compare_with_saved_report(); },
            [&](const a::CloseComparison&) {
                // Closing drops both the comparison shown and any comparison job still running.
                comparison.reset();
                drop_compare_job();
            },
            [&](const a::OpenMapFolder& open) { map_folder = open.path; },
            [&](const a::ShowInFolders& show) { show_in_folders(show.path); },
            [&](const a::ShowFileType& show) {
                type_filter = show.extension;
                tab = Tab::LargestFiles;
            },
            [&](const a::ClearFileType&) { type_filter.reset(); },
            [&](const a::StartCleanup&) { start_cleanup(); },
            [&](const a::CloseReview&) {
                if (!cleanup_job) review.reset();
            },
            [&](const a::StopCleanup&) {
                if (!cleanup_job) return;
                // Only requests a stop: the file in hand is finished and the rest are not
                // attempted.
                cleanup_job->stop.set();
                cleanup_job->stopping = true;
            },
            [&](const a::FindDuplicates&) { start_duplicate_search(); },
            [&](const a::StopDuplicates&) {
                if (!duplicate_job) return;
                duplicate_job->cancel.set();
                duplicate_job->stopping = true;
            },
            [&](const a::SetDuplicateFloor& set) {
                // The floor stays fixed during a search and is never set below DUPLICATE_FLOOR, so
                // a request of 0 gives DUPLICATE_FLOOR.
                if (!duplicate_job) duplicate_floor = std::max(set.floor, DUPLICATE_FLOOR);
            },
            [&](const a::KeepInGroups& keep) { keep_in_groups(keep); },
        },
        action);
}

}  // namespace tidewell
