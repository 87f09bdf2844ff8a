// Affinity allocation data: parser, printer, release and copies.
#include "batchlib/events/affinity_alloc.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "batchlib/events/event_fields.h"

namespace {

const char *const AFF_EMPTY_MSG = "%s: input string is NULL or zero-length";
// The %m prints the text for errno, so this must be logged straight after the failed call, before
// another call changes errno.
const char *const AFF_NOMEM_MSG = "%s: %s() failed, %m.";

// Set when an allocation of the last parse failed.
bool affParseNoMem = false;

// Level code of a letter; -1 for a letter the place does not take.
int affLevelOf(char c, bool allowNone) {
    // These codes and those in affLetterOf mirror each other. Change both together, or a printed
    // record no longer reads back as the same one.
    switch (c) {
        case 'c':
            return 4;
        case 'n':
            return 2;
        case 's':
            return 3;
        case 't':
            return 5;
        case 'o':
            // The letter for "no level" is taken for the exclusive level and the binding level,
            // but not for the type of a processor unit.
            return allowNone ? 0 : -1;
        default:
            return -1;
    }
}

// Letter of a level code; '?' for a code no parser produces, so that such
// a record does not print as a different valid one.
char affLetterOf(int code) {
    switch (code) {
        case 0:
            return 'o';
        case 2:
            return 'n';
        case 3:
            return 's';
        case 4:
            return 'c';
        case 5:
            return 't';
        default:
            return '?';
    }
}

// Reads the leading number and stops at the first other character, so callers can pass text that
// is not cut at its delimiter: "3;/0" gives 3. A text without digits gives 0.
int affAtoi(const char *text) {
    return static_cast<int>(static_cast<unsigned long>(std::strtol(text, nullptr, 10)));
}

// Grows *array (of *cap elements) to hold one more after used; 0 or -1.
template <typename T>
int affGrow(T **array, int *cap, int used, const char *fn) {
    // Elements are moved by realloc as plain bytes, and the capacity must start above 0 for the
    // doubling to work. On failure the old array and capacity stay unchanged and the caller still
    // has to free the array.
    if (used < *cap)
        return 0;
    const int next = *cap * 2;
    T *grown = static_cast<T *>(std::realloc(*array, sizeof(T) * static_cast<std::size_t>(next)));
    if (!grown) {
        logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "realloc");
        affParseNoMem = true;
        return -1;
    }
    // realloc leaves the added part undefined. It is cleared so that growing from 8 to 16 gives
    // elements 8 to 15 the same zeroed state that affCalloc gives the first 8.
    std::memset(grown + *cap, 0, sizeof(T) * static_cast<std::size_t>(next - *cap));
    *array = grown;
    *cap = next;
    return 0;
}

// Zeroed memory is what lets half-filled records go through the release functions: null pointers
// and zero counts are simply passed over. The count must be positive.
template <typename T>
T *affCalloc(int count, const char *fn) {
    T *array = static_cast<T *>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
    if (!array) {
        logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "calloc");
        affParseNoMem = true;
    }
    return array;
}

}  // namespace

// ---- Parser ----

int parseAffinityAlloc4PU(char *text, affinityAlloc4PU *pu) {
    static const char *const fn = "parseAffinityAlloc4PU";
    // Emptied before the checks, so a refused text leaves a unit that owns nothing.
    pu->numIds = 0;
    pu->ids = nullptr;
    if (!text || *text == '\0') {
        logMessage(LOG_ERR, AFF_EMPTY_MSG, fn);
        return -1;
    }
    int cap = 4;
    std::uint16_t *ids = affCalloc<std::uint16_t>(cap, fn);
    if (!ids)
        return -1;
    int n = 0;
    // The first character is the leading '/' of written text.
    char *piece = text + 1;
    for (;;) {
        // Each piece is ended in place by overwriting its delimiter, which is put back below
        // before any return. The text must therefore be writable, and it is unchanged afterwards.
        // "/0/1/2" gives the IDs 0, 1 and 2. The other parsers here work the same way.
        char *slash = mbStrChr(piece, '/');
        if (slash)
            *slash = '\0';
        // An empty piece, as in "/0//1" or a lone "/", refuses the whole unit.
        const bool empty = *piece == '\0';
        if (!empty && affGrow(&ids, &cap, n, fn) == 0)
            ids[n++] = static_cast<std::uint16_t>(affAtoi(piece));
        else
            n = -1;
        if (slash)
            *slash = '/';
        // The value -1 in n stands for both an empty piece and a failed growth; by now the
        // delimiter is back in place.
        if (n < 0) {
            std::free(ids);
            return -1;
        }
        if (!slash)
            break;
        piece = slash + 1;
    }
    pu->numIds = n;
    pu->ids = ids;
    return 0;
}

