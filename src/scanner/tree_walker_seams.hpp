// Test seam of the read-ahead walk. Empty in normal runs, where it costs one
// test of an empty function object per chunk of a shared metadata read.
#pragma once

#include <functional>

namespace tidewell {

// Called before each chunk of a big batch's metadata is read, with whether
// the helper thread reads it and whether that thread joined the other's
// read (else it listed the batch itself). A throw acts as a read that
// failed there.
extern std::function<void(bool on_helper, bool joining)> metadata_chunk_hook;

}  // namespace tidewell
