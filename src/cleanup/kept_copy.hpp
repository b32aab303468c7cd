// The proof a duplicate needs before it moves: another copy of it is still
// where the search found it, as it was then.
#pragma once

#include <vector>

#include "scanner/records.hpp"

namespace tidewell {

// Whether one of `kept` is still an ordinary file at its path with its
// recorded identity, size and last-write time. Read-only and uncached.
bool kept_copy_remains(const std::vector<KeptCopy>& kept);

}  // namespace tidewell