// Reads units separated by commas, so "/0/1,/2" gives two units with two IDs and one ID. A
// trailing comma leaves an empty last unit, which is an error. The results are handed over only
// when the whole list is good.
int parseAffinityAlloc4PUList(char *text, int *count, affinityAlloc4PU **pus) {
    static const char *const fn = "parseAffinityAlloc4PUList";
    *count = 0;
    *pus = nullptr;
    if (!text || *text == '\0') {
        logMessage(LOG_ERR, AFF_EMPTY_MSG, fn);
        return -1;
    }
    int cap = 8;
    affinityAlloc4PU *array = affCalloc<affinityAlloc4PU>(cap, fn);
    if (!array)
        return -1;
    int n = 0;
    char *piece = text;
    int rc = 0;
    for (;;) {
        char *comma = mbStrChr(piece, ',');
        if (comma)
            *comma = '\0';
        // Room is made before parsing because the unit is written directly into the array.
        rc = affGrow(&array, &cap, n, fn);
        if (rc == 0) {
            rc = parseAffinityAlloc4PU(piece, &array[n]);
            if (rc == 0)
                ++n;
        }
        if (comma)
            *comma = ',';
        if (rc != 0 || !comma)
            break;
        piece = comma + 1;
    }
    if (rc != 0) {
        // Only the first n units own an ID array; the one that failed has kept nothing.
        for (int i = 0; i < n; ++i) std::free(array[i].ids);
        std::free(array);
        return -1;
    }
    *count = n;
    *pus = array;
    return 0;
}

int parseAffinityAlloc4Subtask(char *text, affinityAlloc4SubtaskData *subtask) {
    static const char *const fn = "parseAffinityAlloc4Subtask";
    // Cleared first, so each failure below leaves a record that the release function can take.
    std::memset(subtask, 0, sizeof *subtask);
    if (!text || *text == '\0') {
        logMessage(LOG_ERR, AFF_EMPTY_MSG, fn);
        return -1;
    }
    // Unit lists contain no colon, so the first one ends the list. For "/0/1:c:o:3" the list is
    // "/0/1", the unit type 4, the exclusive level 0 and the value 3.
    char *colon = mbStrChr(text, ':');
    if (!colon) {
        logMessage(LOG_ERR, "%s: cannot find the delimiter ':' in the string <%s>", fn, text);
        return -1;
    }
    *colon = '\0';
    const int rc = parseAffinityAlloc4PUList(text, &subtask->numPUs, &subtask->pus);
    *colon = ':';
    if (rc != 0)
        return -1;
    // Every letter and the value are looked at only while the text lasts.
    const char *p = colon + 1;
    // When the text ends right behind the colon, p points at the terminator, which is no level
    // letter, and the text is refused here.
    const int puType = affLevelOf(*p, false);
    if (puType < 0) {
        logMessage(LOG_ERR,
                   "%s: incorrect processor unit type <%c>. Type must be one of 'n', 's', 'c' or "
                   "'t'",
                   fn, *p);
        // The units were already stored in the record, so a refusal from here on has to release
        // them.
        freeAffinitySubtaskData(subtask);
        return -1;
    }
    ++p;
    // Steps over the separator, but not past the terminator when the text stops early.
    if (*p != '\0')
        ++p;
    const int excl = affLevelOf(*p, true);
    if (excl < 0) {
        logMessage(LOG_ERR,
                   "%s: incorrect exclusive processor unit type <%c>. Type must be one of 'n', "
                   "'s', 'c', 't' or 'o'",
                   fn, *p);
        freeAffinitySubtaskData(subtask);
        return -1;
    }
    ++p;
    if (*p != '\0')
        ++p;
    subtask->puType = puType;
    subtask->exclLevel = excl;
    // A missing value reads as 0, so "/0:c:o" is accepted.
    subtask->subtaskValue = affAtoi(p);
    return 0;
}

int parseAffinityAlloc4Task(char *text, affinityAlloc4TaskData *task) {
    static const char *const fn = "parseAffinityAlloc4Task";
    std::memset(task, 0, sizeof *task);
    if (!text || *text == '\0') {
        logMessage(LOG_ERR, AFF_EMPTY_MSG, fn);
        return -1;
    }
    char *semi = mbStrChr(text, ';');
    if (!semi) {
        logMessage(LOG_ERR, "%s: cannot find the delimiter ';' in the string <%s>.", fn, text);
        return -1;
    }
    // Reads the node number in front of the first ';', as in "0;/0/1:c:o:3;", which is node 0 with
    // one subtask.
    const int numaNode = affAtoi(text);
    int cap = 8;
    affinityAlloc4SubtaskData *subs = affCalloc<affinityAlloc4SubtaskData>(cap, fn);
    if (!subs)
        return -1;
    int n = 0;
    char *p = semi + 1;
    int rc = 0;
    while (*p != '\0') {
        char *end = mbStrChr(p, ';');
        // Each subtask must end with ';'. Text behind the last one is ignored.
        if (!end)
            break;
        rc = affGrow(&subs, &cap, n, fn);
        if (rc != 0)
            break;
        *end = '\0';
        rc = parseAffinityAlloc4Subtask(p, &subs[n]);
        *end = ';';
        if (rc != 0)
            break;
        ++n;
        p = end + 1;
    }
    // A task needs at least one subtask, so "0;" alone is refused.
    if (rc == 0 && n == 0) {
        logMessage(LOG_ERR, "%s: cannot find subtask information in the string <%s>.", fn, text);
        rc = -1;
    }
    if (rc != 0) {
        // Releases the finished subtasks only; the one that failed has released its own parts.
        for (int i = 0; i < n; ++i) freeAffinitySubtaskData(&subs[i]);
        std::free(subs);
        return -1;
    }
    task->numaNode = numaNode;
    task->numSubtasks = n;
    task->subtasks = subs;
    return 0;
}

