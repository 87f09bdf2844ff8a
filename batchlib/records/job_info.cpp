// Copy and free routines of the job information record.
#include "batchlib/records/job_info.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/str_util.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_subrecords.h"

namespace {

// String members that a copy duplicates (null becomes "") and the free
// routine releases.
char *jobInfoRec::*const kCopiedStrings[] = {
    &jobInfoRec::user,           &jobInfoRec::cwd,
    &jobInfoRec::subHomeDir,     &jobInfoRec::fromHost,
    &jobInfoRec::execHome,       &jobInfoRec::execCwd,
    &jobInfoRec::execUsername,   &jobInfoRec::parentGroup,
    &jobInfoRec::groupName,      &jobInfoRec::auxText,
    &jobInfoRec::additionalInfo, &jobInfoRec::spareText,
    &jobInfoRec::chargedSAAP,    &jobInfoRec::execRusage,
    &jobInfoRec::appSharedText,  &jobInfoRec::queueSharedText,
    &jobInfoRec::combinedResReq, &jobInfoRec::effectiveResReq,
    &jobInfoRec::outputDir,      &jobInfoRec::hostFile,
    &jobInfoRec::dataUserGroup,
};

// Strings that a copy leaves null but a record built the same way may own.
char *jobInfoRec::*const kFreedOnlyStrings[] = {
    &jobInfoRec::subCwdPath,
    &jobInfoRec::srcCluster,
};

// A duplicated string array with its count; 0 and null when there is
// nothing to copy or memory runs out.
void copyStrList(int srcCount, char *const *src, int &count, char **&dst) {
    dst = dupStrArray(srcCount, src);
    count = dst != nullptr ? srcCount : 0;
}

void freeExternalMsgs(jobInfoRec *rec) {
    if (rec->externalMsg != nullptr) {
        for (int i = 0; i < rec->numExternalMsg; i++) {
            extMsgEnt *msg = rec->externalMsg[i];
            if (msg == nullptr)
                continue;
            std::free(msg->desc);
            std::free(msg->userName);
            std::free(msg);
            rec->externalMsg[i] = nullptr;
        }
    }
    std::free(rec->externalMsg);
    rec->externalMsg = nullptr;
    rec->numExternalMsg = 0;
}

void freeRsvResources(jobInfoRec *rec) {
    if (rec->rsvResources != nullptr) {
        for (int i = 0; i < rec->numRsvResources; i++) {
            std::free(rec->rsvResources[i].resName);
            std::free(rec->rsvResources[i].amounts);
        }
    }
    std::free(rec->rsvResources);
    rec->rsvResources = nullptr;
    rec->numRsvResources = 0;
}

void freeStinFiles(jobInfoRec *rec) {
    if (rec->stinFiles != nullptr) {
        for (int i = 0; i < rec->numStinFiles; i++) {
            std::free(rec->stinFiles[i].host);
            std::free(rec->stinFiles[i].name);
            std::free(rec->stinFiles[i].hash);
        }
    }
    std::free(rec->stinFiles);
    rec->stinFiles = nullptr;
    rec->numStinFiles = 0;
}

}  // namespace

