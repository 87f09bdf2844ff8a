// The long job display of vqshow -l: the order of its sections and the
// condition of each.
#include "cmd/vqshow/output/long_format.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_info.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/text.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/estimate_lines.h"
#include "cmd/vqshow/output/finish_lines.h"
#include "cmd/vqshow/output/gpu_sections.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/load_limits.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/plan_sections.h"
#include "cmd/vqshow/output/request_details.h"
#include "cmd/vqshow/output/start_lines.h"
#include "cmd/vqshow/output/status_words.h"
#include "cmd/vqshow/output/submit_lines.h"
#include "cmd/vqshow/output/usage_block.h"
#include "cmd/vqshow/output/vtg_figures.h"

// The result sits in one static buffer, so a second call overwrites the first text; a caller that
// needs it longer has to copy it, as prtEstimatedStart does. The text is cut at 31 characters.
const char *longTimeText(std::int64_t t) {
    static char text[32];
    const time_t value = static_cast<time_t>(t);
    std::snprintf(text, sizeof text, "%s", getTimeText(0, displayYear ? 1 : 3, &value));
    return text;
}

namespace {

// These masks are tested with &, so one matching bit is enough: a job counts as pending here
// whether it is in JOB_STAT_PEND or in JOB_STAT_PSUSP.
constexpr int LONG_FORMAT_STAT_PENDING = JOB_STAT_PEND | JOB_STAT_PSUSP;
constexpr int STAT_ACTIVE = 0x1f;
constexpr int STAT_FINISHED = JOB_STAT_EXIT | JOB_STAT_DONE;
constexpr int STAT_PROVISIONING = 0x20000;

// Flags of the job's virtual-machine record.
constexpr int VM_IMAGE_SAVED = 0x8;
constexpr int VM_RESTORING = 0x10;
// One of the three bits is enough for prtStartLines to print the checkpoint line.
constexpr int VM_CHECKPOINT = 0x200 | 0x800 | 0x2000;

// The cluster's resource information, fetched on the first call and kept
// for the life of the process.
qwzInfo *resourceInfo() {
    static qwzInfo *info;
    if (info == nullptr) {
        static std::uint32_t site;
        info = timedCall(0, &site, "qwz_info", [] { return qwz_info(); });
        if (info == nullptr) {
            printLibError("qwz_info");
            std::exit(-1);
        }
        // Kept inside the first-call branch so that the built-in resources are added once to the
        // kept table, and not again for each job displayed.
        addBatchBuiltInResource(info);
    }
    return info;
}

// Cuts a text at its first "@", in place.
void cutAtCluster(char *text) {
    if (text == nullptr)
        return;
    if (char *at = mbStrChr(text, '@'))
        *at = '\0';
}

// The host whose CPU factor normalises the job's times, and that factor.
struct cpuFactorChoice {
    // Borrowed from the job record, either submit.hostSpec or exHosts[0], and valid only as long
    // as that string is. It may be null when the job has no host specification.
    const char *hostText;
    float factor;
};

cpuFactorChoice chooseCpuFactorHost(const jobInfoRec *job, float normFactor, bool largeMode) {
    cpuFactorChoice choice{job->submit.hostSpec, 1.0f};
    // In large mode the choice never points into exHosts, whose names prtJobLongFormat strips
    // right after this call. Without a usable execution host, or while the job is pending, the
    // factor stays 1.0 and the text stays the submitted host specification.
    if (largeMode || job->numExHosts <= 0 || job->exHosts == nullptr || normFactor <= 0 ||
        job->exHosts[0] == nullptr || std::strcmp(job->exHosts[0], "lost_and_found") == 0 ||
        (job->status & LONG_FORMAT_STAT_PENDING))
        return choice;
    if (job->submit.hostSpec == nullptr || std::strcmp(job->exHosts[0], job->submit.hostSpec) != 0)
        return choice;
    // The cluster part is cut from a copy: the factor is looked up by the bare host name, while
    // the record, and with it hostText, keeps the full one.
    std::string host = job->exHosts[0];
    if (const char *at = mbStrChr(host.c_str(), '@'))
        host.resize(static_cast<std::size_t>(at - host.c_str()));
    const float *factor = getCpuFactorWait(host.c_str(), 1);
    choice.factor = factor != nullptr ? *factor : 1.0f;
    choice.hostText = job->exHosts[0];
    return choice;
}

// Rescales the CPU times from the hosts' factors to the -N factor.
void normaliseCpuTimes(jobInfoRec *job, float normFactor, float hostFactor) {
    if (normFactor <= 0 || job->cpuTime <= 0)
        return;
    if (job->numHostRusage > 0 && job->hostRusage != nullptr) {
        double total = 0;
        for (int i = 0; i < job->numHostRusage; i++) {
            jRusageItem &item = job->hostRusage[i];
            const float *known =
                item.hostName != nullptr ? qwz_gethostcpufactor(item.hostName) : nullptr;
            const float factor = known != nullptr ? *known : hostFactor;
            // A utime of 100 on a host of factor 2 with a normFactor of 4 becomes 100 * (2 / 4) =
            // 50; fractions are dropped. A host whose factor is not known uses hostFactor instead.
            item.utime = static_cast<std::int32_t>(item.utime * (factor / normFactor));
            item.stime = static_cast<std::int32_t>(item.stime * (factor / normFactor));
            total += static_cast<double>(item.utime) + item.stime;
        }
        // The job's total is rebuilt from the rescaled items, so it equals the sum of the per-host
        // figures after their fractions were dropped.
        job->cpuTime = static_cast<float>(total);
    } else {
        job->cpuTime = job->cpuTime * hostFactor / normFactor;
    }
}

void prtForwardingLines(const jobInfoRec *job) {
    if (!(job->status & STAT_ACTIVE))
        return;
    const bool toCluster = hasText(job->fwdCluster);
    const bool fromCluster = hasText(job->srcCluster);
    // A job with both clusters gets one combined line, and the early return keeps the two single
    // lines from following it.
    if (toCluster && fromCluster) {
        prtAcceptedForwardedLine(job);
        return;
    }
    if (toCluster)
        prtForwardedLine(job);
    if (fromCluster)
        prtAcceptedLine(job);
}

void prtEstimatedStart(const jobInfoRec *job) {
    const int estimateFlags = job->estimation != nullptr ? job->estimation->flags : 0;
    if (job->estimatedStartTime == 0 || !(job->status & LONG_FORMAT_STAT_PENDING) ||
        (estimateFlags & 0x1))
        return;
    // Held by value because longTimeText returns a static buffer, which would change if a later
    // call formatted another time.
    const ShortText when(longTimeText(job->estimatedStartTime));
    if (hasText(job->additionalInfo)) {
        prtLinef("%s: Estimated job start time;\n", when.c_str());
        prtLine("                     ");
        prtLine(job->additionalInfo);
        prtLine("\n");
    } else {
        prtLine(
            textPrintf("%s: Job will start no sooner than indicated time stamp;\n", when.c_str()));
    }
}

void prtStartLines(const jobInfoRec *job) {
    const timedStrLists *vm = job->provisionInfo;
    const bool pending = (job->status & LONG_FORMAT_STAT_PENDING) != 0;
    if (vm != nullptr && vm->eventTime != 0 && !pending && (vm->flags & VM_RESTORING)) {
        // The restoring line takes the place of the start line, so a job never shows both. The
        // migrating and checkpoint lines below are independent of this choice and of each other.
        prtVmRestoring(job);
    } else if (job->startTime != 0 && !pending && !(job->status & STAT_PROVISIONING)) {
        static std::uint32_t site;
        timedCall(1, &site, "prtJobStart", [&] { prtJobStart(job, job->jobPid); });
    }
    if (vm != nullptr && !(job->status & STAT_FINISHED)) {
        if (vm->flags & VM_MIGRATING)
            prtVmMigrating(job);
        if (vm->flags & VM_CHECKPOINT)
            prtVmCheckpoint(job);
    }
}

void prtArrayCounters(const jobInfoRec *job) {
    const int *c = job->counters;
    outPrintf("\n %s:\n", "COUNTERS");
    outPrintf(" NJOBS PEND DONE RUN EXIT SSUSP USUSP PSUSP\n");
    // Stored as total, pending, suspended while pending, running, suspended
    // by the system, suspended by the user, exited, done.
    outPrintf(" %5d %4d %3d %4d %4d %5d %5d %5d\n", c[0], c[1], c[7], c[3], c[6], c[4], c[5], c[2]);
    outFlush();
}

void prtAnalyticsFigures() {
    // The small bound keeps a job with no measured energy from getting a section of zeros. One kWh
    // is 3600000 joules, so 7200000 J is shown as 2.0000 kWh.
    if (currentJobEnergy != nullptr && currentJobEnergy->total_energy > 1e-8) {
        prtLinef("\n %s\n", "ENERGY USAGE:");
        prtLinef(" %.2lf Joule/ %.4lf kWh\n", currentJobEnergy->total_energy,
                 currentJobEnergy->total_energy / 3600000.0);
    }
    if (currentJobIO != nullptr) {
        prtLinef("\n %s\n", "HVFSIO DATA:");
        std::string line = textPrintf(
            " READ: ~%s;",
            formatByteCount(static_cast<std::int64_t>(currentJobIO->total_read_bytes), 0));
        line += textPrintf(
            " WRITE: ~%s\n",
            formatByteCount(static_cast<std::int64_t>(currentJobIO->total_write_bytes), 0));
        prtLine(line);
    }
}

// The sections that fold at column 80 even in the unformatted mode.
void prtFoldedSections(jobInfoRec *job, qwzInfo *info, int eligibleTimeFlag, int showAll) {
    const int st = job->status;
    if (!(st & STAT_FINISHED) && job->resizeMinSlots > 0 && job->resizeReqTime != 0)
        prtResizeRequest(job);
    // A job that is running or suspended after its start qualifies at once; a finished one, or one
    // with bit 0x80, must also have used CPU time. That time has already been rescaled by
    // normaliseCpuTimes at this point.
    const bool ran = (st & (JOB_STAT_RUN | JOB_STAT_SSUSP | JOB_STAT_USUSP)) != 0 ||
                     ((st & (STAT_FINISHED | 0x80)) != 0 && job->cpuTime > 0.0001f);
    if (ran && (job->maxMem > 0 || job->avgMem > 0)) {
        prtLinef("\n %s\n", "MEMORY USAGE:");
        prtMaxAvgMem(job, 1);
    }
    if (job->ext.isLoaningGSLA == 1 && (st & 0xfc))
        prtGuaranteedUsage(job, 1);
    prtAnalyticsFigures();
    if (eligibleTimeFlag)
        prtPendTimeDetails(job);
    if (zjqMode & 0x1) {
        prtLinef("\n %s:\n", "SCHEDULING PARAMETERS");
        // Both rows always show.  A record without thresholds has no stop
        // array of its own: it points at what an earlier record of the
        // reply decoded, or at nothing, and the row must not depend on that.
        static const float noThresholds[1] = {};
        const float *stop = job->loadStop;
        int numIndices = job->numLoadIndices;
        if (stop == nullptr) {
            stop = noThresholds;
            // The count must be 0 together with the one-element placeholder. printThresholds then
            // reads neither array and fills both rows with unset texts, while the non-null stop
            // pointer still makes it print the loadStop row.
            numIndices = 0;
        }
        if (printThresholds(job->loadSched, stop, nullptr, nullptr, numIndices, info, showAll) < 0)
            std::exit(-1);
    }
    if (job->exceptMask > 0) {
        outPrintf("\n %s:", "EXCEPTION STATUS");
        outFlush();
        prtExceptionStatus(job);
    }
    if (job->numExternalMsg > 0) {
        prtLinef("\n %s:\n", "EXTERNAL MESSAGES");
        prtExternalMsgs(job);
    }
}

void prtDataSections(const jobInfoRec *job) {
    const unsigned o4 = job->submit.options4;
    if (o4 & ZJQ_SUB4_DATA_REQ)
        prtDataRequirements(job->stinFiles, job->numStinFiles, 1, 1);
    prtLine("\n");
    if (o4 & ZJQ_SUB4_STAGE) {
        // The extension is printed only if the submission carries a value under this key; a null
        // result means that it does not.
        if (const char *value = findIdValue(job->submit.submitExt, 1063))
            prtDataReqExtension(value, 0, 0);
    }
}

}  // namespace