int parseAffinityAlloc4Host(char *text, affinityAlloc4HostData *host) {
    static const char *const fn = "parseAffinityAlloc4Host";
    std::memset(host, 0, sizeof *host);
    if (!text || *text == '\0') {
        logMessage(LOG_ERR, AFF_EMPTY_MSG, fn);
        return -1;
    }
    // The text has the form size;name(task)(task), for instance "1.50;h1(0;/0:c:o:0;)".
    char *semi = mbStrChr(text, ';');
    if (!semi) {
        logMessage(LOG_ERR, "%s: cannot find the delimiter ';' in the string <%s>.", fn, text);
        return -1;
    }
    char *name = semi + 1;
    char *open = mbStrChr(name, '(');
    if (!open) {
        logMessage(LOG_ERR, "%s: cannot find the delimiter '(' in the string <%s>.", fn, name);
        return -1;
    }
    float memSize = 0.0f;
    {
        // The size is written with a '.' as decimal point, so it is read under evCLocale. The
        // block keeps that to this one conversion.
        evCLocale c;
        memSize = static_cast<float>(std::strtod(text, nullptr));
    }
    *open = '\0';
    // The name is copied while '(' is cut off; the delimiter must be back before the task loop,
    // which searches for it again from the name.
    char *hostName = putstr_(name);
    *open = '(';
    if (!hostName) {
        logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "strdup");
        affParseNoMem = true;
        return -1;
    }
    int cap = 8;
    affinityAlloc4TaskData *tasks = affCalloc<affinityAlloc4TaskData>(cap, fn);
    if (!tasks) {
        std::free(hostName);
        return -1;
    }
    int n = 0;
    int rc = 0;
    char *p = name;
    while (*p != '\0') {
        // There is no test for a host without tasks: the '(' found above makes the first round
        // either store a task or fail.
        char *from = mbStrChr(p, '(');
        if (!from)
            break;
        char *close = mbStrChr(from + 1, ')');
        if (!close) {
            logMessage(LOG_ERR, "%s: cannot find the matching delimiter ')' in the string <%s>.",
                       fn, from);
            rc = -1;
            break;
        }
        rc = affGrow(&tasks, &cap, n, fn);
        if (rc != 0)
            break;
        *close = '\0';
        rc = parseAffinityAlloc4Task(from + 1, &tasks[n]);
        *close = ')';
        if (rc != 0)
            break;
        ++n;
        p = close + 1;
    }
    // The task array and the name are still local at this point, so both are freed here and the
    // host stays zeroed.
    if (rc != 0) {
        for (int i = 0; i < n; ++i) freeAffinityTaskData(&tasks[i]);
        std::free(tasks);
        std::free(hostName);
        return -1;
    }
    host->hostName = hostName;
    host->reserved64 = 0;
    host->memSize = memSize;
    host->numTasks = n;
    host->tasks = tasks;
    return 0;
}

int parseAffinityAlloc4Resreq(char *text, affinityAlloc4ResreqData **entry) {
    static const char *const fn = "parseAffinityAlloc4Resreq";
    *entry = nullptr;
    // An empty text is valid and gives a null entry. This is how "{}" is read, and the printer
    // writes "{}" for a null entry in turn.
    if (!text || *text == '\0')
        return 0;
    const int level = affLevelOf(text[0], true);
    if (level < 0) {
        logMessage(LOG_ERR,
                   "%s: the first character <%c> in the string <%s> must be one of 'n', 's', 'c' "
                   "or 't'.",
                   fn, text[0], text);
        return -1;
    }
    // The letter and the separator behind it, as far as the text goes.
    char *p = text + 1;
    // Skips the separator behind the letter, if there is one, so that p stands at the memory
    // policy number.
    if (*p != '\0')
        ++p;
    char *semi = mbStrChr(p, ';');
    if (!semi) {
        logMessage(LOG_ERR, "%s: cannot find the delimiter ';' in the string <%s>.", fn, p);
        return -1;
    }
    // The first host must follow the ';' directly, so an entry such as "c;1;" without hosts is
    // refused.
    if (semi[1] != '[') {
        logMessage(LOG_ERR, "%s: cannot find the delimiter '[' in the string <%s>.", fn, semi);
        return -1;
    }
    auto *data = affCalloc<affinityAlloc4ResreqData>(1, fn);
    if (!data)
        return -1;
    data->cpuBindLevel = level;
    data->memBindPolicy = affAtoi(p);
    int cap = 16;
    // Hosts are counted in the record itself, not in a local variable. On failure
    // freeAffinityResReqData can then release just the finished ones together with the entry.
    data->hosts = affCalloc<affinityAlloc4HostData>(cap, fn);
    if (!data->hosts) {
        std::free(data);
        return -1;
    }
    int rc = 0;
    char *q = semi + 1;
    while (*q != '\0') {
        char *from = mbStrChr(q, '[');
        if (!from)
            break;
        char *close = mbStrChr(from + 1, ']');
        if (!close) {
            logMessage(LOG_ERR, "%s: cannot find the matching delimiter ']' in the string <%s>.",
                       fn, from);
            rc = -1;
            break;
        }
        rc = affGrow(&data->hosts, &cap, data->numHosts, fn);
        if (rc != 0)
            break;
        *close = '\0';
        rc = parseAffinityAlloc4Host(from + 1, &data->hosts[data->numHosts]);
        *close = ']';
        if (rc != 0)
            break;
        ++data->numHosts;
        q = close + 1;
    }
    if (rc != 0) {
        freeAffinityResReqData(data);
        return -1;
    }
    *entry = data;
    return 0;
}

