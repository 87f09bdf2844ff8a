// The submission part of a job record filled from a decoded submission
// record, as both job queries (classic and selected-field) deliver it.
#pragma once

#include <cstring>

#include "batchlib/client/member_runs.h"
#include "batchlib/client/network_req.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/submit_job_req.h"

// Where the two queries differ in what an older master's record carries.
struct submitFillRules {
    int notifyCmdFrom;    // protocol version from which the notify command is taken
    bool dataGrpFrom30;   // the data user group only from version 30 (else always)
    bool hostFileFrom30;  // the host file only from version 30 (else always)
    bool scaleOldLimits;  // masters before version 5 count size limits in KB
};

// Sets every member of s: the members of d that a master of protocol
// version v carries, 0 or null the others.  The texts point into d; the
// network requirement is formatted into netBuf (netSize bytes), which s
// then points to.
void fillSubmitFromWire(submitJobReq *s, const submitReq &d, int v, const submitFillRules &rules,
                        char *netBuf, int netSize);

// fillSubmitFromWire inlined where it is called, so that a version and
// rules known there leave only the copies.
[[gnu::always_inline]] inline void fillSubmitMembers(submitJobReq *out, const submitReq &d, int v,
                                                     const submitFillRules &rules, char *netBuf,
                                                     int netSize) {
    submitJobReq &s = *out;
    // Every member is set below (the record is not cleared first): those no
    // master record carries, and those of later versions, read as 0.
    s.newCommand = nullptr;
    s.delOptions = 0;
    s.delOptions2 = 0;
    s.delOptions3 = 0;
    s.delOptions4 = 0;
    s.jsdlFlag = 0;
    s.jsdlDoc = nullptr;
    s.armCorrelator = nullptr;
    s.subEnvVars = nullptr;
    s.dataReq = nullptr;
    s.options = d.options;
    s.options2 = static_cast<std::uint32_t>(d.options2);
    s.jobName = d.jobName;
    s.queue = d.queue;
    s.numAskedHosts = d.numAskedHosts;
    s.askedHosts = d.askedHosts;
    s.resReq = d.resReq;
    std::memcpy(s.rLimits, d.rLimits, sizeof s.rLimits);
    s.hostSpec = d.hostSpec;
    s.numProcessors = d.numProcessors;
    s.dependCond = d.dependCond;
    s.timeEvent = d.timeEvent;
    s.beginTime = d.beginTime;
    s.termTime = d.termTime;
    s.sigValue = d.sigValue;
    s.inFile = d.inFile;
    s.outFile = d.outFile;
    s.errFile = d.errFile;
    s.command = d.command;
    s.chkpntPeriod = d.chkpntPeriod;
    s.chkpntDir = d.chkpntDir;
    s.nxf = d.nxf;
    s.xf = d.xf;
    s.preExecCmd = d.preExecCmd;
    s.mailUser = d.mailUser;
    s.projectName = d.projectName;
    s.maxNumProcessors = d.maxNumProcessors;
    s.loginShell = d.loginShell;
    s.userGroup = d.userGroup;
    s.exceptList = d.exceptList;
    s.userPriority = d.userPriority;
    s.rsvId = d.rsvId;
    s.jobGroup = d.jobGroup;
    s.sla = d.sla;
    s.extsched = d.extsched;
    s.warningTimePeriod = d.warningTimePeriod;
    s.warningAction = d.warningAction;
    s.licenseProject = d.licenseProject;
    s.options3 = static_cast<std::uint32_t>(d.options3);
    s.app = d.app;
    s.spsString = d.apsString;
    s.postExecCmd = d.postExecCmd;
    s.cwd = d.subcwd;
    s.runtimeEstimation = d.runtimeEstimation;
    s.requeueEValues = d.requeueEValues;
    s.initChkpntPeriod = d.initChkpntPeriod;
    s.migThreshold = d.migThreshold;
    s.notifyCmd = v >= rules.notifyCmdFrom ? d.notifyCmd : nullptr;
    s.jobDescription = v >= 23 ? d.jobDescription : nullptr;
    s.submitExt = v >= 23 ? d.submitExt : nullptr;
    s.options4 = v >= 25 ? static_cast<std::uint32_t>(d.options4) : 0;
    s.numAskedClusters = d.numAskedClusters;
    s.askedClusters = d.askedClusters;
    s.flow_id = d.flow_id;
    s.outdir = d.outdir;
    s.vyqTmpls = v >= 26 ? d.vyqTmpls : nullptr;
    s.vyqVmActions = v >= 26 ? d.vyqVmActions : nullptr;
    netBuf[0] = '\0';
    if (v >= 27 && (s.options4 & ZJQ_SUB4_NETWORK) != 0) {
        networkReq net{d.network.options, d.network.nInstance, d.network.nProtocol,
                       d.network.protocols};
        // Formatted in the caller's buffer (never the shared static text), so
        // records of different readers may be filled on several threads.
        const int room = netSize < NETWORK_REQ_STR_LEN ? netSize : NETWORK_REQ_STR_LEN;
        networkReqFormat(&net, netBuf, static_cast<std::size_t>(room > 0 ? room : 0));
    }
    s.networkReq = netBuf;
    s.hostFile = !rules.hostFileFrom30 || v >= 30 ? d.allocHostfilePath : nullptr;
    s.dataGrp = !rules.dataGrpFrom30 || v >= 30 ? d.dataGrp : nullptr;
    std::memcpy(s.rLimits64, d.rLimits64, sizeof s.rLimits64);
    if (v < 5 && rules.scaleOldLimits) {
        scaleMemRLimits(s.rLimits, 1);
        scaleMemRLimits64(s.rLimits64, 1);
    }
    s.excludeUsrGroups = v >= 34 ? d.excludeUsrGroups : nullptr;
    s.numExcludeUsrGroups = v >= 34 ? d.numExcludeUsrGroups : 0;
}

