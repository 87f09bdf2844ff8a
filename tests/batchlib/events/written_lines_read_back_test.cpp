// Every record type with a writer and a reader: a record whose texts are all
// empty and whose lists are long and made of empty entries is written in the
// newest layout, and the line must read back into the same record, that is
// write back byte for byte.  An empty text is written as "" and reads back as
// the empty text, so no count check of a reader may refuse such a line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "baselib/runtime/ts_list.h"
#include "baselib/runtime/units.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_write.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/records/id_lists.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadLine;

namespace {

// Entries of every top-level list: enough that a check which assumes one
// character too many per entry refuses the line, whatever follows the list.
constexpr int kMany = 300;
// Entries of the lists inside entries.
constexpr int kFew = 3;

// Each call gives a separate heap copy. The records are released with freeLogRec(), so a literal
// or a text shared by two fields would not do.
char *E() {
    return strdup("");
}

// The array has no null at its end; its length lives in the record's own count, which callers set
// to the same n. On the line an empty entry takes three characters, a space and two quotes, so 300
// entries take 900. A check that counted four for each would ask for 1200 and refuse the line.
char **Es(int n) {
    char **a = static_cast<char **>(std::calloc(static_cast<std::size_t>(n), sizeof(char *)));
    for (int i = 0; i < n; ++i) a[i] = E();
    return a;
}

template <class T>
T *zeroed(int n) {
    // The zero bytes stand for 0 in numbers and null in pointers, so callers fill in just the
    // fields that need a value. No constructor runs, so this is for plain C structures. The memory
    // comes from calloc, to match the C allocation of the texts inside.
    return static_cast<T *>(std::calloc(static_cast<std::size_t>(n), sizeof(T)));
}

keyVal *emptyPairs(int n) {
    keyVal *p = zeroed<keyVal>(n);
    // Key and value get separate texts, so each can be released on its own.
    for (int i = 0; i < n; ++i) p[i] = keyVal{E(), E()};
    return p;
}

// Remote job-control results with empty texts and no job IDs.
rmtJobCtrlRec *emptyRmt(int n) {
    // Besides the two texts, zeroed() leaves each entry's numbers at 0 and its pointers null, so
    // an entry has no list of its own to write or release.
    rmtJobCtrlRec *r = zeroed<rmtJobCtrlRec>(n);
    for (int i = 0; i < n; ++i) {
        r[i].rmtCluster = E();
        r[i].rmtJobCtrlId = E();
    }
    return r;
}

// The counterpart of emptyRmt() for results that carry ranges; the range fields stay zero.
// JOB_MOVE and JOB_MODIFY2 hold both kinds in one record, so both need a builder.
rmtJobCtrlRangeRec *emptyRmtRange(int n) {
    rmtJobCtrlRangeRec *r = zeroed<rmtJobCtrlRangeRec>(n);
    for (int i = 0; i < n; ++i) {
        r[i].rmtCluster = E();
        r[i].rmtJobCtrlId = E();
    }
    return r;
}

// n ranges 0 0 0 in the block form, or in three arrays.
void zeroRanges(indexRangeList *list, int n, bool block) {
    // The count goes in first because the allocating functions get nothing but the list and must
    // learn the size from it. JOB_STATUS, JOB_SIGNAL and JOB_CLEAN use the block form here;
    // JOB_FINISH, JOB_SWITCH, JOB_MOVE and JOB_SWITCH2 use the arrays.
    list->indexRangeCnt = n;
    if (block)
        allocIdxRangeBlock(list);
    else
        allocIdxRangeArrays(list);
}

// Host usage entries: a host name is a bare word, so it cannot be empty.
hostRusage *hosts(int n) {
    hostRusage *h = zeroed<hostRusage>(n);
    for (int i = 0; i < n; ++i) h[i].hostName = strdup("h");
    return h;
}

// The entries and the pairs inside them can be made long independently, so that each list is tried
// as the long one. With no pairs the pointer stays null, in step with the count of 0.
GPURusage *gpus(int n, int pairs) {
    GPURusage *g = zeroed<GPURusage>(n);
    for (int i = 0; i < n; ++i) {
        g[i].hostname = E();
        g[i].numkvs = pairs;
        g[i].kvs = pairs > 0 ? emptyPairs(pairs) : nullptr;
    }
    return g;
}

stinFileEntry *stins(int n) {
    stinFileEntry *s = zeroed<stinFileEntry>(n);
    for (int i = 0; i < n; ++i) {
        s[i].host = E();
        s[i].name = E();
        s[i].hash = E();
    }
    return s;
}

xfRequest *xfs(int n) {
    xfRequest *x = zeroed<xfRequest>(n);
    // The third member is a number and not a text, so it is 0.
    for (int i = 0; i < n; ++i) x[i] = xfRequest{E(), E(), 0};
    return x;
}

allocHostInfo *allocHosts(int n) {
    // The record holds a pointer to this structure, so the structure itself is allocated too. Its
    // one count covers both arrays, which must therefore have the same length.
    auto *a = zeroed<allocHostInfo>(1);
    a->count = n;
    a->allocHosts = Es(n);
    a->numSlots = zeroed<int>(n);
    return a;
}

idValueList *emptyValues(int n) {
    // The list starts as null and is passed by address, so that the first call can create it. The
    // IDs run from 1 to n, so none occurs twice, and each has an empty value.
    idValueList *list = nullptr;
    for (int i = 0; i < n; ++i) addIdValuePair(&list, static_cast<unsigned>(i + 1), "");
    return list;
}

// Fills a start record for five types: JOB_START, PRE_EXEC_START and JOB_ROUTE use it as their
// body, JOB_PROVISION_START and JOB_PROV_HOST carry it inside theirs. A list added here is
// therefore tried in all five layouts.
void jobStart(jobStartLog &s) {
    s.numExHosts = kMany;  // a count of 0 is refused
    s.execHosts = Es(kMany);
    for (char **t : {&s.queuePreCmd, &s.queuePostCmd, &s.userGroup, &s.additionalInfo,
                     &s.effectiveResReq, &s.srcCluster, &s.dstCluster})
        *t = E();
    // The count, the array and the text in each entry belong together: an entry left with a null
    // networkID would not be the empty text this test is about.
    s.num_network = kMany;
    s.networks = zeroed<jobNetworkEnt>(kMany);
    for (int i = 0; i < kMany; ++i) s.networks[i].networkID = E();
    s.numAllocSlots = kMany;
    s.allocSlots = Es(kMany);
    s.numStorageInfo = kMany;  // empty texts are absent slots
    s.storageInfo = zeroed<char *>(kMany);
    s.numkvs = kMany;
    s.kvs = emptyPairs(kMany);
    s.numExcludeUsrGroups = kMany;
    s.excludeUsrGroups = Es(kMany);
}

// The lists of the submission part that JOB_NEW and JOB_MODIFY2 share, each
// of many empty entries.
template <class R>
void submissionLists(R &r) {
    // The two record types are separate structures that name these members alike, so a template
    // fills both. A list that only one of them has must be filled by its own function.
    r.numAskedHosts = kMany;
    r.askedHosts = Es(kMany);
    r.nxf = kMany;
    r.xf = xfs(kMany);
    r.submitExt = emptyValues(kMany);
    r.numAskedClusters = kMany;
    r.askedClusters = Es(kMany);
    r.allocHosts = allocHosts(kMany);
    r.nStinFile = kMany;
    r.stinFile = stins(kMany);
    r.numExcludeUsrGroups = kMany;
    r.excludeUsrGroups = Es(kMany);
}

// The body of a host attribute's creation or removal.
void attrChange(logBody &b) {
    // Both attribute types share this member of the body, and the function already has the form a
    // case's fill needs, so the table names it directly for 86 and 87.
    hostAttrLog &r = b.attrChange;
    r.user = E();
    r.attrNum = kMany;
    r.attrs = Es(kMany);
    r.hostNum = kMany;
    r.hosts = Es(kMany);
    r.desc = E();
}

// Also fills the JOB_MODIFY case, which stores its data in the same jobNew member.
void jobNew(jobNewLog &r) {
    // -1 has all bits set in each of the four option words, so a field that is written only when
    // its option bit is on is written too.
    r.options = r.options2 = r.options3 = r.options4 = -1;  // every optional field
    // These three are character arrays inside the record, so they are copied into and not
    // allocated. The texts listed below are pointers and each get their own copy.
    std::strcpy(r.userName, "u");
    std::strcpy(r.queue, "q");
    std::strcpy(r.fromHost, "f");
    for (auto &l : r.rLimits64) l = -1;
    for (char **t : {&r.resReq,
                     &r.cwd,
                     &r.chkpntDir,
                     &r.inFile,
                     &r.outFile,
                     &r.errFile,
                     &r.inFileSpool,
                     &r.commandSpool,
                     &r.jobSpoolDir,
                     &r.subHomeDir,
                     &r.jobFile,
                     &r.dependCond,
                     &r.timeEvent,
                     &r.jobName,
                     &r.command,
                     &r.preExecCmd,
                     &r.mailUser,
                     &r.projectName,
                     &r.schedHostType,
                     &r.loginShell,
                     &r.userGroup,
                     &r.exceptList,
                     &r.rsvId,
                     &r.jobGroup,
                     &r.extsched,
                     &r.warningAction,
                     &r.sla,
                     &r.licenseProject,
                     &r.app,
                     &r.postExecCmd,
                     &r.requeueEValues,
                     &r.notifyCmd,
                     &r.jobDescription,
                     &r.srcCluster,
                     &r.dstCluster,
                     &r.flow_id,
                     &r.subcwd,
                     &r.outdir,
                     &r.vyqTmpls,
                     &r.vyqVmActions,
                     &r.network.protocols,
                     &r.allocHostfilePath,
                     &r.dataGrp})
        *t = E();
    // The texts are set above and the lists here; both are needed, since the count checks look at
    // the whole line.
    submissionLists(r);
}

// Unlike in JOB_NEW, the user, queue and submission host are pointers here, so they can be empty
// texts like the others.
void jobMod(jobModLog &r) {
    // All option bits are on, as in jobNew(), so that no optional field is left out of the line.
    r.options = r.options2 = r.options3 = r.options4 = -1;
    for (auto &l : r.rLimits64) l = -1;
    for (char **t : {&r.jobIdStr,
                     &r.userName,
                     &r.jobName,
                     &r.queue,
                     &r.resReq,
                     &r.hostSpec,
                     &r.dependCond,
                     &r.timeEvent,
                     &r.subHomeDir,
                     &r.inFile,
                     &r.outFile,
                     &r.errFile,
                     &r.command,
                     &r.inFileSpool,
                     &r.commandSpool,
                     &r.chkpntDir,
                     &r.jobFile,
                     &r.fromHost,
                     &r.cwd,
                     &r.preExecCmd,
                     &r.mailUser,
                     &r.projectName,
                     &r.loginShell,
                     &r.schedHostType,
                     &r.userGroup,
                     &r.exceptList,
                     &r.rsvId,
                     &r.extsched,
                     &r.warningAction,
                     &r.jobGroup,
                     &r.sla,
                     &r.licenseProject,
                     &r.app,
                     &r.spsString,
                     &r.postExecCmd,
                     &r.requeueEValues,
                     &r.notifyCmd,
                     &r.jobDescription,
                     &r.srcCluster,
                     &r.dstCluster,
                     &r.outdir,
                     &r.vyqTmpls,
                     &r.vyqVmActions,
                     &r.network.protocols,
                     &r.allocHostfilePath,
                     &r.dataGrp})
        *t = E();
    submissionLists(r);
    // The two remote result lists have their own counts and entry types. Both are long, so a check
    // that is too strict for either one refuses the line.
    r.numRmtCtrl = kMany;
    r.rmtCtrl = emptyRmt(kMany);
    r.numRmtCtrlResult2 = kMany;
    r.rmtCtrlResult2 = emptyRmtRange(kMany);
}

// TASK_FINISH reuses this for the job part inside its record. Some members set here, such as
// postExecCmd, are not carried by that type. They do not reach its line and so cannot upset the
// comparison.
void jobFinish(jobFinishLog &r) {
    // The finished status, 0x40 or 64, the same value that the other finished-job cases use.
    r.jStatus = 0x40;
    std::strcpy(r.userName, "u");
    std::strcpy(r.queue, "q");
    std::strcpy(r.fromHost, "f");
    for (char **t : {&r.resReq,
                     &r.cwd,
                     &r.inFile,
                     &r.outFile,
                     &r.errFile,
                     &r.inFileSpool,
                     &r.commandSpool,
                     &r.jobFile,
                     &r.jobName,
                     &r.command,
                     &r.dependCond,
                     &r.timeEvent,
                     &r.preExecCmd,
                     &r.mailUser,
                     &r.projectName,
                     &r.loginShell,
                     &r.rsvId,
                     &r.sla,
                     &r.additionalInfo,
                     &r.warningAction,
                     &r.chargedSAAP,
                     &r.licenseProject,
                     &r.app,
                     &r.postExecCmd,
                     &r.jgroup,
                     &r.requeueEValues,
                     &r.notifyCmd,
                     &r.jobDescription,
                     &r.effectiveResReq,
                     &r.srcCluster,
                     &r.dstCluster,
                     &r.flow_id,
                     &r.outdir,
                     &r.subcwd})
        *t = E();
    r.numAskedHosts = kMany;
    r.askedHosts = Es(kMany);
    r.numExHosts = kMany;
    r.execHosts = Es(kMany);
    r.submitExt = emptyValues(kMany);
    r.numhRusage = kMany;
    r.hRusage = hosts(kMany);
    r.num_network = kMany;
    r.networks = zeroed<jobNetworkEnt>(kMany);
    for (int i = 0; i < kMany; ++i) r.networks[i].networkID = E();
    r.numAllocSlots = kMany;
    r.allocSlots = Es(kMany);
    zeroRanges(&r.index, kMany, false);
    r.numGPURusages = kMany;
    // The GPU entries have no pairs here; long lists of pairs inside an entry are tried through
    // jobStatus().
    r.GPURusages = gpus(kMany, 0);
    r.numStorageInfo = kMany;
    // The slots are null, as in jobStart(), because an empty storage text stands for an absent
    // slot.
    r.storageInfo = zeroed<char *>(kMany);
    // This member is a structure with a count and an array of its own, so the count sits one level
    // deeper than in jobStart().
    r.kvs.numkvs = kMany;
    r.kvs.kvs = emptyPairs(kMany);
}

// The two GPU arguments give three cases: 300 entries without pairs, one entry with 300 pairs, and
// six entries without pairs. The other lists are equally long in all three, so a case that fails
// alone points at the GPU part.
void jobStatus(jobStatusLog &r, int gpuEntries, int gpuPairs) {
    r.jStatus = 0x40;  // a finished job: host usage and memory figures
    r.numhRusage = kMany;
    r.hRusage = hosts(kMany);
    r.srcCluster = E();
    r.dstCluster = E();
    zeroRanges(&r.indexRangeList, kMany, true);
    r.numGPURusages = gpuEntries;
    r.GPURusages = gpus(gpuEntries, gpuPairs);
}

template <class R>
void execFacts(R &r) {
    // The two status records that use this, QND_UNREPORTED_STATUS and QND_ASYNC_JOB_STATUS_REQ,
    // have these members in common. The process lists hold 300 zeroed entries each.
    r.execCwd = E();
    r.execHome = E();
    r.execUsername = E();
    r.outdir = E();
    r.runRusage.npids = kMany;
    r.runRusage.pidInfo = zeroed<pidInfoEnt>(kMany);
    r.runRusage.npgids = kMany;
    r.runRusage.pgid = zeroed<std::int32_t>(kMany);
}

void occupyRequests(jobOccupyReqLog &r) {
    std::strcpy(r.userName, "u");
    // The list has to exist before anything is pushed, and it is given the function that frees an
    // entry. The entries pushed below belong to the list from then on.
    tsListCreate(&r.occupyReqList, matchOccupyReqEnt, freeOccupyReqEnt);
    // The count is kept beside the list and must match the number of entries pushed: three
    // requests with three hosts each, nine host words on the line.
    r.numOccupyRequests = kFew;
    for (int i = 0; i < kFew; ++i) {
        auto *e = zeroed<occupyReqEnt>(1);
        e->execCluster = strdup("c");  // clusters and hosts are bare words
        e->numOccupyHosts = kFew;
        e->occupyHosts = zeroed<char *>(kFew);
        for (int k = 0; k < kFew; ++k) e->occupyHosts[k] = strdup("h");
        tsListPushBack(e, r.occupyReqList);
    }
}

// One line to try. The type and the fill go together: the writer goes by the type, so the fill
// must set the member of the body that this type uses. The label tells cases of the same type
// apart in a failure, such as the three of type 3 and the two of type 84.
struct Case {
    const char *what;
    int type;
    std::function<void(logBody &)> fill;
};

}  // namespace