// Lets a caller of the parser tell lack of memory from malformed text, as both give null. The flag
// is shared by the whole process and cleared at the next parse, so read it right after the call;
// the copy functions can set it too.
bool affinityAllocParseNoMem() {
    return affParseNoMem;
}

// Works from the outside in: braces hold entries, square brackets hosts, parentheses tasks, and
// semicolons end subtasks. "{c;1;[1.50;h1(0;/0/1:c:o:3;)]}" gives one entry with binding level 4
// and policy 1, holding host h1 with size 1.5, one task on node 0 and one subtask whose only unit
// has the IDs 0 and 1.
affinityJobData *parseAffinityAllocField(char *text) {
    static const char *const fn = "parseAffinityAllocField";
    affParseNoMem = false;
    if (!text || *text == '\0') {
        logMessage(LOG_ERR, AFF_EMPTY_MSG, fn);
        return nullptr;
    }
    // Without this test a text that has no entry at all would come back as a valid, empty record.
    if (!mbStrChr(text, '{')) {
        logMessage(LOG_ERR, "%s: cannot find '{' in the affinity allocation string <%s>.", fn,
                   text);
        return nullptr;
    }
    auto *alloc = affCalloc<affinityJobData>(1, fn);
    if (!alloc)
        return nullptr;
    int cap = 4;
    alloc->resreqAlloc = affCalloc<affinityAlloc4ResreqData *>(cap, fn);
    if (!alloc->resreqAlloc) {
        std::free(alloc);
        return nullptr;
    }
    char *p = text;
    int rc = 0;
    while (*p != '\0') {
        char *open = mbStrChr(p, '{');
        if (!open)
            break;
        char *close = mbStrChr(open + 1, '}');
        if (!close) {
            logMessage(LOG_ERR,
                       "%s: cannot find the matching '}' in the affinity allocation string <%s>.",
                       fn, open);
            rc = -1;
            break;
        }
        rc = affGrow(&alloc->resreqAlloc, &cap, alloc->numAlloc4Resreq, fn);
        if (rc != 0)
            break;
        *close = '\0';
        rc = parseAffinityAlloc4Resreq(open + 1, &alloc->resreqAlloc[alloc->numAlloc4Resreq]);
        *close = '}';
        if (rc != 0) {
            logMessage(LOG_ERR,
                       "%s: parsing failed for the substring <%s> in the affinity allocation.", fn,
                       open);
            break;
        }
        // Null entries are counted too, so the entries keep the positions they have in the text.
        ++alloc->numAlloc4Resreq;
        p = close + 1;
    }
    if (rc != 0) {
        // freeAffinityJobData releases only the contents, so the record needs its own free.
        freeAffinityJobData(alloc);
        std::free(alloc);
        return nullptr;
    }
    return alloc;
}

// ---- Printer ----

namespace {

// The growing text of the printer: starts at 512 zeroed bytes and doubles
// until each piece and the terminator fit.
struct affText {
    char *buf = nullptr;
    std::size_t size = 0;
    // Length of the text without its terminator.
    std::size_t len = 0;
    // Once set it stays set and later additions do nothing, so the printers can append freely and
    // test it once at the end.
    bool failed = false;
};

bool affTextInit(affText *t, std::size_t size, const char *fn) {
    // Zeroed, so that a text to which nothing is added is a valid empty one.
    t->buf = static_cast<char *>(std::calloc(size, 1));
    if (!t->buf) {
        logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "calloc");
        t->failed = true;
        return false;
    }
    t->size = size;
    return true;
}

