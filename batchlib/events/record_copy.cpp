/*
 * Duplicates an event record so that the destination owns its own strings, arrays and lists.
 * copyEventRecord checks the type, copies the head and the whole body byte for byte, then runs the
 * routine that rcpyBodyTable holds for that type. That routine goes through one rcpyCopier, whose
 * helpers swap each pointer still shared with the source for a duplicate or null. The copier keeps
 * the first error code, and later helpers go on clearing pointers but allocate nothing more. The
 * array and remote-control copies at the end serve the body routines as well as outside callers.
 */
#include "batchlib/events/record_copy.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/pkvps.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/ts_list.h"
#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/chkpnt_records.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/ext_msg_records.h"
#include "batchlib/events/force_record.h"
#include "batchlib/events/index_ranges.h"
#include "batchlib/events/job_finish_record.h"
#include "batchlib/events/job_status_record.h"
#include "batchlib/events/occupy_records.h"
#include "batchlib/events/resize_records.h"
#include "batchlib/events/signal_records.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// ---- The duplicates of one body copy ----
//
// The first failure stops every later duplicate: each owned member of the
// destination is either its own copy or null, so what was copied up to the
// failure is released by freeLogRec and nothing of the source's is reached.
// An array that is not made leaves its count 0.
struct rcpyCopier {
    // 0 while no duplicate has failed, then the code of the first failure. One copier serves a
    // whole body, so a failure in one member is seen by the helpers called for the members after
    // it.
    int rc = 0;

    // Helpers test this just before they allocate, not on entry, because they must clear the
    // destination pointer even after a failure.
    bool going() const { return rc == 0; }
    void fail(int code = ZJQE_NO_MEM) {
        // The first code wins. If a string fails with ZJQE_NO_MEM and a range list then reports
        // -1, the result stays ZJQE_NO_MEM.
        if (rc == 0)
            rc = code;
    }

    // A string member: absent stays absent.
    void str(char *&dst, const char *src) {
        // The destination still holds the source's pointer from the byte copy, so it is cleared
        // before any return. Leaving it would make the release of the copy free the source's
        // string.
        dst = nullptr;
        if (!src || !going())
            return;
        // dst is null again when strdup fails, so there is nothing to undo here.
        if (!(dst = strdup(src)))
            fail();
    }
    // The string members named by a list of member pointers.
    template <class Body, std::size_t N>
    void strs(Body &dst, const Body &src, char *Body::*const (&members)[N]) {
        // The loop runs on after a failure on purpose: the remaining members still have to be
        // cleared of the source's pointers.
        for (char *Body::*m : members) str(dst.*m, src.*m);
    }

    // A counted string array through one of the string array copies.
    template <class Count>
    void list(char **&dst, Count &count, char *const *src,
              char **(*dup)(char *const *, int) = copyStrArray) {
        // count is both input and output. It already holds the source's count, brought over by the
        // byte copy, which is why callers pass the source array but not its count.
        dst = nullptr;
        if (count <= 0 || !src)
            return;
        // dup is skipped after an earlier failure, which leaves dst null and sends control into
        // the branch below just as a failed dup does.
        if (going())
            dst = dup(src, static_cast<int>(count));
        if (!dst) {
            // Keeps count and pointer in step, so a loop bounded by the count does not index a
            // null array. With 5 names and a failed dup, the copy ends as null and 0.
            count = 0;
            fail();
        }
    }

    // A counted array of plain values.
    template <class T, class Count>
    void values(T *&dst, Count &count, const T *src) {
        // T must hold no owned pointers, since the elements are copied as raw bytes. Types with
        // owned members go through entries() instead.
        dst = nullptr;
        if (count <= 0 || !src)
            return;
        // The count is widened to size_t before the multiplication, so the product is not formed
        // in the narrower count type. Three 32-bit ids ask for 12 bytes.
        if (going())
            dst = static_cast<T *>(std::malloc(static_cast<std::size_t>(count) * sizeof(T)));
        if (!dst) {
            count = 0;
            fail();
            // Needed before the memcpy below, which would otherwise write through a null pointer.
            return;
        }
        std::memcpy(dst, src, static_cast<std::size_t>(count) * sizeof(T));
    }

    // A counted array of entries, each filled by fill(to, from); the array
    // is zeroed first so a failed entry is released with the others.
    template <class T, class Count, class Fill>
    void entries(T *&dst, Count &count, const T *src, Fill fill) {
        // Unlike values(), this does not carry over the plain fields of an entry: fill has to set
        // each field that the copy needs, and whatever it leaves out stays zero.
        dst = nullptr;
        if (count <= 0 || !src)
            return;
        if (going())
            dst = static_cast<T *>(std::calloc(static_cast<std::size_t>(count), sizeof(T)));
        if (!dst) {
            // Only a missing array drops the count. When a fill fails later the count stays whole,
            // because the array exists and its unfilled entries are zero.
            count = 0;
            fail();
            return;
        }
        // Stops after the entry that failed. If entry 2 of 6 fails, entries 0 and 1 are complete,
        // entry 2 holds what was made, and 3 to 5 are still zero.
        for (Count i = 0; i < count && going(); ++i) fill(dst[i], src[i]);
    }

    // Index ranges held as three arrays of one count.
    void ranges3(int &count, int *&start, int *&end, int *&step, const int *s0, const int *s1,
                 const int *s2) {
        // All three pointers are cleared first, since each still points at a source array.
        start = end = step = nullptr;
        if (count <= 0 || !s0 || !s1 || !s2)
            return;
        // Each values() call gets its own copy of the count, because it zeroes the one it is given
        // on failure. Sharing count would let a failed start array change what the next two calls
        // see.
        int n0 = count, n1 = count, n2 = count;
        values(start, n0, s0);
        values(end, n1, s1);
        values(step, n2, s2);
        // The three arrays are kept together or not at all. With a count of 4 and a failure on
        // end, step is not attempted, start is freed, and the result is three nulls and a count of
        // 0. Freeing the null ones does nothing.
        if (!start || !end || !step) {
            std::free(start);
            std::free(end);
            std::free(step);
            start = end = step = nullptr;
            count = 0;
        }
    }
    // Unpacks the list structure for the overload above. dst.indexRangeCnt must already hold the
    // source's count, as it does after the byte copy of the body.
    void ranges3(indexRangeList &dst, const indexRangeList &src) {
        ranges3(dst.indexRangeCnt, dst.indexRangeStart, dst.indexRangeEnd, dst.indexRangeStep,
                src.indexRangeStart, src.indexRangeEnd, src.indexRangeStep);
    }