TEST(WrittenLinesReadBack, EmptyTextsAndLongListsOfEveryType) {
    // Both settings are global to the process. They are set to known values here so that the lines
    // do not depend on what an earlier test left behind, and put back after the loop.
    const int savedUnit = limitUnit;
    const int savedOptions = eventLogOptions;
    limitUnit = -1;
    setEventWriteOptions(0);
    const Case cases[] = {
        {"JOB_NEW", 1, [](logBody &b) { jobNew(b.jobNew); }},
        {"JOB_START", 2, [](logBody &b) { jobStart(b.jobStart); }},
        {"JOB_STATUS with many GPU entries", 3,
         [](logBody &b) { jobStatus(b.jobStatus, kMany, 0); }},
        {"JOB_STATUS with many GPU pairs", 3, [](logBody &b) { jobStatus(b.jobStatus, 1, kMany); }},
        {"JOB_STATUS with six GPU entries", 3, [](logBody &b) { jobStatus(b.jobStatus, 6, 0); }},
        {"JOB_SWITCH", 4,
         [](logBody &b) {
             jobSwitchLog &r = b.jobSwitch;
             std::strcpy(r.queue, "q");
             std::strcpy(r.userName, "u");
             r.srcCluster = E();
             r.dstCluster = E();
             r.numRmtCtrlResult = kMany;
             r.rmtCtrlResult = emptyRmt(kMany);
             zeroRanges(&r.indexRangeList, kMany, false);
         }},
        {"JOB_MOVE", 5,
         [](logBody &b) {
             // This record carries remote results of both kinds next to a range list, so three
             // long lists follow one another in a single line.
             jobMoveLog &r = b.jobMove;
             std::strcpy(r.userName, "u");
             r.numRmtCtrlResult = kMany;
             r.rmtCtrlResult = emptyRmt(kMany);
             zeroRanges(&r.indexRangeList, kMany, false);
             r.numRmtCtrlResult2 = kMany;
             r.rmtCtrlResult2 = emptyRmtRange(kMany);
         }},
        {"QUEUE_CTRL", 6,
         [](logBody &b) {
             std::strcpy(b.queueCtrl.queue, "q");
             std::strcpy(b.queueCtrl.userName, "u");
         }},
        {"HOST_CTRL", 7, [](logBody &b) { std::strcpy(b.hostCtrl.userName, "u"); }},
        {"QHB_DIE", 8, [](logBody &) {}},
        {"UNFULFILL", 9, [](logBody &) {}},
        {"JOB_FINISH", 10, [](logBody &b) { jobFinish(b.jobFinish); }},
        {"LOAD_INDEX", 11,
         [](logBody &b) {
             // The names make up a list with one count, so a shortfall in the count check shows up
             // here without other fields around it.
             b.loadIndex.nIdx = kMany;
             b.loadIndex.name = Es(kMany);
         }},
        {"CHKPNT", 12,
         [](logBody &b) {
             b.chkpnt.srcCluster = E();
             b.chkpnt.dstCluster = E();
         }},
        {"MIG", 13,
         [](logBody &b) {
             migLog &r = b.mig;
             r.numAskedHosts = kMany;
             r.askedHosts = Es(kMany);
             std::strcpy(r.userName, "u");
             r.srcCluster = E();
             r.dstCluster = E();
             r.acActionStr = E();
         }},
        {"PRE_EXEC_START", 14, [](logBody &b) { jobStart(b.jobStart); }},
        {"QHB_START", 15, [](logBody &) {}},
        {"JOB_ROUTE", 16, [](logBody &b) { jobStart(b.jobStart); }},
        {"JOB_MODIFY", 17, [](logBody &b) { jobNew(b.jobNew); }},
        {"JOB_SIGNAL", 18,
         [](logBody &b) {
             signalLog &r = b.signal;
             r.signalSymbol = E();
             std::strcpy(r.userName, "u");
             r.srcCluster = E();
             r.dstCluster = E();
             zeroRanges(&r.indexRangeList, kMany, true);
             r.numkvs = kMany;
             r.kvs = emptyPairs(kMany);
         }},
        {"CAL_NEW", 19,
         [](logBody &b) {
             b.calendar.name = E();
             b.calendar.desc = E();
             b.calendar.calExpr = E();
         }},
        {"JOB_FORWARD", 22,
         [](logBody &b) {
             jobForwardLog &r = b.jobForward;
             r.cluster = E();
             r.numReserHosts = kMany;
             r.reserHosts = Es(kMany);
             r.srcCluster = E();
             r.effectiveResReq = E();
         }},
        {"JOB_ACCEPT", 23,
         [](logBody &b) {
             b.jobAccept.cluster = E();
             b.jobAccept.dstCluster = E();
         }},
        {"JOB_STAT_ACK", 24,
         [](logBody &b) {
             b.statusAck.srcCluster = E();
             b.statusAck.dstCluster = E();
         }},
        {"JOB_EXECUTE", 25,
         [](logBody &b) {
             jobExecuteLog &r = b.jobExecute;
             for (char **t : {&r.execHome, &r.execCwd, &r.execUsername, &r.additionalInfo,
                              &r.execRusage, &r.srcCluster, &r.dstCluster, &r.outdir})
                 *t = E();
             r.numStorageInfo = kMany;
             // Null slots again: the count says 300, and each slot is written as an empty text.
             r.storageInfo = zeroed<char *>(kMany);
         }},
        {"JOB_MSG", 26,
         [](logBody &b) {
             b.jobMsg.src = E();
             b.jobMsg.dest = E();
             b.jobMsg.msg = E();
         }},
        {"JOB_MSG_ACK", 27,
         [](logBody &b) {
             b.jobMsgAck.src = E();
             b.jobMsgAck.dest = E();
             b.jobMsgAck.msg = E();
         }},
        {"JOB_REQUEUE", 28, [](logBody &) {}},
        {"JOB_OCCUPY_REQ", 29, [](logBody &b) { occupyRequests(b.jobOccupyReq); }},
        {"JOB_VACATED", 30, [](logBody &b) { std::strcpy(b.jobVacated.userName, "u"); }},
        {"JOB_SIGACT", 32,
         [](logBody &b) {
             b.jobSigact.signalSymbol = E();
             b.jobSigact.numRmtCtrlResult = kMany;
             b.jobSigact.rmtCtrlResult = emptyRmt(kMany);
         }},
        {"QND_JOB_STATUS", 34,
         [](logBody &b) {
             // The same finished status as in jobStatus(), which brings the host usage into the
             // line.
             b.qndJobStatus.jStatus = 0x40;
             b.qndJobStatus.numhRusage = kMany;
             b.qndJobStatus.hRusage = hosts(kMany);
         }},
        {"JOB_START_ACCEPT", 35,
         [](logBody &b) {
             b.jobStartAccept.srcCluster = E();
             b.jobStartAccept.dstCluster = E();
         }},
        {"JOB_CLEAN", 37, [](logBody &b) { zeroRanges(&b.jobClean.ranges, kMany, true); }},
        {"JOB_EXCEPTION", 38, [](logBody &) {}},
        {"GRP_ADD", 39,
         [](logBody &b) {
             jgrpLog &r = b.jgrp;
             std::strcpy(r.userName, "u");
             for (char **t : {&r.depCond, &r.timeEvent, &r.groupSpec, &r.descSpec, &r.sla})
                 *t = E();
         }},
        {"GRP_MOD", 40,
         [](logBody &b) {
             // GRP_ADD and GRP_MOD share the jgrp member and differ in type alone, so both are
             // filled with the same texts.
             jgrpLog &r = b.jgrp;
             std::strcpy(r.userName, "u");
             for (char **t : {&r.depCond, &r.timeEvent, &r.groupSpec, &r.descSpec, &r.sla})
                 *t = E();
         }},
        {"GRP_CTRL", 41,
         [](logBody &b) {
             std::strcpy(b.jgrpCtrl.userName, "u");
             b.jgrpCtrl.groupSpec = E();
         }},
        {"JOB_FORCE", 42,
         [](logBody &b) {
             jobForceLog &r = b.jobForce;
             r.numExecHosts = kMany;
             r.execHosts = Es(kMany);
             std::strcpy(r.userName, "u");
             r.forceText = E();
             r.numRmtCtrl = kMany;
             r.rmtCtrlList = emptyRmt(kMany);
         }},
        {"LOG_SWITCH", 43, [](logBody &) {}},
        {"JOB_MODIFY2", 44, [](logBody &b) { jobMod(b.jobMod); }},
        {"GRP_STATUS", 45, [](logBody &b) { b.jgrpStatus.groupSpec = E(); }},
        {"JOB_ATTR_SET", 46, [](logBody &) {}},
        {"JOB_EXT_MSG", 47,
         [](logBody &b) {
             b.jobExternalMsg.desc = E();
             std::strcpy(b.jobExternalMsg.userName, "u");
         }},
        {"JOB_ATTA_DATA", 48,
         [](logBody &b) {
             // The same body member as for JOB_EXT_MSG, but here the file name is set and the
             // description stays null; the other case does the reverse.
             b.jobExternalMsg.fileName = E();
             std::strcpy(b.jobExternalMsg.userName, "u");
         }},
        {"JOB_CHUNK", 49,
         [](logBody &b) {
             jobChunkLog &r = b.jobChunk;
             // One count for the member job IDs. They are numbers and stay 0, so zeroed() is
             // enough, while the host and slot names below need texts.
             r.memSize = kMany;
             r.memJobId = zeroed<std::int64_t>(kMany);
             r.numExHosts = kMany;
             r.execHosts = Es(kMany);
             r.numAllocSlots = kMany + 1;  // unlike the hosts, so written out
             r.allocSlots = Es(kMany + 1);
         }},
        {"QND_UNREPORTED_STATUS", 50,
         [](logBody &b) {
             unreportedStatusLog &r = b.unreportedStatus;
             r.newStatus = 0x40;
             execFacts(r);
             r.numhRusage = kMany;
             r.hRusage = hosts(kMany);
             for (int i = 0; i < kMany; ++i) {
                 // The parameters sit two levels down: 300 hosts with 3 entries each make 900
                 // pairs of empty texts. The count has to equal the size of the array allocated on
                 // the next line, as nothing else marks its end.
                 r.hRusage[i].params.count = kFew;
                 r.hRusage[i].params.entries = zeroed<PKVP>(kFew);
                 for (int k = 0; k < kFew; ++k)
                     r.hRusage[i].params.entries[k] = PKVP{1, E(), E(), nullptr};
             }
         }},
        {"EVENT_ADRSV_FINISH", 51,
         [](logBody &b) {
             adrsvFinishLog &r = b.adrsvFinish;
             for (char **t : {&r.rsvId, &r.name, &r.timeWindow, &r.creator, &r.rsvUnit, &r.users})
                 *t = E();
             r.numReses = kMany;
             r.alloc = zeroed<rsvFinishAllocEnt>(kMany);
             // The resource name is the one text of an allocation entry that needs a value; the
             // other members stay zero.
             for (int i = 0; i < kMany; ++i) r.alloc[i].resName = E();
         }},
        {"EVENT_HGHOST_CTRL", 52, [](logBody &b) { std::strcpy(b.hgHostCtrl.userName, "u"); }},
        {"CPUPROFILE_STATUS", 53,
         [](logBody &b) { std::strcpy(b.cpuProfile.servicePartition, "s"); }},
        {"TASK_FINISH", 59,
         [](logBody &b) {
             jobFinish(b.taskFinish.jobFinishLog);
             // Must be set even though it is empty: a null task name makes the writer fail, while
             // "" is written and read back.
             b.taskFinish.taskName = E();
         }},
        {"JOB_RESIZE_NOTIFY_START", 60,
         [](logBody &b) {
             jobResizeNotifyStartLog &r = b.jobResizeNotifyStart;
             r.numResizeHosts = kMany;
             r.resizeHosts = Es(kMany);
             r.numResizeHosts4Slots = kMany;
             r.resizeHosts4Slots = Es(kMany);
         }},
        {"JOB_RESIZE_NOTIFY_ACCEPT", 61, [](logBody &) {}},
        {"JOB_RESIZE_NOTIFY_DONE", 62, [](logBody &) {}},
        {"JOB_RESIZE_RELEASE", 63,
         [](logBody &b) {
             jobResizeReleaseLog &r = b.jobResizeRelease;
             r.userName = E();
             r.resizeNotifyCmd = E();
             r.numResizeHosts = kMany;
             r.resizeHosts = Es(kMany);
             r.numResizeHosts4Slots = kMany;
             r.resizeHosts4Slots = Es(kMany);
         }},
        {"JOB_RESIZE_CANCEL", 64, [](logBody &b) { b.jobResizeCancel.userName = E(); }},
        {"JOB_RESIZE", 65,
         [](logBody &b) {
             jobResizeLog &r = b.jobResize;
             std::strcpy(r.userName, "u");
             r.numExecHosts = kMany;
             r.execHosts = Es(kMany);
             r.numResizeHosts = kMany;
             r.resizeHosts = Es(kMany);
             r.numAllocSlots = kMany;
             r.allocSlots = Es(kMany);
             r.numResizeSlots = kMany;
             r.resizeSlots = Es(kMany);
         }},
        {"JOB_SWITCH2", 72,
         [](logBody &b) {
             jobSwitch2Log &r = b.jobSwitch2;
             std::strcpy(r.queue, "q");
             std::strcpy(r.userName, "u");
             // The record has no indexRangeList of its own but the same four members side by side.
             // The ranges are built in a local list and the count and three pointers moved over.
             // The local list is not released, since the arrays now belong to the record. The
             // separate arrays matter here, as each pointer is taken over by itself.
             indexRangeList ranges{};
             zeroRanges(&ranges, kMany, false);  // a count of 0 is refused
             r.indexRangeCnt = ranges.indexRangeCnt;
             r.indexRangeStart = ranges.indexRangeStart;
             r.indexRangeEnd = ranges.indexRangeEnd;
             r.indexRangeStep = ranges.indexRangeStep;
             r.srcCluster = E();
             r.dstCluster = E();
             r.numRmtCtrlResult = kMany;
             r.rmtCtrlResult = emptyRmt(kMany);
         }},
        {"JOB_ACCEPTACK", 73,
         [](logBody &b) {
             b.jobAcceptAck.srcCluster = E();
             b.jobAcceptAck.dstCluster = E();
         }},
        {"JOB_PROVISION_START", 74,
         [](logBody &b) {
             jobProvisionStartLog &r = b.jobProvisionStart;
             r.provision_reqid = E();
             r.provisionFlags = 0x80;
             // Says that a start record is inside, so it has to be filled completely, with its
             // host list too, because an empty host list is refused there as well.
             r.hasJobStartLog = 1;
             jobStart(r.jobStartLog);
             r.liveMigrateHost = E();
         }},
        {"JOB_PROVISION_END", 75,
         [](logBody &b) {
             jobProvisionEndLog &r = b.jobProvisionEnd;
             r.provision_reqid = E();
             r.provisionFlags = 0x80;
             r.numExecHosts = kMany;
             r.execHosts = Es(kMany);
             r.numHosts = kMany;
             r.hosts = Es(kMany);
             r.liveMigrateHost = E();
         }},
        {"JOB_FANOUT_INFO", 76,
         [](logBody &b) {
             // The body holds just a pointer to this entry, so the entry must be allocated and
             // outlive the fill function.
             auto *spec = zeroed<fanoutHostSpec>(1);
             spec->hostName = E();
             spec->numKeyVals = kMany;
             spec->keyVals = emptyPairs(kMany);
             b.jobFanoutInfo.hostSpec = spec;
         }},
        {"HOST_POWER_STATUS", 77,
         [](logBody &b) {
             hostPowerStatusLog &r = b.hostPowerStatus;
             r.triggerName = E();
             r.numHosts = kMany;
             r.hosts = Es(kMany);
             r.message = E();
         }},
        {"JOB_PROV_HOST", 78,
         [](logBody &b) {
             jobProvHostLog &r = b.jobProvHost;
             // One count covers the host names and the status numbers, so both arrays need 300
             // elements.
             r.numHost = kMany;
             r.hosts = Es(kMany);
             r.hostStatusList = zeroed<std::int32_t>(kMany);
             r.hasJobStartLog = 1;
             jobStart(r.jobStartLog);
         }},
        {"MIG_TIMEOUT", 79, [](logBody &) {}},
        {"QND_ASYNC_JOB_STATUS_REQ", 80,
         [](logBody &b) {
             qndAsyncStatusReqLog &r = b.qndAsyncStatusReq;
             // A finished status again, so that the 300 host usage entries are part of the line.
             r.newStatus = 0x40;
             execFacts(r);
             r.additionalInfo = E();
             r.numhRusage = kMany;
             r.hRusage = hosts(kMany);
         }},
        {"QND_ASYNC_JOB_STATUS_REPLY", 81, [](logBody &) {}},
        {"QND_JOB_START_ACCEPT", 82, [](logBody &) {}},
        {"JOB_RESIZE_REQUEST", 83,
         [](logBody &b) {
             b.jobResizeRequest.userName = E();
             b.jobResizeRequest.resizeNotifyCmd = E();
         }},
        {"JOB_DATA_STAGE request", 84,
         [](logBody &b) {
             jobDataStageLog &r = b.jobDataStage;
             // The two JOB_DATA_STAGE cases differ by state: 2 goes with the hosts, the user and
             // the stage commands, 3 with the list of files. One record could not try both.
             r.state = 2;
             r.nHosts = kMany;
             r.hosts = Es(kMany);
             r.userName = E();
             r.stageInCmd = E();
             r.stageOutCmd = E();
         }},
        {"JOB_DATA_STAGE files", 84,
         [](logBody &b) {
             jobDataStageLog &r = b.jobDataStage;
             r.state = 3;
             r.nStinFile = kMany;
             r.stinFile = zeroed<stinFile>(kMany);
             for (int i = 0; i < kMany; ++i) {
                 r.stinFile[i].host = E();
                 r.stinFile[i].name = E();
                 r.stinFile[i].hash = E();
             }
         }},
        {"HOST_CLOSURE_LOCK_ID_CTRL", 85,
         [](logBody &b) {
             hostClosureLockLog &r = b.hostClosureLock;
             // An empty lock identifier is refused by its reader.
             r.numLockIds = kMany;
             r.lockIds = zeroed<char *>(kMany);
             for (int i = 0; i < kMany; ++i) r.lockIds[i] = strdup("l");
             std::strcpy(r.userName, "u");
         }},
        {"ATTR_CREATE", 86, attrChange},
        {"ATTR_DELETE", 87, attrChange},
        {"ATTR_INFO", 88,
         [](logBody &b) {
             attrInfoLog &r = b.attrInfo;
             r.attrName = E();
             // Here the outer list is the short one and the inner list the long one: three users
             // with 300 hosts each, 900 empty names in all. The host count is checked for each
             // user entry, so it is the inner list that has to be long.
             r.uNum = kFew;
             r.uHostInfos = zeroed<attrUserHostInfo>(kFew);
             for (int i = 0; i < kFew; ++i) {
                 r.uHostInfos[i].creator = E();
                 r.uHostInfos[i].desc = E();
                 r.uHostInfos[i].hostNum = kMany;
                 r.uHostInfos[i].hosts = Es(kMany);
             }
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each case: nothing set for one type can show through in the body of
        // the next, and whatever the fill leaves alone is 0 or null.
        logRec rec{};
        rec.type = c.type;
        rec.eventTime = 1700000000;
        c.fill(rec.body);
        // Starts at -1, so the 0 expected below must have been stored by the write.
        int err = -1;
        const std::string line = familyLineOf(rec, &err);
        // The line is a copy of its own, so the record can go at once. It is released before the
        // assertion, which would otherwise leave the function with the record still allocated.
        freeLogRec(&rec);
        // A failed write ends the whole test, as there is no line to read. A failed read below is
        // only noted, and the remaining types are still tried.
        ASSERT_EQ(err, 0);
        familyReadLine back(line);
        EXPECT_EQ(back.rc, 0) << back.err << " " << back.msg;
        EXPECT_EQ(back.rec.type, c.type);
        // Only a record that was read completely is written again. Equal bytes show that no field
        // was lost, moved or turned from an empty text into something that is written differently.
        if (back.rc == 0) {
            EXPECT_EQ(familyLineOf(back.rec), line);
        }
    }
    // The settings return only after the loop, because the first write, the read and the second
    // write of a case must all run under the same ones.
    limitUnit = savedUnit;
    setEventWriteOptions(savedOptions);
}