void affTextAdd(affText *t, const char *piece, std::size_t n, const char *fn) {
    if (t->failed)
        return;
    // The extra byte is for the terminator. With 500 bytes used of 512, a piece of 20 needs 521,
    // so the buffer grows to 1024. The starting size must not be 0.
    std::size_t size = t->size;
    while (t->len + n + 1 > size) size *= 2;
    if (size != t->size) {
        char *grown = static_cast<char *>(std::realloc(t->buf, size));
        // After a failed realloc the old buffer is still held by the record, and the caller frees
        // it.
        if (!grown) {
            logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "realloc");
            t->failed = true;
            return;
        }
        t->buf = grown;
        t->size = size;
    }
    std::memcpy(t->buf + t->len, piece, n);
    t->len += n;
    t->buf[t->len] = '\0';
}

void affTextAddStr(affText *t, const char *piece, const char *fn) {
    affTextAdd(t, piece, std::strlen(piece), fn);
}

// The attribute makes the compiler check the arguments, starting at the fourth, against the format
// in third place.
void affTextAddf(affText *t, const char *fn, const char *fmt, ...)
    __attribute__((format(printf, 3, 4)));
void affTextAddf(affText *t, const char *fn, const char *fmt, ...) {
    // Enough for the numbers printed here: the largest float in "[%.2f;" takes 39 digits, a point,
    // two decimals and two delimiters, 44 bytes in all. Texts without a fixed limit, such as host
    // names, must go through affTextAddStr.
    char piece[64];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(piece, sizeof piece, fmt, ap);
    va_end(ap);
    // A piece that was cut short would give a wrong record, so it fails the whole text instead.
    if (n < 0 || static_cast<std::size_t>(n) >= sizeof piece) {
        t->failed = true;
        return;
    }
    affTextAdd(t, piece, static_cast<std::size_t>(n), fn);
}

// Appends one unit ("/id" per ID), preceded by sep when not 0.  The unit's
// text is sized from its IDs (at most 6 bytes each), so nothing overruns.
void affTextAddUnit(affText *t, const affinityAlloc4PU &pu, char sep, const char *fn) {
    if (t->failed)
        return;
    const int numIds = pu.ids ? pu.numIds : 0;
    // Two bytes for the separator and the terminator, six for an ID as long as "/65535"; a unit
    // with two IDs gets 14.
    const std::size_t size = 2 + 6 * static_cast<std::size_t>(numIds > 0 ? numIds : 0);
    char *unit = static_cast<char *>(std::malloc(size));
    if (!unit) {
        logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "malloc");
        t->failed = true;
        return;
    }
    std::size_t len = 0;
    if (sep != '\0')
        unit[len++] = sep;
    for (int i = 0; i < numIds; ++i)
        len += static_cast<std::size_t>(
            std::snprintf(unit + len, size - len, "/%u", static_cast<unsigned>(pu.ids[i])));
    affTextAdd(t, unit, len, fn);
    std::free(unit);
}

}  // namespace

// Writes the form that parseAffinityAllocField reads and returns a new text for the caller to
// free. Sizes are written with two decimals, so 1.256 reads back as 1.26. A record without entries
// gives an empty text, not null.
char *convertAffinityAlloc2Str(const affinityJobData *alloc) {
    static const char *const fn = "convertAffinityAlloc2Str";
    if (!alloc)
        return nullptr;
    affText t;
    if (!affTextInit(&t, 512, fn))
        return nullptr;
    // Held while printing so that sizes get a '.' as decimal point, which is what the parser
    // expects.
    evCLocale c;
    for (int r = 0; alloc->resreqAlloc && r < alloc->numAlloc4Resreq && !t.failed; ++r) {
        const affinityAlloc4ResreqData *e = alloc->resreqAlloc[r];
        if (!e) {
            affTextAddStr(&t, "{}", fn);
            continue;
        }
        affTextAddf(&t, fn, "{%c;%d;", affLetterOf(e->cpuBindLevel), e->memBindPolicy);
        for (int h = 0; e->hosts && h < e->numHosts; ++h) {
            const affinityAlloc4HostData &host = e->hosts[h];
            affTextAddf(&t, fn, "[%.2f;", static_cast<double>(host.memSize));
            affTextAddStr(&t, host.hostName ? host.hostName : "", fn);
            for (int k = 0; host.tasks && k < host.numTasks; ++k) {
                const affinityAlloc4TaskData &task = host.tasks[k];
                affTextAddf(&t, fn, "(%d;", task.numaNode);
                for (int s = 0; task.subtasks && s < task.numSubtasks; ++s) {
                    const affinityAlloc4SubtaskData &sub = task.subtasks[s];
                    // Commas stand only between the units of one subtask, so the first unit of
                    // each has none; a leading comma would read back as an empty unit.
                    for (int u = 0; sub.pus && u < sub.numPUs; ++u)
                        affTextAddUnit(&t, sub.pus[u], u == 0 ? '\0' : ',', fn);
                    // The closing ';' is required even behind the last subtask, because the parser
                    // drops a subtask without it.
                    affTextAddf(&t, fn, ":%c:%c:%d;", affLetterOf(sub.puType),
                                affLetterOf(sub.exclLevel), sub.subtaskValue);
                }
                affTextAddStr(&t, ")", fn);
            }
            affTextAddStr(&t, "]", fn);
        }
        affTextAddStr(&t, "}", fn);
    }
    // A partial text is thrown away, so the caller gets either the complete record or null.
    if (t.failed) {
        std::free(t.buf);
        return nullptr;
    }
    return t.buf;
}

