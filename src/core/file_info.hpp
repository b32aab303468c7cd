// The OS-neutral vocabulary for file metadata. Both platform layers speak
// it: attributes are the Windows FILE_ATTRIBUTE_* bits (the POSIX layer
// synthesises them) and times are Windows file times, so the scan engine and
// the recycle checks are one piece of code on both targets.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>

namespace tidewell {

// 100-nanosecond ticks since 1601-01-01 UTC.
using FileTime = std::uint64_t;

// Seconds between 1601-01-01 and 1970-01-01.
inline constexpr std::uint64_t FILE_TIME_UNIX_EPOCH_SECONDS = 11644473600ULL;
inline constexpr std::uint64_t FILE_TIME_TICKS_PER_SECOND = 10'000'000ULL;

// The system clock (UTC wall clock) as a file time.
inline FileTime file_time_now() {
    const auto since_unix = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(since_unix).count() / 100;
    return static_cast<FileTime>(ticks) + FILE_TIME_UNIX_EPOCH_SECONDS * FILE_TIME_TICKS_PER_SECOND;
}

namespace attribute {
inline constexpr std::uint32_t READONLY = 0x1;
inline constexpr std::uint32_t DIRECTORY = 0x10;
// Reserved for the system on Windows; the POSIX layer marks FIFOs, sockets
// and devices with it where a check must tell them from offline files.
inline constexpr std::uint32_t DEVICE = 0x40;
inline constexpr std::uint32_t REPARSE_POINT = 0x400;
inline constexpr std::uint32_t OFFLINE = 0x1000;
inline constexpr std::uint32_t RECALL_ON_OPEN = 0x40000;
inline constexpr std::uint32_t RECALL_ON_DATA_ACCESS = 0x400000;
// Cloud placeholders and offline entries: never read, never entered.
inline constexpr std::uint32_t CLOUD_OR_OFFLINE = RECALL_ON_DATA_ACCESS | RECALL_ON_OPEN | OFFLINE;
// A snapshot with any of these bits is not an ordinary file the scan can vouch for.
inline constexpr std::uint32_t NOT_A_PLAIN_FILE = REPARSE_POINT | CLOUD_OR_OFFLINE | DIRECTORY;
}  // namespace attribute

namespace reparse_tag {
inline constexpr std::uint32_t NAME_SURROGATE_BIT = 0x20000000;
inline constexpr std::uint32_t MOUNT_POINT = 0xA0000003;
inline constexpr std::uint32_t SYMLINK = 0xA000000C;
}  // namespace reparse_tag

// What an entry's own metadata says, links not followed.
struct EntryMetadata {
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;
    std::uint64_t bytes = 0;
    FileTime modified = 0;
    // The space the file takes on its volume (blocks or clusters it holds),
    // which a sparse or compressed file keeps below `bytes`; and its number
    // of hard links, 0 where the listing does not say.
    std::uint64_t allocated_bytes = 0;
    std::uint32_t links = 0;

    bool is_directory() const { return (attributes & attribute::DIRECTORY) != 0; }
    bool is_reparse_point() const { return (attributes & attribute::REPARSE_POINT) != 0; }
};

// What makes a file the same file later: its volume, its index there, and
// on Linux its birth time. Linux hands a freed inode number to the next new
// file and lets an owner set the mtime back, so device and inode alone can
// name a replacement; the birth time (the change time on file systems that
// report none) cannot be set. Windows leaves it 0: an NTFS file index holds
// a sequence number that changes whenever the index is reused.
struct FileIdentity {
    std::uint64_t volume_serial = 0;
    std::uint64_t file_index = 0;
    FileTime birth_time = 0;
    // Where the time above is only whole seconds (no birth time, or a
    // coarse one) and the file system keeps one: the inode's generation,
    // which changes when its number passes to a new file. A later reading
    // of the same file reads it too, so that identities compare as a whole.
    std::optional<std::uint32_t> generation{};

    auto operator<=>(const FileIdentity&) const = default;
};

// A file's state read through its own handle.
struct FileSnapshot {
    std::uint32_t attributes = 0;
    std::uint32_t reparse_tag = 0;
    std::uint64_t bytes = 0;
    FileTime modified = 0;
    FileIdentity identity;
    // When the file's inode last changed, where the system says (else 0).
    FileTime changed = 0;
    // The identity still lacks its generation: a listing leaves it unread,
    // as reading it opens the file, and only the files the scan keeps have
    // it read afterwards (scanner/completed_identity.hpp).
    bool generation_deferred = false;
};

}  // namespace tidewell
