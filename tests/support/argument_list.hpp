// Command-line arguments as the parser receives them, each with the same
// text as typed and as decoded.
#pragma once

#include <initializer_list>
#include <vector>

#include "platform/console.hpp"

namespace tidewell::testing {

inline std::vector<platform::Argument> args(std::initializer_list<const char*> texts) {
    std::vector<platform::Argument> out;
    for (const char* t : texts) out.push_back({t, t});
    return out;
}

}  // namespace tidewell::testing