    // Index ranges held as one block.
    void rangeBlock(indexRangeList &dst, const indexRangeList &src, int failure = ZJQE_NO_MEM) {
        // Cleared before copyIdxRangeList runs, so the destination does not enter that call with
        // the source's pointers in it.
        dst.indexRangeStart = dst.indexRangeEnd = dst.indexRangeStep = nullptr;
        if (src.indexRangeCnt <= 0)
            return;
        // An earlier failure takes the same path as a failed copy: the count becomes 0, and fail()
        // leaves the earlier code as it is.
        if (!going() || copyIdxRangeList(&dst, &src) != 0) {
            dst.indexRangeCnt = 0;
            fail(failure);
        }
    }

    // copyRmtJobCtrl works with a copier of its own, so its error code has to be carried into this
    // one for the remaining members to stop allocating.
    void rmtCtrl(rmtJobCtrlRec &to, const rmtJobCtrlRec &from) {
        if (const int r = copyRmtJobCtrl(&to, &from); r != 0)
            fail(r);
    }
    // Any nonzero result is recorded as ZJQE_NO_MEM, whereas rmtCtrl above passes the code on
    // unchanged.
    void rmtCtrlRange(rmtJobCtrlRangeRec &to, const rmtJobCtrlRangeRec &from) {
        if (copyRmtJobCtrlRange(&to, &from) != 0)
            fail();
    }
    // The entry is filled in place in the zeroed array, so what a failed copyRmtJobCtrl had
    // already made stays reachable through dst for the release.
    template <class Count>
    void rmtCtrls(rmtJobCtrlRec *&dst, Count &count, const rmtJobCtrlRec *src) {
        entries(dst, count, src,
                [this](rmtJobCtrlRec &to, const rmtJobCtrlRec &from) { rmtCtrl(to, from); });
    }
    // The range counterpart of rmtCtrls, with the same handling of the count and of a half-filled
    // entry.
    template <class Count>
    void rmtCtrlRanges(rmtJobCtrlRangeRec *&dst, Count &count, const rmtJobCtrlRangeRec *src) {
        entries(dst, count, src, [this](rmtJobCtrlRangeRec &to, const rmtJobCtrlRangeRec &from) {
            rmtCtrlRange(to, from);
        });
    }

    // Data with numAlloc4Resreq of 0 or less is treated as absent: the copy gets a null pointer
    // and no failure is recorded.
    void affinity(affinityJobData *&dst, const affinityJobData *src) {
        dst = nullptr;
        if (!src || src->numAlloc4Resreq <= 0 || !going())
            return;
        if (!(dst = dupAffinityJobData(src)))
            fail();
    }

    // copyHostRusageArray returns a whole array or null and never a partial one, so the count is
    // either the source's or, after a failure, 0.
    void hostUsage(jRusageItem *&dst, std::int32_t &count, const jRusageItem *src) {
        dst = nullptr;
        if (count <= 0 || !src)
            return;
        if (going())
            dst = copyHostRusageArray(src, count);
        if (!dst) {
            count = 0;
            fail();
        }
    }

    // Chooses between two ways of copying. Only a list in which each pair has both key and value
    // goes to dupKeyValueArray; one incomplete pair sends the whole list through entries().
    void keyVals(keyVal *&dst, std::int32_t &count, const keyVal *src) {
        dst = nullptr;
        if (count <= 0 || !src)
            return;
        // A pair the reader left without its value (a line cut short) is
        // copied as it stands; dupKeyValueArray takes whole pairs only.
        for (std::int32_t i = 0; i < count; ++i)
            if (!src[i].key || !src[i].value) {
                // str() keeps an absent text absent, so a pair with a key and no value arrives the
                // same way in the copy and does not count as a failure.
                entries(dst, count, src, [this](keyVal &to, const keyVal &from) {
                    str(to.key, from.key);
                    str(to.value, from.value);
                });
                return;
            }
        // Receives the count that dupKeyValueArray reports. It is not used afterwards, since count
        // already holds the source's number.
        int made = 0;
        if (!going() || dupKeyValueArray(&dst, &made, src, count) != 0) {
            dst = nullptr;
            count = 0;
            fail();
        }
    }

    // The {name, name, options} file-transfer entries.
    template <class Count>
    void fileTransfers(xfRequest *&dst, Count &count, const xfRequest *src) {
        // options is assigned by hand because the new entry starts zeroed and entries() copies no
        // plain fields itself.
        entries(dst, count, src, [this](xfRequest &to, const xfRequest &from) {
            to.options = from.options;
            str(to.subFn, from.subFn);
            str(to.execFn, from.execFn);
        });
    }

    // An absent list is copied as absent. A null from copyIdValueList for a list that exists is
    // taken as a failure.
    void submitExt(idValueList *&dst, const idValueList *src) {
        dst = nullptr;
        if (!src || !going())
            return;
        if (!(dst = copyIdValueList(src)))
            fail();
    }

    // A structure with a count below 1 is copied as a null pointer, not as an empty structure.
    void allocHosts(allocHostInfo *&dst, const allocHostInfo *src) {
        dst = nullptr;
        if (!src || src->count < 1 || !going())
            return;
        // Success is judged by the pointer, which was cleared above: if it is still null after the
        // call, the copy failed.
        copyAllocHostInfo(&dst, src);
        if (!dst)
            fail();
    }

    // The network entries of the start and finish records.
    template <class Count>
    void networks(jobNetworkEnt *&dst, Count &count, const jobNetworkEnt *src) {
        // As with the file transfers, the plain member num_window has to be set here, or it would
        // stay 0 in the zeroed entry.
        entries(dst, count, src, [this](jobNetworkEnt &to, const jobNetworkEnt &from) {
            to.num_window = from.num_window;
            str(to.networkID, from.networkID);
        });
    }

