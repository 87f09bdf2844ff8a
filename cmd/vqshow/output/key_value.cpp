// The key:value job record of vqshow -ruv: one block of KEY:value lines
// per job, read back by the web portal.
#include "cmd/vqshow/output/key_value.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/profiler.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/events/exit_reasons.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/reasons/susp_reason.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/status_words.h"

namespace {

// prtJobKeyValue walks one job record and turns the values that are set into labelled items,
// handing groups such as limits, usage, pids and reasons to helpers that print nothing when their
// data is absent. Items up to the host usage begin with a newline, so each one ends the line
// before it; the cluster and exit lines end with their own newline instead. Text sent through
// line() may be folded by the line printer, while outPuts and outPrintf bypass that. The load
// index names are fetched once and shared by later jobs.
constexpr int KEY_VALUE_STAT_PENDING = JOB_STAT_PEND | JOB_STAT_PSUSP;
constexpr int STAT_SUSPENDED = JOB_STAT_SSUSP | JOB_STAT_USUSP;
constexpr int SIM_START = 0x1;
constexpr int SIM_BOUND_START = 0x2;
// Bound on the whole pid text, its newline and label included.
constexpr size_t PIDSTR_MAX = 512;

// Extension keys of the process limits of a pending job.
constexpr unsigned EXT_PLIMIT = 1030;
constexpr unsigned EXT_EPLIMIT = 1031;
constexpr unsigned EXT_EFFECTIVE_PLIMIT = 1032;
constexpr unsigned EXT_EFFECTIVE_EPLIMIT = 1033;

// Kept for the life of the process. The separate flag records that the fetch was made, so a null
// result is not fetched again for each job.
loadIndexLog *loadIndexNames = nullptr;
bool loadIndexTried = false;

void line(const std::string &text) {
    prtLine(text.c_str());
}

// A memory amount (kilobytes, or the unit for limits when one is set) as
// "<name>(...bytes)": scaled with its unit letter under a unit for limits,
// else in kilobytes up to 1024 and in megabytes above.
std::string memItem(const char *name, std::int64_t amount) {
    // Both 0 and -1 mean that no unit for limits is set. With one set, a converted value of 1.5
    // and the letter G give "MEM(1.5Gbytes)".
    if (limitUnit != 0 && limitUnit != -1) {
        float value = 0;
        char unit = 'K';
        convertMemUnit(amount, &value, &unit);
        return textPrintf("%s(%g%cbytes)", name, value, unit);
    }
    // 1024 still prints as 1024Kbytes; 1025 is the first amount in megabytes, and the integer
    // division makes it 1Mbytes, as it does 2047.
    if (amount < 1025)
        return textPrintf("%s(%ldKbytes)", name, static_cast<long>(amount));
    return textPrintf("%s(%ldMbytes)", name, static_cast<long>(amount / 1024));
}

// The CPU factor of the first execution host when limits are normalised
// (-N given), else 1.
float hostFactor(const jobInfoRec *job, float cpuFactor) {
    // The count and the array are tested before exHosts[0] is read. A pending job gets 1, so its
    // times are printed undivided.
    if (isLargeClusterMode() || job->numExHosts <= 0 || job->exHosts == nullptr ||
        !(cpuFactor > 0) || job->exHosts[0] == nullptr ||
        std::strcmp(job->exHosts[0], "lost_and_found") == 0 ||
        (job->status & KEY_VALUE_STAT_PENDING))
        return 1.0f;
    std::string host = job->exHosts[0];
    // Only the part before an '@' names the host; without one, find gives npos and substr keeps
    // the whole name.
    host = host.substr(0, host.find('@'));
    const float *factor = getCpuFactorWait(host.c_str(), 1);
    return factor != nullptr ? *factor : 1.0f;
}

// A time divided by the host factor; a factor of 0 leaves it undivided.
int perFactor(int seconds, float factor) {
    // The cast drops the fraction: 100 seconds with a factor of 1.5 give 66.
    return factor != 0 ? static_cast<int>(seconds / factor) : seconds;
}

// The table order is the print order. Each format must take exactly one int, since it is handed to
// snprintf as it stands.
void processLimitLines(const jobInfoRec *job) {
    const idValueList *ext = job->submit.submitExt;
    const struct {
        unsigned key;
        const char *format;
        std::uint32_t option;  // 0: whenever the list exists
    } rows[] = {
        {EXT_PLIMIT, "\nPLIMIT:%ds", ZJQ_SUB4_PEND_TIME_LIMIT},
        {EXT_EPLIMIT, "\nEPLIMIT:%ds", ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT},
        {EXT_EFFECTIVE_PLIMIT, "\nEFFECTIVE_PLIMIT:%ds", 0},
        {EXT_EFFECTIVE_EPLIMIT, "\nEFFECTIVE_EPLIMIT:%ds", 0},
    };
    if (ext == nullptr)
        return;
    for (const auto &row : rows) {
        // The first two limits count only when the job's options4 has their bit; the effective
        // ones have no bit and depend on the list alone.
        if (row.option != 0 && !(job->submit.options4 & row.option))
            continue;
        const char *value = findIdValue(ext, row.key);
        // A missing key and a text that does not start with a number both become 0, which prints
        // no line.
        const int seconds = value != nullptr ? std::atoi(value) : 0;
        if (seconds > 0) {
            char text[64];
            std::snprintf(text, sizeof text, row.format, seconds);
            line(text);
        }
    }
}

// Gathers the amounts above zero, parted by single blanks, so that a job without any usage gets no
// RUSAGE label either.
void usageLine(const jobInfoRec *job) {
    std::string items;
    auto add = [&items](const std::string &item) {
        if (!items.empty())
            items += ' ';
        items += item;
    };
    const jRusage &ru = job->runRusage;
    if (ru.mem > 0)
        add(memItem("MEM", ru.mem));
    if (ru.swap > 0)
        add(memItem("SWAP", ru.swap));
    if (ru.utime > 0)
        add(textPrintf("RU_UTIME(%lds)", static_cast<long>(ru.utime)));
    if (ru.stime > 0)
        add(textPrintf("RU_STIME(%lds)", static_cast<long>(ru.stime)));
    if (!items.empty())
        line("\nRUSAGE:" + items);
}

void pidLine(const jobInfoRec *job) {
    const jRusage &ru = job->runRusage;
    if (ru.npids <= 0 || ru.pidInfo == nullptr)
        return;
    std::string text = textPrintf("\nPIDSTR:%d", ru.pidInfo[0].pid);
    for (int i = 1; i < ru.npids; ++i) {
        const std::string more = textPrintf(" %d", ru.pidInfo[i].pid);
        // Tested before appending, so the list ends after a whole pid and never with a cut number;
        // the remaining pids are dropped silently.
        if (text.size() + more.size() > PIDSTR_MAX)
            break;
        text += more;
    }
    line(text);
}

void reasonLine(jobInfoRec *job, jobInfoHead *head) {
    // The names come from the first job that gets here and serve all later ones. Only the suspend
    // reasons use them.
    if (!loadIndexTried) {
        loadIndexTried = true;
        static std::uint32_t site;
        loadIndexNames =
            timedCall(1, &site, "initLoadIndex", [&] { return initLoadIndex(job, nullptr); });
    }
    std::string text;
    if (job->status & KEY_VALUE_STAT_PENDING) {
        // The pending reasons are built with a head that shows no hosts. The head belongs to the
        // caller and serves the other jobs too, so its count must be put back before any return is
        // added here.
        int savedHosts = 0;
        if (head != nullptr) {
            savedHosts = head->numHosts;
            head->numHosts = 0;
        }
        const char *reasons =
            zjq_pendreason_ex(displayOptions().pendReasonLevel, job, head, job->clusterIdx);
        text = reasons != nullptr ? reasons : "";
        if (head != nullptr)
            head->numHosts = savedHosts;
    } else {
        const char *reasons =
            zjq_suspreason_ex(job->reason, job->subreasons, job->auxText, loadIndexNames);
        text = reasons != nullptr ? reasons : "";
    }
    if (text.empty())
        return;
    std::string out = "\nPEND_REASONS:";
    // Reasons spread over several lines are joined without a blank, keeping the value on one line:
    // "a\nb" becomes "ab".
    for (char c : text)
        if (c != '\n')
            out += c;
    // The scheduler's own text is added only when the reasons mention it and either there is no
    // head or the reason level is 0.
    if ((head == nullptr || displayOptions().pendReasonLevel == 0) &&
        text.find("External scheduler reason") != std::string::npos && job->auxText != nullptr &&
        job->auxText[0] != '\0') {
        out += " Detail reason: ";
        out += job->auxText;
    }
    // Written directly, so a long reason is not folded at the line printer's wrap column.
    outPuts(out.c_str());
}

void hostUsageLine(const jobInfoRec *job) {
    if (job->numHostRusage <= 0 || job->hostRusage == nullptr)
        return;
    std::string text = "\nHRUSAGE:";
    // Entries after the first start with a newline but no key, so one HRUSAGE value spans as many
    // lines as there are hosts.
    for (int i = 0; i < job->numHostRusage; ++i) {
        const jRusageItem &h = job->hostRusage[i];
        const char *host = h.hostName != nullptr ? h.hostName : "";
        text += textPrintf("%sHOST_NAME(%s) SLOT_NUM(%d) RU_UTIME(%lds) RU_STIME(%lds)",
                           i == 0 ? "" : "\n", host,
                           countMatchingNames(host, job->exHosts, job->numExHosts, 1),
                           static_cast<long>(h.utime), static_cast<long>(h.stime));
        // Unlike the RUSAGE line, zero amounts are printed here, so each host shows the same set
        // of items.
        text += " " + memItem("MEM_USAGE", h.mem);
        text += " " + memItem("SWAP_USAGE", h.swap);
    }
    line(text);
}

// Prints both lines or neither: without a cluster name the remote id is left out too. An id of -1
// prints as "-".
void clusterLines(const char *label, const char *cluster, std::int64_t remoteId) {
    if (cluster == nullptr || cluster[0] == '\0')
        return;
    if (remoteId == -1)
        outPrintf("%s:%s\nREMOTEJOBID:-\n", label, cluster);
    else
        outPrintf("%s:%s\nREMOTEJOBID:%s\n", label, cluster, jobIdToStr(remoteId));
}

}  // namespace

