// The frame of a section reader: the first line of a vertical section and
// the keyword messages.
#include "batchlib/conf/section_messages.h"

#include <cstring>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/records/zjq_errno.h"

// Fetches the line after a section's Begin line and returns it only when it can serve as a key
// line; otherwise the caller gets null with the cause logged. The null test must come first, since
// the later tests read the line. sectionFrameFormat is independent of this and builds the printf
// format with which a reader starts its messages.
char *verticalSectionKeyLine(parsedConf *conf, const char *fn, const char *fileName, int *lineNum,
                             const char *section) {
    char *line = getNextLineConf(conf, lineNum, 1);
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", fn, fileName, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return nullptr;
    }
    if (isSectionEnd(line, fileName, lineNum, section)) {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Empty %s section", fn, fileName, *lineNum,
                   section);
        zjqerrno = ZJQE_ERROR_98;
        return nullptr;
    }
    if (std::strchr(line, '=') != nullptr) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Horizontal %s section not implemented yet; use "
                   "vertical format; section ignored",
                   fn, fileName, *lineNum, section);
        // The message comes before the skip, which is handed lineNum and may move it on.
        doSkipSection_conf(conf, lineNum, fileName, section);
        zjqerrno = ZJQE_ERROR_98;
        return nullptr;
    }
    return line;
}

std::string sectionFrameFormat(const char *reporter, const char *fileName, const char *between,
                               int line, const char *tailFmt) {
    std::string fmt = reporter;
    fmt += ": File ";
    // A null file name gives an empty text, and "a%b" goes in as "a%%b". The reporter and the
    // between text are copied as they are, so they must not hold a '%' meant as text.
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
