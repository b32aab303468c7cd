#include "ui/app_services.hpp"

#include "platform/file_system.hpp"
#include "platform/shell.hpp"

namespace tidewell {
namespace {

class SystemServices final : public AppServices {
public:
    std::vector<DriveInfo> read_drives() override { return tidewell::read_drives(); }
    std::expected<void, std::string> reveal(const std::filesystem::path& path) override {
        return reveal_in_explorer(path);
    }
    std::expected<void, std::string> open_recycle_bin() override { return tidewell::open_recycle_bin(); }
    platform::DialogResult pick_folder(std::string_view title, const std::filesystem::path& start) override {
        return platform::pick_folder(title, start);
    }
    platform::DialogResult pick_save_file(std::string_view title, std::string_view file_name,
                                          std::string_view filter_name, std::string_view extension) override {
        return platform::pick_save_file(title, file_name, filter_name, extension);
    }
    platform::DialogResult pick_open_file(std::string_view title, std::string_view filter_name,
                                          std::string_view extension) override {
        return platform::pick_open_file(title, filter_name, extension);
    }
    std::optional<std::filesystem::path> temporary_folder() override { return platform::temporary_folder(); }
    std::filesystem::path default_scan_location() override { return platform::default_scan_location(); }
    Clock::time_point now() override { return Clock::now(); }
};

}  // namespace

std::unique_ptr<AppServices> make_system_services() { return std::make_unique<SystemServices>(); }

}  // namespace tidewell
