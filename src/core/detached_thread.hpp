// Starts the detached worker threads of the two jobs (a scan, a cleanup).
// A system that refuses a thread must not end the program: the body, and
// every sender it captured, is destroyed on the spot, so the job's channel
// closes at once and its owner reports the worker as lost.
#pragma once

#include <atomic>
#include <system_error>
#include <thread>
#include <utility>

namespace tidewell {

// Tests set this to have every start refused, as a system out of threads
// would; nothing else touches it.
inline std::atomic<bool> refuse_thread_starts_for_testing{false};

// True when `body` runs on a new detached thread; false when the system
// refused one (and `body` is gone).
template <typename Body>
bool start_detached_thread(Body body) {
    try {
        if (refuse_thread_starts_for_testing.load(std::memory_order_relaxed)) {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
        std::thread(std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

}  // namespace tidewell
