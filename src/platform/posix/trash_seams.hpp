// Test seams of the move to the Trash. Empty in normal runs, where each
// costs one test of an empty function object.
#pragma once

#include <functional>

namespace tidewell::platform::posix {

// The steps of one move, in order. A hook sees each step as it is reached.
enum class TrashStep {
    folders_ready,  // the Trash folders exist, nothing written yet
    info_created,   // the info file exists under its temporary name, still empty
    info_written,   // the info file is complete under its temporary name; its sync comes next
    info_linked,    // the info file has its final name, and info/ is synced
    checked,        // the last check passed; the rename comes next
    renamed,        // the file is in the Trash, not yet verified
    verified,       // the trashed file proved to be the recorded one
    synced,         // files/ and the source folder are synced; the move counts
};

// Called at each step. A non-zero return is an errno that the step's system
// call then reports instead of running: the write at info_created, the sync
// at info_written, the link at info_linked, the rename at checked.
// Elsewhere the return is ignored.
extern std::function<int(TrashStep)> trash_step_hook;

// What a move syncs to disk, in the order it must happen.
enum class TrashSync {
    new_folder,     // the parent of a Trash folder that was just created
    info_file,      // the info file's data (several of one Trash folder together), before it gets its final name
    info_folder,    // info/, holding the final name, before the rename
    files_folder,   // files/, after the rename
    source_folder,  // the folder the file left, after the rename
};

// Called right before each sync.
extern std::function<void(TrashSync)> trash_sync_hook;

// File systems where a shared sync was found slow sync each info file on
// its own from then on; tests start again from none.
void forget_slow_whole_system_syncs();

// When set and non-zero, the errno that every link() of an info file fails
// with instead of running: a file system without hard links (exFAT, FAT).
extern std::function<int()> trash_link_error_hook;

}  // namespace tidewell::platform::posix
