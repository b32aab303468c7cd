// The system queries behind the recycle eligibility check. Attributes are
// the shared FILE_ATTRIBUTE_* vocabulary of core/file_info.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace tidewell::platform {

// Whether the root of a mounted volume counts as a link. Inside a scanned
// folder a mount (a bind mount included) leads to another place, as a
// junction does; the volume that holds the scanned folder itself is where
// the files live.
enum class MountRoots { ordinary, as_links };

// The path's own attributes, links not followed. On Linux a symlink reads
// as a reparse point, a FIFO, socket or device as offline and device, and with
// MountRoots::as_links the root of a mount as a reparse point too. Windows
// reports its reparse points as they are whatever `mount_roots` says.
std::expected<std::uint32_t, std::string> read_own_attributes(const std::filesystem::path& path,
                                                              MountRoots mount_roots);

// Whether a final path lies on a local drive: on Windows a drive-letter
// path (never a UNC share); on Linux a file system that is not a network
// or remote one.
std::expected<bool, std::string> is_on_local_drive(const std::filesystem::path& final_path);

}  // namespace tidewell::platform