// ---- Release ----

void freeAffinitySubtaskData(affinityAlloc4SubtaskData *subtask) {
    if (!subtask)
        return;
    for (int i = 0; subtask->pus && i < subtask->numPUs; ++i) std::free(subtask->pus[i].ids);
    std::free(subtask->pus);
    // Pointer and count are reset so that a second release of the same record does nothing. The
    // record itself is part of its task's array and is not freed here.
    subtask->pus = nullptr;
    subtask->numPUs = 0;
}

void freeAffinityTaskData(affinityAlloc4TaskData *task) {
    if (!task)
        return;
    // The task owns this buffer as well; it is freed whether or not there are subtasks.
    std::free(task->reservedBuf);
    task->reservedBuf = nullptr;
    for (int i = 0; task->subtasks && i < task->numSubtasks; ++i)
        freeAffinitySubtaskData(&task->subtasks[i]);
    std::free(task->subtasks);
    task->subtasks = nullptr;
    task->numSubtasks = 0;
}

void freeAffinityHostData(affinityAlloc4HostData *host) {
    if (!host)
        return;
    host->reserved64 = 0;
    std::free(host->hostName);
    host->hostName = nullptr;
    // The tasks' contents have to go before the array that holds them.
    for (int i = 0; host->tasks && i < host->numTasks; ++i) freeAffinityTaskData(&host->tasks[i]);
    std::free(host->tasks);
    host->tasks = nullptr;
    host->numTasks = 0;
}

// Unlike the releases above, this one also frees the record, because each entry is an allocation
// of its own. The pointer must not be used afterwards.
void freeAffinityResReqData(affinityAlloc4ResreqData *entry) {
    if (!entry)
        return;
    for (int i = 0; entry->hosts && i < entry->numHosts; ++i)
        freeAffinityHostData(&entry->hosts[i]);
    std::free(entry->hosts);
    std::free(entry);
}

// Frees the entries and their array but not the record, which may be a member of something else.
// The entry count is left as it was; the null array is what marks the record as empty.
void freeAffinityJobData(affinityJobData *alloc) {
    if (!alloc || !alloc->resreqAlloc)
        return;
    for (int i = 0; i < alloc->numAlloc4Resreq; ++i) freeAffinityResReqData(alloc->resreqAlloc[i]);
    std::free(alloc->resreqAlloc);
    alloc->resreqAlloc = nullptr;
}

// ---- Copies ----

affinityAlloc4TaskData *dupAffinityTaskData(int count, const affinityAlloc4TaskData *tasks) {
    static const char *const fn = "dupAffinityTaskData";
    // Null means "nothing to copy" as well as "no memory", so a caller that needs the difference
    // must test the count and the array beforehand, as dupAffinityResReqData does.
    if (count <= 0 || !tasks)
        return nullptr;
    auto *copy = static_cast<affinityAlloc4TaskData *>(
        std::calloc(static_cast<std::size_t>(count), sizeof(affinityAlloc4TaskData)));
    if (!copy)
        return nullptr;
    bool ok = true;
    for (int t = 0; t < count && ok; ++t) {
        const affinityAlloc4TaskData &src = tasks[t];
        affinityAlloc4TaskData &dst = copy[t];
        dst.numaNode = src.numaNode;
        // reservedBuf is not copied; it stays null in the copy, so the two tasks do not share a
        // buffer.
        dst.reservedInt = src.reservedInt;
        if (src.numSubtasks <= 0 || !src.subtasks)
            continue;
        dst.subtasks = affCalloc<affinityAlloc4SubtaskData>(src.numSubtasks, fn);
        if (!dst.subtasks) {
            ok = false;
            break;
        }
        // Counts are set only once their array exists, so the record is consistent whenever a
        // later allocation fails.
        dst.numSubtasks = src.numSubtasks;
        for (int s = 0; s < src.numSubtasks && ok; ++s) {
            const affinityAlloc4SubtaskData &ss = src.subtasks[s];
            affinityAlloc4SubtaskData &ds = dst.subtasks[s];
            ds.puType = ss.puType;
            ds.exclLevel = ss.exclLevel;
            ds.subtaskValue = ss.subtaskValue;
            if (ss.numPUs <= 0 || !ss.pus)
                continue;
            ds.pus = affCalloc<affinityAlloc4PU>(ss.numPUs, fn);
            if (!ds.pus) {
                ok = false;
                break;
            }
            ds.numPUs = ss.numPUs;
            for (int u = 0; u < ss.numPUs; ++u) {
                const affinityAlloc4PU &sp = ss.pus[u];
                if (sp.numIds <= 0 || !sp.ids)
                    continue;
                ds.pus[u].ids = affCalloc<std::uint16_t>(sp.numIds, fn);
                if (!ds.pus[u].ids) {
                    // The break leaves only the loop over the units; the two outer loops end
                    // through their test of ok.
                    ok = false;
                    break;
                }
                ds.pus[u].numIds = sp.numIds;
                std::memcpy(ds.pus[u].ids, sp.ids,
                            sizeof(std::uint16_t) * static_cast<std::size_t>(sp.numIds));
            }
        }
    }
    if (!ok) {
        // Goes over all tasks, also those not reached yet: they are still zeroed and have nothing
        // to free.
        for (int t = 0; t < count; ++t) freeAffinityTaskData(&copy[t]);
        std::free(copy);
        return nullptr;
    }
    return copy;
}

