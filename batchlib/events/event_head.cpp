#include "batchlib/events/event_head.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// A scratch buffer as long as the line: on the stack for short lines.
class evHeadScratch {
  public:
    explicit evHeadScratch(std::size_t need) {
        if (need <= sizeof small_) {
            buf_ = small_;
        } else {
            heap_ = static_cast<char *>(std::malloc(need));
            buf_ = heap_;
        }
    }
    ~evHeadScratch() { std::free(heap_); }
    evHeadScratch(const evHeadScratch &) = delete;
    evHeadScratch &operator=(const evHeadScratch &) = delete;
    char *get() const { return buf_; }

  private:
    char small_[512];
    char *heap_ = nullptr;
    char *buf_ = nullptr;
};

int evHeadFault(const evHeadRules &rules, int textBit, const char *text) {
    if (rules.texts & textBit) {
        std::memset(eventErrMsg, 0, sizeof eventErrMsg);
        std::snprintf(eventErrMsg, sizeof eventErrMsg, "%s", text);
    }
    return ZJQE_EVENT_FORMAT;
}

}  // namespace

int parseEventHead(char *line, logRec *rec, const evHeadRules &rules, char **body) {
    eventStateReset(line);
    if (!line || !rec)
        return evHeadFault(rules, EV_HEAD_TEXT_NAME, "bad eventName");
    const std::size_t lineLen = std::strlen(line);
    evHeadScratch scratch(lineLen + 1);
    char *buf = scratch.get();
    if (!buf)
        return ZJQE_NO_MEM;

    // The name, followed by more text.
    char name[EVENT_NAME_MAX + 1];
    int n = readQuotedStr(line, buf);
    if (n < 0 || std::strlen(buf) > static_cast<std::size_t>(EVENT_NAME_MAX))
        return evHeadFault(rules, EV_HEAD_TEXT_NAME, "bad eventName");
    std::memcpy(name, buf, std::strlen(buf) + 1);
    char *cursor = line + n;
    if (*cursor == '\0')
        return evHeadFault(rules, EV_HEAD_TEXT_NAME, "bad eventName");
    ++cursor;
    if (*cursor == '\0')
        return evHeadFault(rules, EV_HEAD_TEXT_VERSION, "bad eventVersion");

    // The version text.
    n = readQuotedStr(cursor, buf);
    if (n < 0 || std::strlen(buf) > static_cast<std::size_t>(EVENT_VERSION_MAX))
        return evHeadFault(rules, EV_HEAD_TEXT_VERSION, "bad eventVersion");
    std::memcpy(rec->version, buf, std::strlen(buf) + 1);
    cursor += n;
    if (*cursor != '\0')
        ++cursor;

    if (rules.order == EV_HEAD_VERSION_FIRST) {
        curEventVersion = versionTextToNum(rec->version);
        if (!(curEventVersion > 0.0f))
            return evHeadFault(rules, EV_HEAD_TEXT_VERSION_VALUE, "bad eventVersion");
    }

    // The time, a signed 32-bit decimal, as "%d%n" reads it.
    char *end = nullptr;
    const long t = std::strtol(cursor, &end, 10);
    if (end == cursor) {
        if (rules.debugLines)
            logMessage(LOG_DEBUG2, "%s: get event time stamp fail", rules.func);
        return evHeadFault(rules, EV_HEAD_TEXT_TIME, "bad eventTimeStamp");
    }
    const auto time32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(t));
    rec->eventTime = time32;
    cursor = end;
    if (*cursor != '\0')
        ++cursor;

    std::snprintf(eventErrMsg, sizeof eventErrMsg, "%s %d", name, time32);

    if (rules.order == EV_HEAD_PREFIX_FIRST) {
        curEventVersion = versionTextToNum(rec->version);
        if (!(curEventVersion > 0.0f)) {
            if (rules.debugLines)
                logMessage(LOG_DEBUG2, "%s: get event version error", rules.func);
            return evHeadFault(rules, EV_HEAD_TEXT_VERSION_VALUE, "bad eventVersion");
        }
    }

    int isJob = 0;
    rec->type = getEventTypeByName(name, &isJob);
    if (rec->type < 0)
        return ZJQE_UNKNOWN_EVENT;
    if (body)
        *body = cursor;
    return 0;
}

int zjq_readeventrecord(char *line, logRec *rec) {
    static const char fn[] = "zjq_readeventrecord";
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: Entering ...", fn);
    if (!line || !rec) {
        logMessage(LOG_DEBUG2, "%s: line or logRec is NULL", fn);
        return -1;
    }
    std::memset(rec, 0, sizeof *rec);
    eventStateReset(line);
    if (*line == '\0') {
        zjqerrno = ZJQE_EVENT_FORMAT;
        return -1;
    }
    const evHeadRules rules{EV_HEAD_PREFIX_FIRST, 0, fn, 1};
    char *body = nullptr;
    const int rc = parseEventHead(line, rec, rules, &body);
    if (rc != 0) {
        zjqerrno = rc;
        return -1;
    }
    zjqerrno = 0;
    readEventRecord(body, rec);
    if (zjqerrno != 0) {
        logMessage(LOG_DEBUG2, "%s: readEventRecord fail", fn);
        return -1;
    }
    return 0;
}
