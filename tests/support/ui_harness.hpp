// Drives the App without a window: a toolkit context with no renderer, a
// fixed display size, a fake desktop and a clock the test moves by hand.
#pragma once

#include <gtest/gtest.h>

#include "imgui.h"
#include "support/headless_imgui.hpp"
#include "support/wait.hpp"
#include "ui/app/app.hpp"
#include "ui/widgets/item_probe.hpp"
#include "ui/app/view_state.hpp"
#include "ui/desktop/window_launch.hpp"

namespace tidewell::testing {

struct FakeDesktop {
    std::vector<DriveInfo> drives;
    int drive_reads = 0;
    std::vector<std::filesystem::path> revealed;
    std::expected<void, std::string> reveal_result;
    int recycle_bin_opened = 0;
    std::expected<void, std::string> recycle_bin_result;
    // The last hand-over's way to report a late failure.
    platform::LateFailure late_failure;
    platform::DialogResult folder_choice = std::optional<std::filesystem::path>();
    int folder_dialogs = 0;
    std::filesystem::path folder_dialog_start;
    platform::DialogResult save_choice = std::optional<std::filesystem::path>();
    int save_dialogs = 0;
    platform::DialogResult open_choice = std::optional<std::filesystem::path>();
    int open_dialogs = 0;
    // Dialogs answer with the choices above at once, unless held: then the
    // last dialog's answer waits here for the test.
    bool hold_dialog_answers = false;
    platform::DialogAnswer held_answer;
    std::optional<std::filesystem::path> temporary;
    std::filesystem::path default_location = "/";
    AppServices::Clock::time_point now{};
};

class FakeServices final : public AppServices {
public:
    explicit FakeServices(FakeDesktop& desktop) : d_(desktop) {}
    std::vector<DriveInfo> read_drives() const override {
        ++d_.drive_reads;
        return d_.drives;
    }
    std::expected<void, std::string> reveal(const std::filesystem::path& path, platform::LateFailure late) override {
        d_.revealed.push_back(path);
        d_.late_failure = std::move(late);
        return d_.reveal_result;
    }
    std::expected<void, std::string> open_recycle_bin(platform::LateFailure late) override {
        ++d_.recycle_bin_opened;
        d_.late_failure = std::move(late);
        return d_.recycle_bin_result;
    }
    void pick_folder(std::string_view, const std::filesystem::path& start, platform::DialogAnswer answer) override {
        ++d_.folder_dialogs;
        d_.folder_dialog_start = start;
        give(d_.folder_choice, std::move(answer));
    }
    void pick_save_file(std::string_view, std::string_view, std::string_view, std::string_view,
                        platform::DialogAnswer answer) override {
        ++d_.save_dialogs;
        give(d_.save_choice, std::move(answer));
    }
    void pick_open_file(std::string_view, std::string_view, std::string_view, platform::DialogAnswer answer) override {
        ++d_.open_dialogs;
        give(d_.open_choice, std::move(answer));
    }
    std::optional<std::filesystem::path> temporary_folder() const override { return d_.temporary; }
    std::filesystem::path default_scan_location() const override { return d_.default_location; }
    Clock::time_point now() const override { return d_.now; }

private:
    void give(const platform::DialogResult& choice, platform::DialogAnswer answer) {
        if (d_.hold_dialog_answers) {
            d_.held_answer = std::move(answer);
        } else {
            answer(choice);
        }
    }

    FakeDesktop& d_;
};

class UiTest : public ::testing::Test {
protected:
    UiTest() {
        create_headless_context();
        ItemProbe::start();
    }
    // Every text style a view drew with must be one that is baked.
    void TearDown() override {
        if (!app_) return;
        for (const TextStyle& style : app_->fonts().unbaked()) {
            ADD_FAILURE() << "a view drew text at " << style.size << " points in the "
                          << (style.family == FontFamily::semibold ? "semibold" : "proportional")
                          << " family, which is not among the baked text styles";
        }
    }
    ~UiTest() override {
        ItemProbe::stop();
        ImGui::DestroyContext();
    }

    // A new App starts with fresh page state, as a new window would.
    App& app() {
        if (!app_) {
            app_ = std::make_unique<App>(std::make_unique<FakeServices>(desktop), FontSet{});
            views = ViewState{};
        }
        return *app_;
    }

    // The App as a window shell runs it, with the page state above.
    platform::WindowApp& app_window() { return window_.emplace(app(), views); }

    platform::FrameOutput frame(const platform::FrameInput& input = {}) {
        ItemProbe::clear();
        ImGui::NewFrame();
        const platform::FrameOutput output = app().update(input, views);
        ImGui::Render();
        return output;
    }

    // Finds the button by its label in a fresh frame and clicks it.
    void click(const std::string& label) {
        frame();
        click_item(ItemProbe::find(label), label);
    }

    // Clicks an unlabelled item (an invisible button) of a window.
    void click_in_window(const char* window, const char* str_id) {
        frame();
        click_item(ItemProbe::find_in_window(window, str_id), str_id);
    }

    void click_item(const ProbedItem* item, const std::string& label) {
        if (item == nullptr) {
            std::string seen;
            for (const auto& i : ItemProbe::items()) if (!i.label.empty()) seen += "[" + i.label + "] ";
            FAIL() << "no item labelled " << label << "; seen: " << seen;
        }
        const ImVec2 centre((item->min.x + item->max.x) * 0.5f, (item->min.y + item->max.y) * 0.5f);
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = centre;
        frame();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        io.MousePos = ImVec2(-1, -1);
    }

    // A press and release of `button` at a point, a frame each.
    void click_at(ImVec2 point, int button = 0) {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = point;
        frame();
        io.MouseDown[button] = true;
        frame();
        io.MouseDown[button] = false;
        frame();
    }

    void double_click_at(ImVec2 point) {
        // Long enough after any earlier click that the first one starts a new double click.
        ImGui::GetIO().MousePos = point;
        for (int i = 0; i < 30; ++i) frame();
        click_at(point);
        ImGuiIO& io = ImGui::GetIO();
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
    }

    static ImVec2 centre(const ProbedItem& item) {
        return ImVec2((item.min.x + item.max.x) * 0.5f, (item.min.y + item.max.y) * 0.5f);
    }

    bool enabled(const std::string& label) {
        frame();
        const ProbedItem* item = ItemProbe::find(label);
        EXPECT_NE(item, nullptr) << "no item labelled " << label;
        return item != nullptr && !item->disabled;
    }

    // Runs frames until the scan ends (the real scan engine works meanwhile).
    void finish_scan() {
        ASSERT_TRUE(wait_until("the scan to end", [&] {
            frame();
            return !app().scan_job;
        }));
    }

    // Runs frames until the cleanup worker's outcome has come and been taken.
    void finish_cleanup() {
        ASSERT_TRUE(wait_until("the cleanup to end", [&] {
            frame();
            return !app().cleanup_job;
        }));
    }

    FakeDesktop desktop;
    std::unique_ptr<App> app_;
    // What the pages keep beside the App: the list's filter and rows, the space map.
    ViewState views;
    std::optional<AppWindow> window_;
};

}  // namespace tidewell::testing
