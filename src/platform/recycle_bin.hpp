// Moves one file to the Recycle Bin: the shell's file operation on Windows,
// the freedesktop.org Trash on Linux. Nothing is ever deleted or copied by
// us; on Windows the shell itself may delete a file it cannot recycle, and
// that is reported as it happened.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/file_info.hpp"

namespace tidewell::platform {

// The eligibility check run once more immediately before the system acts:
// the file's final path, or the reason it is refused.
using RecycleRecheck = std::function<std::expected<std::filesystem::path, std::string>()>;

// What the system did with a file it took.
enum class Disposal {
    recycled,  // the file is in the bin and can be restored
    deleted,   // the shell deleted it for good instead (Windows only)
};

// Why a file did not go to the bin as asked, in one line, and whether it
// left its place all the same: in the bin but not proved to be the recorded
// file, or (Windows) gone from its path after a failure the shell reported
// without a bin item.
struct NotRecycled {
    std::string reason;
    bool left_its_place = false;
};

// The window that owns any question the system asks during a move, as an
// opaque handle; 0 for none. Read it on the window's thread and hand it to
// the worker. On Windows it comes with the window layer.
using RecycleOwner = std::uintptr_t;
RecycleOwner recycle_owner_window();

// Hands the file that the first check resolved to `final_path` (and whose
// recorded identity is `identity`) to the system's bin. Success means the
// system confirmed what became of the file; the caller still makes sure
// that the original path no longer holds the recorded file. On failure the
// file stays where it was, unless `in_bin` says otherwise.
std::expected<Disposal, NotRecycled> move_to_recycle_bin(const std::filesystem::path& final_path,
                                                         const FileIdentity& identity, const RecycleRecheck& recheck,
                                                         RecycleOwner owner = 0);

// One file of a batch: what move_to_recycle_bin takes for it.
struct RecycleRequest {
    std::filesystem::path final_path;
    FileIdentity identity;
    RecycleRecheck recheck;
};

using RecycleResult = std::expected<Disposal, NotRecycled>;

// Moves several files, each exactly as move_to_recycle_bin would, while the
// writes to disk that they can share are done once for all of them. `stop`
// is asked before each file is begun; once it says yes, that file and the
// ones after it are not begun and get no result. A file already in hand is
// always finished with its proof. One result per request, in order.
std::vector<std::optional<RecycleResult>> move_all_to_recycle_bin(const std::vector<RecycleRequest>& files,
                                                                  const std::function<bool()>& stop,
                                                                  RecycleOwner owner = 0);

}  // namespace tidewell::platform