// The submission's runs that lie as the decoded submission's.
// The submission's texts and numbers from the job name to the signal value.
constexpr MemberRun kSubmitHeadRun =
    MEMBER_RUN(submitJobReq, jobName, sigValue, submitReq, jobName);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, queue, submitReq, queue);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, numAskedHosts, submitReq, numAskedHosts);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, askedHosts, submitReq, askedHosts);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, resReq, submitReq, resReq);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, rLimits, submitReq, rLimits);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, hostSpec, submitReq, hostSpec);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, numProcessors, submitReq, numProcessors);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, dependCond, submitReq, dependCond);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, timeEvent, submitReq, timeEvent);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, beginTime, submitReq, beginTime);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, termTime, submitReq, termTime);
MEMBER_RUN_ALIKE(kSubmitHeadRun, submitJobReq, sigValue, submitReq, sigValue);
MEMBER_RUN_LAST(kSubmitHeadRun, submitReq, sigValue);

constexpr MemberRun kSubmitFilesRun = MEMBER_RUN(submitJobReq, inFile, command, submitReq, inFile);
MEMBER_RUN_ALIKE(kSubmitFilesRun, submitJobReq, outFile, submitReq, outFile);
MEMBER_RUN_ALIKE(kSubmitFilesRun, submitJobReq, errFile, submitReq, errFile);
MEMBER_RUN_ALIKE(kSubmitFilesRun, submitJobReq, command, submitReq, command);
MEMBER_RUN_LAST(kSubmitFilesRun, submitReq, command);

constexpr MemberRun kSubmitUserRun =
    MEMBER_RUN(submitJobReq, userGroup, rsvId, submitReq, userGroup);
MEMBER_RUN_ALIKE(kSubmitUserRun, submitJobReq, exceptList, submitReq, exceptList);
MEMBER_RUN_ALIKE(kSubmitUserRun, submitJobReq, userPriority, submitReq, userPriority);
MEMBER_RUN_ALIKE(kSubmitUserRun, submitJobReq, rsvId, submitReq, rsvId);
MEMBER_RUN_LAST(kSubmitUserRun, submitReq, rsvId);

constexpr MemberRun kSubmitRequeueRun =
    MEMBER_RUN(submitJobReq, runtimeEstimation, requeueEValues, submitReq, runtimeEstimation);
MEMBER_RUN_ALIKE(kSubmitRequeueRun, submitJobReq, requeueEValues, submitReq, requeueEValues);
MEMBER_RUN_LAST(kSubmitRequeueRun, submitReq, requeueEValues);

constexpr MemberRun kSubmitNotifyRun =
    MEMBER_RUN(submitJobReq, initChkpntPeriod, submitExt, submitReq, initChkpntPeriod);
