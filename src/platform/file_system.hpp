// File-system queries and the one write the program makes (a new report
// file). Metadata is reported in the shared vocabulary of core/file_info.hpp.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_info.hpp"

namespace tidewell::platform {

// The entry's own metadata, links not followed. Used for a scan root, so a
// mount point is reported as the folder it is.
std::expected<EntryMetadata, std::string> read_entry_metadata(const std::filesystem::path& path);

// Opens the file for attributes only, neither following a link nor waking a
// cloud file, and reads its state through that handle.
std::expected<FileSnapshot, std::string> read_file_identity(const std::filesystem::path& path);

// The file's number of hard links, links not followed; nullopt when it
// cannot be read. For the few files whose listing did not say.
std::optional<std::uint32_t> read_link_count(const std::filesystem::path& path);

// The system's final path of the folder (links resolved, absolute).
std::expected<std::filesystem::path, std::string> canonical_path(const std::filesystem::path& path);

// An existing directory, links followed; false when it cannot be examined.
bool is_existing_directory(const std::filesystem::path& path);

// The system temporary folder as configured (not canonicalised).
std::optional<std::filesystem::path> temporary_folder();

// A small file read whole, with its size and last-write time.
struct FileContent {
    std::string bytes;         // empty when the file is larger than the limit
    std::uint64_t size = 0;
    FileTime modified = 0;
    bool over_limit = false;   // larger than the limit: not read at all
};

// Reads a regular file of at most `max_bytes`; a larger one is reported by
// its size alone, so nobody holds an unexpectedly huge file in memory.
std::expected<FileContent, std::string> read_small_file(const std::filesystem::path& path, std::uint64_t max_bytes);

// Creates `path` as a new file (never replacing anything that exists) and
// writes all of `content` to it.
std::expected<void, std::string> write_new_file(const std::filesystem::path& path, std::string_view content);

}  // namespace tidewell::platform
