/*
 * Converts the job-group event bodies between line text and structs, and frees their strings.
 * GRP_ADD and GRP_MOD share one struct and one pair of common helpers; the modify functions then
 * handle the new owner that follows. Readers take the fields in line order with version gates and
 * defaults, while writers print the full list without gates, so the order of both must stay the
 * same. Strings read before a failure remain in the record until its free function runs.
 */
#include "batchlib/events/group_records.h"

#include <cstdlib>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The fields GRP_ADD and GRP_MOD share, through jgrpFlag.
int jgrpReadCommon(char **cursor, evScratch *scratch, jgrpLog *rec) {
    // submitTime is 64 bits wide in the record but is scanned with %d, so it passes through the
    // int local submit and is widened afterwards.
    int used = 0;
    int submit = 0;
    int rc = evReadNumbers(cursor, "%s offset[%d:%d]: First 3 fields: userId submitTime delOptions",
                           3, "%d%d%d%n", &rec->userId, &submit, &rec->delOptions, &used);
    if (rc != 0)
        return rc;
    rec->submitTime = submit;
    // The chain stops at the first failure, so later pointers stay null in a cleared record.
    // userName is an array inside the record, hence the size argument; the closing true goes with
    // its minimum of 1 character, while new_owner_name, which may be empty, passes false.
    if ((rc = evReadString(cursor, scratch, "groupSpec", &rec->groupSpec)) != 0 ||
        (rc = evReadString(cursor, scratch, "descSpec", &rec->descSpec)) != 0 ||
        (rc = evReadFixedString(cursor, scratch, "userName", rec->userName, sizeof rec->userName,
                                true)) != 0 ||
        (rc = evReadString(cursor, scratch, "depCond", &rec->depCond)) != 0 ||
        (rc = evReadString(cursor, scratch, "timeEvent", &rec->timeEvent)) != 0)
        return rc;
    // Each gated number gets its default before the gate is tested, so an older line leaves a
    // defined value. fromTarnwell and delOptions2 default to 0, maxJLimit to the largest 32-bit
    // integer and jgrpFlag to 1.
    rec->fromTarnwell = 0;
    if (versionAbove(3.1) && (rc = evReadNumbers(cursor, "%s offset[%d:%d]: fromTarnwell", 1,
                                                 "%d%n", &rec->fromTarnwell, &used)) != 0)
        return rc;
    rec->delOptions2 = 0;
    if (versionAtLeast(4) && (rc = evReadNumbers(cursor, "%s offset[%d:%d]: delOptions2", 1, "%d%n",
                                                 &rec->delOptions2, &used)) != 0)
        return rc;
    // An older line gets an allocated "" because jgrpWriteCommon refuses a null sla and
    // freeJgrpLog passes the pointer to free.
    if (versionAtLeast(7)) {
        if ((rc = evReadString(cursor, scratch, "sla", &rec->sla)) != 0)
            return rc;
    } else if (!(rec->sla = putstr_(""))) {
        return ZJQE_NO_MEM;
    }
    rec->maxJLimit = 2147483647;
    if (versionAbove(7.01) && (rc = evReadNumbers(cursor, "%s offset[%d:%d]: maxJLimit", 1, "%d%n",
                                                  &rec->maxJLimit, &used)) != 0)
        return rc;
    rec->jgrpFlag = 1;
    // A bad jgrpFlag has no text of its own: "%s" adds nothing.
    if (versionAbove(7.02) &&
        (rc = evReadNumbers(cursor, "%s", 1, "%d%n", &rec->jgrpFlag, &used)) != 0)
        return rc;
    return 0;
}

// Prints the shared fields in the order of jgrpReadCommon but not the line end, since GRP_MOD has
// more to add. The null check comes before any output, so a refused record adds nothing to the
// line.
int jgrpWriteCommon(FILE *fp, const jgrpLog *rec) {
    if (!rec->groupSpec || !rec->descSpec || !rec->depCond || !rec->timeEvent || !rec->sla)
        return ZJQE_SYS_CALL;
    // submitTime is narrowed to int here, matching the 32 bits that the reader scans.
    if (std::fprintf(fp, " %d %d %d", rec->userId, static_cast<int>(rec->submitTime),
                     rec->delOptions) < 0 ||
        writeQuotedStr(fp, rec->groupSpec) < 0 || writeQuotedStr(fp, rec->descSpec) < 0 ||
        writeQuotedStr(fp, rec->userName) < 0 || writeQuotedStr(fp, rec->depCond) < 0 ||
        writeQuotedStr(fp, rec->timeEvent) < 0 || std::fprintf(fp, " %d", rec->fromTarnwell) < 0 ||
        std::fprintf(fp, " %d", rec->delOptions2) < 0 || writeQuotedStr(fp, rec->sla) < 0 ||
        std::fprintf(fp, " %d", rec->maxJLimit) < 0 || std::fprintf(fp, " %d", rec->jgrpFlag) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

}  // namespace

int readJgrpAdd(char *cursor, jgrpLog *rec) {
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    const int rc = jgrpReadCommon(&cursor, &scratch, rec);
    evScratchFree(&scratch);
    return rc;
}

int readJgrpMod(char *cursor, jgrpLog *rec) {
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    int rc = jgrpReadCommon(&cursor, &scratch, rec);
    if (rc == 0) {
        // Set even when no new owner is read, so the record shows id 0 and an empty name. With
        // delOptions 5 (4 + 1) the owner is read; with 3 (2 + 1) the rest of the line is left
        // unread.
        rec->new_owner_id = 0;
        rec->new_owner_name[0] = '\0';
        // The writer always writes the new owner; it is read only when announced.
        if (versionAtLeast(10.1) && (rec->delOptions & 4)) {
            int used = 0;
            rc = evReadNumbers(&cursor, "%s", 1, "%d%n", &rec->new_owner_id, &used);
            if (rc == 0)
                rc = evReadFixedString(&cursor, &scratch, "new_owner_name", rec->new_owner_name,
                                       sizeof rec->new_owner_name, false);
        }
    }
    // Reached after success and failure alike, since the steps above only set rc.
    evScratchFree(&scratch);
    return rc;
}

int readJgrpCtrl(char *cursor, jgrpCtrlLog *rec) {
    int used = 0;
    int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: First 3 fields: userId options ctrlOp", 3,
                           "%d%d%d%n", &rec->userId, &rec->options, &rec->ctrlOp, &used);
    if (rc != 0)
        return rc;
    evScratch scratch;
    // The scratch buffer is set up after the three numbers, so it is sized from the rest of the
    // line, and a bad number returns with nothing to free.
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    rc = evReadString(&cursor, &scratch, "groupSpec", &rec->groupSpec);
    if (rc == 0)
        rc = evReadFixedString(&cursor, &scratch, "userName", rec->userName, sizeof rec->userName,
                               true);
    evScratchFree(&scratch);
    return rc;
}

