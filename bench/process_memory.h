// The benchmarks' reading of their own memory use.
#pragma once

#include <cstdlib>
#include <fstream>
#include <string>

// The resident size of this process now, in kilobytes (0 when unknown).
inline long selfRssKb() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    }
    return 0;
}