    // The per-host GPU usage entries with their pairs; an array that cannot
    // be made leaves its count 0.
    template <class Count>
    void gpuUsage(GPURusage *&dst, Count &count, const GPURusage *src) {
        entries(dst, count, src, [this](GPURusage &to, const GPURusage &from) {
            str(to.hostname, from.hostname);
            // Has to come before the nested entries() call, which reads its count from the
            // destination. The entry was zeroed, so without this line numkvs would be 0 and the
            // pairs would be skipped.
            to.numkvs = from.numkvs;
            // The nested array follows the same rules: if it cannot be made, this entry's numkvs
            // falls to 0 while the outer array and its count remain.
            entries(to.kvs, to.numkvs, from.kvs, [this](keyVal &k, const keyVal &f) {
                str(k.key, f.key);
                str(k.value, f.value);
            });
        });
    }

    // A key/value list; the destination starts empty, since kvsCopy
    // releases what it replaces.
    void kvsList(::kvsList &dst, const ::kvsList &src) {
        // After the byte copy these two fields describe the source's own pairs. Handing them to
        // kvsCopy unchanged would have it release the source's list.
        dst.numkvs = 0;
        dst.kvs = nullptr;
        if (src.numkvs <= 0 || !src.kvs || !going())
            return;
        kvsCopy(&dst, &src);
        // The outcome is read from the count. With 4 pairs in the source, a destination count
        // other than 4 after the call is recorded as a failure.
        if (dst.numkvs != src.numkvs)
            fail();
    }

    // The data-staging files; an entry whose texts could not all be made
    // stays in the copy for its release.
    template <class Count>
    void stageFiles(stinFile *&dst, Count &count, const stinFile *src) {
        dst = nullptr;
        if (count <= 0 || !src)
            return;
        // The destination pointer was cleared above, so a null after this call means that no array
        // was made, either here or because an earlier member failed.
        if (going())
            copyStinFile(&dst, src, static_cast<int>(count));
        if (!dst) {
            count = 0;
            fail();
            return;
        }
        // Looks for entries that came back incomplete. The array and its count are left as they
        // are, so the texts that were made are released along with the rest.
        for (Count i = 0; i < count; ++i)
            if (!dst[i].host || !dst[i].name || !dst[i].hash)
                fail();
    }
};

// The one implementation behind the four public string array copies. It returns null both for an
// empty or absent input and on failure; zjqerrno is set only in the second case, so a caller that
// needs to tell them apart must check the count first, as list() does.
char **rcpyStrArray(char *const *array, int count) {
    if (count <= 0 || !array)
        return nullptr;
    // Holds exactly count pointers with no terminating null after them, so the count has to travel
    // with the array.
    auto **copy =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (!copy) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (!(copy[i] = putstr_(array[i]))) {
            // Only the strings before the failed one exist. A failure at index 2 of 5 releases two
            // strings and the array, and the caller gets no partial result.
            int made = i;
            freeStrArray(&copy, &made);
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
    }
    return copy;
}

// ---- Per-type body copies ----
// Each gets a destination body already holding every plain field of the
// source and replaces each owned member by its own duplicate.

using rcpyBody = void (*)(rcpyCopier &cp, logBody &dst, const logBody &src);

// Bodies without owned members: the plain fields are the copy.
void rcpyPlain(rcpyCopier &, logBody &, const logBody &) {}

// Also serves JOB_MODIFY, which uses the same body. A new owned member of jobNewLog needs an entry
// or a call here, otherwise the copy keeps sharing the source's pointer and both records would
// release it.
void rcpyJobNew(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobNewLog &d = dstBody.jobNew;
    const jobNewLog &s = srcBody.jobNew;
    using S = jobNewLog;
    // clang-format off
    static char *S::*const strings[] = {
        &S::resReq, &S::cwd, &S::chkpntDir, &S::inFile, &S::outFile, &S::errFile,
        &S::inFileSpool, &S::commandSpool, &S::jobSpoolDir, &S::subHomeDir, &S::jobFile,
        &S::dependCond, &S::timeEvent, &S::jobName, &S::command, &S::preExecCmd, &S::mailUser,
        &S::projectName, &S::schedHostType, &S::loginShell, &S::userGroup, &S::exceptList,
        &S::rsvId, &S::jobGroup, &S::extsched, &S::warningAction, &S::sla, &S::licenseProject,
        &S::app, &S::postExecCmd, &S::requeueEValues, &S::notifyCmd, &S::jobDescription,
        &S::srcCluster, &S::dstCluster, &S::flow_id, &S::subcwd, &S::outdir, &S::vyqTmpls,
        &S::vyqVmActions, &S::allocHostfilePath, &S::dataGrp
    };
    // clang-format on
    cp.strs(d, s, strings);
    // This string lies inside the nested network structure, so a pointer to a jobNewLog member
    // cannot name it in the list above.
    cp.str(d.network.protocols, s.network.protocols);
    // The destination and its count are passed by reference and only the array comes from the
    // source. The pairing of each array with its own count matters, as the helper both reads and
    // corrects that count.
    cp.list(d.askedHosts, d.numAskedHosts, s.askedHosts);
    cp.list(d.askedClusters, d.numAskedClusters, s.askedClusters);
    cp.list(d.excludeUsrGroups, d.numExcludeUsrGroups, s.excludeUsrGroups);
    cp.fileTransfers(d.xf, d.nxf, s.xf);
    cp.submitExt(d.submitExt, s.submitExt);
    cp.allocHosts(d.allocHosts, s.allocHosts);
    cp.stageFiles(d.stinFile, d.nStinFile, s.stinFile);
}

