// Per-host usage records of jobs: release and dumps, the merge of two GPU
// usage texts of one host, the GPU error test, and small helpers.
#include "batchlib/gpu/gpu_usage.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/cluster/host_gpu.h"
#include "baselib/cluster/host_info.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"

namespace {

// Takes the per-host usage records of jobs apart, prints them, frees them and merges them. The GPU
// usage texts go through one path: mergeGPUUsage has parseUsage cut both texts into UsageItem
// values by way of parseItem, combines items with the same id, and has formatItem write the text
// again from the same labels. Error texts holding "Detected" stay out of that path and are found
// by isDetectGPUError instead. The record dumps share dumpRecords. The remaining helpers stand
// alone, except that restoreGpuInfoHostClusters relies on the bytes that cutGpuInfoHostClusters
// leaves behind.
const char *orUnknownCaller(const char *caller) {
    return caller != nullptr ? caller : "Unknown caller";
}

// One item of a GPU usage text.
struct UsageItem {
    int id = 0;
    long long execTime = 0;
    long long energy = 0;
    int smAvg = 0, smMax = 0, smMin = 0;
    int memAvg = 0, memMax = 0, memMin = 0;
    long long maxMem = 0;
    std::string freeText;
    // Kept apart from the text because an item ending in "bytes!" has an empty free text, and
    // formatItem must still write its "!".
    bool hasFreeText = false;
};

// The figures of an item after "#": the label before each and the character
// that ends it.
struct FigureRow {
    const char *label;
    char end;
    // True reads the number as long long, false as int, so a percentage too large for an int makes
    // the whole item invalid.
    bool wide;
    std::size_t offset;  // which member
};

enum FigureSlot {
    F_EXEC,
    F_ENERGY,
    F_SMAVG,
    F_SMMAX,
    F_SMMIN,
    F_MEMAVG,
    F_MEMMAX,
    F_MEMMIN,
    F_MAXMEM
};

// The rows stand in text order, and each label after the first begins with the character that
// ended the number before it, because parseItem goes on from that character. A change of wording
// here must be made in formatItem too, or merged texts can no longer be parsed.
static const FigureRow figureRows[] = {
    {"Total Execution Time: ", ' ', true, F_EXEC},
    {" seconds!Energy Consumed: ", ' ', true, F_ENERGY},
    {" Joules!SM Utilization(%): Avg ", ',', false, F_SMAVG},
    {", Max ", ',', false, F_SMMAX},
    {", Min ", '!', false, F_SMMIN},
    {"!Memory Utilization(%): Avg ", ',', false, F_MEMAVG},
    {", Max ", ',', false, F_MEMMAX},
    {", Min ", '!', false, F_MEMMIN},
    {"!Max GPU Memory Used: ", ' ', true, F_MAXMEM},
};

void storeFigure(UsageItem *item, std::size_t slot, long long v) {
    switch (slot) {
        case F_EXEC:
            item->execTime = v;
            break;
        case F_ENERGY:
            item->energy = v;
            break;
        case F_SMAVG:
            item->smAvg = static_cast<int>(v);
            break;
        case F_SMMAX:
            item->smMax = static_cast<int>(v);
            break;
        case F_SMMIN:
            item->smMin = static_cast<int>(v);
            break;
        case F_MEMAVG:
            item->memAvg = static_cast<int>(v);
            break;
        case F_MEMMAX:
            item->memMax = static_cast<int>(v);
            break;
        case F_MEMMIN:
            item->memMin = static_cast<int>(v);
            break;
        // F_MAXMEM has no case of its own and lands here, so a new slot needs its own case above.
        default:
            item->maxMem = v;
            break;
    }
}

// Reads one item; false when it does not follow the item format.
bool parseItem(std::string_view s, UsageItem *item) {
    std::size_t hash = s.find('#');
    if (hash == std::string_view::npos) {
        return false;
    }
    // The id is what lies between the last space before "#" and the "#" itself: "GPU ID:
    // 3#Total..." gives "3". Text before that space is not checked, and atoi turns an id that is
    // not a number into 0.
    std::size_t space = s.rfind(' ', hash);
    if (space == std::string_view::npos) {
        return false;
    }
    std::string idText(s.substr(space + 1, hash - space - 1));
    item->id = std::atoi(idText.c_str());
    std::size_t pos = hash + 1;
    for (const FigureRow &row : figureRows) {
        std::string_view label(row.label);
        // Labels must match exactly, including case and blanks, since the position moves only by
        // label and number lengths.
        if (s.substr(pos, label.size()) != label) {
            return false;
        }
        pos += label.size();
        const char *b = s.data() + pos;
        const char *e = s.data() + s.size();
        long long v = 0;
        int narrow = 0;
        // from_chars skips no blanks and needs no terminator, which suits a view into a longer
        // text. It reports an empty or overflowing number through ec.
        auto [p, ec] = row.wide ? std::from_chars(b, e, v) : std::from_chars(b, e, narrow);
        // p == e is tested before p is read, because a number at the very end of the view has no
        // end character behind it.
        if (ec != std::errc() || p == e || *p != row.end) {
            return false;
        }
        storeFigure(item, row.offset, row.wide ? v : narrow);
        // The position stays on the end character instead of behind it. After "12" in "12
        // seconds!Energy Consumed: 5 Joules" it points at the blank with which the next label
        // starts.
        pos = static_cast<std::size_t>(p - s.data());
    }
    // The free text is optional. It begins behind the first "!" after "bytes", so "100 bytes!note"
    // yields "note" and "100 bytes" yields none.
    std::size_t bytes = s.find("bytes", pos);
    if (bytes != std::string_view::npos) {
        std::string_view rest = s.substr(bytes);
        std::size_t bang = rest.find('!');
        if (rest.size() > 5 && bang != std::string_view::npos) {
            item->freeText = std::string(rest.substr(bang + 1));
            item->hasFreeText = true;
        }
    }
    return true;
}

// Splits a usage text at ";" (empty pieces skipped); false for a bad item.
bool parseUsage(const char *text, std::vector<UsageItem> *items) {
    // A null text counts as a text without items and is no error.
    if (text == nullptr) {
        return true;
    }
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t semi = rest.find(';');
        std::string_view piece = rest.substr(0, semi);
        // Without a further ";" the rest becomes empty and ends the loop. The piece was taken
        // before, so the last item is still parsed.
        rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
        if (piece.empty()) {
            continue;
        }
        UsageItem item;
        // Items parsed before the bad one stay in the vector, so a caller must not use it after
        // false.
        if (!parseItem(piece, &item)) {
            return false;
        }
        items->push_back(std::move(item));
    }
    return true;
}