jobInfoRec *copyJobInfoRec(const jobInfoRec *src) {
    if (src == nullptr)
        return nullptr;
    auto *copy = static_cast<jobInfoRec *>(std::calloc(1, sizeof(jobInfoRec)));
    if (copy == nullptr)
        return nullptr;

    // From jobId to loadStop.
    copy->jobId = src->jobId;
    copy->status = src->status;
    copy->pendReasons = dupIntArray(src->numPendReasons, src->pendReasons);
    copy->numPendReasons = copy->pendReasons != nullptr ? src->numPendReasons : 0;
    copy->reason = src->reason;
    copy->subreasons = src->subreasons;
    copy->jobPid = src->jobPid;
    copy->submitTime = src->submitTime;
    copy->reserveTime = src->reserveTime;
    copy->startTime = src->startTime;
    copy->estimatedStartTime = src->estimatedStartTime;
    copy->endTime = src->endTime;
    copy->lastEventTime = src->lastEventTime;
    copy->nextEventTime = src->nextEventTime;
    copy->eventTimeRemain = src->eventTimeRemain;
    copy->cpuTime = src->cpuTime;
    copy->umask = src->umask;
    copyStrList(src->numExHosts, src->exHosts, copy->numExHosts, copy->exHosts);
    copy->hostFactor = src->hostFactor;
    copy->numLoadIndices = src->numLoadIndices;
    copy->loadSched = dupFloatArray(src->numLoadIndices, src->loadSched);
    copy->loadStop = dupFloatArray(src->numLoadIndices, src->loadStop);

    // A partial submission copy is kept: its free routine copes with it.
    copyJobInfoSubmitPart(&copy->submit, &src->submit);

    // From exitStatus to runRusage.
    copy->exitStatus = src->exitStatus;
    copy->execUid = src->execUid;
    copy->rusageUpdateTime = src->rusageUpdateTime;
    copyJRusage(&copy->runRusage, &src->runRusage);

    // From recordType to lastResizeTime, without the resize slot hosts.
    copy->recordType = src->recordType;
    std::memcpy(copy->counters, src->counters, sizeof(copy->counters));
    copy->auxShort = src->auxShort;
    copy->jobPriority = src->jobPriority;
    copy->externalMsg = dupExternalMsgArray(src->numExternalMsg, src->externalMsg);
    copy->numExternalMsg = copy->externalMsg != nullptr ? src->numExternalMsg : 0;
    copy->clusterIdx = src->clusterIdx;
    copy->idleFactor = src->idleFactor;
    copy->exceptMask = src->exceptMask;
    copy->exitInfo = src->exitInfo;
    copy->spareWord = src->spareWord;
    copy->auxValue = src->auxValue;
    copyStrList(src->numLoadIndexNames, src->loadIndexNames, copy->numLoadIndexNames,
                copy->loadIndexNames);
    copy->apsValue = src->apsValue;
    copy->apsSystemPriority = src->apsSystemPriority;
    copy->runTime = src->runTime;
    copy->rsvResources = dupRsvResourceArray(src->numRsvResources, src->rsvResources);
    copy->numRsvResources = copy->rsvResources != nullptr ? src->numRsvResources : 0;
    copy->apsAdminFactor = src->apsAdminFactor;
    copy->resizeMinSlots = src->resizeMinSlots;
    copy->resizeMaxSlots = src->resizeMaxSlots;
    copy->resizeReqTime = src->resizeReqTime;
    copyStrList(src->numResizeHosts, src->resizeHosts, copy->numResizeHosts, copy->resizeHosts);
    copy->lastResizeTime = src->lastResizeTime;

    // The later members the copy carries.
    copyAllocHostInfo(&copy->allocHostInfo, src->allocHostInfo);
    if (dupStinFileArray(&copy->stinFiles, src->stinFiles, src->numStinFiles) > 0) {
        copy->numStinFiles = src->numStinFiles;
    } else {
        copy->stinFiles = nullptr;
        copy->numStinFiles = 0;
    }
    copy->ineligiblePendTime = src->ineligiblePendTime;
    copy->pendState = src->pendState;

    for (auto member : kCopiedStrings) copy->*member = putstr_(src->*member);
    return copy;
}

void freeJobInfoRec(jobInfoRec *rec) {
    if (rec == nullptr)
        return;
    for (auto member : kCopiedStrings) {
        std::free(rec->*member);
        rec->*member = nullptr;
    }
    for (auto member : kFreedOnlyStrings) {
        std::free(rec->*member);
        rec->*member = nullptr;
    }
    std::free(rec->pendReasons);
    rec->pendReasons = nullptr;
    rec->numPendReasons = 0;
    freeStrArray(&rec->exHosts, &rec->numExHosts);
    std::free(rec->loadSched);
    rec->loadSched = nullptr;
    std::free(rec->loadStop);
    rec->loadStop = nullptr;
    freeJobInfoSubmitPart(&rec->submit);
    freeJRusageArrays(&rec->runRusage);
    freeJRusagePairs(&rec->runRusage);
    freeExternalMsgs(rec);
    freeStrArray(&rec->loadIndexNames, &rec->numLoadIndexNames);
    freeRsvResources(rec);
    freeStrArray(&rec->resizeHosts, &rec->numResizeHosts);
    freeAllocHostInfo(&rec->allocHostInfo);
    freeStinFiles(rec);
    if (rec->estimation != nullptr) {
        std::free(rec->estimation->hosts);
        std::free(rec->estimation);
        rec->estimation = nullptr;
    }
}
