// The submission sentence of the long job display: where and when the job
// was submitted, its times and files, and the options it was submitted with.
#include "cmd/vqshow/output/submit_lines.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/profiler.h"
#include "baselib/runtime/signals.h"
#include "baselib/runtime/text.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/long_format.h"
#include "cmd/vqshow/output/request_details.h"

namespace {

// Size of the work buffer that items without a buffer of their own were
// once cut to.
constexpr std::size_t SUB_WORK_BUF = 4224;

// Null and empty text are treated alike, so callers leave out an item in both cases.
bool submitLinesHasText(const char *s) {
    return s != nullptr && s[0] != '\0';
}

const char *submitLinesOrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

// Gives null when the list has no entry for the key, which callers use to tell an absent value
// from an empty or zero one.
const char *extValue(const jobInfoRec *job, unsigned id) {
    return findIdValue(job->submit.submitExt, id);
}

// The extension value read as a decimal integer; 0 when absent.
long extNumber(const jobInfoRec *job, unsigned id) {
    // strtol stops at the first character that is no digit, so "12x" reads as 12 and "abc" as 0. A
    // result of 0 does not prove the entry is absent; callers that care test extValue first.
    const char *v = extValue(job, id);
    return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

// The text cut to at most max characters.
std::string cutTo(std::string text, std::size_t max) {
    // The limit counts bytes, not displayed characters.
    if (text.size() > max)
        text.resize(max);
    return text;
}

// A directory shown as given when absolute (slash, backslash or a drive
// colon), under $HOME when relative, as $HOME when empty.
std::string dirItem(const char *label, const char *dir) {
    // dir must not be null. The test of dir[1] is reached only when dir[0] is not the terminator,
    // so an empty string is not read past its end. "$HOME" is printed literally: "work/a" gives
    // "<$HOME/work/a>", while "C:/a" stays as it is.
    if (dir[0] == '/' || dir[0] == '\\' || (dir[0] != '\0' && dir[1] == ':'))
        return textPrintf(", %s <%s>", label, dir);
    if (dir[0] != '\0')
        return textPrintf(", %s <$HOME/%s>", label, dir);
    return textPrintf(", %s <$HOME>", label);
}

// A file name with every %J replaced by the job number and every %I by the
// array index, in the 4096-byte buffer the replacement works in.
std::string expandJobId(const char *name, std::int64_t jobId) {
    int number = -1, index = 0;
    if (jobId != -1)
        unpackJobId64(jobId, &number, &index);
    char numberText[32], indexText[32];
    std::snprintf(numberText, sizeof numberText, "%d", number);
    std::snprintf(indexText, sizeof indexText, "%d", index);
    char buf[4096];
    // A null name becomes empty text, and a name longer than 4095 bytes is cut before the
    // replacement. For job 120 with index 3, "out.%J.%I" becomes "out.120.3".
    std::snprintf(buf, sizeof buf, "%s", submitLinesOrEmpty(name));
    replaceAllInPlace(buf, "%J", numberText);
    replaceAllInPlace(buf, "%I", indexText);
    return buf;
}

void prtNotifyItems(const jobInfoRec *job) {
    const unsigned o = job->submit.options;
    const long bits =
        extValue(job, SUB_EXT_BITS_ID) != nullptr ? extNumber(job, SUB_EXT_BITS_ID) : 0;
    // The exit bit lives in the extension list, not in the options word. It counts as an end
    // notification by itself, and it changes the wording from "ends" to "exits" even when
    // ZJQ_SUB_NOTIFY_END is set too.
    const bool exitNotify = (bits & ZJQ_SUB6_NOTIFY_EXIT) != 0;
    const bool atEnd = (o & ZJQ_SUB_NOTIFY_END) != 0 || exitNotify;
    const bool atBegin = (o & ZJQ_SUB_NOTIFY_BEGIN) != 0;
    // The combined case is tested first; otherwise a job with both notifications would show only
    // one of them.
    if (atEnd && atBegin)
        prtLinef(", %s",
                 exitNotify ? "Notify when job begins/exits" : "Notify when job begins/ends");
    else if (atBegin)
        prtLinef(", %s", "Notify when job begins");
    else if (atEnd)
        prtLinef(", %s", exitNotify ? "Notify when job exits" : "Notify when job ends");

    if (bits & ZJQ_SUB6_NOTIFY)
        prtLinef(", %s <%s> %s", "Job requested notification when it reaches the",
                 submitLinesOrEmpty(extValue(job, 1089)), "state");
    else if (bits & ZJQ_SUB6_RC_ACCOUNT)
        prtLinef(", RC_ACCOUNT <%s>", submitLinesOrEmpty(extValue(job, 1110)));
}

void prtCheckpointItems(const jobInfoRec *job) {
    const submitJobReq &s = job->submit;
    // Periods are kept in seconds and shown in whole minutes, rounded down: 150 prints as 2. A
    // period of 0 means none and prints nothing.
    if (s.initChkpntPeriod != 0)
        prtLinef(", Initial checkpoint period %d minute(s)", s.initChkpntPeriod / 60);
    if (s.chkpntPeriod != 0)
        prtLine(
            textPrintf(", Checkpoint period %d minute(s)", static_cast<int>(s.chkpntPeriod / 60)));
    if (submitLinesHasText(s.chkpntDir)) {
        // The directory is shown with its last part replaced by the job ID,
        // where the job's checkpoint files are.
        std::string item = textPrintf(", %s <%s>", "Checkpoint directory", s.chkpntDir);
        // The search runs over the finished item, which works because the label holds no slash.
        // The cut also drops the closing ">", so it is added again: "</ck/old>" for job 80 becomes
        // "</ck/80>". A directory without a slash is shown as given.
        const char *slash = mbStrRChr(item.c_str(), '/');
        if (slash != nullptr) {
            item.resize(static_cast<std::size_t>(slash - item.c_str()) + 1);
            item += llongToStr(job->jobId);
            item += ">";
        }
        prtLine(item);
    }
}

// The label goes with the first name only, so two hosts print as ", Specified Hosts <a>, <b>". A
// null entry shows as "<>" and keeps its place in the list.
void prtNameListItems(const char *label, char **names, int count) {
    if (count == 0 || names == nullptr)
        return;
    prtLinef(", %s <%s>", label, submitLinesOrEmpty(names[0]));
    for (int i = 1; i < count; i++) prtLinef(", <%s>", submitLinesOrEmpty(names[i]));
}

void prtMachineItems(const jobInfoRec *job) {
    const submitJobReq &s = job->submit;
    const unsigned o4 = s.options4;
    constexpr std::size_t MACHINE_ITEM_MAX = SUB_WORK_BUF - 1;
    // Machine type, VM action and live migration are shown only together with a template; without
    // ZJQ_SUB4_VYQ_TEMPLATE their bits are not looked at.
    if (o4 & ZJQ_SUB4_VYQ_TEMPLATE) {
        // The template text is cut to 511 bytes first, so the outer limit of 4223 bytes can take
        // effect only on the VM action item below.
        prtLine(cutTo(textPrintf("%s <%s>", ", Requested machine template",
                                 cutTo(submitLinesOrEmpty(s.vyqTmpls), 511).c_str()),
                      MACHINE_ITEM_MAX));
        // If several type bits are set, the first in the order vm, pm, any wins; with none of them
        // the type item is left out.
        const char *type = (o4 & ZJQ_SUB4_VYQ_MTYPE_VM)    ? "vm"
                           : (o4 & ZJQ_SUB4_VYQ_MTYPE_PM)  ? "pm"
                           : (o4 & ZJQ_SUB4_VYQ_MTYPE_ANY) ? "any"
                                                           : nullptr;
        if (type != nullptr)
            prtLinef("%s <%s>", ", Requested machine type", type);
        if (o4 & ZJQ_SUB4_VYQ_PREEMPTACTION_VM)
            prtLine(cutTo(
                textPrintf("%s <%s>", ", Requested vm action", submitLinesOrEmpty(s.vyqVmActions)),
                MACHINE_ITEM_MAX));
        // Either bit brings the item, and with both set ZJQ_SUB4_VYQ_MIGRATABLE wins and prints
        // "y".
        if (o4 & (ZJQ_SUB4_VYQ_MIGRATABLE | ZJQ_SUB4_VYQ_NOT_MIGRATABLE))
            prtLinef("%s <%s>", ", Requested livemigvm",
                     (o4 & ZJQ_SUB4_VYQ_MIGRATABLE) ? "y" : "n");
    } else if (o4 & ZJQ_SUB4_VYQ_TEMPLATE_NONE) {
        prtLinef("%s <%s>", ", Requested machine template", "none");
    }
}

// format must hold exactly one %d, as it receives one int. The value is in seconds, so "5400"
// prints as 90; an absent value prints nothing, even though the caller found the option bit set.
void prtPendLimitItem(const jobInfoRec *job, unsigned id, const char *format) {
    const char *v = extValue(job, id);
    if (v != nullptr)
        prtLinef(format, static_cast<int>(std::strtol(v, nullptr, 10) / 60));
}

void prtGpuItem(const jobInfoRec *job) {
    gpuReq req;
    // Keys missing from the extension list leave their fields untouched, so this clearing is what
    // makes them 0 or empty text for gpuReqToStr.
    std::memset(&req, 0, sizeof req);
    const idValueList *ext = job->submit.submitExt;
    auto number = [&](unsigned id, std::int32_t *to) {
        const char *v = findIdValue(ext, id);
        if (v != nullptr)
            *to = static_cast<std::int32_t>(std::strtol(v, nullptr, 10));
    };
    // Longer values are cut to GPU_REQ_TEXT_LEN - 1 bytes. Each target field must have
    // GPU_REQ_TEXT_LEN bytes of room, since the pointer carries no size.
    auto text = [&](unsigned id, char *to) {
        const char *v = findIdValue(ext, id);
        if (v != nullptr)
            std::snprintf(to, GPU_REQ_TEXT_LEN, "%s", v);
    };
    // The extension list keeps one value per key, so reading key by key is
    // the same as walking the entries in order.
    number(1036, &req.num);
    number(1037, &req.mode);
    number(1038, &req.mps);
    number(1040, &req.j_exclusive);
    text(1070, req.gmodel);
    text(1071, req.gtile);
    text(1072, req.gmem);
    // This key takes a word or a number: "yes" gives 1, "2" gives 2, and any other word, such as
    // "no", reads as 0.
    if (const char *v = findIdValue(ext, 1073))
        req.nvlink =
            std::strcmp(v, "yes") == 0 ? 1 : static_cast<std::int32_t>(std::strtol(v, nullptr, 10));
    number(1085, &req.aff);
    number(1105, &req.block);
    number(1106, &req.gpack);
    number(1103, &req.numUnit);
    number(1111, &req.gvendor);
    number(1112, &req.migGI);
    number(1113, &req.migCI);
    // The text belongs to this function and is freed below. When no text comes back the label is
    // still printed alone, so the GPU request stays visible.
    char *reqText = gpuReqToStr(&req);
    if (reqText != nullptr)
        prtLinef(", %s <%s>", "Requested GPU", reqText);
    else
        prtLinef(", %s", "Requested GPU");
    std::free(reqText);
}

// Members of the cluster-management option word, in the order shown.
struct qhxMember {
    // bit is tested in the option word, name is the text shown before "=", and id is the key of
    // the extension entry that holds the value.
    unsigned bit;
    const char *name;
    unsigned id;
};
// The row order is the output order, so moving a row changes the displayed text.
const qhxMember qhxMembers[] = {
    {ZJQ_SUB5_CSM, "qhx", 1046},
    {ZJQ_SUB5_CORE_ISOLATION, "core_isolation", 1047},
    {ZJQ_SUB5_CN_MEM, "cn_mem", 1048},
    {ZJQ_SUB5_QXW, "qxw", 1049},
    {ZJQ_SUB5_STEP_CGROUP, "step_cgroup", 1050},
    {ZJQ_SUB5_ALLOC_FLAGS, "alloc_flags", 1051},
    {ZJQ_SUB5_SMT, "smt", 1084},
};

void prtQhxItem(const jobInfoRec *job) {
    // Without the option word there is nothing to test. Its members' values are ignored then, even
    // if they are in the list.
    if (extValue(job, SUB_EXT_OPTIONS_ID) == nullptr)
        return;
    const unsigned long v = static_cast<unsigned long>(extNumber(job, SUB_EXT_OPTIONS_ID));
    if ((v & 0xbf) == 0)
        return;
    std::string item = ", Requested QHX Options <";
    int added = 0;
    for (const qhxMember &m : qhxMembers) {
        // A member is shown only when its bit is set and its value is present; a set bit without a
        // value is skipped silently.
        const char *value = (v & m.bit) ? extValue(job, m.id) : nullptr;
        if (value == nullptr)
            continue;
        // The separator depends on the members already added, not on the table position, so a
        // skipped first row leaves no leading ": ". With cn_mem 8 and smt 2 the item ends as
        // "<cn_mem=8: smt=2>".
        item += textPrintf("%s%s=%s", added > 0 ? ": " : "", m.name, value);
        added++;
    }
    item += ">";
    // If no set bit had a value, the item holds only its opening and closing text and is dropped.
    if (added > 0)
        prtLine(item);
}

}  // namespace

void prtBTTime(const jobInfoRec *job) {
    // Both times always carry the year.
    if (job->submit.beginTime > 0) {
        // getTimeText takes a pointer to time_t, so the record's value is first converted into a
        // local of that type. Times of 0 or below count as not specified.
        time_t t = static_cast<time_t>(job->submit.beginTime);
        prtLinef(", %s <%s>", "Specified Start Time", getTimeText(0, 1, &t));
    }
    if (job->submit.termTime > 0) {
        time_t t = static_cast<time_t>(job->submit.termTime);
        prtLinef(", %s <%s>", "Specified Termination Time", getTimeText(0, 1, &t));
    }
}

// Opens the submission sentence and leaves it unterminated; prtFileNames and prtSubDetails add
// items that start with ", ", and prtSubDetails writes the closing ";\n".
void prtSubmitLine(const jobInfoRec *job, int withQueue, int withJobId) {
    const ShortText when(longTimeText(job->submitTime));
    const char *fromHost = submitLinesOrEmpty(job->fromHost);

    // The cluster is added only if the host name does not already carry an "@" part. clusterName
    // must be filled for any suffix, but srcCluster is preferred as its text: host n1 with
    // clusterName c1 and srcCluster c2 prints "n1@c2". The suffix is cut to 80 bytes.
    char suffix[81] = "";
    if (mbStrChr(fromHost, '@') == nullptr && submitLinesHasText(job->clusterName))
        std::snprintf(suffix, sizeof suffix, "@%s",
                      submitLinesHasText(job->srcCluster) ? job->srcCluster : job->clusterName);

    if (withJobId)
        prtLinef("%s: Job <%s> submitted from host <%s%s>", when.c_str(), jobIdToStr(job->jobId),
                 fromHost, suffix);
    else
        prtLinef("%s: Submitted from host <%s%s>", when.c_str(), fromHost, suffix);

    // The submitter is named only when it differs from the job's user, that is, when someone
    // submitted the job on behalf of another.
    const char *submitter = extValue(job, 1096);
    if (submitter != nullptr && std::strcmp(submitter, submitLinesOrEmpty(job->user)) != 0)
        prtLinef(" by <%s>", submitter);
    if (job->submit.options2 & ZJQ_SUB_HOLD)
        prtLine(" with hold");
    if (withQueue)
        prtLinef(", to Queue <%s>", submitLinesOrEmpty(job->submit.queue));

    // site is static so that timedCall gets the same variable on every call, keeping what it
    // stores there between jobs.
    static std::uint32_t site;
    timedCall(2, &site, "prtBTTime", [&] { prtBTTime(job); });
}

void prtFileNames(const jobInfoRec *job, int full) {
    const submitJobReq &s = job->submit;
    // full adds the working and output directories; the file, copy and host file items do not
    // depend on it.
    if (full) {
        const char *cwdLabel = "CWD";
        // With a subCwdPath, that path takes the "CWD" label, and the record's cwd is shown as
        // "Specified CWD" only when ZJQ_SUB3_CWD is set. Without one, cwd is printed as "CWD"
        // whatever the option says.
        if (job->subCwdPath != nullptr) {
            prtLine(dirItem("CWD", job->subCwdPath));
            cwdLabel = "Specified CWD";
        }
        if ((s.options3 & ZJQ_SUB3_CWD) || job->subCwdPath == nullptr)
            prtLine(dirItem(cwdLabel, submitLinesOrEmpty(job->cwd)));
    }

    // The parameter may be unset, hence the null test. Only "y" or "Y" turns the expansion on; a
    // longer word such as "yes" does not.
    const char *expand = batchParams[BT_ZJQ_VQSHOW_EXPAND_JOBID].value;
    if (expand != nullptr && strcasecmp(expand, "y") == 0) {
        // The two branches differ in more than the expansion. Here there is one input item at
        // most, with ZJQ_SUB_IN_FILE taking precedence over the spooled form, and an overwrite bit
        // alone is enough to show an output or error file.
        if ((s.options & ZJQ_SUB_IN_FILE) || (s.options2 & ZJQ_SUB2_IN_FILE_SPOOL)) {
            const std::string in = expandJobId(s.inFile, job->jobId);
            if (s.options & ZJQ_SUB_IN_FILE)
                prtLinef(", %s <%s>", "Input File", in.c_str());
            else
                prtLinef(", %s(Spooled) <%s>", "Input File", in.c_str());
        }
        if ((s.options & ZJQ_SUB_OUT_FILE) || (s.options2 & ZJQ_SUB2_OVERWRITE_OUT_FILE))
            prtLinef(", %s <%s>",
                     (s.options2 & ZJQ_SUB2_OVERWRITE_OUT_FILE) ? "Output File (overwrite)"
                                                                : "Output File",
                     expandJobId(s.outFile, job->jobId).c_str());
        if ((s.options & ZJQ_SUB_ERR_FILE) || (s.options2 & ZJQ_SUB2_OVERWRITE_ERR_FILE))
            prtLinef(", %s <%s>",
                     (s.options2 & ZJQ_SUB2_OVERWRITE_ERR_FILE) ? "Error File (overwrite)"
                                                                : "Error File",
                     expandJobId(s.errFile, job->jobId).c_str());
    } else {
        // Without expansion the plain and spooled input items are independent, so both can appear.
        // The overwrite bits only change the label; the file option itself must be set for the
        // item to show.
        if (s.options & ZJQ_SUB_IN_FILE)
            prtLinef(", %s <%s>", "Input File", submitLinesOrEmpty(s.inFile));
        if (s.options2 & ZJQ_SUB2_IN_FILE_SPOOL)
            prtLinef(", %s(Spooled) <%s>", "Input File", submitLinesOrEmpty(s.inFile));
        if (s.options & ZJQ_SUB_OUT_FILE)
            prtLinef(", %s <%s>",
                     (s.options2 & ZJQ_SUB2_OVERWRITE_OUT_FILE) ? "Output File (overwrite)"
                                                                : "Output File",
                     submitLinesOrEmpty(s.outFile));
        if (s.options & ZJQ_SUB_ERR_FILE)
            prtLinef(", %s <%s>",
                     (s.options2 & ZJQ_SUB2_OVERWRITE_ERR_FILE) ? "Error File (overwrite)"
                                                                : "Error File",
                     submitLinesOrEmpty(s.errFile));
    }

    if (full && submitLinesHasText(job->outputDir))
        prtLinef(", %s <%s>", "Outdir", job->outputDir);

    // The count and the array are both checked, since a record may carry a count without the list.
    if (s.nxf != 0 && s.xf != nullptr) {
        prtLinef(", %s", "Copy Files");
        for (int i = 0; i < s.nxf; i++) {
            const xfRequest &x = s.xf[i];
            // Holding the operator in a local string keeps its characters alive until the print
            // call has used them. Each transfer is quoted as one unit: submission file, operator,
            // execution file.
            const std::string op = copyOperatorText(static_cast<int>(x.options));
            prtLinef(" \"%s %s %s\"", submitLinesOrEmpty(x.subFn), op.c_str(),
                     submitLinesOrEmpty(x.execFn));
        }
    }

    if ((s.options4 & ZJQ_SUB4_HOST_FILE) && submitLinesHasText(job->hostFile))
        prtLinef(", %s <%s>", "Host file", job->hostFile);
}

void prtSubDetails(const jobInfoRec *job, const char *, float) {
    const submitJobReq &s = job->submit;
    const unsigned o = s.options, o2 = s.options2, o3 = s.options3, o4 = s.options4;

    // The calls below fix the order of items in the sentence, so moving one changes the output.
    prtNotifyItems(job);
    if (o & ZJQ_SUB_EXCLUSIVE)
        prtLinef(", %s", "Exclusive Execution");
    if (o & ZJQ_SUB_RERUNNABLE)
        prtLinef(", %s", "Re-runnable");
    if (o3 & ZJQ_SUB3_NOT_RERUNNABLE)
        prtLinef(", %s", "Not Re-runnable");
    // The force bit only changes the wording; without ZJQ_SUB_RESTART it shows nothing.
    if (o & ZJQ_SUB_RESTART)
        prtLinef(", %s", (o & ZJQ_SUB_RESTART_FORCE) ? "Restart force" : "Restart");
    if (o & ZJQ_SUB_CHKPNT_DIR)
        prtCheckpointItems(job);

    // Either bound above 1 brings the item, so a job asking for 1 to 4 processors shows it and a
    // plain one-processor job does not.
    if (s.numProcessors > 1 || s.maxNumProcessors > 1) {
        char work[SUB_WORK_BUF];
        // The buffer starts as an empty string, so prtLine gets valid text even if the formatter
        // writes nothing. The formatter is passed no size, so its text has to fit in SUB_WORK_BUF
        // bytes.
        work[0] = '\0';
        formatTasksRequested(work, job);
        prtLine(work);
    }
    if (o3 & ZJQ_SUB3_AUTO_RESIZABLE)
        prtLinef(", %s", "Autoresizable");
    // A missing command is shown as the word NULL, so the item still tells that the option was
    // given.
    if (o3 & ZJQ_SUB3_RESIZE_NOTIFY_CMD)
        prtLinef(", %s <%s>", "Notification command",
                 s.notifyCmd != nullptr ? s.notifyCmd : "NULL");
    if (submitLinesHasText(s.resReq))
        prtLinef(", %s <%s>", "Requested Resources", s.resReq);
    if (submitLinesHasText(s.dependCond)) {
        // The orphan termination note qualifies the dependency, so it is printed only behind a
        // dependency condition.
        prtLinef(", %s <%s>", "Dependency Condition", s.dependCond);
        if (o4 & ZJQ_SUB4_ORPHAN_TERM_NO_WAIT)
            prtLinef(" - %s", "immediate orphan termination for job <Y>");
    }
    if (submitLinesHasText(s.timeEvent))
        prtLinef(", %s <%s>", "Time Event", s.timeEvent);
    if (submitLinesHasText(s.loginShell))
        prtLinef(", %s <%s>", "Login Shell", s.loginShell);
    if (submitLinesHasText(s.preExecCmd))
        prtLinef(", %s <%s>", "Pre-execution Command", s.preExecCmd);
    if (submitLinesHasText(s.postExecCmd))
        prtLinef(", %s <%s>", "Post-execution Command", s.postExecCmd);
    if (submitLinesHasText(s.requeueEValues))
        prtLinef(", %s <%s>", "Requeue Exit Values", s.requeueEValues);
    prtNameListItems("Specified Hosts", s.askedHosts, s.numAskedHosts);
    prtNameListItems("Specified Clusters", s.askedClusters, s.numAskedClusters);
    // The record holds the signal in a portable numbering; portableToSig turns it into the number
    // shown.
    if (o & ZJQ_SUB_WINDOW_SIG)
        prtLinef(", %s <%d>", "Signal Value", portableToSig(s.sigValue));
    if (submitLinesHasText(s.exceptList))
        prtLinef(", %s <%s>", "Exception handlers", s.exceptList);
    // The option bit alone is not enough: a priority of 0 or below is left out.
    if ((o2 & ZJQ_SUB2_JOB_PRIORITY) && s.userPriority > 0)
        prtLinef(", %s <%d>", "User Priority", s.userPriority);
    if (o2 & ZJQ_SUB_JOB_WARNING_ACTION)
        prtLinef(", Job warning action <%s>", submitLinesOrEmpty(s.warningAction));
    if (o2 & ZJQ_SUB_JOB_ACTION_WARNING_TIME)
        prtLinef(", Job action warning time <%d minute(s)>", s.warningTimePeriod / 60);
    if (o3 & ZJQ_SUB3_MIG)
        prtLinef(", Migration threshold %d minute(s)", s.migThreshold / 60);
    prtMachineItems(job);
    if (o4 & ZJQ_SUB4_NETWORK)
        prtLinef(", %s <%s>", "Requested Network", submitLinesOrEmpty(s.networkReq));
    // The period is printed as the text stored in the extension list, cut to 4096 bytes, with no
    // conversion to minutes. An absent entry shows as "<>".
    if (o4 & ZJQ_SUB4_VYQ_CHKPNT)
        prtLinef("%s <%s>", ", VYQ Checkpoint period",
                 cutTo(submitLinesOrEmpty(extValue(job, 1010)), 4096).c_str());
    if (o4 & ZJQ_SUB_MEM_SWAP_HOST_LIMIT)
        prtLinef(", %s", "memory/swap limit enforced per-job/per-host");
    if (o4 & ZJQ_SUB4_DATA_REQ) {
        prtLine(", Data Requirement Requested");
        // The user group is looked at only for a job with a data requirement.
        if (o4 & ZJQ_SUB4_DATA_USER_GROUP)
            prtLine(
                textPrintf(", %s <%s>", "Data User Group", submitLinesOrEmpty(job->dataUserGroup)));
    }
    if (o4 & ZJQ_SUB4_STAGE)
        prtLine(", Stage requirement requested");
    // Both limits need their option bit here and their extension entry in prtPendLimitItem.
    if (o4 & ZJQ_SUB4_PEND_TIME_LIMIT)
        prtPendLimitItem(job, 1030, ", Specified pending time limit <%d> minutes");
    if (o4 & ZJQ_SUB4_ELIGIBLE_PEND_TIME_LIMIT)
        prtPendLimitItem(job, 1031, ", Specified eligible pending time limit <%d> minutes");
    if (o4 & ZJQ_SUB4_GPU_REQ)
        prtGpuItem(job);
    prtQhxItem(job);
    if ((extNumber(job, SUB_EXT_BITS_ID) & ZJQ_SUB6_JOBAFF) && extValue(job, 1104) != nullptr)
        prtLinef(", %s <%s>", "Requested Attributes", extValue(job, 1104));
    // Ends the whole submission sentence, so it has to stay the last output, and it is printed
    // even when no item above applied.
    prtLine(";\n");
}
