// The check-mode message collector and the FAIRSHARE bracket checks that
// the queues reader shares with live reconfiguration.
#include "batchlib/conf/live_messages.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"

namespace {

// Checks and unwraps the bracketed share list of a FAIRSHARE value. The check scans a copy and
// reports a fault either as a message or as a code, while the strip edits the caller's heap text
// in place. The strip looks only for the first '[' and the last ']', so nesting is tested by the
// check alone.
bool liveBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int LiC_checkQueueFairShare(const char *value, char **messageBuffer, int *code) {
    if (value == nullptr)
        return 1;
    const std::string copy(value);
    // Skips 11 characters, the length of USER_SHARES, without comparing them; a shorter value puts
    // i at its end and gives -1.
    std::size_t i = copy.size() < 11 ? copy.size() : 11;
    while (i < copy.size() && liveBlank(copy[i])) i++;
    int fault = 0;
    if (i >= copy.size() || copy[i] != '[') {
        fault = -1;
    } else {
        int opened = 0;
        int closed = 0;
        char last = '\0';
        bool textSince = false;
        bool done = false;
        for (; i < copy.size() && fault == 0; i++) {
            const char c = copy[i];
            if (done) {
                if (!liveBlank(c))
                    fault = -2;
                continue;
            }
            if (c == '[' || c == ']') {
                // Text may stand only inside an inner "[...]" pair.
                if (textSince && (last == ']' || (last == '[' && c == '[')))
                    fault = -3;
                c == '[' ? opened++ : closed++;
                last = c;
                textSince = false;
                // The scan starts on a '[', so the counts first meet where the outermost pair
                // closes: [[a, 1] [b, 2]] reaches 3 and 3 only at its last character.
                done = opened == closed;
            } else if (!liveBlank(c)) {
                textSince = true;
            }
        }
        if (fault == 0 && !done)
            fault = -4;
    }
    if (fault == 0) {
        if (messageBuffer == nullptr && code != nullptr)
            *code = 1;
        return 1;
    }
    // With a message buffer given, *code stays unwritten.
    if (messageBuffer != nullptr)
        LiC_appendMsg(LOG_ERR, "LiC_checkQueueFairShare", messageBuffer,
                      fault == -4 ? " <%s> in FAIRSHARE has missing or mismatched square brackets"
                                  : "<%s> in FAIRSHARE has missing or mismatched square brackets",
                      value);
    else if (code != nullptr)
        *code = fault;
    return 0;
}

int stripUserSharesBrackets(char **text) {
    if (text == nullptr || *text == nullptr)
        return 1;
    char *s = *text;
    char *open = std::strchr(s, '[');
    char *close = std::strrchr(s, ']');
    if (open == nullptr || close == nullptr || close < open) {
        std::free(s);
        *text = nullptr;
        return 0;
    }
    for (char *p = s; p <= open; p++) *p = ' ';
    *close = ' ';
    char *from = s;
    while (*from != '\0' && liveBlank(*from)) from++;
    std::size_t length = std::strlen(from);
    while (length > 0 && liveBlank(from[length - 1])) length--;
    // Source and target can overlap, hence memmove. USER_SHARES[[a, 1] [b, 2]] becomes [a, 1] [b,
    // 2] in the same block.
    std::memmove(s, from, length);
    s[length] = '\0';
    return 1;
}
