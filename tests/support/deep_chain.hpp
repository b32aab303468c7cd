// A chain of folders d1/d2/…/dN below a folder of a fixture tree, with a
// file "f" and a folder "side" (holding "s") beside the way down at every
// level: whatever the listing order, the walk has something to come back
// for at each level.
#pragma once

#include <filesystem>
#include <string>

#include "support/fixture.hpp"

namespace tidewell::testing {

// Returns the deepest folder of the chain, relative to the tree's root.
inline std::filesystem::path make_chain_with_sides(const TempTree& tree, std::filesystem::path top, int levels) {
    for (int level = 1; level <= levels; ++level) {
        top /= "d" + std::to_string(level);
        tree.file(top / "f", 1);
        tree.file(top / "side" / "s", 1);
    }
    return top;
}

}  // namespace tidewell::testing
