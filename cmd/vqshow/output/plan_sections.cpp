// Planned allocation, estimation, Kubernetes, pending-time, guaranteed
// usage and time-event sections of the long job display.
#include "cmd/vqshow/output/plan_sections.h"

#include "baselib/runtime/str_util.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "winlib/qwz_errno.h"

namespace {

// Set by setPlannedAllocTime and read by prtPlannedAlloc for every job printed after it, so the
// setter has to run before the first job of a reply. While it is still 0, the "Created" field
// shows the epoch in local time.
std::int64_t planCreationTime = 0;

void put(const std::string &text) {
    prtLine(text.c_str());
}

const char *orDash(const char *s) {
    return s != nullptr ? s : "-";
}

// The value is copied into a time_t because getTimeText takes its time by pointer. The result is a
// string of its own, so a caller can hold several times at once, as prtEstimation does.
std::string timeText(std::int64_t t, int style) {
    const time_t value = static_cast<time_t>(t);
    return getTimeText(0, style, &value);
}

// displayYear picks the style for the estimation lines only; prtTimedEvents asks for style 1
// whatever that option says.
std::string stampText(std::int64_t t) {
    return timeText(t, displayYear ? 1 : 3);
}

// "%a %b %d %T %Y" of the local time.
std::string planTimeText(std::int64_t t) {
    const time_t value = static_cast<time_t>(t);
    struct tm local {};
    char buf[64] = "";
    // When the time cannot be converted, buf keeps its initial empty text and the field prints
    // blank.
    if (localtime_r(&value, &local) != nullptr)
        std::strftime(buf, sizeof buf, "%a %b %d %T %Y", &local);
    return buf;
}

// Two entries without a host count as the same host, so a run of them shares one heading; strcmp
// is reached only when both names are there.
bool sameHost(const char *a, const char *b) {
    return (a == nullptr && b == nullptr) ||
           (a != nullptr && b != nullptr && std::strcmp(a, b) == 0);
}

// Groups neighbouring entries by host. Resource lines go out at once, while the affinity text is
// collected and printed after the host's last resource. Only the previous entry is compared, so
// hosts A, A, B, A give three headings, the last one A again.
void printAllocatedResources(const futureAllocInfo &plan) {
    put(" Resources:\n");
    const char *unitWord = batchParams[BT_ZQV_UNIT_FOR_LIMITS].value;
    std::string affinity;
    // A separate flag is needed because affinity already holds its label before the first item
    // arrives, so the string itself does not tell whether there is anything to print.
    bool affinityEmpty = true;
    for (int i = 0; plan.allocRsrc != nullptr && i < plan.allocNumRsrc; ++i) {
        const futureAllocRsrc &r = plan.allocRsrc[i];
        const bool newHost = i == 0 || !sameHost(r.host, plan.allocRsrc[i - 1].host);
        // The previous host's affinity has to go out before the new heading, and before the string
        // is started afresh below.
        if (newHost && i > 0 && !affinityEmpty) {
            put(affinity);
            put("\n");
        }
        if (newHost) {
            // The label is exactly 15 characters wide, and later items start on a new line with 15
            // blanks, so they line up under the first one.
            affinity = textPrintf("%15s", "     affinity: ");
            affinityEmpty = true;
            prtLinef("   %s\n", r.host != nullptr ? r.host : "");
        }
        const char *name = r.rsrc != nullptr ? r.rsrc : "";
        const char *unit = "";
        // Only memory and swap amounts carry a unit; for other resources the text after the amount
        // is empty.
        if (std::strcmp(name, "mem") == 0 || std::strcmp(name, "swp") == 0)
            unit = unitWord != nullptr ? unitWord : "MB";
        if (std::strcmp(name, "slots") == 0) {
            for (int a = 0; r.aff != nullptr && a < r.numAff; ++a) {
                if (!affinityEmpty)
                    affinity += textPrintf("\n%15s", "");
                std::string item = r.aff[a] != nullptr ? r.aff[a] : "";
                // The list is shown with slashes and a leading one: "0,1,2" becomes "/0/1/2".
                std::replace(item.begin(), item.end(), ',', '/');
                affinity += "/" + item;
                affinityEmpty = false;
            }
        }
        prtLinef("     %s: %d %s\n", name, r.amount, unit);
    }
    // No further host follows the last one to trigger the printing in the loop, so its affinity is
    // written here.
    if (!affinityEmpty) {
        put(affinity);
        put("\n");
    }
}

// The whole-number value of an extension text (0 when it is no number).
long extensionSeconds(const char *text) {
    // strtol sets errno on overflow but does not clear it on success, so an older ERANGE would
    // otherwise turn a good value into 0. Trailing text is ignored: "90x" gives 90. The text must
    // not be null; prtPendTimeLimit checks that with limitGiven first.
    errno = 0;
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE)
        return 0;
    return v;
}