// Shared by JOB_START, PRE_EXEC_START and JOB_ROUTE, which the table sends here with the same
// body.
void rcpyJobStart(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobStartLog &d = dstBody.jobStart;
    const jobStartLog &s = srcBody.jobStart;
    cp.list(d.execHosts, d.numExHosts, s.execHosts, copyJobStartStrArray);
    using S = jobStartLog;
    // clang-format off
    static char *S::*const strings[] = {
        &S::queuePreCmd, &S::queuePostCmd, &S::userGroup, &S::additionalInfo,
        &S::effectiveResReq, &S::srcCluster, &S::dstCluster
    };
    // clang-format on
    cp.strs(d, s, strings);
    cp.networks(d.networks, d.num_network, s.networks);
    cp.affinity(d.affinity, s.affinity);
    cp.list(d.allocSlots, d.numAllocSlots, s.allocSlots, copyJobStartStrArray);
    cp.list(d.storageInfo, d.numStorageInfo, s.storageInfo, copyJobStartStrArray);
    // These pairs may include one without a value from a line cut short, which is why they go
    // through keyVals() and not a plain array copy.
    cp.keyVals(d.kvs, d.numkvs, s.kvs);
    cp.list(d.excludeUsrGroups, d.numExcludeUsrGroups, s.excludeUsrGroups, copyJobStartStrArray);
}

// Can end with two different codes. A range list that fails first gives -1, but if the host usage
// or a cluster name failed before it, ZJQE_NO_MEM stands.
void rcpyJobStatus(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobStatusLog &d = dstBody.jobStatus;
    const jobStatusLog &s = srcBody.jobStatus;
    cp.hostUsage(d.hRusage, d.numhRusage, s.hRusage);
    cp.str(d.srcCluster, s.srcCluster);
    cp.str(d.dstCluster, s.dstCluster);
    // A range list that cannot be copied fails the copy as -1.
    cp.rangeBlock(d.indexRangeList, s.indexRangeList, -1);
    cp.gpuUsage(d.GPURusages, d.numGPURusages, s.GPURusages);
}

// The ranges of this record are three separate allocations, so ranges3 is used. Changing to
// rangeBlock would change how the copy has to be released.
void rcpyJobSwitch(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobSwitchLog &d = dstBody.jobSwitch;
    const jobSwitchLog &s = srcBody.jobSwitch;
    cp.str(d.srcCluster, s.srcCluster);
    cp.str(d.dstCluster, s.dstCluster);
    cp.rmtCtrls(d.rmtCtrlResult, d.numRmtCtrlResult, s.rmtCtrlResult);
    cp.ranges3(d.indexRangeList, s.indexRangeList);
}

// Unlike JOB_SWITCH, this body holds the range count and the three arrays as direct members, so
// they are passed one by one to the first ranges3 overload.
void rcpyJobSwitch2(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobSwitch2Log &d = dstBody.jobSwitch2;
    const jobSwitch2Log &s = srcBody.jobSwitch2;
    cp.ranges3(d.indexRangeCnt, d.indexRangeStart, d.indexRangeEnd, d.indexRangeStep,
               s.indexRangeStart, s.indexRangeEnd, s.indexRangeStep);
    cp.str(d.srcCluster, s.srcCluster);
    cp.str(d.dstCluster, s.dstCluster);
    cp.rmtCtrls(d.rmtCtrlResult, d.numRmtCtrlResult, s.rmtCtrlResult);
}

// Carries two remote-control lists, one of plain entries and one of entries with ranges, each with
// its own count.
void rcpyJobMove(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobMoveLog &d = dstBody.jobMove;
    const jobMoveLog &s = srcBody.jobMove;
    cp.rmtCtrls(d.rmtCtrlResult, d.numRmtCtrlResult, s.rmtCtrlResult);
    cp.ranges3(d.indexRangeList, s.indexRangeList);
    cp.rmtCtrlRanges(d.rmtCtrlResult2, d.numRmtCtrlResult2, s.rmtCtrlResult2);
}

// The names are counted by nIdx, which becomes 0 if they cannot be duplicated.
void rcpyLoadIndex(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.list(dstBody.loadIndex.name, dstBody.loadIndex.nIdx, srcBody.loadIndex.name);
}

// The three texts are independent of each other, and any of them may be absent. The reserved hosts
// are a counted array and follow the count rules of list().
void rcpyJobForward(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobForwardLog &d = dstBody.jobForward;
    const jobForwardLog &s = srcBody.jobForward;
    static char *jobForwardLog::*const strings[] = {
        &jobForwardLog::cluster, &jobForwardLog::srcCluster, &jobForwardLog::effectiveResReq};
    cp.strs(d, s, strings);
    cp.list(d.reserHosts, d.numReserHosts, s.reserHosts);
}

void rcpyJobAccept(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jobAccept.cluster, srcBody.jobAccept.cluster);
    cp.str(dstBody.jobAccept.dstCluster, srcBody.jobAccept.dstCluster);
}

void rcpyStatusAck(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.statusAck.srcCluster, srcBody.statusAck.srcCluster);
    cp.str(dstBody.statusAck.dstCluster, srcBody.statusAck.dstCluster);
}

void rcpyJobStartAccept(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jobStartAccept.srcCluster, srcBody.jobStartAccept.srcCluster);
    cp.str(dstBody.jobStartAccept.dstCluster, srcBody.jobStartAccept.dstCluster);
}

void rcpyJobAcceptAck(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jobAcceptAck.srcCluster, srcBody.jobAcceptAck.srcCluster);
    cp.str(dstBody.jobAcceptAck.dstCluster, srcBody.jobAcceptAck.dstCluster);
}

// The texts are cleared and duplicated before the storage list, so a text that fails leaves
// storageInfo null and numStorageInfo 0.
void rcpyJobExecute(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobExecuteLog &d = dstBody.jobExecute;
    const jobExecuteLog &s = srcBody.jobExecute;
    using S = jobExecuteLog;
    // clang-format off
    static char *S::*const strings[] = {
        &S::execHome, &S::execCwd, &S::execUsername, &S::additionalInfo, &S::execRusage,
        &S::srcCluster, &S::dstCluster, &S::outdir
    };
    // clang-format on
    cp.strs(d, s, strings);
    cp.list(d.storageInfo, d.numStorageInfo, s.storageInfo);
}

