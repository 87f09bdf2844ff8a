// The end of a job's history in the long job display, chosen by the job's
// state.
#include "cmd/vqshow/output/finish_lines.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "baselib/runtime/profiler.h"
#include "batchlib/client/state_names.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/events/exit_reasons.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/reasons/pend_reason_text.h"
#include "batchlib/reasons/susp_reason.h"
#include "batchlib/records/id_lists.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/gpu_sections.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/plan_sections.h"
#include "cmd/vqshow/output/status_words.h"
#include "cmd/vqshow/output/usage_block.h"

namespace {

// The load-index names, built once per process; a failed build is tried
// again for the next job.
const loadIndexLog *loadIndexNames(const jobInfoRec *job, qwzInfo *info) {
    static const loadIndexLog *names;
    if (names == nullptr) {
        static std::uint32_t site;
        // The table kept is the one built from the first job and info for which the call succeeds;
        // later jobs get that same table, whatever info they bring.
        names = timedCall(1, &site, "initLoadIndex", [&] { return initLoadIndex(job, info); });
    }
    return names;
}

void prtVmWait(const jobInfoRec *job) {
    const char *wait = vmWaitText(job);
    if (hasText(wait))
        prtLine(wait);
}

void prtPendingReasons(jobInfoRec *job, jobInfoHead *head, int level) {
    {
        // The inner braces end the life of folded before prtVmWait runs, so the wait text is
        // written after the folded part is closed.
        FoldedOutput folded;
        prtLine(" PENDING REASONS:\n");
        const char *text = zjq_pendreason_ex(level, job, head, job->clusterIdx);
        if (hasText(text))
            prtLine(text);
        // The detail line needs no head or a level of 0, a reason text that names the external
        // scheduler, and a filled auxText. The null test must stay before strstr, which may not be
        // given a null pointer.
        if ((head == nullptr || level == 0) && text != nullptr &&
            std::strstr(text, "External scheduler reason") != nullptr && hasText(job->auxText)) {
            outPrintf(" Detail reason: %s\n", job->auxText);
            outFlush();
        }
        if (job->numPendReasons > 0 && job->pendReasons != nullptr) {
            // The last entry of the list alone decides: 25 or 26 there keeps the timed events
            // away, as does the state JOB_STAT_PSUSP.
            const int last = job->pendReasons[job->numPendReasons - 1];
            if (last != 25 && last != 26 && job->status != JOB_STAT_PSUSP)
                prtTimedEvents(job);
        }
    }
    prtVmWait(job);
}

void prtSuspendingReasons(const jobInfoRec *job, const loadIndexLog *names) {
    {
        FoldedOutput folded;
        prtLine(" SUSPENDING REASONS:\n");
        // A reason of 0 leaves the title standing alone.
        if (job->reason != 0)
            prtLine(zjq_suspreason_ex(job->reason, job->subreasons, job->auxText, names));
    }
    prtVmWait(job);
}

void prtRusageStep(const jobInfoRec *job) {
    static std::uint32_t site;
    timedCall(1, &site, "prtJobRusage", [&] { prtJobRusage(job); });
}

// The shown end time of a done job: a job whose start lies before its
// submission (clock skew between hosts) ends no earlier than its submission
// plus its CPU time.
std::int64_t shownDoneEndTime(const jobInfoRec *job) {
    // The floor also turns a negative CPU time into 0 whole seconds, so the corrected end cannot
    // fall before the submission. With submission at 1000, start at 990, end at 995 and 12.7 CPU
    // seconds, c is 12 and the result is 1012; an end of 1020 would be kept.
    const float cpu = job->cpuTime > 0.0001f ? job->cpuTime : 0.0001f;
    const std::int64_t c = static_cast<std::int64_t>(cpu);
    if (job->startTime < job->submitTime && job->endTime < job->submitTime + c)
        return job->submitTime + c;
    return job->endTime;
}

// "Exited ..." or "Done successfully." by the status word and wait status.
void prtCompletionText(const jobInfoRec *job) {
    if (std::strcmp(getStatusLabel(job), "DONE") == 0) {
        prtLine("Done successfully.");
        return;
    }
    const int st = job->exitStatus;
    // The value is laid out as a wait status. 0x0300 has a zero low byte and reads as exit code 3;
    // 0x8b has signal bits and, if exitInfo gives no name, prints as signal 11, because 0x7f
    // strips the 0x80 bit.
    if (st == 0)
        prtLine("Exited");
    else if ((st & 0xff) == 0)
        prtLinef("Exited with exit code %d.", (st >> 8) & 0xff);
    else if (const char *name = getExitReasonName(job->exitInfo))
        prtLinef("Exited by ZQV signal %s.", name);
    else
        prtLinef("Exited by signal %d.", st & 0x7f);
}

const char *hostGpuUsage(const jRusageItem &item) {
    for (int k = 0; k < item.params.count && item.params.entries != nullptr; k++) {
        const PKVP &p = item.params.entries[k];
        // The first matching key ends the search, even if its value is null. The returned text
        // still belongs to the item.
        if (p.key != nullptr && std::strcmp(p.key, "HOST_GPU_USAGE") == 0)
            return p.value;
    }
    return nullptr;
}

void prtHostCpuTimes(const jobInfoRec *job) {
    const std::size_t timeLen = std::strlen(longTimeText(job->endTime));
    // Kept from one job to the next.
    static std::string indent;
    // The blanks put HOST under the completion sentence: a 15-character time gives 16 blanks, the
    // format adds one more, and "time: " is also 17 wide. Assigning anew for each job keeps the
    // previous job's width from showing.
    indent.assign(timeLen + 1 < 511 ? timeLen + 1 : 511, ' ');
    double gpuEnergy = 0;
    bool anyGpuUsage = false;
    for (int i = 0; i < job->numHostRusage && job->hostRusage != nullptr; i++) {
        const jRusageItem &item = job->hostRusage[i];
        const long cpu = static_cast<long>(item.utime) + static_cast<long>(item.stime);
        const char *host = item.hostName != nullptr ? item.hostName : "";
        if (displayOptions().unformattedFlag)
            prtLinef(" HOST: %s; CPU_TIME: %ld seconds; ", host, cpu);
        else
            prtLinef("%s HOST: %s; CPU_TIME: %ld seconds\n", indent.c_str(), host, cpu);
        if (displayOptions().gpuFlag) {
            if (const char *usage = hostGpuUsage(item)) {
                prtJobGPUUsage(indent.c_str(), usage, &gpuEnergy);
                anyGpuUsage = true;
            }
        }
    }
    // The total appears if at least one host carried GPU usage. An energy below 0.1, such as 0.05,
    // prints as "-".
    if (displayOptions().gpuFlag && anyGpuUsage) {
        const char *end = displayOptions().unformattedFlag ? ";\n" : "\n";
        if (gpuEnergy < 0.1)
            prtLinef("GPU Energy Consumed: -%s", end);
        else
            prtLinef("GPU Energy Consumed: %f Joules%s", gpuEnergy, end);
    }
}

void prtTerminationReason(const jobInfoRec *job) {
    const ShortText when(longTimeText(job->endTime));
    char *killReason = nullptr;
    if (job->ext.sigExt.numkvs > 0)
        findKeyValue(job->ext.sigExt.kvs, job->ext.sigExt.numkvs, "KILL_REASON", &killReason);
    if (job->exitInfo == 0) {
        if (killReason != nullptr)
            prtLinef("%s: %s; kill reason: %s.\n", when.c_str(), "Completed <exit>", killReason);
        else
            prtLinef("%s: %s.\n", when.c_str(), "Completed <exit>");
        return;
    }
    const char *reason = getExitReasonMsg(job->exitInfo);
    if (killReason != nullptr)
        prtLinef("%s: %s; %s; kill reason: %s.\n", when.c_str(), "Completed <exit>", reason,
                 killReason);
    else
        prtLinef("%s: %s; %s.\n", when.c_str(), "Completed <exit>", reason);
}

void prtCompletion(const jobInfoRec *job, std::int64_t shownEnd) {
    const int info = job->exitInfo;
    // A job with reason bit 0x2 is reported as still to be killed, unless exitInfo is 26, 9 or 8.
    // This branch prints the recorded end time, not shownEnd.
    if ((job->reason & 0x2) && info != 26 && info != 9 && info != 8) {
        prtLinef("%s: ", longTimeText(job->endTime));
        prtLine("Termination request issued; the job will be killed once the host is ok;");
    } else {
        prtLinef("%s: ", longTimeText(shownEnd));
        prtCompletionText(job);
    }

    if (job->numExHosts < 1) {
        prtLine("\n");
    } else {
        if (job->cpuTime < 0.0001f)
            prtLine(" The CPU time used is unknown.");
        else
            prtLinef(" The CPU time used is %1.1f seconds.", job->cpuTime);
        // In the unformatted display the line stays open when host entries follow, because
        // prtHostCpuTimes continues on it.
        if (!(displayOptions().unformattedFlag && job->numHostRusage > 0))
            prtLine("\n");
    }
    if (job->numHostRusage > 0)
        prtHostCpuTimes(job);
    // The status must equal JOB_STAT_EXIT exactly, so a status with a further bit set gets no
    // termination line.
    if (job->status == JOB_STAT_EXIT && info != -1)
        prtTerminationReason(job);
}

}  // namespace