// head is changed for a moment while pending reasons are made, hence not const.
void prtJobKeyValue(jobInfoRec *job, jobInfoHead *head, float cpuFactor) {
    const bool pending = (job->status & KEY_VALUE_STAT_PENDING) != 0;
    line(textPrintf("\n%s:%s", "JOBID", jobIdToStr(job->jobId)));
    line(textPrintf("\n%s:%s", "JOB_STATUS", getStatusLabel(job)));
    if (pending && job->estimatedStartTime != 0)
        line(textPrintf("\n%s:%lds", "PREDICTEDSTARTTIME",
                        static_cast<long>(job->estimatedStartTime)));
    const jobEstimation *sim = job->estimation;
    if (pending && sim != nullptr && sim->startTime != 0) {
        // SIM_START wins when both flags are set; with neither, the simulated time is not printed.
        if (sim->flags & SIM_START)
            line(textPrintf("\n%s:%lds", "SIMULATEDSTARTTIME", static_cast<long>(sim->startTime)));
        else if (sim->flags & SIM_BOUND_START)
            line(textPrintf("\n%s:%lds", "SIMULATEDBOUNDSTARTTIME",
                            static_cast<long>(sim->startTime)));
    }

    // Both start at -1 and are filled by getNormalizedRunLimits; the two predictions below work
    // from the same pair.
    int estimate = -1, limit = -1;
    getNormalizedRunLimits(job, &estimate, &limit);
    char text[64];
    // An empty text means there is no prediction to print. The buffer is reused for the end time,
    // so each result must be printed before the next call.
    formatPredictedRemainTime(text, estimate, limit, job);
    if (text[0] != '\0')
        line(textPrintf("\nPREDICTEDREMAINTIME:%s", text));
    formatPredictedEndTime(text, estimate, limit, job);
    if (text[0] != '\0')
        line(textPrintf("\nPREDICTEDENDTIME:%s", text));

    const float factor = hostFactor(job, cpuFactor);
    if (job->submit.runtimeEstimation >= 0)
        line(
            textPrintf("\nESTIMATEDRUNTIME:%ds", perFactor(job->submit.runtimeEstimation, factor)));
    // The run time is printed as it stands; only the estimate above and the run limit below are
    // divided by the host factor.
    if (job->runTime >= 0)
        line(textPrintf("\nRUNTIME:%ds", job->runTime));
    if (job->jobPriority > 0)
        line(textPrintf("\nJOBPRIORITY:%d", job->jobPriority));
    const int runLimit = job->submit.rLimits[ZQV_RLIMIT_RUN];
    if (runLimit >= 0)
        line(textPrintf("\nRUNLIMIT:%ds", perFactor(runLimit, factor)));
    if (pending)
        processLimitLines(job);
    usageLine(job);
    const int minProcs = job->submit.numProcessors;
    const int maxProcs = job->submit.maxNumProcessors;
    // Nothing is printed when neither bound exceeds 1. Bounds of 2 and 4 give "2 - 4", equal
    // bounds a single number.
    if (minProcs > 1 || maxProcs > 1) {
        if (minProcs == maxProcs)
            line(textPrintf("\nNUM_PROCESSORS:%d", minProcs));
        else
            line(textPrintf("\nNUM_PROCESSORS:%d - %d", minProcs, maxProcs));
    }
    if (job->runRusage.nthreads > 0)
        line(textPrintf("\nNTHREADS:%d", job->runRusage.nthreads));
    pidLine(job);
    // A job in JOB_STAT_PSUSP passes through the pending mask, so it gets pending reasons rather
    // than suspend reasons, and no host usage below.
    if (job->status & (KEY_VALUE_STAT_PENDING | STAT_SUSPENDED))
        reasonLine(job, head);
    if (job->status & (JOB_STAT_RUN | STAT_SUSPENDED))
        hostUsageLine(job);
    // Ends the last item, which has no newline of its own. The lines that follow rely on starting
    // at the left edge.
    outPuts("\n");
    clusterLines("JOBEXECUTIONCLUSTER", job->fwdCluster, job->dstJobId);
    clusterLines("JOBSOURCECLUSTER", job->srcCluster, job->srcJobId);
    // An equality, not a bit test like those above: a status with any further bit set prints no
    // exit reason.
    if (job->status == JOB_STAT_EXIT && job->exitInfo != 0)
        outPrintf("EXIT_REASON:%s\n", getExitReasonMsg(job->exitInfo));
    outFlush();
}
