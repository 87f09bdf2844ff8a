// Times shown as hours, minutes and seconds.
#include "cmd/vqshow/output/hms_format.h"

#include <cstdio>

void formatHMS(char *text, long seconds, int display) {
    if (!display || text == nullptr)
        return;
    std::snprintf(text, 32, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}

void formatHMSFloat(char *text, double seconds, int display) {
    if (!display || text == nullptr)
        return;
    long whole = static_cast<long>(seconds);
    // The rounded-up second is added before splitting, so 59.5 seconds is
    // one minute rather than a seconds field of 60.
    // A tenth written in binary may fall a hair short of 0.1.
    if (seconds - static_cast<double>(whole) >= 0.1 - 1e-6)
        ++whole;
    formatHMS(text, whole, 1);
}
