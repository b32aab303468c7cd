// Moves one file to the Recycle Bin: the shell's file operation on Windows,
// the freedesktop.org Trash on Linux. Nothing is ever deleted or copied.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "core/file_info.hpp"

namespace tidewell::platform {

// The eligibility check run once more immediately before the system acts:
// the file's final path, or the reason it is refused.
using RecycleRecheck = std::function<std::expected<std::filesystem::path, std::string>()>;

// Hands the file that the first check resolved to `final_path` (and whose
// recorded identity is `identity`) to the system's bin. Success means the
// system confirmed that the file reached the bin; the caller still makes
// sure that the original path is gone. On failure the file stays where it
// was and the text says why, in one line.
std::expected<void, std::string> move_to_recycle_bin(const std::filesystem::path& final_path,
                                                     const FileIdentity& identity, const RecycleRecheck& recheck);

}  // namespace tidewell::platform
