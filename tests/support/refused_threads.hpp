// While one of these lives, every worker thread start is refused, as on a
// system that has run out of threads.
#pragma once

#include "core/detached_thread.hpp"

namespace tidewell::testing {

struct RefusedThreadStarts {
    RefusedThreadStarts() { refuse_thread_starts_for_testing = true; }
    ~RefusedThreadStarts() { refuse_thread_starts_for_testing = false; }
    RefusedThreadStarts(const RefusedThreadStarts&) = delete;
    RefusedThreadStarts& operator=(const RefusedThreadStarts&) = delete;
};

}  // namespace tidewell::testing
