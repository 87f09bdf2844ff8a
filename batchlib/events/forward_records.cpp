/*
 * Turns the text bodies of four inter-cluster job records into structs and back, and releases
 * their heap members. A read goes from a Body function to a public reader and through
 * fwdWithScratch to a private reader, which moves one cursor along the line while version gates
 * decide which fields are present. The writers use no gates: they print the full field list in the
 * order the readers expect, so both sides must change together. Strings land straight in the
 * record, and after a failed read they wait there for the matching free function.
 */
#include "batchlib/events/forward_records.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Distance of pos from the start of the line, counted from 0, or 0 while eventLineStart is null;
// the caller adds 1 for the reported position.
int fwdOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// A 64-bit number of the remote-cluster identity ("%s offset[%d:%d] <name>").
int fwdReadInt64(char **cursor, const char *diag, std::int64_t *out) {
    // Scanned into a long long because %lld needs exactly that type, which std::int64_t need not
    // be. *out is assigned only on success.
    long long v = 0;
    int used = 0;
    const int rc = evReadNumbers(cursor, diag, 1, "%lld%n", &v, &used);
    if (rc == 0)
        *out = v;
    return rc;
}

// A string read under a gate, or the allocated "" of a line that predates it.
int fwdGatedString(char **cursor, evScratch *scratch, bool gate, const char *field, char **out) {
    // The "" is a heap string like one that was read, so the release frees it the same way, and
    // the writers, which refuse a null cluster name, can write a record read from an old line.
    if (gate)
        return evReadString(cursor, scratch, field, out);
    *out = putstr_("");
    return *out ? 0 : ZJQE_NO_MEM;
}

// Takes the member's address so that the pointer is cleared with the memory; a repeated release
// then passes null to free, which does nothing.
void fwdFree(char **member) {
    std::free(*member);
    *member = nullptr;
}

// The announced count goes to a local, because numReserHosts must tell how many hosts the record
// holds, not how many the line promises.
int fwdReadForward(char **cursor, evScratch *scratch, jobForwardLog *rec) {
    int used = 0;
    int count = 0;
    int rc = evReadNumbers(cursor, "%s offset[%d:%d]: First 2 fields: jobId numReserHosts", 2,
                           "%d%d%n", &rec->jobId, &count, &used);
    if (rc != 0)
        return rc;
    if ((rc = evReadString(cursor, scratch, "cluster", &rec->cluster)) != 0)
        return rc;
    if (count > 0) {
        // An entry takes two characters at least: no more can follow than
        // half the rest of the line.
        const std::size_t room = std::strlen(*cursor) / 2 + 1;
        // With 20 characters left, room is 11: an announced count of 1000000 gets 11 slots, a
        // count of 3 gets 3. The + 1 keeps the size above zero at the end of the line.
        const std::size_t slots =
            static_cast<std::size_t>(count) < room ? static_cast<std::size_t>(count) : room;
        rec->reserHosts = static_cast<char **>(std::calloc(slots, sizeof(char *)));
        if (!rec->reserHosts)
            return ZJQE_NO_MEM;
        for (int i = 0; i < count; ++i) {
            char *start = *cursor;
            char *host = nullptr;
            // The diagnostic names the entry at its start, index from 0.
            const int before = static_cast<int>(std::strlen(eventErrMsg));
            // Past the last slot the entry fails as a format error without a read, so host is
            // never stored outside the array.
            if (static_cast<std::size_t>(i) >= slots) {
                rc = ZJQE_EVENT_FORMAT;
            } else {
                rc = evReadString(cursor, scratch, "reserHosts", &host);
            }
            if (rc == ZJQE_EVENT_FORMAT) {
                // Cuts off what was appended for this entry and keeps earlier text, so only the
                // indexed form remains. Entry 2 starting 30 characters into the line gives
                // "offset[31:1]: reserHosts[2]". Other errors pass through unchanged.
                eventErrMsg[before] = '\0';
                eventErrAppend("%s offset[%d:1]: %s[%d]", fwdOffset(start) + 1, "reserHosts", i);
            }
            if (rc != 0)
                return rc;
            rec->reserHosts[i] = host;
            // Raised after each stored host, so a failure at entry i leaves the count at i and the
            // release covers just the hosts that were read.
            rec->numReserHosts = i + 1;
        }
        // Runs only once the whole list is in; count and array go by address because the expansion
        // may replace both.
        if ((rc = expandLogHostList(&rec->numReserHosts, &rec->reserHosts)) != 0)
            return rc;
    }
    // The default is set before the gate, so a line without the field still gives a defined 0;
    // jobRmtAttr and ineligiblePendingTime follow the same pattern.
    rec->idx = 0;
    if (versionAbove(3) &&
        (rc = evReadNumbers(cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used)) != 0)
        return rc;
    rec->jobRmtAttr = 0;
    if (versionAtLeast(5) && (rc = evReadNumbers(cursor, "%s offset[%d:%d]: jobRmtAttr", 1, "%d%n",
                                                 &rec->jobRmtAttr, &used)) != 0)
        return rc;
    // One flag gates srcCluster, srcJobId, dstJobId and effectiveResReq, which are on the line
    // together or not at all; taking one without the others would shift the fields behind it.
    const bool rmt = versionAtLeast(9.1);
    if ((rc = fwdGatedString(cursor, scratch, rmt, "srcCluster", &rec->srcCluster)) != 0)
        return rc;
    if (rmt && ((rc = fwdReadInt64(cursor, "%s offset[%d:%d] srcJobId", &rec->srcJobId)) != 0 ||
                (rc = fwdReadInt64(cursor, "%s offset[%d:%d] dstJobId", &rec->dstJobId)) != 0))
        return rc;
    if ((rc = fwdGatedString(cursor, scratch, rmt, "effectiveResReq", &rec->effectiveResReq)) != 0)
        return rc;
    rec->ineligiblePendingTime = 0;
    if (versionAtLeast(10.1))
        rc = evReadNumbers(cursor, "%s offset[%d:%d] ineligiblePendingTime", 1, "%d%n",
                           &rec->ineligiblePendingTime, &used);
    // With the last gate closed, rc is still the 0 of the string read above.
    return rc;
}

