// What the last cleanup did: how many files reached the Recycle Bin and how
// large they were, the files the shell deleted instead of recycling, and
// each file left in place with its reason.
#include "core/text.hpp"
#include "scanner/format_size.hpp"
#include "ui/cleanup_views.hpp"
#include "ui/palette.hpp"
#include "ui/scroll_area.hpp"
#include "ui/widgets.hpp"

namespace tidewell {
namespace {

// Shown only when at least one file was moved, since only moved files are in the bin and can be
// restored.
constexpr const char* NOT_FREED_YET =
    "This space is not freed until you empty the Recycle Bin in Windows. Until then, you can restore any of these "
    "files.";

// Puts the number before the matching suffix: a count of 1 gives "1 file", and 3 gives "3 files".
// Zero takes the plural, as in "0 files".
std::string counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

}  // namespace

std::string cleanup_headline(const RecycleOutcome& outcome) {
    // An empty moved list gets its own sentence instead of reading "Moved 0 files".
    if (outcome.moved.empty()) return "No files were moved to the Recycle Bin";
    return "Moved " + counted(outcome.moved.size(), " file", " files") + " (" + format_size(outcome.moved_bytes) +
           ") to the Recycle Bin";
}

std::string failures_heading(std::size_t failures) {
    return counted(failures, " file", " files") + " could not be moved and were left in place:";
}

// The count also picks the pronouns. One file reads "moving it … It cannot be restored:", and two
// read "moving them … They cannot be restored:".
std::string deleted_heading(std::size_t files, std::uint64_t bytes) {
    return "Windows deleted " + counted(files, " file", " files") + " (" + format_size(bytes) +
           ") permanently instead of moving " + (files == 1 ? "it" : "them") +
           " to the Recycle Bin. " + (files == 1 ? "It" : "They") + " cannot be restored:";
}

std::string failure_line(const RecycleFailure& failure) {
    // The path as stored, not shortened for display.
    return path_text(failure.path) + " — " + failure.reason;
}

void draw_cleanup_result_banner(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    // cleanup_result is dereferenced without a check, so it must be present whenever this is
    // called.
    const RecycleOutcome& outcome = *app.cleanup_result;
    // The card turns rose when anything was left in place or deleted permanently. It stays teal
    // otherwise, including when nothing was moved at all.
    const bool failed = !outcome.failures.empty() || !outcome.deleted.empty();
    widgets::Card card(
        widgets::CardStyle{failed ? palette::rose_soft : palette::teal_soft, 0, 0, 12, {16, 16}, {16, 16}});
    widgets::text(fonts, cleanup_headline(outcome), 16, FontFamily::semibold, palette::ink);
    if (!outcome.moved.empty()) widgets::text(fonts, NOT_FREED_YET, 14, FontFamily::proportional, palette::muted, true);
    if (!outcome.deleted.empty()) {
        widgets::vertical_space(4);
        widgets::text(fonts, deleted_heading(outcome.deleted.size(), outcome.deleted_bytes), 14,
                      FontFamily::semibold, palette::danger, true);
        // Each list scrolls within its own fixed height (80 pixels for deleted files, 120 for
        // failures) under a distinct ID, so a long list cannot stretch the banner.
        scroll_area("##cleanup_deleted", card.content_width(), 80, [&] {
            for (const std::filesystem::path& path : outcome.deleted) {
                widgets::text(fonts, path_text(path), 12.5f, FontFamily::proportional, palette::ink, true);
            }
        });
    }
    if (!outcome.failures.empty()) {
        widgets::vertical_space(4);
        widgets::text(fonts, failures_heading(outcome.failures.size()), 14, FontFamily::semibold, palette::danger);
        scroll_area("##cleanup_failures", card.content_width(), 120, [&] {
            for (const RecycleFailure& failure : outcome.failures) {
                widgets::text(fonts, failure_line(failure), 12.5f, FontFamily::proportional, palette::ink, true);
            }
        });
    }
    widgets::vertical_space(4);
    // The "##cleanup_result" suffix keeps these buttons' IDs apart from other buttons with the
    // same visible label, without showing the suffix.
    if (widgets::button(fonts, "Open Recycle Bin##cleanup_result", true)) actions.push_back(ui_action::OpenRecycleBin{});
    ImGui::SameLine();
    if (widgets::button(fonts, "Dismiss##cleanup_result", true)) actions.push_back(ui_action::DismissCleanupResult{});
}

}  // namespace tidewell