std::string formatItem(const UsageItem &it) {
    // The labels and the widest possible numbers need well under 1024 characters. The free text
    // has no limit and is therefore appended to the string outside the buffer.
    char buf[1024];
    std::snprintf(buf, sizeof buf,
                  "GPU ID: %d#Total Execution Time: %lld seconds!Energy Consumed: %lld "
                  "Joules!SM Utilization(%%): Avg %d, Max %d, Min %d!Memory Utilization(%%): "
                  "Avg %d, Max %d, Min %d!Max GPU Memory Used: %lld bytes",
                  it.id, it.execTime, it.energy, it.smAvg, it.smMax, it.smMin, it.memAvg, it.memMax,
                  it.memMin, it.maxMem);
    std::string out = buf;
    if (it.hasFreeText) {
        out += "!" + it.freeText;
    }
    return out;
}

void leave() {
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: Leave", "mergeGPUUsage");
    }
}

}  // namespace

// The host names and pairs are reached through the records, so they go first and the array last.
// Host names and the array must come from malloc or a relative, as free releases them.
void freeNamedPKVPsArray_(int count, hostRusageEnt **array) {
    if (count <= 0 || array == nullptr || *array == nullptr) {
        return;
    }
    for (int i = 0; i < count; i++) {
        std::free((*array)[i].hostName);
        (*array)[i].hostName = nullptr;
        freePKVPs(&(*array)[i].params);
    }
    std::free(*array);
    *array = nullptr;
}

