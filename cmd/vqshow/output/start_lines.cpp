// The reservation and dispatch sentences of the long job display.
#include "cmd/vqshow/output/start_lines.h"

#include "baselib/runtime/str_util.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/name_lists.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/line_printer.h"

namespace {

// Flag bits of the virtual-machine record.
constexpr int VM_PROVISIONING = 0x1;
constexpr int VM_WAIT_VMS = 0x2;
constexpr int VM_SAVING_IMAGE = 0x4;
constexpr int VM_WAIT_MACHINES = 0x20;
constexpr int VM_DEFRAGMENT = 0x4000;

// Exit status used when a host list cannot be compressed.
constexpr int EXIT_NO_HOST_LIST = 99;
// Indexed by limitUnit: 1 is K, 2 is M and so on up to 7 for Z. The blank at 0 only keeps the
// letters in their places.
constexpr const char UNIT_LETTERS[] = " KMGTPEZ";

void startLinesPut(const std::string &text) {
    prtLine(text.c_str());
}

bool startLinesHasText(const char *s) {
    return s != nullptr && s[0] != '\0';
}

bool shortHostList() {
    // Only the exact text "1" turns the compressed form on; an unset parameter or another value
    // lists each host separately.
    const char *v = batchParams[BT_ZJQ_SHORT_HOSTLIST].value;
    return v != nullptr && std::strcmp(v, "1") == 0;
}

bool hvNamesHidden() {
    const char *v = batchParams[BT_ZJQ_VYQ_VQSHOW_DISABLE_HV_NAME].value;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

bool hpcMode() {
    return isHpcAllocationEnabled() != 0;
}

ShortText startLinesStampText(std::int64_t t) {
    const time_t value = static_cast<time_t>(t);
    return ShortText(getTimeText(0, displayYear ? 1 : 3, &value));
}

// The distinct names with their counts; the program ends when the list
// cannot be built.  The result is replaced by the next compression.
const nameCountList *compressOrExit(char **names, int n) {
    const nameCountList *list = zjq_compressStrList(names, n);
    if (list == nullptr)
        std::exit(EXIT_NO_HOST_LIST);
    return list;
}

// The cluster suffix of a host name of the job (empty when the name has one
// or the job has no cluster name).
std::string hostSuffix(const jobInfoRec *job, const char *host) {
    // A job without a cluster name gets no suffix, even when a forwarding cluster is set.
    if (host == nullptr || mbStrChr(host, '@') != nullptr || !startLinesHasText(job->clusterName))
        return "";
    char buf[81];
    // The forwarding cluster takes precedence over the job's own cluster name. The suffix is cut
    // to 80 characters, the @ included.
    std::snprintf(buf, sizeof buf, "@%s",
                  startLinesHasText(job->fwdCluster) ? job->fwdCluster : job->clusterName);
    return buf;
}

const char *nameOr(const char *s) {
    return s != nullptr ? s : "";
}

// The opening of a sentence: "<time>: <Word>", or "<time>: [i] <word>" for
// an element of an array.
void putOpening(const ShortText &stamp, const std::string &prefix, const char *capital,
                const char *lower) {
    // The prefix brings its own leading blank, as in " [3]", so the array form has none after the
    // colon: "<time>: [3] started on".
    if (prefix.empty())
        prtLinef("%s: %s", stamp.c_str(), capital);
    else
        prtLinef("%s:%s %s", stamp.c_str(), prefix.c_str(), lower);
}

// The hosts as " <name>" or, compressed, " <count*name>" items, with the
// job's cluster suffix when withSuffix is set.
void printHosts(const jobInfoRec *job, char **hosts, int n, const nameCountList *compressed,
                bool withSuffix) {
    // A compressed list replaces hosts and n entirely. Four entries of hostA become one item, "
    // <4*hostA>", instead of four.
    if (compressed != nullptr) {
        for (int i = 0; i < compressed->count; ++i) {
            const char *h = nameOr(compressed->names[i]);
            const std::string suffix = withSuffix ? hostSuffix(job, h) : "";
            prtLinef(" <%d*%s%s>", compressed->counts[i], h, suffix.c_str());
        }
        return;
    }
    for (int i = 0; hosts != nullptr && i < n; ++i) {
        const char *h = nameOr(hosts[i]);
        const std::string suffix = withSuffix ? hostSuffix(job, h) : "";
        prtLinef(" <%s%s>", h, suffix.c_str());
    }
}

bool willStartOnProvision(const timedStrLists *vm) {
    // The bit alone is not enough: a request text must be present too, since the sentence may
    // print it.
    return vm != nullptr && startLinesHasText(vm->provisionReq) && (vm->flags & VM_PROVISIONING);
}

void printDispatchSentence(const jobInfoRec *job, int pid, const ShortText &stamp,
                           const std::string &prefix, char **hosts, int n,
                           const nameCountList *compressed) {
    const timedStrLists *vm = job->provisionInfo;
    const bool hpc = hpcMode();
    const char *capital;
    const char *lower;
    // Pending provisioning outranks the process id, so such a job reads "Will start on" even when
    // pid is set. Otherwise a positive pid tells a started job from one that was only dispatched.
    if (willStartOnProvision(vm)) {
        capital = lower = "Will start on";
    } else if (pid > 0) {
        capital = hpc ? "Started" : "Started on";
        lower = hpc ? "started" : "started on";
    } else {
        capital = hpc ? "Dispatched" : "Dispatched to";
        lower = hpc ? "dispatched" : "dispatched to";
    }
    putOpening(stamp, prefix, capital, lower);
    // A single host is printed without a count, except in HPC mode, where the count is part of the
    // sentence.
    if (n > 1)
        prtLinef(" %d %s", n, hpc ? "Task(s) on Host(s)" : "Hosts/Processors");
    else if (hpc)
        prtLinef(" %d %s", n, "Task(s) on Host(s)");
    printHosts(job, hosts, n, compressed, true);
    if (hpc)
        prtAllocatedSlots(job);

    // Each item is printed only when its text is not empty. The execution user name is passed as
    // null when it equals the submitting user, so it appears only where the job runs under a
    // different account.
    const struct {
        const char *label;
        const char *value;
    } items[] = {
        {"Execution Home", job->execHome},
        {"Execution CWD", job->execCwd},
        {"Execution user name",
         startLinesHasText(job->execUsername) &&
                 (job->user == nullptr || std::strcmp(job->execUsername, job->user) != 0)
             ? job->execUsername
             : nullptr},
        {"Output directory", job->outputDir},
        {"Execution rusage", job->execRusage},
    };
    for (const auto &item : items) {
        if (startLinesHasText(item.value))
            prtLinef(", %s <%s>", item.label, item.value);
    }

    if (willStartOnProvision(vm)) {
        // This builds a new compressed list, which replaces the one behind compressed. That works
        // only because printHosts has already written the hosts above. Only the distinct names are
        // shown here, without their counts.
        if ((vm->flags & VM_WAIT_VMS) && vm->numVmHosts > 0) {
            const nameCountList *vms = compressOrExit(vm->vmHosts, vm->numVmHosts);
            startLinesPut(", waiting for virtual machine(s)");
            for (int i = 0; i < vms->count; ++i) prtLinef(" <%s>", nameOr(vms->names[i]));
            startLinesPut(" starting up");
        } else if (vm->flags & VM_WAIT_MACHINES) {
            startLinesPut(", waiting for machine(s)");
            startLinesPut(" starting up");
        } else {
            prtLinef(", waiting for machine provisioning, provision request <%s>",
                     vm->provisionReq);
        }
    }
    // The additional text gets a line of its own: the sentence is closed first, and a new one is
    // opened with the same time stamp. The common ending below then closes whichever line is open.
    if (startLinesHasText(job->additionalInfo)) {
        startLinesPut(";\n");
        prtLinef("%s: %s", stamp.c_str(), "");
        startLinesPut(job->additionalInfo);
    }
    if (job->numAllocNetworks > 0 && job->allocNetworks != nullptr) {
        std::string item = textPrintf(", %s", "VLX Network ID");
        for (int i = 0; i < job->numAllocNetworks; ++i)
            item += textPrintf(" <%s>", nameOr(job->allocNetworks[i].networkId));
        item += " used";
        // The window count is taken from the first network alone and printed once for the whole
        // list; zero or less leaves it out.
        if (job->allocNetworks[0].windows > 0)
            item +=
                textPrintf(" <%d> window(s) per network per task", job->allocNetworks[0].windows);
        startLinesPut(item);
    }
    startLinesPut(";\n");
}

void printVmSentence(const jobInfoRec *job, const ShortText &stamp, const std::string &prefix) {
    // The record is used without a null check; prtJobStart calls this only when the job has one
    // with at least one virtual host.
    const timedStrLists *vm = job->provisionInfo;
    const int n = vm->numVmHosts;
    const nameCountList *compressed =
        shortHostList() && n > 1 ? compressOrExit(vm->vmHosts, n) : nullptr;
    if (n > 1)
        putOpening(stamp, prefix, "Running on virtual machines", "running on virtual machines");
    else
        putOpening(stamp, prefix, "Running on virtual machine", "running on virtual machine");
    if (n > 1)
        startLinesPut(
            textPrintf(" %d %s", job->numExHosts, hpcMode() ? "Task(s)" : "Hosts/Processors"));
    // Virtual machine names are printed as they are, without the cluster suffix that the other
    // host lists get.
    printHosts(job, vm->vmHosts, n, compressed, false);
    startLinesPut(";\n");
}

void printResizeSentence(const jobInfoRec *job, const std::string &prefix) {
    // The sentence lists the job's present hosts under the time of the last resize, whereas the
    // dispatch sentence of a resized job lists resizeHosts under the start time.
    const int n = job->numExHosts;
    // An earlier compressed list becomes invalid here, so the dispatch sentence has to be finished
    // before this one begins.
    const nameCountList *compressed =
        shortHostList() && n > 1 ? compressOrExit(job->exHosts, n) : nullptr;
    const ShortText stamp = startLinesStampText(job->lastResizeTime);
    if (hpcMode()) {
        putOpening(stamp, prefix, "Running", "running");
        prtLinef(" %d %s", n, "Task(s) on Host(s)");
    } else {
        putOpening(stamp, prefix, "Running on", "running on");
        if (n > 1)
            prtLinef(" %d %s", n, "Hosts/Processors");
    }
    printHosts(job, job->exHosts, n, compressed, true);
    prtResizedSlots(job);
    startLinesPut(";\n");
}

}  // namespace

void prtJobStart(const jobInfoRec *job, int pid) {
    if (job == nullptr)
        return;
    const timedStrLists *vm = job->provisionInfo;
    // Both a host count and a resize time are needed; with only one of them the job is shown as
    // never resized.
    const bool resized = job->numResizeHosts != 0 && job->lastResizeTime != 0;
    char **hosts = job->exHosts;
    int n = job->numExHosts;
    // The list for the dispatch sentence is chosen here. The resize list comes first, then the
    // virtual hosts if host names are hidden, and the execution hosts otherwise.
    if (resized) {
        hosts = job->resizeHosts;
        n = job->numResizeHosts;
    } else if (hvNamesHidden() && vm != nullptr && vm->numVmHosts >= 1) {
        hosts = vm->vmHosts;
        n = vm->numVmHosts;
    }

    int number = 0;
    int index = 0;
    unpackJobId64(job->jobId, &number, &index);
    // An index of 0 means the job is no array element, which leaves the prefix empty and selects
    // the capitalized openings.
    const std::string prefix = index >= 1 ? textPrintf(" [%d]", index) : "";
    // The later of the two times is used, so the stamp never lies before submission; with a start
    // time of 0 it is the submission time.
    const std::int64_t when = std::max(job->startTime, job->submitTime);
    const ShortText stamp = startLinesStampText(when);

    if (job->startTime != 0 && job->numExHosts != 0) {
        const nameCountList *compressed =
            shortHostList() && n > 1 ? compressOrExit(hosts, n) : nullptr;
        printDispatchSentence(job, pid, stamp, prefix, hosts, n, compressed);
    }
    // While provisioning is under way the virtual machines are not reported as running. With
    // hidden host names the sentence is dropped too, as the dispatch sentence may already carry
    // the virtual hosts.
    if (!hvNamesHidden() && vm != nullptr && vm->numVmHosts > 0 && !(vm->flags & VM_PROVISIONING))
        printVmSentence(job, stamp, prefix);
    if (resized && (vm == nullptr || !(vm->flags & VM_MIGRATING)))
        printResizeSentence(job, prefix);
    if (vm != nullptr && startLinesHasText(vm->provisionReq) && (vm->flags & VM_SAVING_IMAGE)) {
        // This sentence carries the time of the provisioning event, not the start time used for
        // the others.
        putOpening(startLinesStampText(vm->eventTime), prefix, "Saving job virtual machine image",
                   "Saving job virtual machine image");
        startLinesPut(
            textPrintf(", waiting for Provision request <%s> complete", vm->provisionReq));
        startLinesPut(";\n");
    }
}

void prtJobReserv(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    // The record only borrows the job's arrays and must not outlive this call. Its memory fields
    // stay zero, so a job without reserved resources gets no memory sentence.
    jobReservation rsv{};
    rsv.numRsvHosts = job->numExHosts;
    rsv.rsvHosts = job->exHosts;
    rsv.numRsvRes = job->numRsvResources;
    rsv.rsvRes = job->rsvResources;
    prtJobReservation(job, &rsv);
}

namespace {

// The unit word of reserved memory: the configured unit text, or its
// letter and B when the text is not at hand.
std::string unitWord() {
    const char *v = batchParams[BT_ZQV_UNIT_FOR_LIMITS].value;
    if (startLinesHasText(v))
        return v;
    // Without a configured text, limitUnit 2 gives "MB". Outside 1 to 7 the word is empty, which
    // also keeps the index inside the letters.
    if (limitUnit > 0 && limitUnit <= 7)
        return std::string(1, UNIT_LETTERS[limitUnit]) + "B";
    return "";
}

// Amounts are matched to hosts by position among the distinct names: amount i belongs to the i-th
// distinct host, not to the i-th slot. Null tells the callers to skip an amount that has no host.
const char *distinctHost(const nameCountList *hosts, int i) {
    if (hosts == nullptr || i < 0 || i >= hosts->count)
        return nullptr;
    return hosts->names[i];
}

void printReservedMemory(const ShortText &stamp, const jobReservation &rsv,
                         const nameCountList *hosts) {
    long total = 0;
    // A null array leaves the total at 0, so the return below also protects the later loop, which
    // reads rsvMem without checking it.
    for (int i = 0; rsv.rsvMem != nullptr && i < rsv.numRsvMem; ++i) total += rsv.rsvMem[i];
    if (rsv.numRsvMem <= 0 || total <= 0)
        return;
    const bool unit = limitUnit > 0;
    const std::string word = unitWord();
    const bool one = rsv.numRsvMem == 1;
    if (unit)
        prtLinef(
            one ? "%s: Reserved <%ld> %s memory on host" : "%s: Reserved <%ld> %s memory on hosts",
            stamp.c_str(), total, word.c_str());
    else
        prtLinef(
            one ? "%s: Reserved <%ld> MB memory on host" : "%s: Reserved <%ld> MB memory on hosts",
            stamp.c_str(), total);
    // Hosts with nothing reserved are left out of the list, although they still count when
    // choosing between "host" and "hosts".
    for (int i = 0; i < rsv.numRsvMem; ++i) {
        const char *host = distinctHost(hosts, i);
        if (rsv.rsvMem[i] <= 0 || host == nullptr)
            continue;
        if (unit)
            prtLinef(" <%d%s*%s>", rsv.rsvMem[i], word.c_str(), host);
        else
            prtLinef(" <%dM*%s>", rsv.rsvMem[i], host);
    }
    startLinesPut(";\n");
}

void printReservedResource(const ShortText &stamp, const rsvResEnt &res, const nameCountList *hosts,
                           bool defragment) {
    const char *name = nameOr(res.resName);
    // A missing amount array is treated as no hosts, so the sums and loops below need no further
    // null check.
    const int numHosts = res.amounts != nullptr ? res.numHosts : 0;
    // For a shared resource the first amount stands for the whole reservation: it is neither
    // summed over the hosts nor followed by a host list.
    if (res.shared) {
        const long first = numHosts > 0 ? static_cast<long>(res.amounts[0]) : 0;
        prtLinef("%s: Reserved <%ld> %s", stamp.c_str(), first, name);
    } else {
        long total = 0;
        int k = 0;
        for (int j = 0; j < numHosts; ++j) {
            // The sum is cut to a whole number after each addition, so a fraction does not carry
            // over: 1.5 and 1.5 would give 1, then 2.
            total = static_cast<long>(total + res.amounts[j]);
            // k counts the hosts with a nonzero amount, so a resource reserved on one of three
            // hosts still reads "on host".
            k += res.amounts[j] != 0;
        }
        const bool many = k > 1;
        const bool unit = limitUnit > 0;
        const std::string word = unitWord();
        const bool isMem = std::strcmp(name, "mem") == 0;
        const bool isSwp = std::strcmp(name, "swp") == 0;
        const bool isTmp = std::strcmp(name, "tmp") == 0;
        const char *on = many ? " on host(s)" : " on host";
        // Only mem and swp follow the configured unit. tmp is labelled MB whatever the unit is,
        // and other resources are printed as bare numbers.
        std::string head;
        if (isMem && unit)
            head = textPrintf("%s: Reserved <%ld> %s memory", stamp.c_str(), total, word.c_str());
        else if (isMem)
            head = textPrintf("%s: Reserved <%ld> MB memory", stamp.c_str(), total);
        else if (isSwp && unit)
            head = textPrintf("%s: Reserved <%ld> %s %s", stamp.c_str(), total, word.c_str(), name);
        else if (isSwp || isTmp)
            head = textPrintf("%s: Reserved <%ld> MB %s", stamp.c_str(), total, name);
        else
            head = textPrintf("%s: Reserved <%ld> %s", stamp.c_str(), total, name);
        startLinesPut(head + on);
        for (int j = 0; j < numHosts; ++j) {
            // An amount between 0 and 1 becomes 0 here, so its host is skipped.
            const long amount = static_cast<long>(res.amounts[j]);
            const char *host = distinctHost(hosts, j);
            if (amount <= 0 || host == nullptr)
                continue;
            if ((isMem || isSwp) && unit)
                prtLinef(" <%ld%s*%s>", amount, word.c_str(), host);
            else if (isMem || isSwp || isTmp)
                prtLinef(" <%ldMB*%s>", amount, host);
            else
                prtLinef(" <%ld*%s>", amount, host);
        }
    }
    if (defragment)
        startLinesPut(" for host defragmentation");
    startLinesPut(";\n");
}

}  // namespace

void prtJobReservation(const jobInfoRec *job, const jobReservation *rsv) {
    if (job == nullptr || rsv == nullptr)
        return;
    // The list is built once and shared by the slot, memory and resource sentences, so no other
    // compression may run before the last of them is printed. It stays null without reserved
    // hosts, which distinctHost accepts.
    const nameCountList *hosts = nullptr;
    if (rsv->numRsvHosts > 0)
        hosts = compressOrExit(rsv->rsvHosts, rsv->numRsvHosts);
    const ShortText stamp = startLinesStampText(job->reserveTime);
    const bool defragment =
        job->provisionInfo != nullptr && (job->provisionInfo->flags & VM_DEFRAGMENT);

    if (job->numExHosts > 0 && rsv->numRsvHosts > 0 && job->reserveTime > 0) {
        prtLinef(rsv->numRsvHosts == 1 ? "%s: Reserved <%d> job slot on host"
                                       : "%s: Reserved <%d> job slots on host(s)",
                 stamp.c_str(), rsv->numRsvHosts);
        // Compressed, a host with three reserved slots appears once as " <3*hostA>"; otherwise its
        // name is repeated three times. The list cannot be null here, because the outer condition
        // requires reserved hosts.
        if (shortHostList() && rsv->numRsvHosts > 1) {
            for (int i = 0; i < hosts->count; ++i)
                prtLinef(" <%d*%s>", hosts->counts[i], nameOr(hosts->names[i]));
        } else {
            for (int i = 0; rsv->rsvHosts != nullptr && i < rsv->numRsvHosts; ++i)
                prtLinef(" <%s>", nameOr(rsv->rsvHosts[i]));
        }
        if (hpcMode())
            prtLinef(job->numExHosts == 1 ? " for <%d> task" : " for <%d> tasks", job->numExHosts);
        if (defragment)
            startLinesPut(" for host defragmentation");
    }
    startLinesPut(";\n");

    // The memory list is a fallback, used only when the reservation carries no resource entries;
    // with entries, memory is reported through the resource named mem.
    if (rsv->numRsvRes <= 0 || rsv->rsvRes == nullptr) {
        printReservedMemory(stamp, *rsv, hosts);
        return;
    }
    for (int i = 0; i < rsv->numRsvRes; ++i) {
        const rsvResEnt &res = rsv->rsvRes[i];
        // The slots were already reported in the first sentence, so their resource entry is not
        // printed again.
        if (res.resName != nullptr && std::strcmp(res.resName, "slots") == 0)
            continue;
        printReservedResource(stamp, res, hosts, defragment);
    }
}
