// Reader, writer and release of the data-staging record.
#include "batchlib/events/data_stage_record.h"

#include <cstdlib>
#include <cstring>

#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/job_new_record.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The states whose lines carry the staging request and the staged files.
constexpr std::int32_t DSTG_STATE_REQUEST = 2;
constexpr std::int32_t DSTG_STATE_FILES = 3;

// Fewest characters one staged-file entry takes on a line: a number, three
// empty quoted strings and two numbers, each behind a blank.
constexpr std::size_t DSTG_ENTRY_MIN = 15;

// Gives the position counted from 0, so the callers add 1 for the diagnostic. Without a line start
// it gives 0.
int dstgOffset(const char *pos) {
    return eventLineStart ? static_cast<int>(pos - eventLineStart) : 0;
}

// The names of the allocation's hosts, *count of them, into a new array
// that is then expanded; the count is cut to the names stored after a
// failure.  A count of 0 or less reads nothing and stays as read.
int dstgReadHosts(evBodyReader &rd, std::int32_t *count, char ***list) {
    // The wanted number is kept apart because the count is set to 0 and then raised as each name
    // is stored. Whatever step fails, the count matches the strings that the release has to free.
    const std::int32_t n = *count;
    if (n <= 0)
        return 0;
    *count = 0;
    // Every name takes two characters at least.
    const std::size_t room = std::strlen(rd.cur) / 2 + 1;
    // The allocation follows the text that is left, not the number in the file: a count of 1000000
    // with 20 characters remaining gets 20 / 2 + 1 = 11 slots.
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    char **array = static_cast<char **>(std::calloc(slots, sizeof(char *)));
    if (!array)
        return ZJQE_NO_MEM;
    *list = array;
    char field[32];
    for (std::int32_t i = 0; i < n; ++i) {
        std::snprintf(field, sizeof field, "hosts[%d]", i);
        // Keeps the index inside the array when the count promised more names than the line has
        // room for; this is reported as a format error at the current position.
        if (static_cast<std::size_t>(i) >= slots) {
            eventErrAppend("%s offset[%d:1]: %s", dstgOffset(rd.cur) + 1, field);
            return ZJQE_EVENT_FORMAT;
        }
        const int rc = rd.str(field, &array[i]);
        if (rc != 0)
            return rc;
        *count = i + 1;
    }
    // Runs only once all the names are in. If the expansion fails, the list and its count are
    // still the ones read here, so the normal release applies.
    return expandLogHostList(count, list);
}

// Reads the fields in the order in which writeJobDataStage puts them out. Each step runs only
// while rc is 0, so the first failure decides the result and leaves the later members as they
// were.
int dstgReadRequest(evBodyReader &rd, jobDataStageLog *r) {
    int rc = rd.num("%s offset[%d:%d]: nHosts", &r->nHosts);
    if (rc == 0)
        rc = dstgReadHosts(rd, &r->nHosts, &r->hosts);
    if (rc == 0)
        rc = rd.str("userName", &r->userName);
    if (rc == 0) {
        // The %lld conversions need long long targets, which need not be the same type as the
        // int64_t members, hence the detour through locals.
        long long minSize = 0;
        long long size = 0;
        int used = 0;
        rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: minSize size", 2, "%lld%lld%n", &minSize,
                           &size, &used);
        r->minSize = minSize;
        r->size = size;
    }
    if (rc == 0)
        rc = rd.str("stageInCmd", &r->stageInCmd);
    if (rc == 0)
        rc = rd.str("stageOutCmd", &r->stageOutCmd);
    return rc;
}

// One staged-file entry.  When its size and time cannot be read, its
// strings are released and *dropped set (the caller cuts the count before
// it); after any other failure what was read stays.
int dstgReadEntry(evBodyReader &rd, int i, stinFile *e, bool *dropped) {
    // The message is formatted twice. This pass fills in the index and turns each doubled percent
    // sign into a single one for the reader to fill later: for i = 2 it yields "%s offset[%d:%d]
    // data staging options stinFile[2].options".
    char diag[96];
    std::snprintf(diag, sizeof diag,
                  "%%s offset[%%d:%%d] data staging options stinFile[%d].options", i);
    int rc = rd.num(diag, &e->options);
    if (rc != 0)
        return rc;
    e->host = e->name = e->hash = nullptr;
    e->size = -1;
    e->modifyTime = 0;
    char field[48];
    char **texts[] = {&e->host, &e->name, &e->hash};
    const char *names[] = {"host", "name", "hash"};
    for (int k = 0; k < 3; ++k) {
        std::snprintf(field, sizeof field, "stinFile[%d].%s", i, names[k]);
        if ((rc = rd.str(field, texts[k])) != 0)
            return rc;
    }
    std::snprintf(diag, sizeof diag,
                  "%%s offset[%%d:%%d] stinFile[%d].size stinFile[%d].modifyTime", i, i);
    long long size = 0;
    std::int32_t modified = 0;
    int used = 0;
    // The strings have to be released here, since the caller then sets the count to i and the
    // release by count would no longer reach this entry.
    if ((rc = evReadNumbers(&rd.cur, diag, 2, "%lld%d%n", &size, &modified, &used)) != 0) {
        for (char **t : texts) {
            std::free(*t);
            *t = nullptr;
        }
        *dropped = true;
        return rc;
    }
    e->size = size;
    e->modifyTime = modified;
    return 0;
}