// Used for both the message and its acknowledgement, JOB_MSG and JOB_MSG_ACK.
void rcpyJobMsg(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobMsgLog &d = dstBody.jobMsg;
    const jobMsgLog &s = srcBody.jobMsg;
    static char *jobMsgLog::*const strings[] = {&jobMsgLog::src, &jobMsgLog::dest, &jobMsgLog::msg};
    cp.strs(d, s, strings);
}

// The usage array is the only pointer in this body; the other fields are numbers that the byte
// copy already carried over.
void rcpyQndJobStatus(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.hostUsage(dstBody.qndJobStatus.hRusage, dstBody.qndJobStatus.numhRusage,
                 srcBody.qndJobStatus.hRusage);
}

// Uses the default failure code, so a range list that cannot be copied gives ZJQE_NO_MEM here and
// not the -1 of JOB_STATUS.
void rcpyJobClean(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.rangeBlock(dstBody.jobClean.ranges, srcBody.jobClean.ranges);
}

// Handles both GRP_ADD and GRP_MOD. The control and status records of a job group have bodies of
// their own, with a single text each.
void rcpyJgrp(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jgrpLog &d = dstBody.jgrp;
    const jgrpLog &s = srcBody.jgrp;
    static char *jgrpLog::*const strings[] = {&jgrpLog::groupSpec, &jgrpLog::descSpec,
                                              &jgrpLog::depCond, &jgrpLog::timeEvent,
                                              &jgrpLog::sla};
    cp.strs(d, s, strings);
}

void rcpyJgrpCtrl(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jgrpCtrl.groupSpec, srcBody.jgrpCtrl.groupSpec);
}

void rcpyJgrpStatus(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jgrpStatus.groupSpec, srcBody.jgrpStatus.groupSpec);
}

// Close to rcpyJobNew but for a separate body type with its own members, such as the
// remote-control lists. A member added to both types has to be added to both routines.
void rcpyJobMod(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobModLog &d = dstBody.jobMod;
    const jobModLog &s = srcBody.jobMod;
    using S = jobModLog;
    // clang-format off
    static char *S::*const strings[] = {
        &S::jobIdStr, &S::userName, &S::jobName, &S::queue, &S::resReq, &S::hostSpec,
        &S::dependCond, &S::timeEvent, &S::subHomeDir, &S::inFile, &S::outFile, &S::errFile,
        &S::command, &S::inFileSpool, &S::commandSpool, &S::chkpntDir, &S::jobFile,
        &S::fromHost, &S::cwd, &S::preExecCmd, &S::mailUser, &S::projectName, &S::loginShell,
        &S::schedHostType, &S::userGroup, &S::exceptList, &S::rsvId, &S::extsched,
        &S::warningAction, &S::jobGroup, &S::sla, &S::licenseProject, &S::app, &S::spsString,
        &S::postExecCmd, &S::requeueEValues, &S::notifyCmd, &S::jobDescription, &S::srcCluster,
        &S::dstCluster, &S::outdir, &S::vyqTmpls, &S::vyqVmActions, &S::allocHostfilePath,
        &S::dataGrp
    };
    // clang-format on
    cp.strs(d, s, strings);
    cp.str(d.network.protocols, s.network.protocols);
    cp.list(d.askedHosts, d.numAskedHosts, s.askedHosts);
    cp.list(d.askedClusters, d.numAskedClusters, s.askedClusters);
    cp.list(d.excludeUsrGroups, d.numExcludeUsrGroups, s.excludeUsrGroups);
    cp.fileTransfers(d.xf, d.nxf, s.xf);
    // The plain remote-control entries are counted by numRmtCtrl and the ranged ones further down
    // by numRmtCtrlResult2; the two lists are copied and fail independently in their counts.
    cp.rmtCtrls(d.rmtCtrl, d.numRmtCtrl, s.rmtCtrl);
    cp.allocHosts(d.allocHosts, s.allocHosts);
    cp.stageFiles(d.stinFile, d.nStinFile, s.stinFile);
    cp.rmtCtrlRanges(d.rmtCtrlResult2, d.numRmtCtrlResult2, s.rmtCtrlResult2);
    cp.submitExt(d.submitExt, s.submitExt);
}

void rcpyResizeNotifyStart(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobResizeNotifyStartLog &d = dstBody.jobResizeNotifyStart;
    const jobResizeNotifyStartLog &s = srcBody.jobResizeNotifyStart;
    cp.list(d.resizeHosts, d.numResizeHosts, s.resizeHosts, copyResizeStrArray);
    cp.list(d.resizeHosts4Slots, d.numResizeHosts4Slots, s.resizeHosts4Slots, copyResizeStrArray);
}

// Combines host arrays with affinity data. The affinity pointer may come out null without a
// failure when it holds no allocations.
void rcpyResizeRelease(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobResizeReleaseLog &d = dstBody.jobResizeRelease;
    const jobResizeReleaseLog &s = srcBody.jobResizeRelease;
    cp.str(d.userName, s.userName);
    cp.str(d.resizeNotifyCmd, s.resizeNotifyCmd);
    cp.list(d.resizeHosts, d.numResizeHosts, s.resizeHosts, copyResizeStrArray);
    cp.affinity(d.affinity, s.affinity);
    cp.list(d.resizeHosts4Slots, d.numResizeHosts4Slots, s.resizeHosts4Slots, copyResizeStrArray);
}

void rcpyResizeCancel(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jobResizeCancel.userName, srcBody.jobResizeCancel.userName);
}

void rcpyResize(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobResizeLog &d = dstBody.jobResize;
    const jobResizeLog &s = srcBody.jobResize;
    cp.list(d.execHosts, d.numExecHosts, s.execHosts, copyResizeStrArray);
    cp.list(d.resizeHosts, d.numResizeHosts, s.resizeHosts, copyResizeStrArray);
    cp.affinity(d.affinity, s.affinity);
    cp.list(d.allocSlots, d.numAllocSlots, s.allocSlots, copyResizeStrArray);
    cp.list(d.resizeSlots, d.numResizeSlots, s.resizeSlots, copyResizeStrArray);
    // trigger points to a single value with no count in the record, so a local count of 1 lets
    // values() copy it. If the allocation fails only this local is zeroed, trigger is null and the
    // failure is recorded in cp.
    std::int32_t one = 1;
    cp.values(d.trigger, one, s.trigger);
}

