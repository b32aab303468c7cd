// The panels of the window. They read the App and queue UiAction values;
// they change nothing else.
#pragma once

#include <vector>

#include "ui/app.hpp"

namespace tidewell {

inline constexpr float SIDE_PANEL_WIDTH = 244.0f;

void draw_side_panel(const App& app, std::vector<UiAction>& actions);
void draw_navigation(const App& app, std::vector<UiAction>& actions);
void draw_toolbar(const App& app, std::vector<UiAction>& actions);
void draw_banners(const App& app, std::vector<UiAction>& actions);
void draw_empty_state(const App& app, std::vector<UiAction>& actions);
void draw_drive_cards(const App& app, std::vector<UiAction>& actions);
void draw_result_page(const App& app, std::vector<UiAction>& actions);

// Drive card rules, shared with the tests.
float drive_used_fraction(const DriveInfo& drive);
bool drive_holds(const DriveInfo& drive, const std::filesystem::path& location);

// The side panel's one-line summary of the current location.
std::string location_summary(const App& app);

}  // namespace tidewell
