// The median wall time of repeated runs of one piece of work, for the
// headless benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace tidewell::bench {

template <class F>
double median_ms(int repeats, F work) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace tidewell::bench