int fwdReadAccept(char **cursor, evScratch *scratch, jobAcceptLog *rec) {
    int used = 0;
    long long remote = 0;
    int rc = evReadNumbers(cursor, "%s offset[%d:%d]: jobId remoteJid", 2, "%d%lld%n", &rec->jobId,
                           &remote, &used);
    if (rc != 0)
        return rc;
    rec->remoteJid = remote;
    if ((rc = evReadString(cursor, scratch, "cluster", &rec->cluster)) != 0)
        return rc;
    rec->idx = 0;
    if (versionAbove(3) &&
        (rc = evReadNumbers(cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used)) != 0)
        return rc;
    rec->jobRmtAttr = 0;
    if (versionAtLeast(5) && (rc = evReadNumbers(cursor, "%s offset[%d:%d]: jobRmtAttr", 1, "%d%n",
                                                 &rec->jobRmtAttr, &used)) != 0)
        return rc;
    const bool rmt = versionAtLeast(9.1);
    if ((rc = fwdGatedString(cursor, scratch, rmt, "dstCluster", &rec->dstCluster)) != 0)
        return rc;
    if (rmt) {
        // %llu accepts a minus sign, so the signed text of writeJobAccept survives: -1 is scanned
        // as 18446744073709551615 and the cast turns it back into -1.
        unsigned long long dst = 0;
        if ((rc = evReadNumbers(cursor, "%s offset[%d:%d] dstJobId", 1, "%llu%n", &dst, &used)) !=
            0)
            return rc;
        rec->dstJobId = static_cast<std::int64_t>(dst);
    }
    return 0;
}

// No version gates here: the seven fields are read unconditionally, and the chain stops at the
// first failure with its code in rc. Both cluster names must therefore be on the line, with no ""
// supplied in their place.
int fwdReadAcceptAck(char **cursor, evScratch *scratch, jobAcceptAckLog *rec) {
    int used = 0;
    int rc;
    if ((rc = evReadNumbers(cursor, "%s offset[%d:%d]: jobId", 1, "%d%n", &rec->jobId, &used)) !=
            0 ||
        (rc = evReadNumbers(cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used)) != 0 ||
        (rc = evReadNumbers(cursor, "%s offset[%d:%d]: jobRmtAttr", 1, "%d%n", &rec->jobRmtAttr,
                            &used)) != 0 ||
        (rc = evReadString(cursor, scratch, "srcCluster", &rec->srcCluster)) != 0 ||
        (rc = fwdReadInt64(cursor, "%s offset[%d:%d] srcJobId", &rec->srcJobId)) != 0 ||
        (rc = evReadString(cursor, scratch, "dstCluster", &rec->dstCluster)) != 0 ||
        (rc = fwdReadInt64(cursor, "%s offset[%d:%d] dstJobId", &rec->dstJobId)) != 0)
        return rc;
    return 0;
}

