// Waits on events that another thread or process brings, bounded by the
// wall clock rather than by a count of tries: a loaded machine or a
// sanitizer build makes the wait longer instead of failing the test. A wait
// that runs out fails with what it waited for.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "core/channel.hpp"

namespace tidewell::testing {

// Long enough for any worker the tests start, even under sanitizers on a
// shared machine; a test waits this long only when something is broken.
inline constexpr std::chrono::seconds EVENT_TIMEOUT{60};

// How long a wait sleeps between two looks.
inline constexpr std::chrono::milliseconds WAIT_PAUSE{2};

// Looks at `done` until it holds. `done` may also do one step of the work
// it waits for, such as drawing a frame that drains a worker's channel.
// Use as ASSERT_TRUE(wait_until("the scan to end", ...)).
template <typename Done>
::testing::AssertionResult wait_until(std::string_view what, Done&& done,
                                      std::chrono::milliseconds timeout = EVENT_TIMEOUT) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return ::testing::AssertionFailure()
                   << "gave up waiting for " << what << " after "
                   << std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count() << " ms";
        }
        std::this_thread::sleep_for(WAIT_PAUSE);
    }
    return ::testing::AssertionSuccess();
}

// The channel's next value, or nullopt once every sender is gone. A value
// or the close that does not come in time fails the test and gives nullopt.
template <typename T>
std::optional<T> receive_within(Receiver<T>& receiver, std::string_view what,
                                std::chrono::milliseconds timeout = EVENT_TIMEOUT) {
    std::optional<T> value;
    const ::testing::AssertionResult came =
        wait_until(what, [&] { return receiver.try_receive(value) != TryReceive::empty; }, timeout);
    if (!came) ADD_FAILURE() << came.message();
    return value;
}

}  // namespace tidewell::testing