// Prints one record from top to bottom and changes it on the way: cluster names are cut from the
// host texts and the CPU times are rescaled. The order of the calls is thus more than layout, and
// showing the same record twice would work on data that is already changed.
void prtJobLongFormat(jobInfoRec *job, jobInfoHead *head, float cpuFactor, int eligibleTimeFlag,
                      int pendLevel, std::int64_t planTime) {
    qwzInfo *info = resourceInfo();
    const bool largeMode = isLargeClusterMode() && !displayOptions().clusterNameFlag;
    // Done before the header is printed, so that the first lines already show the shortened
    // submission host.
    if (largeMode && job->fromHost != nullptr)
        stripClusterFromHostNames(&job->fromHost, 1);

    prtJobHeaderLong(job, 1, 0);
    prtSubmitLine(job, 0, 0);
    static std::uint32_t fileSite;
    timedCall(1, &fileSite, "prtFileNames", [&] { prtFileNames(job, 1); });

    const char *schedParams = batchParams[BT_ZJQ_DISPLAY_SCHED_PARAMS].value;
    const int showAll = schedParams != nullptr && strcasecmp(schedParams, "Y") == 0;

    // Must come before the names are stripped, because it compares exHosts[0] with the host
    // specification as the record delivered them. In large mode hostText is submit.hostSpec
    // itself, so the cut made in place below shows in the text printed later.
    const cpuFactorChoice choice = chooseCpuFactorHost(job, cpuFactor, largeMode);
    if (largeMode) {
        stripClusterFromHostNames(job->exHosts, job->numExHosts);
        cutAtCluster(job->submit.hostSpec);
    }
    const char *absolute = findIdValue(job->submit.submitExt, 1021);
    // Only an exact capital "Y" counts here, unlike the BT_ZJQ_DISPLAY_SCHED_PARAMS test above,
    // which ignores case.
    const int absRunLimit = absolute != nullptr && std::strcmp(absolute, "Y") == 0;

    static std::uint32_t detailSite;
    timedCall(1, &detailSite, "prtSubDetails",
              [&] { prtSubDetails(job, choice.hostText, choice.factor); });

    prtForwardingLines(job);
    if (job->provisionInfo != nullptr && (job->provisionInfo->flags & VM_IMAGE_SAVED))
        prtVmImageSaved(job);
    if (job->numExHosts > 0 && job->reserveTime > 0) {
        static std::uint32_t site;
        timedCall(1, &site, "prtJobReserv", [&] { prtJobReserv(job); });
    }
    prtEstimatedStart(job);
    if (hasText(job->forceRunUser))
        prtForceRunLine(job);
    static std::uint32_t predispatchSite;
    timedCall(1, &predispatchSite, "prtJobPredispatched",
              [&] { prtJobPredispatched(job, 1, job->jobPid, 0); });
    if (job->status & STAT_PROVISIONING)
        prtVmWillStart(job);
    prtStartLines(job);

    // Placed ahead of the finish lines and the memory section, so that whatever reads the CPU
    // times from here on gets the rescaled values.
    normaliseCpuTimes(job, cpuFactor, choice.factor);

    // An array record ends with its counters; the finish, resource, GPU and plan sections below
    // are for single jobs only.
    if (job->recordType == JOB_RECORD_ARRAY) {
        prtArrayCounters(job);
        return;
    }

    static std::uint32_t finishSite;
    timedCall(1, &finishSite, "prtJobFinish", [&] { prtJobFinish(job, head, info, pendLevel); });
    prtRuntimeEstimate(job, choice.hostText, choice.factor, absRunLimit ? RT_EST_ABS_RUNLIMIT : 0);
    if (displayOptions().estimatedTimeFlag && (job->status & LONG_FORMAT_STAT_PENDING))
        prtEstimation(job);

    {
        // The block limits the lifetime of this object: its destructor restores the unformatted
        // mode before prtResReq and the later sections, which follow the user's choice again.
        FoldedOutput folded;
        prtFoldedSections(job, info, eligibleTimeFlag, showAll);
    }

    prtResReq(job);
    if (displayOptions().affinityFlag)
        prtAffinityAlloc(job, 1, displayOptions().clusterNameFlag,
                         displayOptions().unformattedFlag);
    if (displayOptions().hostFileFlag)
        prtUserHostFile(job, 1);
    if (displayOptions().dataFlag)
        prtDataSections(job);
    prtPendTimeLimit(job);
    prtGPUReq(job);
    if (displayOptions().gpuFlag)
        prtGPUAllocation(job, 1);
    // Has to precede prtPlannedAlloc. A planTime of 0 means that no time was given, and the setter
    // is then left alone.
    if (planTime != 0)
        setPlannedAllocTime(planTime);
    prtPlannedAlloc(job);
    prtKubeInfo(job);
}
