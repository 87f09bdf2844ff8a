// The reservation -exec option parser and the deep copy of its record.
#include "batchlib/rsv/rsv_exec_cmd.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr int kExecSyntax = 306;     // "Bad syntax in Advance Reservation -exec option string"
constexpr int kExecEventType = 307;  // "Unknown Advance Reservation event type"

bool execBlank(char c) {
    return c == ' ' || c == '\t';
}

const char *execSkipBlanks(const char *p) {
    while (execBlank(*p)) p++;
    return p;
}

}  // namespace

int parseRsvEventShift(const char **cursor, int type, int *hasShift, int **shift) {
    if (cursor == nullptr || *cursor == nullptr || **cursor != '[' || (type != 1 && type != 2) ||
        hasShift == nullptr || shift == nullptr)
        return ZJQE_INTERNAL;
    const char *p = execSkipBlanks(*cursor + 1);
    if (std::strncmp(p, "shift", 5) != 0)
        return kExecSyntax;
    p = execSkipBlanks(p + 5);
    if (*p != '=')
        return kExecSyntax;
    p = execSkipBlanks(p + 1);
    // The number runs to a blank or the "]"; a longer run than any int
    // takes is out of range anyway.
    char number[24];
    std::size_t n = 0;
    while (*p != '\0' && *p != ']' && !execBlank(*p)) {
        if (n + 1 >= sizeof number)
            return kExecSyntax;
        number[n++] = *p++;
    }
    number[n] = '\0';
    if (n == 0)
        return kExecSyntax;
    const int value = strToIntInRange(number, 2147483647, -2147483647);
    if (value == 2147483647)
        return kExecSyntax;
    p = execSkipBlanks(p);
    if (*p != ']')
        return kExecSyntax;
    int *cell = static_cast<int *>(std::malloc(sizeof(int)));
    if (cell == nullptr)
        return ZJQE_NO_MEM;
    *cell = value;
    *shift = cell;
    *hasShift = 1;
    *cursor = p + 1;
    return 0;
}

int parseRsvExecCmd(const char *text, rsvExecCmd **cmd) {
    if (cmd == nullptr || *cmd != nullptr)
        return ZJQE_QWZ_LIB;
    if (text == nullptr || *text == '\0')
        return 0;
    const char *eq = std::strrchr(text, '=');
    if (eq == nullptr)
        return kExecSyntax;
    const char *command = execSkipBlanks(eq + 1);
    if (*command == '\0')
        return kExecSyntax;
    int numEvents = 1;
    for (const char *p = text; p < eq; p++)
        if (*p == ',')
            numEvents++;

    auto *rec = static_cast<rsvExecCmd *>(std::calloc(1, sizeof(rsvExecCmd)));
    if (rec == nullptr)
        return ZJQE_NO_MEM;
    rec->events = static_cast<rsvExecEvent *>(
        std::calloc(static_cast<std::size_t>(numEvents), sizeof(rsvExecEvent)));
    rec->command = strdup(command);
    if (rec->events == nullptr || rec->command == nullptr) {
        freeRsvExecCmd(&rec);
        return ZJQE_NO_MEM;
    }
    rec->numEvents = numEvents;
    int rc = 0;
    const char *p = text;
    for (int i = 0; i < numEvents && rc == 0; i++) {
        rsvExecEvent &ev = rec->events[i];
        p = execSkipBlanks(p);
        if (std::strncmp(p, "post", 4) == 0) {
            ev.type = 2;
            p += 4;
        } else if (std::strncmp(p, "pre", 3) == 0) {
            ev.type = 1;
            p += 3;
        } else {
            rc = kExecSyntax;
            break;
        }
        p = execSkipBlanks(p);
        if (*p == '[') {
            rc = parseRsvEventShift(&p, ev.type, &ev.hasShift, &ev.shift);
            if (rc != 0)
                break;
        }
        p = execSkipBlanks(p);
        // A shift may hold the last "=" itself: the event must end before it.
        if (i + 1 < numEvents) {
            if (p >= eq || *p != ',')
                rc = kExecSyntax;
            else
                p++;
        } else if (p != eq) {
            rc = kExecSyntax;
        }
    }
    if (rc != 0) {
        freeRsvExecCmd(&rec);
        return rc;
    }
    *cmd = rec;
    return 0;
}

rsvExecCmd *dupRsvExecCmd(const rsvExecCmd *cmd) {
    if (cmd == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return nullptr;
    }
    for (int i = 0; cmd->events != nullptr && i < cmd->numEvents; i++)
        if (cmd->events[i].hasShift && cmd->events[i].type != 1 && cmd->events[i].type != 2) {
            zjqerrno = kExecEventType;
            return nullptr;
        }
    auto *copy = static_cast<rsvExecCmd *>(std::calloc(1, sizeof(rsvExecCmd)));
    if (copy == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    bool ok = cmd->command == nullptr || (copy->command = strdup(cmd->command)) != nullptr;
    if (ok && cmd->events != nullptr && cmd->numEvents > 0) {
        copy->events = static_cast<rsvExecEvent *>(
            std::calloc(static_cast<std::size_t>(cmd->numEvents), sizeof(rsvExecEvent)));
        ok = copy->events != nullptr;
        if (ok)
            copy->numEvents = cmd->numEvents;
        for (int i = 0; ok && i < cmd->numEvents; i++) {
            const rsvExecEvent &from = cmd->events[i];
            rsvExecEvent &to = copy->events[i];
            to.type = from.type;
            to.hasShift = from.hasShift;
            if (from.hasShift && from.shift != nullptr) {
                to.shift = static_cast<int *>(std::malloc(sizeof(int)));
                ok = to.shift != nullptr;
                if (ok)
                    *to.shift = *from.shift;
            }
        }
    }
    if (!ok) {
        freeRsvExecCmd(&copy);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    return copy;
}
