// The message collector of live reconfiguration.
#include "batchlib/records/live_msg.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

int LiC_appendMsg(int level, const char *reporter, char **messageBuffer, const char *format, ...) {
    char message[LIVE_MSG_TEXT_SIZE];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(message, sizeof message, format, ap);
    va_end(ap);
    if (level < LOG_DEBUG || logClassFlags[LC2_LIVECONF])
        logMessage(level, "%s: %s", reporter != nullptr ? reporter : "", message);
    if (messageBuffer == nullptr || *messageBuffer == nullptr)
        return 0;
    char *text = *messageBuffer;
    const std::size_t used = strnlen(text, LIVE_MSG_TEXT_SIZE - 1);
    const std::size_t room = LIVE_MSG_TEXT_SIZE - 1 - used;
    const char *sep = used == 0 ? "" : "; ";
    if (used > 0 && room < 2)
        return 0;
    std::snprintf(text + used, room + 1, "%s%s", sep, message);
    return 0;
}
