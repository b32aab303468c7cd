// The review dialog before recycling and the banner with the cleanup's
// result. Both read the App and queue actions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/app/app.hpp"

namespace tidewell {

// Draws the dialog while `review` is present (and closes the toolkit's
// modal once it is gone); called every frame from the same place. The move
// button queues StartCleanup; Cancel and a click beside the dialog queue
// CloseReview.
void draw_review_dialog(const App& app, std::vector<UiAction>& actions);

// Drawn in the central area while `cleanup_result` is present.
void draw_cleanup_result_banner(const App& app, std::vector<UiAction>& actions);

// The texts, with " file" or " files" as the count asks.
std::string review_subtitle(std::size_t files, std::uint64_t bytes);
std::string move_button_label(std::size_t files);
std::string cleanup_headline(const RecycleOutcome& outcome);
std::string failures_heading(std::size_t failures);
// Files the shell deleted for good instead of recycling them.
std::string deleted_heading(std::size_t files, std::uint64_t bytes);
// Files in the bin without proof that they are the reviewed ones.
std::string unconfirmed_heading(std::size_t files, std::uint64_t bytes);
std::string failure_line(const RecycleFailure& failure);
// What emptying the bin gives back: before the move, and after it.
std::string review_frees_line(std::uint64_t bytes);
std::string cleanup_frees_line(std::uint64_t bytes);

}  // namespace tidewell
