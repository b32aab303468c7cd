// What recycling some files gives back once the Recycle Bin is emptied: the
// space on disk of each file whose every hard link goes with them. A file
// that keeps a link outside the files frees nothing: its data stays on disk.
#pragma once

#include <cstdint>
#include <vector>

#include "scanner/records.hpp"

namespace tidewell {

struct FreedSpace {
    std::uint64_t bytes = 0;
    // For each file, in order: it keeps a link outside the files, so
    // removing it frees nothing.
    std::vector<bool> keeps_other_links;
};

// Links of one file are told by their identity; a file listed twice under
// one path counts once.
FreedSpace freed_space(const std::vector<FileEntry>& files);

}  // namespace tidewell