int readJgrpStatus(char *cursor, jgrpStatusLog *rec) {
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    int rc = evReadString(&cursor, &scratch, "groupSpec", &rec->groupSpec);
    // groupSpec is the only string and comes first, so the buffer can go before the two numbers
    // are read.
    evScratchFree(&scratch);
    if (rc != 0)
        return rc;
    int used = 0;
    return evReadNumbers(&cursor, "%s offset[%d:%d]: status oldStatus", 2, "%d%d%n", &rec->status,
                         &rec->oldStatus, &used);
}

int writeJgrpAdd(FILE *fp, const jgrpLog *rec) {
    const int rc = jgrpWriteCommon(fp, rec);
    if (rc != 0)
        return rc;
    // fputs reports failure with a negative EOF, which becomes the same code as a failed fprintf.
    return std::fputs("\n", fp) < 0 ? ZJQE_SYS_CALL : 0;
}

int writeJgrpMod(FILE *fp, const jgrpLog *rec) {
    const int rc = jgrpWriteCommon(fp, rec);
    if (rc != 0)
        return rc;
    // Printed without looking at delOptions, so a GRP_MOD line has the same number of fields with
    // or without a new owner.
    if (std::fprintf(fp, " %d", rec->new_owner_id) < 0 ||
        writeQuotedStr(fp, rec->new_owner_name) < 0 || std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJgrpCtrl(FILE *fp, const jgrpCtrlLog *rec) {
    if (!rec->groupSpec)
        return ZJQE_SYS_CALL;
    if (std::fprintf(fp, " %d %d %d", rec->userId, rec->options, rec->ctrlOp) < 0 ||
        writeQuotedStr(fp, rec->groupSpec) < 0 || writeQuotedStr(fp, rec->userName) < 0 ||
        std::fputs("\n", fp) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

int writeJgrpStatus(FILE *fp, const jgrpStatusLog *rec) {
    if (!rec->groupSpec)
        return ZJQE_SYS_CALL;
    if (writeQuotedStr(fp, rec->groupSpec) < 0 ||
        std::fprintf(fp, " %d %d\n", rec->status, rec->oldStatus) < 0)
        return ZJQE_SYS_CALL;
    return 0;
}

void freeJgrpLog(jgrpLog *rec) {
    if (!rec)
        return;
    // Holds the addresses of the members, not their values, so the loop can clear the pointers in
    // the record. A new heap string in jgrpLog must be added here or it will leak.
    char **members[] = {&rec->groupSpec, &rec->descSpec, &rec->depCond, &rec->timeEvent, &rec->sla};
    for (char **m : members) {
        std::free(*m);
        *m = nullptr;
    }
}

// Serves GRP_ADD and GRP_MOD, which both keep their fields in body.jgrp.
void freeJgrpLogRec(logRec *rec) {
    freeJgrpLog(&rec->body.jgrp);
}

void freeJgrpCtrlLogRec(logRec *rec) {
    std::free(rec->body.jgrpCtrl.groupSpec);
    rec->body.jgrpCtrl.groupSpec = nullptr;
}

void freeJgrpStatusLogRec(logRec *rec) {
    std::free(rec->body.jgrpStatus.groupSpec);
    rec->body.jgrpStatus.groupSpec = nullptr;
}

// The Body functions adapt the typed readers and writers to logRec and return their result codes
// unchanged.
int readGrpAddBody(char *cursor, logRec *rec) {
    return readJgrpAdd(cursor, &rec->body.jgrp);
}
int readGrpModBody(char *cursor, logRec *rec) {
    return readJgrpMod(cursor, &rec->body.jgrp);
}
int readGrpCtrlBody(char *cursor, logRec *rec) {
    return readJgrpCtrl(cursor, &rec->body.jgrpCtrl);
}
int readGrpStatusBody(char *cursor, logRec *rec) {
    return readJgrpStatus(cursor, &rec->body.jgrpStatus);
}
int writeGrpAddBody(FILE *fp, const logRec *rec) {
    return writeJgrpAdd(fp, &rec->body.jgrp);
}
int writeGrpModBody(FILE *fp, const logRec *rec) {
    return writeJgrpMod(fp, &rec->body.jgrp);
}
int writeGrpCtrlBody(FILE *fp, const logRec *rec) {
    return writeJgrpCtrl(fp, &rec->body.jgrpCtrl);
}
int writeGrpStatusBody(FILE *fp, const logRec *rec) {
    return writeJgrpStatus(fp, &rec->body.jgrpStatus);
}