// Only the exact text "0" means no limit; any other text, an empty one included, counts as given.
bool limitGiven(const char *v) {
    return v != nullptr && std::strcmp(v, "0") != 0;
}

}  // namespace

void setPlannedAllocTime(std::int64_t planTime) {
    planCreationTime = planTime;
}

void prtPlannedAlloc(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    const futureAllocInfo &plan = job->ext.futureAlloc;
    // All three must hold: flag bit 0x1, a nonzero priority and a pending status. The rank printed
    // below is therefore never 0.
    if (!(job->ext.flag & 0x1) || plan.allocPriority == 0 || !(job->status & JOB_STAT_PEND))
        return;
    const std::string start = planTimeText(plan.allocStartTime);
    // Only the low 32 bits are compared: 0x7fffffff there stands for "no finish time" and prints
    // as "-".
    const bool noFinish = static_cast<std::int32_t>(plan.allocFinishTime & 0xffffffff) == INT_MAX;
    const std::string finish = noFinish ? "-" : planTimeText(plan.allocFinishTime);
    const std::string created = planTimeText(planCreationTime);
    prtLinef(
        "\n PLANNED ALLOCATION (Created: %s):\n Rank:        %d\n Start time:  %s\n Finish "
        "time: %s\n",
        created.c_str(), plan.allocPriority, start.c_str(), finish.c_str());
    if (job->submit.options4 & 0x80000000u)
        printAllocatedResources(plan);
}

void prtEstimation(const jobInfoRec *job) {
    if (job == nullptr || job->estimation == nullptr)
        return;
    const jobEstimation &est = *job->estimation;
    // At least one of the two bits is needed. Bit 0x2 wins when both are set: the "cannot start
    // before" line is printed and the hosts are not looked at. With 0x1 alone the start line needs
    // a host list, otherwise only the "Started" line appears.
    if (!(est.flags & 0x3))
        return;
    // A time the master did not send shows as "-".
    const std::string simulationTime = est.simulationTime > 0 ? stampText(est.simulationTime) : "-";
    const std::string estimationTime = est.estimationTime > 0 ? stampText(est.estimationTime) : "-";
    put("\n ESTIMATION:\n");
    prtLinef("%s: Started simulation-based estimation;\n", simulationTime.c_str());
    const std::string start = stampText(est.startTime);
    if (est.flags & 0x2)
        prtLinef("%s: Simulated job cannot start before <%s>;\n", estimationTime.c_str(),
                 start.c_str());
    else if (hasText(est.hosts))
        prtSimulatedStart(job, estimationTime.c_str(), start.c_str());
}

// Null times are shown as empty text. Neither way out ends the line with a newline.
void prtSimulatedStart(const jobInfoRec *job, const char *estimationTime, const char *startTime) {
    if (job == nullptr || job->estimation == nullptr)
        return;
    const char *hosts = job->estimation->hosts != nullptr ? job->estimation->hosts : "";
    std::string line = textPrintf("%s: Simulated job start time <%s> on host(s)",
                                  estimationTime != nullptr ? estimationTime : "",
                                  startTime != nullptr ? startTime : "");
    // Without a destination job id the host list is printed just as it was received.
    if (job->dstJobId <= 0) {
        prtLinef("%s %s", line.c_str(), hosts);
        return;
    }
    // A forwarded job: hosts without a cluster get the cluster it went to.
    const char *cluster = job->fwdCluster != nullptr ? job->fwdCluster : "";
    std::string text = hosts;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // For the last item find gives npos, which min turns into the text's length; pos then
        // lands one past the end and the loop stops.
        const std::size_t end = std::min(text.find(' ', pos), text.size());
        std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        // Doubled or leading blanks produce empty items.
        if (item.empty())
            continue;
        std::string shown;
        // A host that already names its cluster is kept as it is.
        if (mbStrChr(item.c_str(), '@') != nullptr) {
            shown = " " + item;
        } else if (const std::size_t gt = item.find('>'); gt != std::string::npos) {
            // The closing bracket is taken off, with whatever follows it, and put back after the
            // cluster: "<hostA>" with cluster c1 becomes "<hostA@c1>".
            item.erase(gt);
            shown = textPrintf(" %s@%s>", item.c_str(), cluster);
        } else {
            continue;
        }
        // The item already begins with a blank, so hosts end up two blanks apart.
        line = line + " " + shown;
    }
    put(line);
}