void rcpyResizeRequest(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jobResizeRequest.userName, srcBody.jobResizeRequest.userName);
    cp.str(dstBody.jobResizeRequest.resizeNotifyCmd, srcBody.jobResizeRequest.resizeNotifyCmd);
}

void rcpyChkpnt(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.chkpnt.srcCluster, srcBody.chkpnt.srcCluster);
    cp.str(dstBody.chkpnt.dstCluster, srcBody.chkpnt.dstCluster);
}

// The asked hosts come first, so if they fail the three texts are only cleared and numAskedHosts
// is 0.
void rcpyMig(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    migLog &d = dstBody.mig;
    const migLog &s = srcBody.mig;
    cp.list(d.askedHosts, d.numAskedHosts, s.askedHosts);
    static char *migLog::*const strings[] = {&migLog::srcCluster, &migLog::dstCluster,
                                             &migLog::acActionStr};
    cp.strs(d, s, strings);
}

// Its ranges are held as one block and its pairs may be incomplete, so it uses rangeBlock and
// keyVals.
void rcpySignal(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    signalLog &d = dstBody.signal;
    const signalLog &s = srcBody.signal;
    static char *signalLog::*const strings[] = {&signalLog::signalSymbol, &signalLog::srcCluster,
                                                &signalLog::dstCluster};
    cp.strs(d, s, strings);
    cp.rangeBlock(d.indexRangeList, s.indexRangeList);
    cp.keyVals(d.kvs, d.numkvs, s.kvs);
}

void rcpySigact(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobSigactLog &d = dstBody.jobSigact;
    const jobSigactLog &s = srcBody.jobSigact;
    cp.str(d.signalSymbol, s.signalSymbol);
    cp.rmtCtrls(d.rmtCtrlResult, d.numRmtCtrlResult, s.rmtCtrlResult);
}

// The remote-control list is counted by numRmtCtrl, whose name differs from that of the list.
void rcpyJobForce(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobForceLog &d = dstBody.jobForce;
    const jobForceLog &s = srcBody.jobForce;
    cp.list(d.execHosts, d.numExecHosts, s.execHosts);
    cp.str(d.forceText, s.forceText);
    cp.rmtCtrls(d.rmtCtrlList, d.numRmtCtrl, s.rmtCtrlList);
}

// A new locked list with the source list's element routines, each request
// duplicated and appended in order.
void rcpyJobOccupyReq(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobOccupyReqLog &d = dstBody.jobOccupyReq;
    const jobOccupyReqLog &s = srcBody.jobOccupyReq;
    // Drops the source's list pointer before anything can return, so the copy does not end up
    // owning the source's list.
    d.occupyReqList = nullptr;
    if (!s.occupyReqList)
        return;
    if (tsListCreate(&d.occupyReqList, s.occupyReqList->callback, s.occupyReqList->destructor) !=
        0) {
        // Reset in case the failed call left something in the pointer.
        d.occupyReqList = nullptr;
        cp.fail();
        return;
    }
    // Carries the copier and the new list through the single user pointer of tsListForEach, since
    // the callback below captures nothing.
    struct occupyCopy {
        rcpyCopier &cp;
        tsList *list;
    } ctx{cp, d.occupyReqList};
    tsListForEach(
        s.occupyReqList,
        [](void *data, void *user) {
            auto &c = *static_cast<occupyCopy *>(user);
            // After a failure the remaining requests are passed over and the new list stays
            // shorter than the source's.
            if (!c.cp.going())
                return;
            const auto *from = static_cast<const occupyReqEnt *>(data);
            auto *to = static_cast<occupyReqEnt *>(std::calloc(1, sizeof(occupyReqEnt)));
            if (!to) {
                c.cp.fail();
                return;
            }
            // A null element in the source becomes a zeroed request, which keeps the number and
            // order of the elements.
            if (from) {
                *to = *from;
                // The assignment above brought over the source's pointers, so both owned members
                // must be replaced before the entry joins the list. The helpers clear them even
                // when a duplicate fails.
                c.cp.str(to->execCluster, from->execCluster);
                c.cp.list(to->occupyHosts, to->numOccupyHosts, from->occupyHosts);
            }
            // An entry is appended even if one of its members failed, so that the list owns it and
            // releases it. Only when the append itself fails does the entry have no owner and has
            // to be freed here.
            if (tsListPushBack(to, c.list) != 0) {
                freeOccupyReqEnt(to);
                c.cp.fail();
            }
        },
        &ctx);
}

void rcpyJobExternalMsg(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    cp.str(dstBody.jobExternalMsg.desc, srcBody.jobExternalMsg.desc);
    cp.str(dstBody.jobExternalMsg.fileName, srcBody.jobExternalMsg.fileName);
}

// The largest set of helpers in one body. Its index ranges are three separate arrays, its usage
// comes per host and per GPU, and its pairs sit in a kvsList structure instead of a bare array and
// count.
void rcpyJobFinish(rcpyCopier &cp, logBody &dstBody, const logBody &srcBody) {
    jobFinishLog &d = dstBody.jobFinish;
    const jobFinishLog &s = srcBody.jobFinish;
    using S = jobFinishLog;
    // clang-format off
    static char *S::*const strings[] = {
        &S::resReq, &S::cwd, &S::inFile, &S::outFile, &S::errFile, &S::inFileSpool,
        &S::commandSpool, &S::jobFile, &S::jobName, &S::command, &S::dependCond, &S::timeEvent,
        &S::preExecCmd, &S::mailUser, &S::projectName, &S::loginShell, &S::rsvId, &S::sla,
        &S::additionalInfo, &S::warningAction, &S::chargedSAAP, &S::licenseProject, &S::app,
        &S::postExecCmd, &S::jgroup, &S::requeueEValues, &S::notifyCmd, &S::jobDescription,
        &S::effectiveResReq, &S::srcCluster, &S::dstCluster, &S::flow_id, &S::outdir, &S::subcwd
    };
    // clang-format on
    cp.strs(d, s, strings);
    cp.list(d.askedHosts, d.numAskedHosts, s.askedHosts, copyJobFinishStrArray);
    cp.list(d.execHosts, d.numExHosts, s.execHosts, copyJobFinishStrArray);
    cp.submitExt(d.submitExt, s.submitExt);
    cp.hostUsage(d.hRusage, d.numhRusage, s.hRusage);
    cp.networks(d.networks, d.num_network, s.networks);
    cp.affinity(d.affinity, s.affinity);
    cp.list(d.allocSlots, d.numAllocSlots, s.allocSlots, copyJobFinishStrArray);
    cp.list(d.storageInfo, d.numStorageInfo, s.storageInfo, copyJobFinishStrArray);
    cp.ranges3(d.index, s.index);
    cp.gpuUsage(d.GPURusages, d.numGPURusages, s.GPURusages);
    // Comes last, so after any earlier failure it only leaves the pairs null and numkvs 0.
    cp.kvsList(d.kvs, s.kvs);
}