void prtJobFinish(jobInfoRec *job, jobInfoHead *head, qwzInfo *info, int pendLevel) {
    const loadIndexLog *names = loadIndexNames(job, info);
    // Running and suspended jobs return from inside the switch and so skip the closing newline.
    // The other states, unknown ones included, reach it through break.
    switch (job->status) {
        case JOB_STAT_PEND:
        case JOB_STAT_PSUSP:
            prtPendingReasons(job, head, pendLevel);
            break;
        case JOB_STAT_RUN:
            prtRusageStep(job);
            return;
        case JOB_STAT_SSUSP:
        case JOB_STAT_USUSP:
            prtRusageStep(job);
            prtSuspendingReasons(job, names);
            return;
        // These three are 0x40 alone, with 0x80 and with 0x100. They take the end time corrected
        // for clock skew, while the matching 0x20 group below takes the recorded one.
        case 0x40:
        case 0xc0:
        case 0x140:
            prtCompletion(job, shownDoneEndTime(job));
            break;
        case 0x20:
        case 0xa0:
        case 0x120:
            prtCompletion(job, job->endTime);
            break;
        default:
            break;
    }
    prtLine("\n");
}

void prtCompletionWords(const jobInfoRec *job) {
    const ShortText when(longTimeText(job->endTime));
    // Both tests ask for the exact status. A done or exited job with another bit set therefore
    // falls through to the unavail wording.
    if (job->status == JOB_STAT_DONE) {
        // The exit code is the second byte of the wait status: 0x0200 gives 2 and adds the success
        // code text, 0 adds nothing.
        const int code = (job->exitStatus >> 8) & 0xff;
        const std::string success = code != 0 ? textPrintf(" Success Exit Code: %d.", code) : "";
        prtLinef("%s: %s.%s\n", when.c_str(), "Completed <done>", success.c_str());
    } else if (job->status != JOB_STAT_EXIT) {
        prtLinef("%s: %s.\n", when.c_str(), "qnoded unavail <zombi>");
    } else if (job->exitInfo != 0) {
        prtLinef("%s: %s; %s.\n", when.c_str(), "Completed <exit>",
                 getExitReasonMsg(job->exitInfo));
    } else {
        prtLinef("%s: %s.\n", when.c_str(), "Completed <exit>");
    }
}
