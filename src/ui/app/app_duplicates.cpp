// The window's side of a search for duplicates: starting and polling the
// worker, the keep rules, and the selection guard that always leaves one
// copy of every group out.
#include "core/text.hpp"
#include "core/texts.hpp"
#include "ui/app/app.hpp"
#include "ui/duplicates/duplicate_choice.hpp"

namespace tidewell {

void App::start_duplicate_search() {
    if (busy() || review || !report || !report->duplicate_candidates) return;
    DuplicateSearchHandle handle = spawn_duplicate_search(report->duplicate_candidates, duplicate_floor);
    duplicate_job = DuplicateJob{std::move(handle.receiver), DuplicateProgress{}, handle.cancel, false};
    status_message.reset();
}

void App::poll_duplicate_channel() {
    while (duplicate_job) {
        std::optional<DuplicateMessage> message;
        const TryReceive got = duplicate_job->receiver.try_receive(message);
        if (got == TryReceive::empty) return;
        if (got == TryReceive::disconnected) {
            duplicate_job.reset();
            status_message = std::string(tr(TextId::duplicates_vanished));
            return;
        }
        if (const auto* progress = std::get_if<DuplicateProgress>(&message->value)) {
            duplicate_job->progress = *progress;
            continue;
        }
        duplicate_job.reset();
        duplicates = std::move(*std::get<std::unique_ptr<DuplicateSearch>>(message->value));
        duplicate_index_ = std::make_shared<const DuplicateIndex>(*duplicates);
        ++report_generation;
    }
}

bool App::select(const std::filesystem::path& file) {
    if (duplicates && duplicate_index_ && selects_last_copy(*duplicates, *duplicate_index_, selection.paths(), file)) {
        notice = Notice{fill(TextId::last_copy_stays, {path_text(file.filename())}), services_->now()};
        return false;
    }
    selection.insert(file);
    return true;
}

void App::keep_in_groups(const ui_action::KeepInGroups& keep) {
    if (cleanup_job || !duplicates || keep.generation != report_generation) return;
    const std::size_t first = keep.group.value_or(0);
    const std::size_t end = keep.group ? std::min(first + 1, duplicates->groups.size()) : duplicates->groups.size();
    for (std::size_t g = first; g < end; ++g) {
        const DuplicateGroup& group = duplicates->groups[g];
        const auto kept = keep.rule == KeepRule::this_copy
                              ? (keep.copy < group.copies.size() ? std::optional(keep.copy) : std::nullopt)
                              : kept_copy(group, keep.rule, keep.folder);
        if (!kept) continue;
        // The kept copy leaves the selection first, so the others can all go in.
        for (const CompactPath& link : group.copies[*kept].paths) selection.erase(link.path());
        for (std::size_t c = 0; c < group.copies.size(); ++c) {
            if (c != *kept && group.copies[c].can_recycle) selection.insert(group.copies[c].paths.front().path());
        }
    }
}

void App::drop_moved_duplicates(const PathSet& moved) {
    if (!duplicates || !drop_moved(*duplicates, moved)) return;
    duplicate_index_ = std::make_shared<const DuplicateIndex>(*duplicates);
}

}  // namespace tidewell
