// Test seams of the move to the Trash. Empty in normal runs, where each
// costs one test of an empty function object.
#pragma once

#include <functional>

namespace tidewell::platform::posix {

// The steps of one move, in order. A hook sees each step as it is reached.
enum class TrashStep {
    folders_ready,  // the Trash folders exist, nothing written yet
    info_created,   // the info file exists, still empty
    info_written,   // the info file is complete and closed
    checked,        // the last check passed; the rename comes next
    renamed,        // the file is in the Trash, not yet verified
    verified,       // the trashed file proved to be the recorded one
};

// Called at each step. A non-zero return is an errno that the step's system
// call then reports instead of running: the write at info_created, the close
// at info_written, the rename at checked. Elsewhere the return is ignored.
extern std::function<int(TrashStep)> trash_step_hook;

}  // namespace tidewell::platform::posix