affinityAlloc4ResreqData *dupAffinityResReqData(const affinityAlloc4ResreqData *entry) {
    static const char *const fn = "dupAffinityResReqData";
    if (!entry)
        return nullptr;
    auto *copy = affCalloc<affinityAlloc4ResreqData>(1, fn);
    if (!copy)
        return nullptr;
    copy->cpuBindLevel = entry->cpuBindLevel;
    copy->memBindPolicy = entry->memBindPolicy;
    // An entry without hosts is copied as one with a null array and a count of 0.
    if (entry->numHosts <= 0 || !entry->hosts)
        return copy;
    copy->hosts = affCalloc<affinityAlloc4HostData>(entry->numHosts, fn);
    if (!copy->hosts) {
        std::free(copy);
        return nullptr;
    }
    // The full count is set before the hosts are filled. This suits the release after a failure,
    // since hosts not yet filled are zeroed.
    copy->numHosts = entry->numHosts;
    for (int h = 0; h < entry->numHosts; ++h) {
        const affinityAlloc4HostData &src = entry->hosts[h];
        affinityAlloc4HostData &dst = copy->hosts[h];
        dst.reserved64 = src.reserved64;
        dst.memSize = src.memSize;
        if (src.hostName) {
            dst.hostName = putstr_(src.hostName);
            if (!dst.hostName) {
                logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "calloc");
                freeAffinityResReqData(copy);
                return nullptr;
            }
        }
        // A host without tasks has nothing to copy; the parser never makes
        // one, and the copy keeps it empty rather than failing.
        if (src.numTasks <= 0 || !src.tasks)
            continue;
        dst.tasks = dupAffinityTaskData(src.numTasks, src.tasks);
        if (!dst.tasks) {
            logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "calloc");
            freeAffinityResReqData(copy);
            return nullptr;
        }
        dst.numTasks = src.numTasks;
    }
    return copy;
}

namespace {

// The entries of src into a new pointer array of dst; 0 or -1 (dst empty).
int affCopyEntries(affinityJobData *dst, const affinityJobData *src, const char *fn) {
    // Both callers have made sure that the count is positive.
    dst->resreqAlloc = affCalloc<affinityAlloc4ResreqData *>(src->numAlloc4Resreq, fn);
    if (!dst->resreqAlloc)
        return -1;
    dst->numAlloc4Resreq = src->numAlloc4Resreq;
    for (int i = 0; i < src->numAlloc4Resreq; ++i) {
        // A null entry stays null at the same index, so the copy prints the same "{}" in the same
        // place.
        const affinityAlloc4ResreqData *e = src->resreqAlloc ? src->resreqAlloc[i] : nullptr;
        if (!e)
            continue;
        dst->resreqAlloc[i] = dupAffinityResReqData(e);
        if (!dst->resreqAlloc[i]) {
            logMessage(LOG_ERR, AFF_NOMEM_MSG, fn, "calloc");
            freeAffinityJobData(dst);
            // The release above leaves the count alone, so it is reset here to match the null
            // array.
            dst->numAlloc4Resreq = 0;
            return -1;
        }
    }
    return 0;
}

}  // namespace

affinityJobData *dupAffinityJobData(const affinityJobData *alloc) {
    static const char *const fn = "dupAffinityJobData";
    // Null for an empty source as well as for a lack of memory.
    if (!alloc || alloc->numAlloc4Resreq <= 0)
        return nullptr;
    auto *copy = affCalloc<affinityJobData>(1, fn);
    if (!copy)
        return nullptr;
    if (affCopyEntries(copy, alloc, fn) != 0) {
        std::free(copy);
        return nullptr;
    }
    return copy;
}

int cpAffinityJobData(affinityJobData *dst, const affinityJobData *src) {
    static const char *const fn = "cpAffinityJobData";
    if (!dst)
        return -1;
    // The old contents of dst are overwritten, not freed. A record that already holds entries has
    // to be released before the call.
    dst->numAlloc4Resreq = 0;
    dst->resreqAlloc = nullptr;
    // An empty source is a success and leaves dst empty.
    if (!src || src->numAlloc4Resreq <= 0)
        return 0;
    return affCopyEntries(dst, src, fn);
}

// ---- Job-information lines ----

