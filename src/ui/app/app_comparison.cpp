// The window's side of a comparison with a saved report: asking for the
// file, starting the worker, taking its result, and starting it again when
// the report changes.
#include "core/text.hpp"
#include "core/texts.hpp"
#include "ui/app/app.hpp"

namespace tidewell {

void App::compare_with_saved_report() {
    if (!report || busy() || open_dialog_open_) return;
    open_dialog_open_ = true;
    services_->pick_open_file(tr(TextId::compare_title), "JSON", "json",
                              reply_as<desktop_reply::ReportFileChosen, platform::DialogResult>());
    take_desktop_replies();
}

void App::take(desktop_reply::ReportFileChosen& reply) {
    open_dialog_open_ = false;
    const platform::DialogResult& chosen = reply.choice;
    // A scan may have started or replaced the report while the dialog was open.
    if (!report || busy()) return;
    if (!chosen) {
        status_message = chosen.error();
        return;
    }
    if (!*chosen) return;
    status_message.reset();
    tab = Tab::Overview;
    start_comparison(**chosen, path_text(**chosen));
}

void App::start_comparison(SavedSide saved, std::string file_text) {
    drop_compare_job();
    if (!report) return;
    // The worker gets its own copy: a cleanup changes the report in place.
    ComparisonHandle handle =
        spawn_comparison(std::move(saved), std::make_shared<const ScanReport>(comparable_part(*report)));
    compare_job = CompareJob{std::move(handle.receiver), handle.cancel, std::move(file_text), report_generation};
}

void App::drop_compare_job() {
    if (compare_job) compare_job->cancel.set();
    compare_job.reset();
}

void App::poll_compare_channel() {
    if (!compare_job) return;
    std::optional<ComparisonResult> result;
    const TryReceive got = compare_job->receiver.try_receive(result);
    if (got == TryReceive::empty) return;
    CompareJob job = std::move(*compare_job);
    compare_job.reset();
    if (got == TryReceive::value && *result && job.generation != report_generation) {
        // The report changed while the worker compared: its changes are of
        // an older report. The saved report, read already, is compared again.
        start_comparison(std::move((*result)->saved), std::move(job.file_text));
        return;
    }
    if (got == TryReceive::value && *result) {
        comparison = Comparison{std::move((*result)->saved), std::move(job.file_text), std::move((*result)->changes),
                                std::move((*result)->folders), job.generation};
        return;
    }
    status_message = got == TryReceive::disconnected
                         ? std::string(tr(TextId::comparison_vanished))
                         : fill(TextId::compare_failed, {job.file_text, (*result).error()});
    // Changes of an older report are never shown, and asking again would fail again.
    if (comparison && comparison->generation != report_generation) comparison.reset();
}

void App::refresh_comparison() {
    if (!comparison) return;
    if (!report || !check_same_root(comparison->saved->report, report->root)) {
        comparison.reset();
        drop_compare_job();
        return;
    }
    if (comparison->generation == report_generation || compare_job) return;
    start_comparison(comparison->saved, comparison->file_text);
}

}  // namespace tidewell
