// Waits on events that another thread or process brings, bounded by the
// wall clock rather than by a count of tries: a loaded machine or a
// sanitizer build makes the wait longer instead of failing the test. A wait
// that runs out fails with what it waited for.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <source_location>
#include <string_view>
#include <thread>

#include "core/channel.hpp"

namespace tidewell::testing {

// Long enough for any worker the tests start, even under sanitizers on a
// shared machine; a test waits this long only when something is broken.
inline constexpr std::chrono::seconds EVENT_TIMEOUT{60};

// The pause between two looks grows from the first to the longest: quick
// events are seen at once, and a long wait does not take the processor from
// the work it waits for.
inline constexpr std::chrono::milliseconds FIRST_PAUSE{1};
inline constexpr std::chrono::milliseconds LONGEST_PAUSE{50};

// Looks at `done` until it holds. `done` may also do one step of the work
// it waits for, such as drawing a frame that drains a worker's channel.
// Use as ASSERT_TRUE(wait_until("the scan to end", ...)).
template <typename Done>
::testing::AssertionResult wait_until(std::string_view what, Done&& done,
                                      std::chrono::milliseconds timeout = EVENT_TIMEOUT) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::chrono::milliseconds pause = FIRST_PAUSE;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return ::testing::AssertionFailure() << "gave up waiting for " << what << " after " << timeout.count() << " ms";
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, LONGEST_PAUSE);
    }
    return ::testing::AssertionSuccess();
}

// The channel's next value, or nullopt once every sender is gone. A value
// or the close that does not come in time fails the test (at the caller's
// line) and gives nullopt.
template <typename T>
std::optional<T> receive_within(Receiver<T>& receiver, std::string_view what,
                                std::chrono::milliseconds timeout = EVENT_TIMEOUT,
                                std::source_location caller = std::source_location::current()) {
    std::optional<T> value;
    const ::testing::AssertionResult came =
        wait_until(what, [&] { return receiver.try_receive(value) != TryReceive::empty; }, timeout);
    if (!came) ADD_FAILURE_AT(caller.file_name(), static_cast<int>(caller.line())) << came.message();
    return value;
}

}  // namespace tidewell::testing
