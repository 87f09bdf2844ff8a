// Copying and freeing job information records: deep copies, the members a
// copy leaves 0, null strings, and repeated frees.
#include "batchlib/records/job_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/str_util.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/id_lists.h"

namespace {

// The string members that freeJobInfoRec releases need heap blocks of their own, so literals go
// through this helper before they enter a record.
char *dup(const char *text) {
    return putstr_(text);
}

// The array and each string in it are separate blocks, and no null entry ends the list. Whoever
// stores the result must set the matching count by hand: {"h1", "h1", "h2"} needs a count of 3,
// because a repeated name gets its own entry.
char **strList(std::initializer_list<const char *> items) {
    auto **list = static_cast<char **>(std::calloc(items.size(), sizeof(char *)));
    int i = 0;
    for (const char *s : items) list[i++] = dup(s);
    return list;
}

// Items are assigned into zeroed storage without running constructors, so T should be plain data.
// The length is not stored with the array; the caller writes it into the count member beside the
// pointer.
template <class T>
T *infoHeapArray(std::initializer_list<T> items) {
    auto *a = static_cast<T *>(std::calloc(items.size(), sizeof(T)));
    int i = 0;
    for (const T &v : items) a[i++] = v;
    return a;
}

// Members the copy must leave 0: the source points them at storage the test
// owns, so a copy that carried them would show it.
struct NotCopied {
    // Serves two members of the record: hostRusage takes its address directly, and pending takes
    // the same address through a cast.
    jRusageItem hostRusage{};
    timedStrLists provision{};
    intStrEnt network{};
    char slotName[8] = "hs1";
    // The pointers here and below lead back into this same object. It is therefore handed around
    // by reference, and it must outlive any record built from it.
    char *allocSlots[1] = {slotName};
    char *resizeSlots[1] = {slotName};
    char cluster[8] = "c1";
    char fwd[8] = "c2";
    char forcer[8] = "root";
    char aps[8] = "APS";
    // The cast just supplies an address that is not null. No pendingReasonInfo lives there, so
    // nothing may be read through this pointer; the same holds for affinity.
    pendingReasonInfo *pending = reinterpret_cast<pendingReasonInfo *>(&hostRusage);
    namedFloatList *affinity = reinterpret_cast<namedFloatList *>(&network);
};

// A record with every member that a copy owns set on the heap, built the
// way copyJobInfoRec builds one, so freeJobInfoRec releases it.
jobInfoRec *fullRecord(NotCopied &nc) {
    // Zeroed storage leaves members that are not set below at null or 0. The record is a block
    // apart from its members: freeJobInfoRec empties the members, and the caller then frees the
    // block with std::free.
    auto *r = static_cast<jobInfoRec *>(std::calloc(1, sizeof(jobInfoRec)));
    // Job 1234 with 7 in the upper 32 bits, 30064772306 in all. A copy that passed the id through
    // 32 bits would keep just 1234.
    r->jobId = (std::int64_t{7} << 32) | 1234;
    r->user = dup("alice");
    r->status = JOB_STAT_RUN;
    r->pendReasons = infoHeapArray<std::int32_t>({101, 202, 303});
    r->numPendReasons = 3;
    r->reason = 0x2;
    r->submitTime = 1700000000;
    r->cpuTime = 12.5f;
    r->cwd = dup("work");
    r->subHomeDir = dup("/home/alice");
    r->fromHost = dup("hostA");
    // The same host twice, as two separate strings, shows that the copy keeps duplicates and their
    // order: index 2 must still be h2.
    r->exHosts = strList({"h1", "h1", "h2"});
    r->numExHosts = 3;
    r->hostFactor = 2.5f;
    // One count covers both loadSched and loadStop, so the two arrays need the same length.
    r->numLoadIndices = 2;
    r->loadSched = infoHeapArray<float>({1.0f, 2.0f});
    r->loadStop = infoHeapArray<float>({3.0f, 4.0f});

    submitJobReq &s = r->submit;
    // Runs before the assignments to s, so that its defaults do not land on top of them. Limits
    // that are not set afterwards keep a default: the copy is expected to show -1 for the run
    // limit, not the 0 left by calloc.
    initSubmitJobReq(&s);
    s.options = ZJQ_SUB_JOB_NAME | ZJQ_SUB_HOSTS | ZJQ_SUB_OTHER_FILES;
    s.jobName = dup("job[1-10]");
    s.queue = dup("normal");
    s.command = dup("sleep 10");
    s.askedHosts = strList({"h1", "h2"});
    s.numAskedHosts = 2;
    s.askedClusters = strList({"cA"});
    s.numAskedClusters = 1;
    s.excludeUsrGroups = strList({"g1", "g2"});
    s.numExcludeUsrGroups = 2;
    s.xf = static_cast<xfRequest *>(std::calloc(1, sizeof(xfRequest)));
    // The entry sits inside the array, but its two file names are blocks of their own, so a flat
    // copy of the array would share them with the source.
    s.xf[0] = {dup("in.dat"), dup("/tmp/in.dat"), XF_OP_SUB2EXEC};
    s.nxf = 1;
    s.rLimits[ZQV_RLIMIT_CPU] = 3600;
    // 5 << 32 is 21474836480, too large for 32 bits, so a copy that used the narrower limits for
    // this array would lose it.
    s.rLimits64[ZQV_RLIMIT_RSS] = std::int64_t{5} << 32;
    // The list is passed by address because adding a pair may have to set the pointer itself. Two
    // pairs are added so that a copy that stops after the first is noticed.
    addIdValuePair(&s.submitExt, 1090, "Y");
    addIdValuePair(&s.submitExt, 1104, "same[host]");
    // Both of these are set although the copy must leave them null. The record's own outputDir and
    // hostFile get the same texts further down, and those are the ones carried over.
    s.outdir = dup("/out");
    s.hostFile = dup("/hosts");
    s.vyqTmpls = dup("tmpl");
    s.vyqVmActions = dup("requeue");

    r->exitStatus = 256;
    r->execHome = dup("/home/alice");
    r->execCwd = dup("/home/alice/work");
    r->execUsername = dup("alice");
    r->runRusage.mem = 1000;
    r->runRusage.npids = 2;
    r->runRusage.pidInfo = infoHeapArray<pidInfoEnt>({{10, 1, 10, 1234}, {11, 10, 10, 1234}});
    r->runRusage.npgids = 1;
    r->runRusage.pgid = infoHeapArray<std::int32_t>({10});
    r->runRusage.nthreads = 4;
    r->recordType = JOB_RECORD_ARRAY;
    r->parentGroup = dup("/");
    r->groupName = dup("grp");
    // Each slot gets a different value, none of them 0, so a shifted, shortened or skipped copy
    // shows. Slot 13, for example, holds 14.
    for (int i = 0; i < NUM_JOB_COUNTERS; i++) r->counters[i] = i + 1;
    r->numExternalMsg = 2;
    // Three levels of ownership: the array of pointers, one block for each message, and the texts
    // inside each message. A copy that stops at an upper level would still share the lower ones.
    r->externalMsg = static_cast<extMsgEnt **>(std::calloc(2, sizeof(extMsgEnt *)));
    for (int i = 0; i < 2; i++) {
        r->externalMsg[i] = static_cast<extMsgEnt *>(std::calloc(1, sizeof(extMsgEnt)));
        r->externalMsg[i]->msgId = i;
        r->externalMsg[i]->desc = dup(i == 0 ? "GPU_ALLOC" : "hello");
        r->externalMsg[i]->userName = dup("bob");
        r->externalMsg[i]->dataStatus = 2;
    }
    r->auxText = dup("preemptor");
    r->additionalInfo = dup("info");
    r->spareText = dup("spare");
    r->chargedSAAP = dup("/share");
    r->execRusage = dup("rusage[mem=10]");
    r->numLoadIndexNames = 1;
    r->loadIndexNames = strList({"gpu_ut"});
    r->numRsvResources = 1;
    r->rsvResources = static_cast<rsvResEnt *>(std::calloc(1, sizeof(rsvResEnt)));
    // The 2 matches the two amounts in the nested array, which is again a block of its own below
    // the entry.
    r->rsvResources[0] = {dup("mem"), 2, infoHeapArray<float>({512.0f, 256.0f}), 1};
    r->numResizeHosts = 1;
    r->resizeHosts = strList({"h3"});
    r->numResizeSlotHosts = 1;
    // This storage belongs to the test, not to the heap. freeJobInfoRec is also run on this
    // record, so it must leave this pointer alone, like the other pointers taken from nc.
    r->resizeSlotHosts = nc.resizeSlots;
    r->lastResizeTime = 42;
    r->numHostRusage = 1;
    r->hostRusage = &nc.hostRusage;
    r->maxMem = 9;
    r->avgMem = 8;
    r->forwardTime = 7;
    // On the heap, unlike fwdCluster below: srcCluster is among the members that the release
    // empties, although the copy leaves it null. The same is true of subCwdPath and estimation.
    r->srcCluster = dup("remote");
    r->srcJobId = 99;
    r->fwdCluster = nc.fwd;
    r->dstJobId = 98;
    r->forceRunTime = 6;
    r->forceRunUser = nc.forcer;
    r->appSharedText = dup("app text");
    r->queueSharedText = dup("queue text");
    r->combinedResReq = dup("select[type==any]");
    r->effectiveResReq = dup("select[type==X86]");
    r->provisionInfo = &nc.provision;
    r->outputDir = dup("/out");
    r->provisionFlag = 1;
    r->provisionAux = 2;
    r->subCwdPath = dup("/home/alice/work");
    r->numAllocNetworks = 1;
    r->allocNetworks = &nc.network;
    r->numAffinityHosts = 1;
    r->affinityAlloc = nc.affinity;
    r->clusterName = nc.cluster;
    r->infoFlags = 0x2;
    r->hostFile = dup("/hosts");
    auto *ah = static_cast<allocHostInfo *>(std::calloc(1, sizeof(allocHostInfo)));
    // The one count applies to both arrays that follow: h1 has 4 slots and h2 has 2.
    ah->count = 2;
    ah->allocHosts = strList({"h1", "h2"});
    ah->numSlots = infoHeapArray<int>({4, 2});
    r->allocHostInfo = ah;
    r->numAllocSlots = 1;
    r->allocSlots = nc.allocSlots;
    r->numStinFiles = 1;
    r->stinFiles = static_cast<stinFile *>(std::calloc(1, sizeof(stinFile)));
    // Three strings of the entry are separate blocks, while the numbers are held in place.
    r->stinFiles[0] = {3, dup("dh"), dup("/data/f"), dup("abc"), 4096, 55};
    r->dataUserGroup = dup("dgrp");
    r->estimation = static_cast<jobEstimation *>(std::calloc(1, sizeof(jobEstimation)));
    r->estimation->flags = 1;
    r->estimation->hosts = dup("h1 h2");
    r->ineligiblePendTime = 30;
    r->pendState = 1;
    r->pendTime = 60;
    r->pendingReasonInfo = nc.pending;
    r->apsDetail = nc.aps;
    // From here to the return the values are set just to differ from 0; a 0 in the copy then
    // proves that the member was left out.
    r->selectedExtra[0] = 5;
    r->ext.flag = 1;
    r->ext.numReqSlot = 4;
    return r;
}

// Every pointer and count that freeJobInfoRec empties is empty.
void expectReleased(const jobInfoRec &r) {
    // Reads the record after its members are gone, so the call belongs between freeJobInfoRec and
    // the std::free of the block. Counts are checked with their pointers, because a count left
    // above 0 would send a later loop or release through a null array.
    EXPECT_EQ(r.user, nullptr);
    EXPECT_EQ(r.pendReasons, nullptr);
    EXPECT_EQ(r.exHosts, nullptr);
    EXPECT_EQ(r.numExHosts, 0);
    EXPECT_EQ(r.loadSched, nullptr);
    EXPECT_EQ(r.loadStop, nullptr);
    EXPECT_EQ(r.submit.jobName, nullptr);
    EXPECT_EQ(r.submit.askedHosts, nullptr);
    EXPECT_EQ(r.submit.numAskedHosts, 0);
    EXPECT_EQ(r.submit.xf, nullptr);
    EXPECT_EQ(r.submit.nxf, 0);
    EXPECT_EQ(r.submit.submitExt, nullptr);
    EXPECT_EQ(r.runRusage.pidInfo, nullptr);
    EXPECT_EQ(r.runRusage.npids, 0);
    EXPECT_EQ(r.runRusage.pgid, nullptr);
    EXPECT_EQ(r.runRusage.npgids, 0);
    EXPECT_EQ(r.externalMsg, nullptr);
    EXPECT_EQ(r.numExternalMsg, 0);
    EXPECT_EQ(r.loadIndexNames, nullptr);
    EXPECT_EQ(r.numLoadIndexNames, 0);
    EXPECT_EQ(r.rsvResources, nullptr);
    EXPECT_EQ(r.numRsvResources, 0);
    EXPECT_EQ(r.resizeHosts, nullptr);
    EXPECT_EQ(r.numResizeHosts, 0);
    EXPECT_EQ(r.allocHostInfo, nullptr);
    EXPECT_EQ(r.stinFiles, nullptr);
    EXPECT_EQ(r.numStinFiles, 0);
    EXPECT_EQ(r.estimation, nullptr);
    // A copied record has null here, in subCwdPath and in estimation even before it is released.
    EXPECT_EQ(r.srcCluster, nullptr);
    EXPECT_EQ(r.subCwdPath, nullptr);
    EXPECT_EQ(r.dataUserGroup, nullptr);
}

// The checks run after the source is gone, so the values can come from nothing but the copy's own
// memory. Where an array has several entries, mostly a later one is read, which also shows that
// the copy did not stop early.
TEST(JobInfoCopy, FullRecordIsCopiedDeeplyAndOutlivesItsSource) {
    // Declared ahead of the record that points into it, and alive until the test ends.
    NotCopied nc;
    jobInfoRec *src = fullRecord(nc);
    jobInfoRec *copy = copyJobInfoRec(src);
    ASSERT_NE(copy, nullptr);

    // The source goes first: the sanitizer reports any member the copy
    // still shares with it.
    freeJobInfoRec(src);
    std::free(src);

    EXPECT_EQ(copy->jobId, (std::int64_t{7} << 32) | 1234);
    EXPECT_STREQ(copy->user, "alice");
    // Counts are asserted, not just expected, because the next line indexes the array: a wrong
    // count ends the test before a read out of range.
    ASSERT_EQ(copy->numPendReasons, 3);
    EXPECT_EQ(copy->pendReasons[2], 303);
    ASSERT_EQ(copy->numExHosts, 3);
    EXPECT_STREQ(copy->exHosts[2], "h2");
    EXPECT_EQ(copy->hostFactor, 2.5f);
    EXPECT_EQ(copy->loadStop[1], 4.0f);

    EXPECT_STREQ(copy->submit.jobName, "job[1-10]");
    ASSERT_EQ(copy->submit.numAskedHosts, 2);
    EXPECT_STREQ(copy->submit.askedHosts[1], "h2");
    ASSERT_EQ(copy->submit.numAskedClusters, 1);
    EXPECT_STREQ(copy->submit.askedClusters[0], "cA");
    ASSERT_EQ(copy->submit.numExcludeUsrGroups, 2);
    EXPECT_STREQ(copy->submit.excludeUsrGroups[1], "g2");
    ASSERT_EQ(copy->submit.nxf, 1);
    EXPECT_STREQ(copy->submit.xf[0].execFn, "/tmp/in.dat");
    EXPECT_EQ(copy->submit.xf[0].options, XF_OP_SUB2EXEC);
    EXPECT_EQ(copy->submit.rLimits[ZQV_RLIMIT_CPU], 3600);
    // This limit was not set by fullRecord, so the default has to come through the copy unchanged.
    EXPECT_EQ(copy->submit.rLimits[ZQV_RLIMIT_RUN], -1);
    EXPECT_EQ(copy->submit.rLimits64[ZQV_RLIMIT_RSS], std::int64_t{5} << 32);
    // Looked up by id, not by position. 1104 was added second, so finding it shows that the list
    // was copied past its first pair.
    EXPECT_STREQ(findIdValue(copy->submit.submitExt, 1104), "same[host]");
    EXPECT_STREQ(copy->submit.vyqTmpls, "tmpl");
    // The record keeps its output directory and host file in its own members.
    EXPECT_EQ(copy->submit.outdir, nullptr);
    EXPECT_EQ(copy->submit.hostFile, nullptr);
    EXPECT_STREQ(copy->outputDir, "/out");
    EXPECT_STREQ(copy->hostFile, "/hosts");

    EXPECT_EQ(copy->runRusage.mem, 1000);
    ASSERT_EQ(copy->runRusage.npids, 2);
    EXPECT_EQ(copy->runRusage.pidInfo[1].pid, 11);
    EXPECT_EQ(copy->runRusage.pgid[0], 10);
    EXPECT_EQ(copy->runRusage.nthreads, 4);
    EXPECT_EQ(copy->counters[13], 14);
    ASSERT_EQ(copy->numExternalMsg, 2);
    EXPECT_STREQ(copy->externalMsg[0]->desc, "GPU_ALLOC");
    EXPECT_STREQ(copy->externalMsg[1]->userName, "bob");
    EXPECT_EQ(copy->externalMsg[1]->dataStatus, 2);
    ASSERT_EQ(copy->numRsvResources, 1);
    EXPECT_STREQ(copy->rsvResources[0].resName, "mem");
    EXPECT_EQ(copy->rsvResources[0].amounts[1], 256.0f);
    EXPECT_STREQ(copy->resizeHosts[0], "h3");
    EXPECT_EQ(copy->lastResizeTime, 42);
    ASSERT_NE(copy->allocHostInfo, nullptr);
    EXPECT_STREQ(copy->allocHostInfo->allocHosts[1], "h2");
    EXPECT_EQ(copy->allocHostInfo->numSlots[0], 4);
    ASSERT_EQ(copy->numStinFiles, 1);
    EXPECT_STREQ(copy->stinFiles[0].name, "/data/f");
    EXPECT_EQ(copy->stinFiles[0].size, 4096);
    EXPECT_STREQ(copy->dataUserGroup, "dgrp");
    EXPECT_EQ(copy->ineligiblePendTime, 30);
    EXPECT_EQ(copy->pendState, 1);

    // The block stays allocated while expectReleased reads it, and is freed last.
    freeJobInfoRec(copy);
    expectReleased(*copy);
    std::free(copy);
}

// fullRecord gives these members values other than 0, so each zero below means that the copy
// skipped the member, not that the source was empty.
TEST(JobInfoCopy, MembersOutsideTheCopiedSetAreZero) {
    NotCopied nc;
    jobInfoRec *src = fullRecord(nc);
    jobInfoRec *copy = copyJobInfoRec(src);
    ASSERT_NE(copy, nullptr);

    // A count and its pointer have to be dropped together. A count of 1 kept beside a null array
    // would lead a reader to index null.
    EXPECT_EQ(copy->numResizeSlotHosts, 0);
    EXPECT_EQ(copy->resizeSlotHosts, nullptr);
    EXPECT_EQ(copy->numHostRusage, 0);
    EXPECT_EQ(copy->hostRusage, nullptr);
    EXPECT_EQ(copy->maxMem, 0);
    EXPECT_EQ(copy->avgMem, 0);
    EXPECT_EQ(copy->forwardTime, 0);
    EXPECT_EQ(copy->srcCluster, nullptr);
    EXPECT_EQ(copy->srcJobId, 0);
    EXPECT_EQ(copy->fwdCluster, nullptr);
    EXPECT_EQ(copy->dstJobId, 0);
    EXPECT_EQ(copy->forceRunTime, 0);
    EXPECT_EQ(copy->forceRunUser, nullptr);
    EXPECT_EQ(copy->provisionInfo, nullptr);
    EXPECT_EQ(copy->provisionFlag, 0);
    EXPECT_EQ(copy->provisionAux, 0);
    EXPECT_EQ(copy->subCwdPath, nullptr);
    EXPECT_EQ(copy->numAllocNetworks, 0);
    EXPECT_EQ(copy->allocNetworks, nullptr);
    EXPECT_EQ(copy->numAffinityHosts, 0);
    EXPECT_EQ(copy->affinityAlloc, nullptr);
    EXPECT_EQ(copy->clusterName, nullptr);
    EXPECT_EQ(copy->infoFlags, 0);
    EXPECT_EQ(copy->numAllocSlots, 0);
    EXPECT_EQ(copy->allocSlots, nullptr);
    EXPECT_EQ(copy->estimation, nullptr);
    // Left out although its neighbours ineligiblePendTime and pendState are copied; the first test
    // expects 30 and 1 for those.
    EXPECT_EQ(copy->pendTime, 0);
    EXPECT_EQ(copy->pendingReasonInfo, nullptr);
    EXPECT_EQ(copy->apsDetail, nullptr);
    EXPECT_EQ(copy->selectedExtra[0], 0);
    EXPECT_EQ(copy->ext.flag, 0);
    EXPECT_EQ(copy->ext.numReqSlot, 0);

    // The copy goes first here and the source second, the reverse of the first test, so neither
    // order of release may depend on the other record.
    freeJobInfoRec(copy);
    std::free(copy);
    freeJobInfoRec(src);
    std::free(src);
}

// The source lives on the stack and owns no heap memory, so just the copy is released.
TEST(JobInfoCopy, NullStringsBecomeEmptyStrings) {
    jobInfoRec src{};
    initSubmitJobReq(&src.submit);
    jobInfoRec *copy = copyJobInfoRec(&src);
    ASSERT_NE(copy, nullptr);

    // Readers of a copy can use these members as strings without testing for null, even if the
    // source had none.
    for (char *text : {copy->user,           copy->cwd,
                       copy->subHomeDir,     copy->fromHost,
                       copy->execHome,       copy->execCwd,
                       copy->execUsername,   copy->parentGroup,
                       copy->groupName,      copy->auxText,
                       copy->additionalInfo, copy->spareText,
                       copy->chargedSAAP,    copy->execRusage,
                       copy->appSharedText,  copy->queueSharedText,
                       copy->combinedResReq, copy->effectiveResReq,
                       copy->outputDir,      copy->hostFile,
                       copy->dataUserGroup,  copy->submit.jobName,
                       copy->submit.command, copy->submit.dataGrp,
                       copy->submit.flow_id}) {
        // An assertion, so the first null member ends the whole test instead of going on to the
        // next one.
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "");
    }
    // The templates stay absent; outdir and hostFile are never copied.
    EXPECT_EQ(copy->submit.vyqTmpls, nullptr);
    EXPECT_EQ(copy->submit.vyqVmActions, nullptr);
    EXPECT_EQ(copy->submit.outdir, nullptr);
    EXPECT_EQ(copy->submit.hostFile, nullptr);
    EXPECT_EQ(copy->submit.submitExt, nullptr);