int dstgReadFiles(evBodyReader &rd, jobDataStageLog *r) {
    // A missing or non-positive count is a line without entries.
    const std::size_t len = std::strlen(eventErrMsg);
    // The failed read may have appended a diagnostic, but a missing count is no error here.
    // Cutting eventErrMsg back to its earlier length removes that text and keeps what stood there
    // before.
    std::int32_t n = 0;
    if (rd.num("%s", &n) != 0 || n < 1) {
        eventErrMsg[len] = '\0';
        return 0;
    }
    // No more entries can follow than the rest of the line holds.
    const std::size_t room = std::strlen(rd.cur) / DSTG_ENTRY_MIN + 1;
    // With 150 characters left, a count of 5000 gets 150 / 15 + 1 = 11 entries.
    const std::size_t slots =
        static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    r->stinFile = static_cast<stinFile *>(std::calloc(slots, sizeof(stinFile)));
    if (!r->stinFile)
        return ZJQE_NO_MEM;
    // The count is set before any entry is read, so after most failures it covers entries never
    // reached. That works because calloc left their pointers null.
    r->nStinFile = static_cast<std::int32_t>(slots);
    for (std::int32_t i = 0; i < n; ++i) {
        if (static_cast<std::size_t>(i) >= slots) {
            eventErrAppend("%s offset[%d:%d] data staging options stinFile[%d].options",
                           dstgOffset(rd.cur) + 1, 1, i);
            return ZJQE_EVENT_FORMAT;
        }
        stinFile *e = &r->stinFile[i];
        bool dropped = false;
        const int rc = dstgReadEntry(rd, i, e, &dropped);
        if (rc != 0) {
            // Entries 0 to i - 1 are complete and stay; a failure at entry 3 leaves a count of 3.
            if (dropped)
                r->nStinFile = i;
            return rc;
        }
    }
    return 0;
}

// Follows the line from left to right: five leading numbers, the request in state 2, three numbers
// about the transfer, then the files in state 3. The state must be known before the cursor can go
// on, because the request stands in the middle of the line.
int dstgRead(evBodyReader &rd, jobDataStageLog *r) {
    int used = 0;
    int rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: First 5 fields: jobId idx id flags state", 5,
                           "%d%d%d%d%d%n", &r->jobId, &r->idx, &r->id, &r->flags, &r->state, &used);
    if (rc == 0 && r->state == DSTG_STATE_REQUEST)
        rc = dstgReadRequest(rd, r);
    if (rc != 0)
        return rc;
    long long stageJobId = 0;
    if ((rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: stageJobId", 1, "%lld%n", &stageJobId,
                            &used)) != 0)
        return rc;
    r->stageJobId = stageJobId;
    if ((rc = evReadNumbers(&rd.cur, "%s offset[%d:%d]: stageJobExitStatus exitStatus", 2, "%d%d%n",
                            &r->stageJobExitStatus, &r->exitStatus, &used)) != 0)
        return rc;
    if (r->state != DSTG_STATE_FILES)
        return 0;
    return dstgReadFiles(rd, r);
}

}  // namespace

int readJobDataStage(char *cursor, jobDataStageLog *rec) {
    if (!cursor || !rec)
        return ZJQE_EVENT_FORMAT;
    evBodyReader rd{cursor, {nullptr, 0, nullptr, nullptr}};
    if (evScratchInit(&rd.sc, cursor) != 0)
        return ZJQE_NO_MEM;
    const int rc = dstgRead(rd, rec);
    evScratchFree(&rd.sc);
    return rc;
}

// Mirrors dstgRead, including the two parts chosen by the state. The outputs that bypass the
// writer object and go straight to fp first check w.rc, so they add nothing after a failure.
int writeJobDataStage(FILE *fp, const jobDataStageLog *rec) {
    if (!fp || !rec)
        return ZJQE_SYS_CALL;
    evBodyWriter w{fp};
    for (const std::int32_t v : {rec->jobId, rec->idx, rec->id, rec->flags, rec->state}) w.i(v);
    if (rec->state == DSTG_STATE_REQUEST) {
        // writeLogHostList refuses a negative count, so a count of 0 or less is written as a bare
        // number, which dstgReadHosts takes back as it stands.
        if (rec->nHosts <= 0)
            w.i(rec->nHosts);
        else if (w.rc == 0 && writeLogHostList(fp, rec->nHosts, rec->hosts) != 0)
            w.rc = ZJQE_SYS_CALL;
        w.s(rec->userName);
        w.i(rec->minSize);
        w.i(rec->size);
        w.s(rec->stageInCmd);
        w.s(rec->stageOutCmd);
    }
    w.i(rec->stageJobId);
    w.i(rec->stageJobExitStatus);
    w.i(rec->exitStatus);
    if (rec->state == DSTG_STATE_FILES)
        writeStinFileEntries(w, rec->nStinFile, rec->stinFile);
    // The line end is written only if everything before it succeeded.
    if (w.rc == 0 && std::fputc('\n', fp) == EOF)
        w.rc = ZJQE_SYS_CALL;
    return w.rc;
}

// The pointers and counts are reset as they are released, so calling this again on the same record
// frees nothing twice.
void freeDataStageLog(jobDataStageLog *rec) {
    if (!rec)
        return;
    freeLogStrList(rec->nHosts, rec->hosts);
    rec->hosts = nullptr;
    rec->nHosts = 0;
    for (char **t : {&rec->userName, &rec->stageInCmd, &rec->stageOutCmd}) {
        std::free(*t);
        *t = nullptr;
    }
    freeStinFileEntries(&rec->nStinFile, &rec->stinFile);
}

void freeDataStageLogRec(logRec *rec) {
    freeDataStageLog(&rec->body.jobDataStage);
}

int readJobDataStageBody(char *cursor, logRec *rec) {
    return readJobDataStage(cursor, &rec->body.jobDataStage);
}
int writeJobDataStageBody(FILE *fp, const logRec *rec) {
    return writeJobDataStage(fp, &rec->body.jobDataStage);
}
