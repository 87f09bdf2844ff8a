// Timing helpers of the micro-benchmarks: the wall time of one call and the
// median of several runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

// The middle value of the runs (the upper one of an even count).
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Seconds that fn() took.
template <class Fn>
double seconds(Fn fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace bench
