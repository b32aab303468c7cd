// A listing reads each file's identity without opening the file, so the
// part that takes an open (the inode's generation, where the identity's
// time is whole seconds) is left out. Only the files a scan keeps, those
// the cleanup may ever move or the search for duplicates may read, have it
// read after the walk, one open each instead of one per file.
//
// The file may have been replaced since it was listed: the late read keeps
// what it reads only while the file is provably the one listed, else the
// file keeps no identity and the cleanup refuses it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/file_info.hpp"
#include "core/text.hpp"
#include "scanner/records.hpp"

namespace tidewell {

// What the listing read of a file whose generation it left out.
struct ListedFile {
    FileIdentity identity;
    std::uint64_t bytes = 0;
    FileTime modified = 0;
    FileTime changed = 0;
};

// The identity of the file at `path`, generation included, when the file
// there is still a plain file with the listed volume, index, birth time,
// size, last-write time and change time (nothing about the inode changed
// since it was listed); none otherwise.
std::optional<FileIdentity> completed_identity(const std::filesystem::path& path, const ListedFile& listed);

// A file due for the late read and, once read, what completed_identity
// found: none when it is no longer provably the file listed, or when a
// cancel left it unread.
struct LateRead {
    NativeView path;  // held by the caller while it is read
    ListedFile listed;
    std::optional<FileIdentity> identity;
};

// Reads every file of `reads`; once `cancel` is set, those left stay
// unread. The caller runs `meanwhile` first and then reads; with
// `second_thread` (and enough files to be worth a thread) a helper thread
// starts reading at once, beside `meanwhile` and then beside the caller.
void read_late_identities(std::vector<LateRead>& reads, const CancelFlag& cancel, bool second_thread,
                          const std::function<void()>& meanwhile);

}  // namespace tidewell
