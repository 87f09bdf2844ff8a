// Job-group headers printed between the records of a job-group display.
// A group entry carries its state in status (0 inactive, 1 active, 2
// held), its owner in user and its time event and dependency condition in
// the submission part.
#include "cmd/vqshow/output/group_headers.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "baselib/runtime/or_empty.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/printer_state.h"
#include "winlib/identity.h"

namespace {

// The headers' state in the printer record.
PrinterState::GroupHeaders &headers() {
    // The last paths and section flags outlive a call, which is how each header knows what the
    // previous record printed.
    return printerState().groupHeaders;
}

const char *groupStateWord(int state) {
    static const char *const kWords[] = {"INACTIVE", "ACTIVE", "HOLD"};
    return state >= 0 && state < 3 ? kWords[state] : "UNKNOWN";
}

// "NULL" for an empty text.
const char *orNull(const char *s) {
    return s != nullptr && s[0] != '\0' ? s : "NULL";
}

std::string format(const char *fmt, const char *a, const char *b = nullptr,
                   const char *c = nullptr) {
    // The first pass only measures. The second writes into a string of exactly that length, its
    // terminator landing on the string's own. Formats may use only %s, at most three times; unused
    // arguments are ignored. A formatting error gives an empty string.
    const int n = std::snprintf(nullptr, 0, fmt, a, b, c);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::snprintf(out.data(), out.size() + 1, fmt, a, b, c);
    return out;
}

// The eight job counters in the order of the tables: jobs, pending, done,
// running, exited, suspended by the system, by the user, while pending.
void printCounters(const int *c, const char *lead, bool viaPrtLine) {
    char line[160];
    // The counters are not stored in column order: done is c[7], exited c[6] and pending-suspended
    // c[2]. The array must hold at least eight values.
    std::snprintf(line, sizeof line, "%s%5d %5d %5d %5d %5d %5d %5d %5d\n", lead, c[0], c[1], c[7],
                  c[3], c[6], c[4], c[5], c[2]);
    if (viaPrtLine)
        prtLine(line);
    else
        outPuts(line);
}

// The owner's operating-system account, else the scheduler name (at most
// 511 characters); looked up once per owner.
const char *ownerAccount(const char *user) {
    // Returned pointers stay valid because entries are never erased or changed, and a rehash of an
    // unordered_map does not move its elements. A null and an empty user share one entry.
    static std::unordered_map<std::string, std::string> cache;
    const std::string key = orEmpty(user);
    auto found = cache.find(key);
    if (found != cache.end())
        return found->second.c_str();
    char account[512] = "";
    char domain[512] = "";
    // The cut scheduler name is the fallback, replaced only when the lookup returns 0. Either
    // result is cached, so a failed lookup is not repeated for that user.
    std::string name = key.substr(0, 511);
    if (getOSUserName_(key.c_str(), account, sizeof account, domain, sizeof domain) == 0)
        name = account;
    return cache.emplace(key, std::move(name)).first->second.c_str();
}

}  // namespace

void prtGroupHeaderLong(const jobInfoRec *job) {
    const char *path = orEmpty(job->parentGroup);
    // The long and short displays remember their paths separately. The path is stored even when
    // zjqMode suppresses the line.
    if (headers().longLastPath != path) {
        headers().longLastPath = path;
        if (zjqMode != 1)
            prtLine(format("\n%s: %s\n", "Parent", path).c_str());
    }
    // Job and array records need only the Parent line; the block below is for group entries.
    if (job->recordType == 1 || job->recordType == JOB_RECORD_ARRAY)
        return;
    outPuts("--------------------------------------------------------------------------------\n\n");
    const char *name = orEmpty(job->groupName);
    // The root path already ends in a slash, so joining it like the others would double it: "/"
    // and "g1" give "</g1>", while "/a" and "g1" give "</a/g1>".
    if (std::strcmp(path, "/") == 0)
        prtLine(format("%s</%s>, ", "Group name", name).c_str());
    else
        prtLine(format("%s<%s/%s>, ", "Group name", path, name).c_str());
    prtLine(format("Owner<%s>, ", orEmpty(job->user)).c_str());
    prtLine(format("%s<%s>, ", "Status", groupStateWord(job->status)).c_str());
    prtLine(format("%s<%s>, ", "Time Event", orNull(job->submit.timeEvent)).c_str());
    prtLine(format("%s<%s>, ", "Dependency Condition", orNull(job->submit.dependCond)).c_str());
    prtLine(format("\n %s:\n", "Job counters").c_str());
    prtLine(" NJOBS  PEND  DONE   RUN  EXIT SSUSP USUSP PSUSP\n");
    // The leading blank puts the numbers under the title line, which starts with a blank too.
    printCounters(job->counters, " ", true);
}

void prtGroupHeaderShort(const jobInfoRec *job, int displayMode) {
    const char *path = orEmpty(job->parentGroup);
    if (headers().shortLastPath != path) {
        headers().shortLastPath = path;
        // At most one of these flags is set at a time, naming the section last printed. Clearing
        // them on a new path keeps an empty line from following the Parent line and makes the next
        // group entry print the table title again.
        headers().jobSection = headers().groupTable = headers().arraySection = false;
        if (zjqMode != 1)
            outPrintf("%s: %s\n", "Parent", path);
    }
    if (job->recordType == 1) {
        if (headers().jobSection)
            return;
        // The separating line is due only when another section came before; right after a path
        // change no flag is set.
        if (headers().groupTable || headers().arraySection)
            outPutc('\n');
        headers().jobSection = true;
        headers().groupTable = headers().arraySection = false;
        return;
    }
    if (job->recordType == JOB_RECORD_ARRAY) {
        // Later records of the same section change nothing, so the empty line appears once per
        // switch.
        if (!headers().arraySection) {
            if (headers().groupTable || headers().jobSection)
                outPutc('\n');
            headers().arraySection = true;
            headers().groupTable = headers().jobSection = false;
        }
        return;
    }
    // The title is printed when the table starts or resumes after another section, not for each
    // row.
    if (!headers().groupTable) {
        if (headers().jobSection || headers().arraySection)
            outPutc('\n');
        outPuts("GROUP        STAT    OWNER NJOBS  PEND  DONE   RUN  EXIT SSUSP USUSP PSUSP\n");
        headers().groupTable = true;
        headers().jobSection = headers().arraySection = false;
    }
    const char *account = ownerAccount(job->user);
    const char *name = orEmpty(job->groupName);
    // The wide display never cuts the name. Otherwise up to eight characters fit, and a longer
    // name keeps seven and a star, so "projects1" becomes "project*".
    if (displayMode == DISP_WIDE)
        outPrintf("%-8s ", name);
    else if (std::strlen(name) < 9)
        outPrintf("%-8.8s ", name);
    else
        outPrintf("%-7.7s* ", name);
    outPrintf("%8.8s", groupStateWord(job->status));
    outPrintf("%9.9s ", account);
    // No lead is needed, as the account cell already ended with a blank.
    printCounters(job->counters, "", false);
}