namespace {

// self is the name printed for the public dump function, and narrowMem picks the int or the long
// format for mem and swap. The casts make each argument fit its conversion, which a variadic call
// does not do itself.
void dumpRecords(int level, int count, const hostRusageEnt *array, const char *self,
                 const char *caller, bool narrowMem) {
    logMessage(level, "------%s in %s: Begin dumping host rusage -----", self,
               orUnknownCaller(caller));
    // A null array prints just the begin and end lines, whatever the count says.
    for (int i = 0; array != nullptr && i < count; i++) {
        const hostRusageEnt &r = array[i];
        const char *host = r.hostName != nullptr ? r.hostName : "NULL";
        if (narrowMem) {
            logMessage(level, "Rusage on host %s mem=%d swap=%d utime=%ld stime=%ld", host,
                       static_cast<int>(r.mem), static_cast<int>(r.swap),
                       static_cast<long>(r.utime), static_cast<long>(r.stime));
        } else {
            logMessage(level, "Rusage on host %s mem=%ld swap=%ld utime=%ld stime=%ld", host,
                       static_cast<long>(r.mem), static_cast<long>(r.swap),
                       static_cast<long>(r.utime), static_cast<long>(r.stime));
        }
        for (int j = 0; r.params.entries != nullptr && j < r.params.count; j++) {
            const PKVP &e = r.params.entries[j];
            // Both halves must be present, since a null pointer may not be passed for %s. The
            // index is still logged, so the gap shows in the dump.
            if (e.key != nullptr && e.value != nullptr) {
                logMessage(level, "host extended info[%d] <%s=%s>", j, e.key, e.value);
            } else {
                logMessage(level, "host extended info[%d] unknown", j);
            }
        }
    }
    logMessage(level, "------%s in %s: End dumping host rusage ------", self,
               orUnknownCaller(caller));
}

}  // namespace

void dumpHostRusage(int count, const hostRusageEnt *array, const char *caller) {
    dumpRecords(LOG_DEBUG, count, array, "dumpHostRusage", caller, false);
}

void dumpHostRusage2(int level, int count, const hostRusageEnt *array, const char *caller) {
    dumpRecords(level, count, array, "dumpHostRusage2", caller, true);
}

// The counts in the first line are printed as stored, even when the arrays behind them are null.
// Each array is tested on its own, so one can be listed without the other.
void dumpJRusage(int level, const jRusage *ru, const char *prefix) {
    if (ru == nullptr) {
        return;
    }
    logMessage(level,
               "            %s: Rusage: mem(%ld) swap(%ld) utime(%ld) stime(%ld) npids(%d) "
               "nthreads(%d)",
               prefix != nullptr ? prefix : "", static_cast<long>(ru->mem),
               static_cast<long>(ru->swap), static_cast<long>(ru->utime),
               static_cast<long>(ru->stime), ru->npids, ru->nthreads);
    for (int i = 0; ru->pidInfo != nullptr && i < ru->npids; i++) {
        const pidInfoEnt &p = ru->pidInfo[i];
        logMessage(level, "                    pidInfo(%d) pid(%d) ppid(%d) pgid(%d) jobid(%d)", i,
                   p.pid, p.ppid, p.pgid, p.jobid);
    }
    for (int i = 0; ru->pgid != nullptr && i < ru->npgids; i++) {
        logMessage(level, "                    pgid(%d): %d", i, ru->pgid[i]);
    }
}