// The body copy of each type code; null where the type has no body to copy
// (or is not copied at all: admission is decided apart from this table).
// clang-format off
const rcpyBody rcpyBodyTable[EVENT_TYPE_MAX + 1] = {
    nullptr,              // 0 (no name)
    rcpyJobNew,           // 1 JOB_NEW
    rcpyJobStart,         // 2 JOB_START
    rcpyJobStatus,        // 3 JOB_STATUS
    rcpyJobSwitch,        // 4 JOB_SWITCH
    rcpyJobMove,          // 5 JOB_MOVE
    nullptr,              // 6 QUEUE_CTRL
    nullptr,              // 7 HOST_CTRL
    nullptr,              // 8 QHB_DIE
    nullptr,              // 9 UNFULFILL
    rcpyJobFinish,        // 10 JOB_FINISH
    rcpyLoadIndex,        // 11 LOAD_INDEX
    rcpyChkpnt,           // 12 CHKPNT
    rcpyMig,              // 13 MIG
    rcpyJobStart,         // 14 PRE_EXEC_START
    nullptr,              // 15 QHB_START
    rcpyJobStart,         // 16 JOB_ROUTE
    rcpyJobNew,           // 17 JOB_MODIFY
    rcpySignal,           // 18 JOB_SIGNAL
    nullptr,              // 19 CAL_NEW
    nullptr,              // 20 CAL_MODIFY
    nullptr,              // 21 CAL_DELETE
    rcpyJobForward,       // 22 JOB_FORWARD
    rcpyJobAccept,        // 23 JOB_ACCEPT
    rcpyStatusAck,        // 24 JOB_STAT_ACK
    rcpyJobExecute,       // 25 JOB_EXECUTE
    rcpyJobMsg,           // 26 JOB_MSG
    rcpyJobMsg,           // 27 JOB_MSG_ACK
    rcpyPlain,            // 28 JOB_REQUEUE
    rcpyJobOccupyReq,     // 29 JOB_OCCUPY_REQ
    rcpyPlain,            // 30 JOB_VACATED
    nullptr,              // 31 (no name)
    rcpySigact,           // 32 JOB_SIGACT
    nullptr,              // 33 (no name)
    rcpyQndJobStatus,     // 34 QND_JOB_STATUS
    rcpyJobStartAccept,   // 35 JOB_START_ACCEPT
    nullptr,              // 36 CAL_UNDELETE
    rcpyJobClean,         // 37 JOB_CLEAN
    rcpyPlain,            // 38 JOB_EXCEPTION
    rcpyJgrp,             // 39 GRP_ADD
    rcpyJgrp,             // 40 GRP_MOD
    rcpyJgrpCtrl,         // 41 GRP_CTRL
    rcpyJobForce,         // 42 JOB_FORCE
    nullptr,              // 43 LOG_SWITCH
    rcpyJobMod,           // 44 JOB_MODIFY2
    rcpyJgrpStatus,       // 45 GRP_STATUS
    rcpyPlain,            // 46 JOB_ATTR_SET
    rcpyJobExternalMsg,   // 47 JOB_EXT_MSG
    rcpyJobExternalMsg,   // 48 JOB_ATTA_DATA
    nullptr,              // 49 JOB_CHUNK
    nullptr,              // 50 QND_UNREPORTED_STATUS
    nullptr,              // 51 EVENT_ADRSV_FINISH
    nullptr,              // 52 EVENT_HGHOST_CTRL
    nullptr,              // 53 CPUPROFILE_STATUS
    nullptr,              // 54 (no name)
    nullptr,              // 55 JOB_RUN_RUSAGE
    nullptr,              // 56 (no name)
    nullptr,              // 57 (no name)
    nullptr,              // 58 METRIC_LOG
    nullptr,              // 59 TASK_FINISH
    rcpyResizeNotifyStart,// 60 JOB_RESIZE_NOTIFY_START
    rcpyPlain,            // 61 JOB_RESIZE_NOTIFY_ACCEPT
    rcpyPlain,            // 62 JOB_RESIZE_NOTIFY_DONE
    rcpyResizeRelease,    // 63 JOB_RESIZE_RELEASE
    rcpyResizeCancel,     // 64 JOB_RESIZE_CANCEL
    rcpyResize,           // 65 JOB_RESIZE
    nullptr,              // 66 (no name)
    nullptr,              // 67 (no name)
    nullptr,              // 68 JOB_FINISH2
    nullptr,              // 69 JOB_STARTLIMIT
    nullptr,              // 70 JOB_STATUS2
    nullptr,              // 71 JOB_PENDING_REASONS
    rcpyJobSwitch2,       // 72 JOB_SWITCH2
    rcpyJobAcceptAck,     // 73 JOB_ACCEPTACK
    nullptr,              // 74 JOB_PROVISION_START
    nullptr,              // 75 JOB_PROVISION_END
    nullptr,              // 76 JOB_FANOUT_INFO
    nullptr,              // 77 HOST_POWER_STATUS
    nullptr,              // 78 JOB_PROV_HOST
    nullptr,              // 79 MIG_TIMEOUT
    nullptr,              // 80 QND_ASYNC_JOB_STATUS_REQ
    nullptr,              // 81 QND_ASYNC_JOB_STATUS_REPLY
    nullptr,              // 82 QND_JOB_START_ACCEPT
    rcpyResizeRequest,    // 83 JOB_RESIZE_REQUEST
    nullptr,              // 84 JOB_DATA_STAGE
    nullptr,              // 85 HOST_CLOSURE_LOCK_ID_CTRL
    nullptr,              // 86 ATTR_CREATE
    nullptr,              // 87 ATTR_DELETE
    nullptr,              // 88 ATTR_INFO
};
// clang-format on