// Works in two passes over the pods: the first finds the widest cell of each column, the second
// prints with a format built from those widths. Both get their cells from the same lambda, so what
// is measured is what is printed, "-" for a null field included.
void prtKubeInfo(const jobInfoRec *job) {
    if (job == nullptr || job->ext.nPod <= 0 || job->ext.pod == nullptr)
        return;
    const char *headers[5] = {"NAMESPACE", "POD", "PHASE", "NODE", "GPU"};
    // Only pointers into the job record are stored, so a row is valid no longer than the record.
    auto cells = [](const podInfo &p, const char *out[5]) {
        out[0] = orDash(p.ns);
        out[1] = orDash(p.name);
        out[2] = orDash(p.phase);
        out[3] = orDash(p.node);
        out[4] = orDash(p.gpu);
    };
    int widths[5];
    // The header lengths are the minimum widths, which keeps the titles whole over short values.
    for (int c = 0; c < 5; ++c) widths[c] = static_cast<int>(std::strlen(headers[c]));
    for (int i = 0; i < job->ext.nPod; ++i) {
        const char *row[5];
        cells(job->ext.pod[i], row);
        for (int c = 0; c < 5; ++c)
            widths[c] = std::max(widths[c], static_cast<int>(std::strlen(row[c])));
    }
    // The doubled percent signs survive this first formatting: a width of 9 yields "%-9.9s" for
    // printRow to use.
    const std::string format = textPrintf(
        " %%-%d.%ds  %%-%d.%ds  %%-%d.%ds  %%-%d.%ds  %%-%d.%ds\n", widths[0], widths[0], widths[1],
        widths[1], widths[2], widths[2], widths[3], widths[3], widths[4], widths[4]);
    constexpr std::size_t LINE_SIZE = 512;
    // Taken before the title is printed, so a failed allocation leaves no half-written table.
    char *line = static_cast<char *>(std::malloc(LINE_SIZE));
    if (line == nullptr) {
        qwzerrno = QWZE_MALLOC;
        printLibError("prtKubeInfo");
        return;
    }
    auto printRow = [&](const char *const row[5]) {
        std::snprintf(line, LINE_SIZE, format.c_str(), row[0], row[1], row[2], row[3], row[4]);
        prtLine(line);
    };
    put("\n KUBERNETES:\n");
    printRow(headers);
    for (int i = 0; i < job->ext.nPod; ++i) {
        const char *row[5];
        cells(job->ext.pod[i], row);
        printRow(row);
    }
    std::free(line);
}

void prtPendTimeDetails(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    std::string text = textPrintf("\n%s:\n", " PENDING TIME DETAILS");
    // Eligible time is the total less the ineligible part: 300 seconds pending with 120 ineligible
    // shows 180.
    text += textPrintf("%s:\t%d\n", " Eligible pending time (seconds)",
                       job->pendTime - job->ineligiblePendTime);
    text += textPrintf("%s:\t%d\n", " Ineligible pending time (seconds)", job->ineligiblePendTime);
    put(text);
}