// *current must be null or a malloc block, because a successful merge frees it. A caller must drop
// older copies of that pointer and go on with the returned one.
char *mergeGPUUsage(char **current, const char *newUsage, int accumulate) {
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: Enter", "mergeGPUUsage");
    }
    if (current == nullptr) {
        leave();
        return nullptr;
    }
    if (newUsage == nullptr) {
        if (logClassOn(LC_TRACE)) {
            logMessage(LOG_DEBUG, "%s: gpuUsage is null, leave", "mergeGPUUsage");
        }
        return *current;
    }
    // An error report has no figures to merge. It is refused before parsing, and the usage
    // gathered so far stays.
    if (std::strstr(newUsage, "Detected") != nullptr) {
        if (logClassOn(LC_TRACE)) {
            logMessage(LOG_DEBUG, "%s: donot merge GPU error here, leave", "mergeGPUUsage");
        }
        return *current;
    }
    std::vector<UsageItem> cur, add;
    // A text that does not follow the item format is kept as it is.
    if (!parseUsage(*current, &cur) || !parseUsage(newUsage, &add) || cur.size() != add.size()) {
        leave();
        return *current;
    }
    std::string result;
    // The result keeps the order of the current items. An item whose id is missing from the new
    // text is written back with its figures unchanged, and a new id that is not in the current
    // text is not added.
    for (UsageItem &c : cur) {
        for (const UsageItem &n : add) {
            if (n.id != c.id) {
                continue;
            }
            // With execution times 10 and 5, accumulate gives 15 and the other branch 10. The
            // utilisation figures below do not depend on this choice: percentages are not summed,
            // but averages and maxima take the larger value and minima the smaller.
            if (accumulate) {
                c.execTime += n.execTime;
                c.energy += n.energy;
                c.maxMem += n.maxMem;
            } else {
                c.execTime = std::max(c.execTime, n.execTime);
                c.energy = std::max(c.energy, n.energy);
                c.maxMem = std::max(c.maxMem, n.maxMem);
            }
            c.smAvg = std::max(c.smAvg, n.smAvg);
            c.smMax = std::max(c.smMax, n.smMax);
            c.smMin = std::min(c.smMin, n.smMin);
            c.memAvg = std::max(c.memAvg, n.memAvg);
            c.memMax = std::max(c.memMax, n.memMax);
            c.memMin = std::min(c.memMin, n.memMin);
            // The current item's own free text wins, and the new one just fills a gap.
            if (!c.hasFreeText && n.hasFreeText) {
                c.freeText = n.freeText;
                c.hasFreeText = true;
            }
            // The first new item with this id is used, so a repeated id in the new text is not
            // counted twice for one current item.
            break;
        }
        if (!result.empty()) {
            result += ';';
        }
        result += formatItem(c);
    }
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG3, "%s: merge result: %s", "mergeGPUUsage",
                   result.empty() ? " " : result.c_str());
    }
    // An empty result means that neither text held an item, and then *current is left alone.
    if (!result.empty()) {
        // The copy is made before the old text is freed, so running out of memory leaves *current
        // valid and unchanged.
        char *text = strdup(result.c_str());
        if (text != nullptr) {
            std::free(*current);
            *current = text;
        }
    }
    leave();
    return *current;
}

int isDetectGPUError(const hostRusageEnt *records, int count, char **names, int namesSize,
                     int *found) {
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG3, "%s, Entering...", "isDetectGPUError");
    }
    // This return leaves *found untouched, so the caller should set it beforehand.
    if (records == nullptr || count <= 0 || names == nullptr) {
        return 0;
    }
    int n = 0;
    bool any = false;
    for (int i = 0; i < count; i++) {
        const PKVPs &list = records[i].params;
        for (int j = 0; list.entries != nullptr && j < list.count; j++) {
            const PKVP &e = list.entries[j];
            if (e.key == nullptr || e.value == nullptr || e.key[0] == '\0' || e.value[0] == '\0') {
                continue;
            }
            if (std::strcmp(e.key, "HOST_GPU_USAGE") != 0 ||
                std::strstr(e.value, "Detected") == nullptr) {
                continue;
            }
            if (logClassOn(LC_TRACE)) {
                logMessage(LOG_DEBUG3, "%s, detected error", "isDetectGPUError");
            }
            // Kept apart from n, so the answer is 1 even when namesSize is 0 or a name could not
            // be copied.
            any = true;
            // The caller's array holds namesSize names; later finds are not stored.
            if (n < namesSize) {
                char *name = putstr_(records[i].hostName);
                if (name != nullptr) {
                    // A record with two matching pairs stores its host name twice, as the pair
                    // loop does not stop at a match.
                    names[n++] = name;
                }
            }
        }
    }
    if (found != nullptr) {
        *found = n;
    }
    return any ? 1 : 0;
}

