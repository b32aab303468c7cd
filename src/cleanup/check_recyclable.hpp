// Proves that a reviewed file is still the very file the scan recorded, in
// the place the scan saw it, and an ordinary local file the program may
// touch. Strictly read-only; nothing is cached between runs.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "core/file_info.hpp"
#include "scanner/records.hpp"

namespace tidewell {

// Links, offline entries and cloud placeholders on the file or on a folder
// above it.
inline constexpr std::uint32_t LINK_OR_CLOUD_MASK = attribute::REPARSE_POINT | attribute::OFFLINE |
                                                    attribute::RECALL_ON_OPEN | attribute::RECALL_ON_DATA_ACCESS;
// A snapshot with any of these is no longer the ordinary file that was scanned.
inline constexpr std::uint32_t CHANGED_KIND_MASK = attribute::DIRECTORY | attribute::OFFLINE |
                                                   attribute::RECALL_ON_OPEN | attribute::RECALL_ON_DATA_ACCESS;
static_assert(LINK_OR_CLOUD_MASK == 0x00441400 && CHANGED_KIND_MASK == 0x00441010);

// When the scan began; none where that is not known.
using ScanStart = std::optional<FileTime>;

// Whether the recorded identity cannot tell the scanned file from another
// written in its place: its time holds whole seconds only, no generation
// backs it, and it falls in the second the scan began or later (or the
// scan's start is unknown). A file written within the same second could
// then get the freed inode number and the very same time.
bool identity_is_unprovable(const FileIdentity& recorded, ScanStart scan_started);

// The file's final path when it may be recycled, else the reason shown to
// the user beside it.
std::expected<std::filesystem::path, std::string> check_recyclable(const std::filesystem::path& scan_root,
                                                                   const FileEntry& entry,
                                                                   ScanStart scan_started = std::nullopt);

}  // namespace tidewell