    freeJobInfoRec(copy);
    std::free(copy);
}

// An array is copied when its pointer is set and its count is above 0. In other cases the copy
// gets null and 0 together, whichever of the two was missing in the source.
TEST(JobInfoCopy, ArraysWithoutEntriesGiveNullAndCountZero) {
    // The arrays belong to the test and are shared by the rounds, so src is not passed to
    // freeJobInfoRec.
    float loads[2] = {1.0f, 2.0f};
    char host[] = "h1";
    char *hosts[1] = {host};
    std::int32_t reasons[1] = {5};
    stinFile files[1] = {};

    struct Case {
        const char *what;
        int count;
        bool withArray;
    };
    // Each row breaks the rule differently. A count of -1 would become a huge size if it reached
    // an allocation, and a count of 2 without an array would make a loop read through null.
    const Case cases[] = {
        {"count 0 with an array", 0, true},
        {"negative count with an array", -1, true},
        {"count without an array", 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh record for each round, so nothing from the previous case remains. Its submit
        // part is all zero here, without initSubmitJobReq, and the copy has to accept that too.
        jobInfoRec src{};
        src.numExHosts = c.count;
        src.exHosts = c.withArray ? hosts : nullptr;
        src.numPendReasons = c.count;
        src.pendReasons = c.withArray ? reasons : nullptr;
        src.numLoadIndices = c.count;
        src.loadSched = c.withArray ? loads : nullptr;
        src.numStinFiles = c.count;
        src.stinFiles = c.withArray ? files : nullptr;
        src.numResizeHosts = c.count;
        src.resizeHosts = c.withArray ? hosts : nullptr;

        jobInfoRec *copy = copyJobInfoRec(&src);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->exHosts, nullptr);
        EXPECT_EQ(copy->numExHosts, 0);
        EXPECT_EQ(copy->pendReasons, nullptr);
        EXPECT_EQ(copy->numPendReasons, 0);
        EXPECT_EQ(copy->loadSched, nullptr);
        EXPECT_EQ(copy->stinFiles, nullptr);
        EXPECT_EQ(copy->numStinFiles, 0);
        EXPECT_EQ(copy->resizeHosts, nullptr);
        EXPECT_EQ(copy->numResizeHosts, 0);
        freeJobInfoRec(copy);
        std::free(copy);
    }
}

// Repeating the release works because the first call leaves null pointers and zero counts behind.
// It needs the record block itself to be still allocated.
TEST(JobInfoFree, SecondFreeAndNullRecordDoNothing) {
    NotCopied nc;
    jobInfoRec *src = fullRecord(nc);
    jobInfoRec *copy = copyJobInfoRec(src);
    ASSERT_NE(copy, nullptr);

    freeJobInfoRec(copy);
    freeJobInfoRec(copy);  // a double free would be reported by the sanitizer
    // Checked after the second call, so that call must also have left the members empty.
    expectReleased(*copy);
    freeJobInfoRec(nullptr);

    std::free(copy);
    // The source is released after both frees of the copy, which would fail if either had touched
    // its memory.
    freeJobInfoRec(src);
    std::free(src);
    // Null in gives null out, not an empty record, so callers have to test the result before they
    // use it.
    EXPECT_EQ(copyJobInfoRec(nullptr), nullptr);
}

}  // namespace
