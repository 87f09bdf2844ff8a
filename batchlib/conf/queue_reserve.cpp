// The reservation time of a queue: MAX_RESERVE_TIME[n] in SLOT_RESERVE and
// RESOURCE_RESERVE.
#include "batchlib/conf/queue_reserve.h"

#include <climits>
#include <cstring>
#include <string>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/section_messages.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Parses a reservation value from left to right with one moving pointer: the keyword, optional
// blanks, '[', digits, optional blanks, ']'. The first step that does not fit logs a message, sets
// zjqerrno and returns -1 through a shared helper. The hold time is written to the queue before
// its range is checked, while the attribute bits are added only after the number has been
// accepted.
constexpr unsigned kReserveBackfill = 0x80;
constexpr unsigned kReserveResources = 0x1000000;

// The result is -1 on every path, so a caller can refuse and return in one statement. With a
// single %s in the tail, arg2 stays null and the format does not consume it.
int reserveRefuse(const char *fileName, int lineNum, const char *tail, const char *arg1,
                  const char *arg2 = nullptr) {
    const std::string fmt = sectionFrameFormat("getReserve", fileName,
                                               " in section Queue ending at line ", lineNum, tail);
    logMessage(LOG_ERR, fmt.c_str(), arg1, arg2);
    zjqerrno = ZJQE_ERROR_98;
    return -1;
}

bool reserveBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int getReserve(sectKey *entry, queueInfoEnt *q, const char *fileName, int lineNum) {
    const char *value = entry->value != nullptr ? entry->value : "";
    const char *keyName = entry->key != nullptr ? entry->key : "";
    // Text before the keyword is skipped without a message, and the match is case-sensitive.
    const char *p = std::strstr(value, "MAX_RESERVE_TIME");
    if (p == nullptr)
        return reserveRefuse(fileName, lineNum,
                             "You must specify keyword MAX_RESERVE_TIME; ignoring %s", value);
    p += std::strlen("MAX_RESERVE_TIME");
    while (*p != '\0' && reserveBlank(*p)) p++;
    if (*p == '\0')
        return reserveRefuse(fileName, lineNum,
                             "you must specify a time period for MAX_RESERVE_TIME; ignoring %s",
                             keyName);
    if (*p != '[')
        return reserveRefuse(fileName, lineNum,
                             "MAX_RESERVE_TIME <%s> is specified without '['; ignoring %s", value,
                             keyName);
    const char *digits = ++p;
    while (*p >= '0' && *p <= '9') p++;
    // For "[20]" close stays at the end of the digits; for "[20 ]" it moves on to the ']', so
    // number becomes "20 " with its blank.
    const char *close = p;
    if (*p != ']') {
        if (!reserveBlank(*p))
            return reserveRefuse(fileName, lineNum,
                                 "MAX_RESERVE_TIME is specified without ']'; ignoring %s", keyName);
        while (*close != '\0' && reserveBlank(*close)) close++;
        if (*close != ']')
            return reserveRefuse(fileName, lineNum,
                                 "MAX_RESERVE_TIME is specified without ']';ignoring %s", keyName);
    }
    // Blanks before the ']' stay part of the number, which refuses them.
    const std::string number(digits, static_cast<std::size_t>(close - digits));
    q->slotHoldTime = strToIntInRange(number.c_str(), INT_MAX, 0);
    // INT_MAX doubles as the refusal mark, so the largest usable time is INT_MAX - 1. After a
    // refusal slotHoldTime still holds INT_MAX.
    if (q->slotHoldTime == INT_MAX) {
        const std::string fmt = sectionFrameFormat(
            "getReserve", fileName, " in section Queue ending at line ", lineNum,
            "Value <%s> of MAX_RESERVE_TIME for queue <%s> is not an integer between 1 and %d, "
            "inclusive; ignored.");
        logMessage(LOG_ERR, fmt.c_str(), number.c_str(), q->queue != nullptr ? q->queue : "",
                   INT_MAX - 1);
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    auto &attributes = reinterpret_cast<unsigned &>(q->queueAttributes);
    // The whole value is searched, so BACKFILL counts before or after the brackets. Or-ing keeps
    // bits that are already set.
    if (std::strstr(value, "BACKFILL") != nullptr)
        attributes |= kReserveBackfill;
    if (std::strcmp(keyName, "RESOURCE_RESERVE") == 0)
        attributes |= kReserveResources;
    return 0;
}
