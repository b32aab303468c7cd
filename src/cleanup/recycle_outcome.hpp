// What one cleanup reports back: the files moved to the Recycle Bin, the
// ones the system deleted for good instead, the ones in the bin without
// proof, and the ones left in place with their reasons.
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
    // Gone, but not restorable: the shell deleted them instead of recycling
    // (Windows only). Their bytes are in `deleted_bytes`, not `moved_bytes`.
    std::vector<std::filesystem::path> deleted;
    std::vector<RecycleFailure> failures;
    // Gone to the bin, but not confirmed to be the reviewed file as it was:
    // no longer in place all the same, each with its reason.
    std::vector<RecycleFailure> unconfirmed;
    std::uint64_t moved_bytes = 0;
    std::uint64_t deleted_bytes = 0;
    std::uint64_t unconfirmed_bytes = 0;
};

}  // namespace tidewell
