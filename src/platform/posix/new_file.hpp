// write_new_file with the closing call passed in, so that tests can make a
// close fail the way a network file system or a full quota does.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tidewell::platform::posix {

std::expected<void, std::string> write_new_file_closing_with(const std::filesystem::path& path,
                                                             std::string_view content, int (*close_file)(int));

}  // namespace tidewell::platform::posix
