// A desktop that does nothing, for code that needs an App but none of its services.
#pragma once

#include <filesystem>

#include "ui/desktop/app_services.hpp"

namespace tidewell::testing {

class NullServices final : public AppServices {
public:
    std::vector<DriveInfo> read_drives() const override { return {}; }
    std::expected<void, std::string> reveal(const std::filesystem::path&, platform::LateFailure) override { return {}; }
    std::expected<void, std::string> open_recycle_bin(platform::LateFailure) override { return {}; }
    void pick_folder(std::string_view, const std::filesystem::path&, platform::DialogAnswer answer) override {
        answer(std::nullopt);
    }
    void pick_save_file(std::string_view, std::string_view, std::string_view, std::string_view,
                        platform::DialogAnswer answer) override {
        answer(std::nullopt);
    }
    void pick_open_file(std::string_view, std::string_view, std::string_view, platform::DialogAnswer answer) override {
        answer(std::nullopt);
    }
    std::optional<std::filesystem::path> temporary_folder() const override { return std::nullopt; }
    std::filesystem::path default_scan_location() const override { return "/"; }
    Clock::time_point now() const override { return {}; }
};

}  // namespace tidewell::testing