MEMBER_RUN_ALIKE(kSubmitNotifyRun, submitJobReq, migThreshold, submitReq, migThreshold);
MEMBER_RUN_ALIKE(kSubmitNotifyRun, submitJobReq, notifyCmd, submitReq, notifyCmd);
MEMBER_RUN_ALIKE(kSubmitNotifyRun, submitJobReq, jobDescription, submitReq, jobDescription);
MEMBER_RUN_ALIKE(kSubmitNotifyRun, submitJobReq, submitExt, submitReq, submitExt);
MEMBER_RUN_LAST(kSubmitNotifyRun, submitReq, submitExt);

constexpr MemberRun kSubmitOutRun =
    MEMBER_RUN(submitJobReq, outdir, vyqVmActions, submitReq, outdir);
MEMBER_RUN_ALIKE(kSubmitOutRun, submitJobReq, vyqTmpls, submitReq, vyqTmpls);
MEMBER_RUN_ALIKE(kSubmitOutRun, submitJobReq, vyqVmActions, submitReq, vyqVmActions);
MEMBER_RUN_LAST(kSubmitOutRun, submitReq, vyqVmActions);

constexpr MemberRun kSubmitLimitsRun =
    MEMBER_RUN(submitJobReq, rLimits64, numExcludeUsrGroups, submitReq, rLimits64);
MEMBER_RUN_ALIKE(kSubmitLimitsRun, submitJobReq, excludeUsrGroups, submitReq, excludeUsrGroups);
MEMBER_RUN_ALIKE(kSubmitLimitsRun, submitJobReq, numExcludeUsrGroups, submitReq,
                 numExcludeUsrGroups);
MEMBER_RUN_LAST(kSubmitLimitsRun, submitReq, numExcludeUsrGroups);

// fillSubmitMembers for a master of version 34 or later, whose record
// carries every member the rules and versions tell apart: the same members,
// the runs above copied as blocks.
[[gnu::always_inline]] inline void fillSubmitMembersInRuns(submitJobReq *out, const submitReq &d,
                                                           char *netBuf, int netSize) {
    submitJobReq &s = *out;
    s.options = d.options;
    s.options2 = static_cast<std::uint32_t>(d.options2);
    copyRun(&s, &d, kSubmitHeadRun);
    copyRun(&s, &d, kSubmitFilesRun);
    s.newCommand = nullptr;
    s.chkpntPeriod = d.chkpntPeriod;
    s.chkpntDir = d.chkpntDir;
    s.nxf = d.nxf;
    s.xf = d.xf;
    s.preExecCmd = d.preExecCmd;
    s.mailUser = d.mailUser;
    s.delOptions = 0;
    s.delOptions2 = 0;
    s.projectName = d.projectName;
    s.maxNumProcessors = d.maxNumProcessors;
    s.loginShell = d.loginShell;
    copyRun(&s, &d, kSubmitUserRun);
    s.jobGroup = d.jobGroup;
    s.sla = d.sla;
    s.extsched = d.extsched;
    s.warningTimePeriod = d.warningTimePeriod;
    s.warningAction = d.warningAction;
    s.licenseProject = d.licenseProject;
    s.options3 = static_cast<std::uint32_t>(d.options3);
    s.delOptions3 = 0;
    s.app = d.app;
    s.jsdlFlag = 0;
    s.jsdlDoc = nullptr;
    s.armCorrelator = nullptr;
    s.spsString = d.apsString;
    s.postExecCmd = d.postExecCmd;
    s.cwd = d.subcwd;
    copyRun(&s, &d, kSubmitRequeueRun);
    copyRun(&s, &d, kSubmitNotifyRun);
    s.options4 = static_cast<std::uint32_t>(d.options4);
    s.delOptions4 = 0;
    s.numAskedClusters = d.numAskedClusters;
    s.askedClusters = d.askedClusters;
    s.flow_id = d.flow_id;
    copyRun(&s, &d, kSubmitOutRun);
    netBuf[0] = '\0';
    if ((s.options4 & ZJQ_SUB4_NETWORK) != 0) {
        networkReq net{d.network.options, d.network.nInstance, d.network.nProtocol,
                       d.network.protocols};
        const int room = netSize < NETWORK_REQ_STR_LEN ? netSize : NETWORK_REQ_STR_LEN;
        networkReqFormat(&net, netBuf, static_cast<std::size_t>(room > 0 ? room : 0));
    }
    s.networkReq = netBuf;
    s.hostFile = d.allocHostfilePath;
    s.subEnvVars = nullptr;
    s.dataReq = nullptr;
    s.dataGrp = d.dataGrp;
    copyRun(&s, &d, kSubmitLimitsRun);
}
