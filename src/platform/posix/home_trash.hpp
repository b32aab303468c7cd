// The user's home Trash, shared by the move to the Trash and the window's
// "Open Recycle Bin", so that both mean the same folder.
#pragma once

#include <string>

namespace tidewell::platform::posix {

// $XDG_DATA_HOME/Trash when XDG_DATA_HOME is absolute (a relative one is
// ignored), else ~/.local/share/Trash with the home from HOME or the
// password database; empty when there is no home at all.
std::string home_trash_folder();

// mkdir -p with new folders readable by the owner only, each synced into
// its parent; 0 or an errno.
int make_private_folders(const std::string& path);

// fsync of an open folder. Where the descriptor only names the folder (one
// we may not read), the file system of `same_file_system_fd` is synced
// instead, else the whole system. 0 or an errno.
int sync_folder(int fd, int same_file_system_fd = -1);

}  // namespace tidewell::platform::posix