int fwdReadStatusAck(char **cursor, evScratch *scratch, statusAckLog *rec) {
    int used = 0;
    int rc = evReadNumbers(cursor, "%s offset[%d:%d]: jobId statusNum", 2, "%d%d%n", &rec->jobId,
                           &rec->statusNum, &used);
    if (rc != 0)
        return rc;
    rec->idx = 0;
    if (versionAbove(3) &&
        (rc = evReadNumbers(cursor, "%s offset[%d:%d]: idx", 1, "%d%n", &rec->idx, &used)) != 0)
        return rc;
    // Each cluster name is followed directly by its job id, unlike JOB_FORWARD, where the two ids
    // stand side by side. On older lines the names become "" and the ids keep the 0 of the cleared
    // record.
    const bool rmt = versionAtLeast(9.1);
    if ((rc = fwdGatedString(cursor, scratch, rmt, "srcCluster", &rec->srcCluster)) != 0)
        return rc;
    if (rmt && (rc = fwdReadInt64(cursor, "%s offset[%d:%d] srcJobId", &rec->srcJobId)) != 0)
        return rc;
    if ((rc = fwdGatedString(cursor, scratch, rmt, "dstCluster", &rec->dstCluster)) != 0)
        return rc;
    if (rmt && (rc = fwdReadInt64(cursor, "%s offset[%d:%d] dstJobId", &rec->dstJobId)) != 0)
        return rc;
    return 0;
}

// Runs a reader with a scratch buffer sized from the line.
template <typename Rec, typename Fn>
int fwdWithScratch(char *cursor, Rec *rec, Fn read) {
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    // cursor is this function's own copy, so the reader can move it without the caller noticing.
    // The reader returns here on success and failure alike, which lets one call free the buffer.
    const int rc = read(&cursor, &scratch, rec);
    evScratchFree(&scratch);
    return rc;
}

}  // namespace

int readJobForward(char *cursor, jobForwardLog *rec) {
    return fwdWithScratch(cursor, rec, fwdReadForward);
}
int readJobAccept(char *cursor, jobAcceptLog *rec) {
    return fwdWithScratch(cursor, rec, fwdReadAccept);
}
int readJobAcceptAck(char *cursor, jobAcceptAckLog *rec) {
    return fwdWithScratch(cursor, rec, fwdReadAcceptAck);
}
int readStatusAck(char *cursor, statusAckLog *rec) {
    return fwdWithScratch(cursor, rec, fwdReadStatusAck);
}

