// Times shown as hours, minutes and seconds.
#include "cmd/vqshow/output/hms_format.h"

#include <cstdio>

void formatHMS(char *text, long seconds, int display) {
    if (!display || text == nullptr)
        return;
    std::snprintf(text, 32, "%02ld:%02ld:%02ld", seconds / 3600, (seconds / 60) % 60, seconds % 60);
}
