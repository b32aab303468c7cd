/*
 * Connects the App to the real desktop: SystemServices answers each AppServices question by
 * forwarding it to the platform layer, and make_system_services hands it out as the owning pointer
 * that launch_window builds the App with. Only two methods add logic of their own. read_drives
 * drops disks whose total size is zero and moves each remaining disk's name and mount point into a
 * DriveInfo. reveal checks that the path still exists before asking the file manager. Dialog
 * answers and late-failure callbacks are moved through unchanged.
 */
#include "ui/desktop/app_services.hpp"

#include "core/texts.hpp"
#include "platform/file_system.hpp"
#include "platform/shell.hpp"

namespace tidewell {
namespace {

class SystemServices final : public AppServices {
public:
    std::vector<DriveInfo> read_drives() const override {
        std::vector<DriveInfo> drives;
        for (platform::Disk& disk : platform::list_disks()) {
            // A drive without a size (an empty card reader) has nothing to show.
            if (disk.total_bytes == 0) continue;
            // The moves are allowed because `disk` binds to an element of the temporary vector
            // that list_disks returned, and that vector is discarded after the loop.
            drives.push_back({std::move(disk.name), std::move(disk.mount_point), disk.total_bytes, disk.free_bytes});
        }
        return drives;
    }
    std::expected<void, std::string> reveal(const std::filesystem::path& path, platform::LateFailure late) override {
        // A path that is gone is refused with the translated path_gone text, and the file manager
        // is never asked.
        if (!platform::path_exists(path)) return std::unexpected(std::string(tr(TextId::path_gone)));
        return platform::reveal_in_file_manager(path, std::move(late));
    }
    std::expected<void, std::string> open_recycle_bin(platform::LateFailure late) override {
        return platform::open_recycle_bin_folder(std::move(late));
    }
    void pick_folder(std::string_view title, const std::filesystem::path& start,
                     platform::DialogAnswer answer) override {
        platform::ask_for_folder(title, start, std::move(answer));
    }
    void pick_save_file(std::string_view title, std::string_view file_name, std::string_view filter_name,
                        std::string_view extension, platform::DialogAnswer answer) override {
        platform::ask_for_save_file(title, file_name, filter_name, extension, std::move(answer));
    }
    void pick_open_file(std::string_view title, std::string_view filter_name, std::string_view extension,
                        platform::DialogAnswer answer) override {
        platform::ask_for_open_file(title, filter_name, extension, std::move(answer));
    }
    std::optional<std::filesystem::path> temporary_folder() const override { return platform::temporary_folder(); }
    std::filesystem::path default_scan_location() const override { return platform::default_scan_location(); }
    Clock::time_point now() const override { return Clock::now(); }
};

}  // namespace

std::unique_ptr<AppServices> make_system_services() { return std::make_unique<SystemServices>(); }

}  // namespace tidewell