char *memToStr_(const char *bytes, int n) {
    if (bytes == nullptr || n < 0) {
        return nullptr;
    }
    // The addition is done in size_t, so the largest int cannot overflow. For n = 0 one byte is
    // allocated and the result is an empty string.
    auto *s = static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1));
    if (s == nullptr) {
        return nullptr;
    }
    std::memcpy(s, bytes, static_cast<std::size_t>(n));
    s[n] = '\0';
    return s;
}

const char *timeToDumpStr(time_t t) {
    static char buffers[3][32];
    static int next = 0;
    // Up to three results can be used together, for instance in one log call; the fourth call
    // overwrites the first. The index and buffers are static and shared by all callers.
    next = (next + 1) % 3;
    char *buf = buffers[next];
    struct tm tmv;
    if (localtime_r(&t, &tmv) == nullptr ||
        std::strftime(buf, sizeof buffers[0], "%b-%d-%Y_%H:%M:%S", &tmv) == 0) {
        std::snprintf(buf, sizeof buffers[0], "%s", "?\?-?\?-?\?\?_?\?:?\?:?\?");
    }
    return buf;
}

void clearCudaVisibleDevicesN() {
    // Counting starts at 1, so the variable without a number is not touched. With 1, 2 and 4 set,
    // the loop ends at 3 and 4 stays.
    for (int n = 1;; n++) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%d", "CUDA_VISIBLE_DEVICES", n);
        if (std::getenv(name) == nullptr) {
            return;
        }
        // An empty value removes a variable on Windows; here it is unset too.
        putEnvVar(name, "");
        unsetenv(name);
    }
}

void cutGpuInfoHostClusters(hostGpuInfo *info, int count) {
    if (info == nullptr || count <= 0) {
        return;
    }
    for (int i = 0; i < count; i++) {
        // Only the "@" is overwritten, so "h1@c1" becomes "h1" with "c1" still behind the
        // terminator, where the restore step finds it.
        if (char *at = std::strchr(info[i].hostName, '@'); at != nullptr) {
            *at = '\0';
        }
    }
}

void restoreGpuInfoHostClusters(hostGpuInfo *info, int count) {
    if (info == nullptr || count <= 0) {
        return;
    }
    for (int i = 0; i < count; i++) {
        char *name = info[i].hostName;
        std::size_t len = strnlen(name, sizeof info[i].hostName);
        // A byte other than zero behind the terminator marks a name that was cut. For "h1", zero,
        // "c1" the length is 2, name[3] is "c", and name[2] becomes "@" again. Names that never
        // had a cluster therefore need a zero there. The length test keeps the index at 63 or
        // below.
        if (len <= 62 && name[len + 1] != '\0') {
            name[len] = '@';
        }
    }
}

int cmpHostClusterNames(const char *a, const char *b) {
    const char *atA = std::strchr(a, '@');
    const char *atB = std::strchr(b, '@');
    if (atA == nullptr && atB == nullptr) {
        return std::strcmp(a, b);
    }
    // A name without a cluster sorts first whatever its letters: "b" comes before "a@c1".
    if (atA == nullptr || atB == nullptr) {
        return atA != nullptr ? 1 : -1;
    }
    // Both pointers stand on their "@", so this compares the clusters: "b@c1" comes before "a@c2".
    // Within one cluster the whole names decide.
    int c = std::strcmp(atA, atB);
    if (c != 0) {
        return c < 0 ? -1 : 1;
    }
    return std::strcmp(a, b);
}

// The elements must hold the characters themselves at their start; an array of char pointers would
// be read wrongly.
int cmpHostClusterNamesCb(const void *a, const void *b) {
    return cmpHostClusterNames(static_cast<const char *>(a), static_cast<const char *>(b));
}

int isVirtualNodeHost(const hostInfo *host) {
    if (host == nullptr) {
        return 0;
    }
    if (host->flagBit4 > 0) {
        return 1;
    }
    // Without the flag, a resource named exactly "vnode" decides. Null entries in the list are
    // skipped.
    for (int i = 0; host->resList != nullptr && i < host->resCount; i++) {
        if (host->resList[i] != nullptr && std::strcmp(host->resList[i], "vnode") == 0) {
            return 1;
        }
    }
    return 0;
}