namespace {

// The unit texts of a task's subtasks joined by ','; a new text or null.
char *affTaskPuIds(const affinityAlloc4TaskData &task) {
    // Messages carry the name of the public function that this work is done for.
    static const char *const fn = "appendAffinityAlloc2JobInfo";
    affText t;
    if (!affTextInit(&t, 1024, fn))
        return nullptr;
    // Set outside both loops, so commas also join units of different subtasks: subtasks with the
    // units "/0" and "/1" give "/0,/1".
    bool first = true;
    for (int s = 0; task.subtasks && s < task.numSubtasks; ++s) {
        const affinityAlloc4SubtaskData &sub = task.subtasks[s];
        for (int u = 0; sub.pus && u < sub.numPUs; ++u) {
            affTextAddUnit(&t, sub.pus[u], first ? '\0' : ',', fn);
            first = false;
        }
    }
    if (t.failed) {
        std::free(t.buf);
        return nullptr;
    }
    // The result is a copy of just the needed length; the working buffer, 1024 bytes or more, is
    // freed at once.
    char *ids = putstr_(t.buf);
    std::free(t.buf);
    return ids;
}

// Frees the texts up to count, so count must not exceed the entries of the array. The line itself
// lies in the job's array and is only zeroed.
void affFreeLine(namedFloatList *line) {
    for (int i = 0; line->array && i < line->count; ++i) std::free(line->array[i].text);
    std::free(line->array);
    std::free(line->name);
    std::memset(line, 0, sizeof *line);
}

// Fills one line from a host of an entry; false (line empty) for no memory.
bool affFillLine(namedFloatList *line, const affinityAlloc4ResreqData &e,
                 const affinityAlloc4HostData &host) {
    std::memset(line, 0, sizeof *line);
    line->name = putstr_(host.hostName ? host.hostName : "");
    if (!line->name)
        return false;
    line->value = host.memSize;
    // A count without an array is treated as no tasks.
    const int numTasks = host.tasks ? host.numTasks : 0;
    if (numTasks > 0) {
        line->array = static_cast<namedFloatListEnt *>(
            std::calloc(static_cast<std::size_t>(numTasks), sizeof(namedFloatListEnt)));
        if (!line->array) {
            affFreeLine(line);
            return false;
        }
    }
    for (int k = 0; k < numTasks; ++k) {
        const affinityAlloc4TaskData &task = host.tasks[k];
        namedFloatListEnt &ent = line->array[k];
        ent.bindLevel = e.cpuBindLevel;
        ent.memPolicy = e.memBindPolicy;
        ent.numaNode = task.numaNode;
        // The unit type and the exclusive level are taken from the first subtask alone; without
        // subtasks both stay 0. The unit text below covers all subtasks.
        if (task.subtasks && task.numSubtasks > 0) {
            ent.number = task.subtasks[0].puType;
            ent.exclusive = task.subtasks[0].exclLevel;
        }
        ent.text = affTaskPuIds(task);
        if (!ent.text) {
            line->count = k;
            affFreeLine(line);
            return false;
        }
        line->count = k + 1;
    }
    line->count = numTasks;
    return true;
}

}  // namespace

// Adds one line for each host of each entry behind the lines the job already has. There is no
// result to report: when the new lines cannot be added, the job keeps its old ones.
void appendAffinityAlloc2JobInfo(jobInfoRec *job, const affinityJobData *alloc) {
    if (!job || !alloc || !alloc->resreqAlloc)
        return;
    const int old = job->affinityAlloc ? job->numAffinityHosts : 0;
    // Summed in a wider type, because several int counts together may exceed the range of an int.
    long long added = 0;
    for (int r = 0; r < alloc->numAlloc4Resreq; ++r) {
        const affinityAlloc4ResreqData *e = alloc->resreqAlloc[r];
        if (e && e->hosts && e->numHosts > 0)
            added += e->numHosts;
    }
    // The job keeps its count in an int, so a total beyond that range adds nothing.
    if (added == 0 || old + added > 0x7fffffff)
        return;
    // With 2 old lines and entries of 3 and 1 hosts the array gets room for 6.
    const std::size_t total = static_cast<std::size_t>(old + added);
    auto *lines = static_cast<namedFloatList *>(
        std::realloc(job->affinityAlloc, total * sizeof(namedFloatList)));
    // After a failed realloc the job still owns its old array, and neither its pointer nor its
    // count has been touched.
    if (!lines)
        return;
    std::memset(lines + old, 0, static_cast<std::size_t>(added) * sizeof(namedFloatList));
    job->affinityAlloc = lines;
    job->numAffinityHosts = old;
    // The count grows line by line, so a failure leaves only whole lines.
    for (int r = 0; r < alloc->numAlloc4Resreq; ++r) {
        const affinityAlloc4ResreqData *e = alloc->resreqAlloc[r];
        if (!e || !e->hosts)
            continue;
        // A host count of 0 or less adds no line, just as it was left out of the sum above, so the
        // lines written cannot exceed the room made.
        for (int h = 0; h < e->numHosts; ++h) {
            if (!affFillLine(&lines[job->numAffinityHosts], *e, e->hosts[h]))
                return;
            ++job->numAffinityHosts;
        }
    }
}
