// The central area: the page's title and introduction, the toolbar, the
// banners, then the page of the current tab.
#include "core/texts.hpp"
#include "ui/widgets/palette.hpp"
#include "ui/widgets/widgets.hpp"
#include "ui/window/views.hpp"

namespace tidewell {
namespace {

using widgets::text;

// What the page of each tab is for, under its title.
TextId tab_introduction(Tab tab) {
    switch (tab) {
        case Tab::Overview:
            return TextId::intro_overview;
        case Tab::LargestFiles:
            return TextId::intro_largest_files;
        case Tab::TemporaryFiles:
            return TextId::intro_temporary_files;
        case Tab::Folders:
            return TextId::intro_folders;
        case Tab::SpaceMap:
            return TextId::intro_space_map;
        case Tab::Duplicates:
            break;
    }
    return TextId::intro_duplicates;
}

}  // namespace

void draw_result_page(const App& app, ViewState& views, float bottom_inset, std::vector<UiAction>& actions) {
    const FontSet& fonts = app.fonts();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The page scrolls when even the shortest Overview area or list table
    // leaves no room for the banners above it.
    widgets::begin_panel("##result_page", ImVec2(viewport->WorkPos.x + SIDE_PANEL_WIDTH, viewport->WorkPos.y),
                         ImVec2(viewport->WorkSize.x - SIDE_PANEL_WIDTH, viewport->WorkSize.y - bottom_inset), palette::canvas,
                         34, 28, 20, widgets::PanelScroll::vertical);

    text(fonts, tr(tab_title(app.tab)), 30, FontFamily::semibold, palette::ink);
    text(fonts, tr(tab_introduction(app.tab)), 14.5f, FontFamily::proportional, palette::muted, true);
    widgets::vertical_space(14);
    draw_toolbar(app, actions);
    widgets::vertical_space(14);
    draw_banners(app, actions);

    if (app.tab == Tab::Overview) {
        draw_overview_page(app, actions);
    } else if (app.tab == Tab::SpaceMap) {
        draw_space_map_page(app, views.space_map, actions);
    } else if (app.tab == Tab::Duplicates) {
        draw_duplicates_page(app, actions);
    } else {
        draw_list_page(app, views.list, actions);
    }
    draw_notice_overlay(app);
    ImGui::End();
}

}  // namespace tidewell
