// The frame of a section reader's keyword messages.
#include "batchlib/conf/section_messages.h"

std::string sectionFrameFormat(const char *reporter, const char *fileName, const char *between,
                               int line, const char *tailFmt) {
    std::string fmt = reporter;
    fmt += ": File ";
    for (const char *p = fileName ? fileName : ""; *p; ++p) {
        fmt += *p;
        if (*p == '%')
            fmt += '%';
    }
    fmt += between;
    fmt += std::to_string(line);
    fmt += ": ";
    fmt += tailFmt;
    return fmt;
}