void prtPendTimeLimit(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    constexpr std::size_t BUF_SIZE = 512;
    // The line buffer is taken once and kept for the jobs that follow.
    static char *buf = nullptr;
    if (buf == nullptr)
        buf = static_cast<char *>(std::malloc(BUF_SIZE));
    if (buf == nullptr) {
        qwzerrno = QWZE_MALLOC;
        printLibError("prtPendTimeLimit");
        return;
    }
    const char *pendLimit = findIdValue(job->submit.submitExt, 1032);
    const char *eligibleLimit = findIdValue(job->submit.submitExt, 1033);
    // One given limit is enough for the title and both lines; the other limit then shows "-".
    if (limitGiven(pendLimit) || limitGiven(eligibleLimit)) {
        std::snprintf(buf, BUF_SIZE, "\n %s:\n", "PENDING TIME LIMIT DETAILS");
        prtLine(buf);
        const struct {
            const char *label;
            const char *value;
        } lines[] = {{"Effective pending time limit", pendLimit},
                     {"Effective eligible pending time limit", eligibleLimit}};
        // The values are seconds and the division drops the remainder: "150" shows as 2 minutes. A
        // text that is no number shows as 0.
        for (const auto &l : lines) {
            if (limitGiven(l.value))
                std::snprintf(buf, BUF_SIZE, " %s (minutes): %ld\n", l.label,
                              extensionSeconds(l.value) / 60);
            else
                std::snprintf(buf, BUF_SIZE, " %s (minutes): -\n", l.label);
            prtLine(buf);
        }
    }
}

void prtGuaranteedUsage(const jobInfoRec *job, int section) {
    if (job == nullptr || job->ext.nPool <= 0 || job->ext.guarPool == nullptr)
        return;
    const bool titled = section == 1;
    // The inline form continues a line that is already open, hence the comma; there only the
    // loaning text uses it, as the pools bring their own blank and brackets.
    const char *lead = titled ? " " : ", ";
    if (titled)
        prtLinef("\n %s\n", "GUARANTEED RESOURCE USAGE:");
    if (job->ext.isLoaningGSLA == 1)
        prtLinef("%sJob has started through loaning", lead);
    // Ends the loaning line, or leaves an empty line under the title when the job was not loaned.
    if (titled)
        put("\n");
    for (int i = 0; i < job->ext.nPool; ++i) {
        const guarPoolAlloc &pool = job->ext.guarPool[i];
        std::string usage;
        switch (pool.type) {
            case 1:
                usage = textPrintf("%d Slots", pool.slots);
                break;
            case 2:
                usage = textPrintf("%d Hosts", pool.numRsrc);
                break;
            case 4:
                // Only a positive amount is converted to a readable unit; otherwise a plain 0
                // without a unit is shown.
                if (pool.mem <= 0) {
                    usage = textPrintf("%d Slots, %d Mem", pool.slots, 0);
                } else {
                    float value = 0;
                    char unit = 'K';
                    convertMemUnit(pool.mem, &value, &unit);
                    usage = textPrintf("%d Slots, %g%c Mem", pool.slots, static_cast<double>(value),
                                       unit);
                }
                break;
            default:
                // Moves on to the next pool, so a type other than 1, 2 or 4 prints nothing.
                continue;
        }
        const char *name = pool.name != nullptr ? pool.name : "";
        if (titled) {
            prtLinef("%s%s: %s", lead, name, usage.c_str());
            put("\n");
        } else {
            prtLinef(" <%s: %s>", name, usage.c_str());
        }
    }
}

void prtTimedEvents(const jobInfoRec *job) {
    if (job == nullptr || !hasText(job->submit.timeEvent))
        return;
    if (job->lastEventTime == 0 && job->nextEventTime == 0)
        return;
    if (job->lastEventTime != 0)
        prtLinef(" Last time event <%s>", timeText(job->lastEventTime, 1).c_str());
    else
        put(" Last time event <none>");
    // The remaining time is held in seconds: 90 prints as 1.50 minutes. This line and the next
    // begin with the newline that ends the one before, so it can be left out without leaving a
    // gap.
    if (job->eventTimeRemain > 0.01)
        prtLinef("\n Remain <%.2f> minutes", job->eventTimeRemain / 60.0);
    if (job->nextEventTime != 0)
        prtLinef("\n %s <%s>\n", "Next time event", timeText(job->nextEventTime, 1).c_str());
    else
        prtLinef("\n %s\n", "Next time event <none>");
}