// The job events and the load-index and job-group records are copied.
bool rcpyAdmitted(int type) {
    // Guards the later table access: the type is used directly as an index, so nothing outside 1
    // to EVENT_TYPE_MAX may pass.
    if (type < 1 || type > EVENT_TYPE_MAX)
        return false;
    // The numbers are LOAD_INDEX (11), GRP_ADD (39), GRP_MOD (40), GRP_CTRL (41) and GRP_STATUS
    // (45). A type with a row in the table is still refused if neither this list nor
    // isJobEventType takes it.
    return isJobEventType(type) || type == 11 || type == 39 || type == 40 || type == 41 ||
           type == 45;
}

}  // namespace

// This and the three functions after it behave alike. The caller owns the result, which is one
// array block plus one block per string.
char **copyStrArray(char *const *array, int count) {
    return rcpyStrArray(array, count);
}
char **copyJobStartStrArray(char *const *array, int count) {
    return rcpyStrArray(array, count);
}
char **copyJobFinishStrArray(char *const *array, int count) {
    return rcpyStrArray(array, count);
}
char **copyResizeStrArray(char *const *array, int count) {
    return rcpyStrArray(array, count);
}

// Overwrites the pointers in dst without freeing them, so dst must own nothing beforehand. On
// failure it returns the code and leaves what it made in dst for the caller to release. A null
// argument returns 0 with nothing done.
int copyRmtJobCtrl(rmtJobCtrlRec *dst, const rmtJobCtrlRec *src) {
    if (!dst || !src)
        return 0;
    rcpyCopier cp;
    cp.str(dst->rmtCluster, src->rmtCluster);
    cp.str(dst->rmtJobCtrlId, src->rmtJobCtrlId);
    // Set before the call because values() takes its count from the destination, which need not
    // hold the source's number here.
    dst->numSuccJobId = src->numSuccJobId;
    cp.values(dst->succJobIdArray, dst->numSuccJobId, src->succJobIdArray);
    dst->numFailJobId = src->numFailJobId;
    dst->failJobIdArray = nullptr;
    dst->failReason = nullptr;
    if (src->numFailJobId > 0 && src->failJobIdArray && src->failReason) {
        // Two scratch counts, since values() zeroes the one it is given on failure and both arrays
        // share the single numFailJobId.
        std::int32_t idCount = src->numFailJobId;
        std::int32_t reasonCount = src->numFailJobId;
        cp.values(dst->failJobIdArray, idCount, src->failJobIdArray);
        cp.values(dst->failReason, reasonCount, src->failReason);
        // The ids and reasons are read as pairs under one count. With 3 failed jobs and only the
        // ids copied, the count becomes 0, while the id array stays in dst for its release.
        if (!dst->failJobIdArray || !dst->failReason)
            dst->numFailJobId = 0;
    }
    return cp.rc;
}

// Returns either a complete array owned by the caller or null. A real failure also sets zjqerrno,
// while an empty or absent input returns null without touching it.
jRusageItem *copyHostRusageArray(const jRusageItem *array, int count) {
    if (count <= 0 || !array)
        return nullptr;
    auto *copy = static_cast<jRusageItem *>(
        std::calloc(static_cast<std::size_t>(count), sizeof(jRusageItem)));
    if (!copy) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    // A copier local to this call; its code is not returned, and a failure is reported by the null
    // result and zjqerrno.
    rcpyCopier cp;
    for (int i = 0; i < count && cp.going(); ++i) {
        jRusageItem &to = copy[i];
        const jRusageItem &from = array[i];
        to.mem = from.mem;
        to.swap = from.swap;
        to.utime = from.utime;
        to.stime = from.stime;
        cp.str(to.hostName, from.hostName);
        // copyRsvExtInfo signals success with 1, not 0. It is skipped when the host name failed,
        // which leaves params zeroed for the cleanup below.
        if (cp.going() && copyRsvExtInfo(&to.params, &from.params) != 1)
            cp.fail();
    }
    if (!cp.going()) {
        // Walks the whole array and not just the entries reached. Those after the failure are
        // still zero from calloc, so their null host names make free() a no-op.
        for (int i = 0; i < count; ++i) {
            std::free(copy[i].hostName);
            freePKVPs(&copy[i].params);
        }
        std::free(copy);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    return copy;
}

// Returns 0 on success, -1 for a null argument or a type that is not copied, and otherwise the
// code of the first failed duplicate. The old body of dst is overwritten without being released,
// so it must own nothing on entry. After a failed duplicate the partial copy is still to be
// released with freeLogRec.
int copyEventRecord(logRec *dst, const logRec *src) {
    // Checked before anything is written, so a refused record leaves dst as it was.
    if (!dst || !src || !rcpyAdmitted(src->type))
        return -1;
    std::memcpy(dst->version, src->version, sizeof dst->version);
    dst->type = src->type;
    dst->eventTime = src->eventTime;
    const rcpyBody copyBody = rcpyBodyTable[src->type];
    // An admitted type without a body routine gives a copy of the head alone: the call succeeds
    // and dst->body is not written.
    if (!copyBody)
        return 0;
    // Every plain field first; the body copy then puts a duplicate in place
    // of each owned member.
    std::memcpy(&dst->body, &src->body, sizeof dst->body);
    // From the byte copy until copyBody returns, dst and src share their owned pointers, so dst
    // must not be released between these steps.
    rcpyCopier cp;
    copyBody(cp, dst->body, src->body);
    return cp.rc;
}