int writeJobForward(FILE *fp, const jobForwardLog *rec) {
    // Checked before any output, so a record with a missing string leaves the line as it was; a
    // failure further down leaves it partial.
    if (!rec->cluster || !rec->srcCluster || (rec->numReserHosts > 0 && !rec->reserHosts))
        return ZJQE_SYS_CALL;
    int count = rec->numReserHosts > 0 ? rec->numReserHosts : 0;
    char **entries = rec->reserHosts;
    int joinedCount = 0;
    char **joined = nullptr;
    // Compression is optional: if it fails or yields no array, the record's own hosts are written.
    // count and entries switch together because the printed count must equal the number of names
    // that follow: 12 hosts joined into 2 entries print 2.
    if (count > 0 && compressLogHostList(count, rec->reserHosts, &joinedCount, &joined) == 0 &&
        joined) {
        count = joinedCount;
        entries = joined;
    }
    int rc = 0;
    if (std::fprintf(fp, " %d %d", rec->jobId, count) < 0 || writeQuotedStr(fp, rec->cluster) < 0)
        rc = ZJQE_SYS_CALL;
    // A failure ends the loop through rc instead of a return, so that the joined list is still
    // freed below.
    for (int i = 0; rc == 0 && i < count; ++i)
        if (!entries[i] || writeQuotedStr(fp, entries[i]) < 0)
            rc = ZJQE_SYS_CALL;
    if (joined)
        freeLogStrList(joinedCount, joined);
    if (rc != 0)
        return rc;
    if (std::fprintf(fp, " %d %d", rec->idx, rec->jobRmtAttr) < 0 ||
        writeQuotedStr(fp, rec->srcCluster) < 0 ||
        std::fprintf(fp, " %lld %lld", static_cast<long long>(rec->srcJobId),
                     static_cast<long long>(rec->dstJobId)) < 0 ||
        writeQuotedStr(fp, rec->effectiveResReq ? rec->effectiveResReq : "") < 0 ||
        std::fprintf(fp, " %d\n", rec->ineligiblePendingTime) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJobAccept(FILE *fp, const jobAcceptLog *rec) {
    if (!rec->cluster || !rec->dstCluster)
        return ZJQE_SYS_CALL;
    // Holds the text of remoteJid and has to last only through the fprintf that prints it.
    char remote[JOBID_STR_LEN];
    if (std::fprintf(fp, " %d %s", rec->jobId, llongToStrBuf(rec->remoteJid, remote)) < 0 ||
        writeQuotedStr(fp, rec->cluster) < 0 ||
        std::fprintf(fp, " %d %d", rec->idx, rec->jobRmtAttr) < 0 ||
        writeQuotedStr(fp, rec->dstCluster) < 0 ||
        std::fprintf(fp, " %lld\n", static_cast<long long>(rec->dstJobId)) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJobAcceptAck(FILE *fp, const jobAcceptAckLog *rec) {
    if (!rec->srcCluster || !rec->dstCluster)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d", rec->jobId, rec->idx, rec->jobRmtAttr) < 0 ||
        writeQuotedStr(fp, rec->srcCluster) < 0 ||
        std::fprintf(fp, " %lld", static_cast<long long>(rec->srcJobId)) < 0 ||
        writeQuotedStr(fp, rec->dstCluster) < 0 ||
        std::fprintf(fp, " %lld\n", static_cast<long long>(rec->dstJobId)) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeStatusAck(FILE *fp, const statusAckLog *rec) {
    if (!rec->srcCluster || !rec->dstCluster)
        return ZJQE_SYS_CALL;
    // idx is printed in one call with the first two numbers, while fwdReadStatusAck takes it
    // separately because of its version gate.
    if (std::fprintf(fp, " %d %d %d", rec->jobId, rec->statusNum, rec->idx) < 0 ||
        writeQuotedStr(fp, rec->srcCluster) < 0 ||
        std::fprintf(fp, " %lld", static_cast<long long>(rec->srcJobId)) < 0 ||
        writeQuotedStr(fp, rec->dstCluster) < 0 ||
        std::fprintf(fp, " %lld\n", static_cast<long long>(rec->dstJobId)) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeJobForwardLogRec(logRec *rec) {
    jobForwardLog &f = rec->body.jobForward;
    fwdFree(&f.cluster);
    fwdFree(&f.srcCluster);
    fwdFree(&f.effectiveResReq);
    // The list is freed while numReserHosts still gives its length; only then are pointer and
    // count reset, together.
    if (f.reserHosts)
        freeLogStrList(f.numReserHosts, f.reserHosts);
    f.reserHosts = nullptr;
    f.numReserHosts = 0;
}

void freeJobAcceptLogRec(logRec *rec) {
    fwdFree(&rec->body.jobAccept.cluster);
    fwdFree(&rec->body.jobAccept.dstCluster);
}

void freeStatusAckLogRec(logRec *rec) {
    fwdFree(&rec->body.statusAck.srcCluster);
    fwdFree(&rec->body.statusAck.dstCluster);
}

void freeJobAcceptAckLogRec(logRec *rec) {
    fwdFree(&rec->body.jobAcceptAck.srcCluster);
    fwdFree(&rec->body.jobAcceptAck.dstCluster);
}

// The Body functions give the readers and writers a common signature on logRec and pick the body
// member that belongs to the record type.
int readJobForwardBody(char *cursor, logRec *rec) {
    return readJobForward(cursor, &rec->body.jobForward);
}
int readJobAcceptBody(char *cursor, logRec *rec) {
    return readJobAccept(cursor, &rec->body.jobAccept);
}
// The JOB_STAT_ACK functions work on body.statusAck, the same member that freeStatusAckLogRec
// releases.
int readJobStatAckBody(char *cursor, logRec *rec) {
    return readStatusAck(cursor, &rec->body.statusAck);
}
int readJobAcceptAckBody(char *cursor, logRec *rec) {
    return readJobAcceptAck(cursor, &rec->body.jobAcceptAck);
}
int writeJobForwardBody(FILE *fp, const logRec *rec) {
    return writeJobForward(fp, &rec->body.jobForward);
}
int writeJobAcceptBody(FILE *fp, const logRec *rec) {
    return writeJobAccept(fp, &rec->body.jobAccept);
}
int writeJobStatAckBody(FILE *fp, const logRec *rec) {
    return writeStatusAck(fp, &rec->body.statusAck);
}
int writeJobAcceptAckBody(FILE *fp, const logRec *rec) {
    return writeJobAcceptAck(fp, &rec->body.jobAcceptAck);
}
