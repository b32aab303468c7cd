// What the last cleanup did: how many files reached the Recycle Bin and how
// large they were, the files the shell deleted instead of recycling, the
// files in the bin without proof, and each file left in place with its reason.
#include "core/text.hpp"
#include "core/texts.hpp"
#include "scanner/format_size.hpp"
#include "ui/cleanup/cleanup_views.hpp"
#include "ui/text/format.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/scroll_area.hpp"
#include "ui/widgets/widgets.hpp"

namespace tidewell {
namespace {

std::string counted_files(std::size_t count) { return count_phrase(count, TextId::one_file, TextId::many_files); }

}  // namespace

std::string cleanup_headline(const RecycleOutcome& outcome) {
    if (outcome.moved.empty()) return std::string(tr(TextId::nothing_moved));
    return fill(TextId::moved_files, {counted_files(outcome.moved.size()), format_size(outcome.moved_bytes)});
}

std::string cleanup_frees_line(std::uint64_t bytes) { return fill(TextId::emptying_frees, {format_size(bytes)}); }

std::string failures_heading(std::size_t failures) {
    return fill(TextId::failures_heading, {counted_files(failures)});
}

std::string deleted_heading(std::size_t files, std::uint64_t bytes) {
    return fill(TextId::deleted_heading, {counted_files(files), format_size(bytes)});
}

std::string unconfirmed_heading(std::size_t files, std::uint64_t bytes) {
    return fill(TextId::unconfirmed_heading, {counted_files(files), format_size(bytes)});
}

std::string failure_line(const RecycleFailure& failure) {
    // The whole path, not shortened for display, as people know it.
    return display_path(failure.path) + " — " + failure.reason;
}

void draw_cleanup_result_banner(const App& app, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const RecycleOutcome& outcome = *app.cleanup_result;
    const bool failed = !outcome.failures.empty() || !outcome.deleted.empty() || !outcome.unconfirmed.empty();
    widgets::Card card(
        widgets::CardStyle{failed ? palette::rose_soft : palette::teal_soft, 0, 0, 12, {16, 16}, {16, 16}});
    widgets::text(fonts, cleanup_headline(outcome), 16, FontFamily::semibold, palette::ink);
    if (!outcome.moved.empty()) {
        const std::string freed = app.cleanup_frees ? cleanup_frees_line(*app.cleanup_frees) : std::string(tr(TextId::not_freed_yet));
        widgets::text(fonts, freed, 14, FontFamily::proportional, palette::muted, true);
    }
    if (!outcome.deleted.empty()) {
        widgets::vertical_space(4);
        widgets::text(fonts, deleted_heading(outcome.deleted.size(), outcome.deleted_bytes), 14,
                      FontFamily::semibold, palette::danger, true);
        scroll_area("##cleanup_deleted", card.content_width(), 80, [&] {
            for (const std::filesystem::path& path : outcome.deleted) {
                widgets::text(fonts, display_path(path), 12.5f, FontFamily::proportional, palette::ink, true);
            }
        });
    }
    if (!outcome.unconfirmed.empty()) {
        widgets::vertical_space(4);
        widgets::text(fonts, unconfirmed_heading(outcome.unconfirmed.size(), outcome.unconfirmed_bytes), 14,
                      FontFamily::semibold, palette::danger, true);
        scroll_area("##cleanup_unconfirmed", card.content_width(), 80, [&] {
            for (const RecycleFailure& failure : outcome.unconfirmed) {
                widgets::text(fonts, failure_line(failure), 12.5f, FontFamily::proportional, palette::ink, true);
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
    if (widgets::button(fonts, labelled(TextId::open_bin, "cleanup_result").c_str(), true)) actions.push_back(ui_action::OpenRecycleBin{});
    ImGui::SameLine();
    if (widgets::button(fonts, labelled(TextId::dismiss, "cleanup_result").c_str(), true)) actions.push_back(ui_action::DismissCleanupResult{});
}

}  // namespace tidewell
