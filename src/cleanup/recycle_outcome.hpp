// What one cleanup reports back: the files moved to the Recycle Bin and the
// ones left in place with their reasons.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tidewell {

struct RecycleFailure {
    std::filesystem::path path;
    std::string reason;
};

struct RecycleOutcome {
    std::vector<std::filesystem::path> moved;
    std::vector<RecycleFailure> failures;
    std::uint64_t moved_bytes = 0;
};

}  // namespace tidewell
