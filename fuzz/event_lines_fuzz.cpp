// Event lines through every head order: zjq_readeventrecord on one line, the
// file readers over a memory file (plain and scrambled lines), the text
// entry points, decryptLine, the first record's time and the line counter;
// a line read is also copied, and the copy written once its source is gone.
// A line read is written again in the newest layout and must read back into
// a record that writes the same line.  The copying and older-layout file
// readers, the walk over an event directory (zjq_openelog, zjq_getelogrec)
// and the walk after given jobs (zjqGetNextJobEvent, with or without a
// job-ID index) read the input too: the directory's files are the payload's
// pieces between form feeds, zjq.events first.
// First byte: the routine (and one that checks the numeric field reader
// against scanf).  A test record family stands in for
// JOB_START_ACCEPT so that the body field readers are reached too.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_files.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_scramble.h"
#include "batchlib/events/event_service.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/event_write.h"
#include "batchlib/events/job_event_iter.h"
#include "batchlib/events/jobid_index.h"
#include "batchlib/events/record_copy.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"
#include "fuzz/fuzz_input.h"

namespace {

// Numbers, a string, a fixed text, a counted list and a sub-record, by the
// version gates; what it reads is released before it returns.
int fuzzLinesBody(char *cursor, logRec *) {
    int a = 0, b = 0, used = 0;
    int rc =
        evReadNumbers(&cursor, "%s offset[%d:%d]: First 2 fields: a b", 2, "%d%d%n", &a, &b, &used);
    if (rc != 0)
        return rc;
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return 55;
    char *text = nullptr;
    char fixed[16];
    std::int32_t count = 0;
    char **list = nullptr;
    rmtJobCtrlRec sub{};
    rc = evReadString(&cursor, &scratch, "name", &text);
    if (rc == 0 && versionAtLeast(9.1))
        rc = evReadFixedString(&cursor, &scratch, "queue", fixed, sizeof fixed, true);
    if (rc == 0)
        rc = evReadStringList(&cursor, &scratch, "%s offset[%d:%d] numHosts", "hosts", &count,
                              &list);
    if (rc == 0)
        rc = expandLogHostList(&count, &list);
    if (rc == 0 && versionAbove(3))
        rc = readRmtJobCtrl(&cursor, &sub);
    if (rc == 0) {
        int value = 0, length = 0;
        readIntField(cursor, &value, &length);
    }
    evScratchFree(&scratch);
    std::free(text);
    freeLogStrList(count, list);
    freeRmtJobCtrl(&sub);
    return rc;
}

int fuzzLinesWrite(FILE *fp, const logRec *) {
    return std::fprintf(fp, " 1 2 \"n\"\n") < 0 ? 54 : 0;
}

// The line the plain writer makes of rec, without its line end; false when
// the type writes nothing or the write fails.
bool fuzzLineOf(const logRec *rec, std::string *line) {
    std::size_t len = 0;
    int err = 0;
    char *text = formatEventLine(rec, &len, &err);
    if (!text)
        return false;
    line->assign(text, len);
    std::free(text);
    if (!line->empty() && line->back() == '\n')
        line->pop_back();
    return true;
}

// A record read from a line, written in the newest layout, must read back
// into a record that writes the same line.  A record of an older line may
// hold what the newest layout reads otherwise (a host name in the counted
// form) or refuses (a slot list an older resize line lacks): when its line
// reads, the record read from it must come back the same.
void fuzzRoundTrip(const logRec *rec, bool newest) {
    std::string first;
    if (!fuzzLineOf(rec, &first))
        return;
    std::string text = first;
    logRec back;
    const int rc = zjq_readeventrecord(text.data(), &back);
    if (rc != 0 && !newest) {
        freeLogRec(&back);
        return;
    }
    std::string second;
    const bool again = rc == 0 && fuzzLineOf(&back, &second);
    if (rc != 0 || !again || (newest && second != first)) {
        std::fprintf(stderr, "written: %s\nread: %d %d %s\nwritten again: %s\n", first.c_str(), rc,
                     zjqerrno, eventErrMsg, second.c_str());
        std::abort();
    }
    if (!newest)
        fuzzRoundTrip(&back, true);
    freeLogRec(&back);
}

// The event directory of this process, removed at its end.
struct FuzzEventDir {
    std::string path;
    FuzzEventDir() {
        char tmpl[] = "/tmp/fuzz-event-dir-XXXXXX";
        if (const char *made = mkdtemp(tmpl))
            path = made;
    }
    ~FuzzEventDir() {
        std::error_code ec;
        if (!path.empty())
            std::filesystem::remove_all(path, ec);
    }
    std::string file(int n) const {
        return path + (n == 0 ? "/zjq.events" : "/zjq.events." + std::to_string(n));
    }
};

FuzzEventDir &eventDir() {
    static FuzzEventDir dir;
    return dir;
}

// zjq.events and its back-ups 1 to 3 from the pieces of text between form
// feeds; the pieces after the fourth are left out.  The number of back-ups.
int fuzzWriteEventDir(const std::string &text) {
    const FuzzEventDir &dir = eventDir();
    std::error_code ec;
    std::filesystem::remove(dir.path + "/index", ec);
    for (int n = 0; n < 4; ++n) std::filesystem::remove(dir.file(n), ec);
    std::size_t start = 0;
    int n = 0;
    for (; n < 4 && start <= text.size(); ++n) {
        std::size_t end = text.find('\f', start);
        if (end == std::string::npos)
            end = text.size();
        if (FILE *fp = std::fopen(dir.file(n).c_str(), "w")) {
            std::fwrite(text.data() + start, 1, end - start, fp);
            std::fclose(fp);
        }
        start = end + 1;
    }
    return n - 1;
}

// The records of a time window across the directory, scrambled lines
// restored, until the last file is done.
void fuzzWindowWalk(fuzz::Input &in) {
    elogReq req{};
    const int from = in.take();
    const int span = in.take();
    fuzzWriteEventDir(in.text());
    std::snprintf(req.eventDir, sizeof req.eventDir, "%s", eventDir().path.c_str());
    req.windowStart = static_cast<std::int64_t>(from) * 20;
    req.windowEnd =
        span == 255 ? INT64_MAX : req.windowStart + static_cast<std::int64_t>(span) * 20;
    int lineNum = 0;
    elogHandle *h = zjq_openelog(&req, &lineNum);
    if (!h)
        return;
    for (int i = 0; i < 256; ++i) {
        const logRec *rec = zjq_getelogrec(h, &lineNum);
        if (!rec && (zjqerrno == ZJQE_EOF || zjqerrno == ZJQE_NO_MEM))
            break;
    }
    zjq_closeelog(h);
    std::free(h);
}

// The records of up to four wanted jobs from the oldest back-up on, through
// the job-ID index when flag bit 0 asks for one, with the clusters the ids
// were given out in when bit 1 asks for them.
void fuzzJobWalk(fuzz::Input &in) {
    static const bool ready = (setJobEventOpenPause(0), true);
    (void)ready;
    const int numIds = in.take() % 4 + 1;
    std::int64_t ids[4];
    for (auto &id : ids) id = in.take();
    const int flags = in.take();
    const int backups = fuzzWriteEventDir(in.text());
    const FuzzEventDir &dir = eventDir();
    vtgChannel = -1;
    resetJobEventWalk();
    jobIdIndexCursor index{};
    bool indexed = false;
    if (flags & 1) {
        const std::string indexPath = dir.path + "/index";
        indexed = updateJobIdIndexFile(indexPath.c_str(), dir.file(0).c_str(), backups) == 0 &&
                  openJobIdIndexCursor(indexPath.c_str(), &index) == 0;
    }
    char *clusters[4] = {};
    char *origClusters[4] = {};
    localJobIdList localIds[4] = {};
    const bool withClusters = (flags & 2) != 0;
    if (withClusters) {
        for (int i = 0; i < numIds; ++i) {
            clusters[i] = strdup(i % 2 ? "cl1" : "cl2");
            origClusters[i] = strdup(i % 2 ? "cl1" : "cl2");
            localIds[i].size = 2;
            localIds[i].ids = static_cast<std::int64_t *>(std::calloc(2, sizeof(std::int64_t)));
        }
    }
    eventFileCursor cursor{};
    cursor.curNum = backups;
    cursor.lastNum = -1;
    std::snprintf(cursor.path, sizeof cursor.path, "%s", dir.file(backups).c_str());
    cursor.file = std::fopen(cursor.path, "r");
    int lineNum = 0;
    for (int i = 0; i < 256 && cursor.file; ++i) {
        const logRec *rec =
            zjqGetNextJobEvent(&cursor, &lineNum, numIds, ids, indexed ? &index : nullptr,
                               withClusters ? clusters : nullptr, withClusters ? localIds : nullptr,
                               withClusters ? origClusters : nullptr);
        if (!rec && zjqerrno != ZJQE_EVENT_FORMAT && zjqerrno != ZJQE_UNKNOWN_EVENT)
            break;
    }
    if (cursor.file)
        std::fclose(cursor.file);
    closeJobIdIndexCursor(&index);
    for (int i = 0; i < 4; ++i) {
        std::free(clusters[i]);
        std::free(origClusters[i]);
        std::free(localIds[i].ids);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setEventBodyOverride(35, fuzzLinesBody, fuzzLinesWrite);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    std::string text = in.text();
    std::string line = text.c_str();  // up to the first NUL
    int lineNum = 0;
    switch (what % 16) {
        case 0: {
            // The record read (whole or in part) and its copy: the source
            // goes first, the copy must stand on its own.  A whole record
            // written again reads back the same.
            logRec rec;
            const int rc = zjq_readeventrecord(line.data(), &rec);
            logRec copy{};
            copyEventRecord(&copy, &rec);
            if (rc == 0)
                fuzzRoundTrip(&rec, versionEquals(10.108));
            freeLogRec(&rec);
            std::memset(&rec, 0x5a, sizeof rec);
            std::size_t len = 0;
            int err = 0;
            std::free(formatEventLine(&copy, &len, &err));
            freeLogRec(&copy);
            break;
        }
        case 1:
        case 2:
        case 3: {
            fuzz::MemFile file(in.data(), in.size());
            FILE *fp = std::fopen(file.path(), "r");
            if (!fp)
                break;
            std::string copy(in.size() + 1, '\0');
            for (int i = 0; i < 64; ++i) {
                const logRec *rec = what % 10 == 1   ? zjq_geteventrec(fp, &lineNum, copy.data())
                                    : what % 10 == 2 ? zjq_geteventrec_decrypt(fp, &lineNum)
                                                     : readNextEventRecord(fp, &lineNum);
                if (!rec && (zjqerrno == 47 || zjqerrno == 55))
                    break;
            }
            std::fclose(fp);
            break;
        }
        case 4:
            zjq_getnewjob_from_string(line.data());
            break;
        case 5: {
            logRec rec{};
            zjq_geteventrecbyline(line.data(), &rec);
            break;
        }
        case 6: {
            std::string scrambled = "_" + line;
            char *cursor = scrambled.data();
            logRec rec{};
            if (decryptLine(&cursor, &rec) == 1) {
                zjqerrno = 0;
                readEventRecord(cursor, &rec);
                freeLogRec(&rec);
            }
            break;
        }
        case 7: {
            fuzz::MemFile file(in.data(), in.size());
            zjq_getAcctFileTime(file.path());
            break;
        }
        case 9: {
            // The numeric field reader agrees with scanf on integers.
            int a = 0, c = 0, used = 0, sa = 0, sc = 0, sused = -1;
            long long b = 0, sb = 0;
            eventStateReset(line.data());
            char *cursor = line.data();
            const int rc = evReadNumbers(&cursor, "%s offset[%d:%d]: a b c", 3, "%d%lld%d%n", &a,
                                         &b, &c, &used);
            const int n = std::sscanf(line.c_str(), "%d%lld%d%n", &sa, &sb, &sc, &sused);
            if ((rc == 0) != (n == 3) || (rc == 0 && (a != sa || b != sb || c != sc)))
                std::abort();
            if (rc != 0 &&
                std::strstr(eventErrMsg, n < 0 ? ":1]" : std::to_string(n + 1).c_str()) == nullptr)
                std::abort();
            break;
        }
        case 10:
        case 11: {
            // The readers that hand out records of the caller's own: copies
            // and records in the older layout.
            fuzz::MemFile file(in.data(), in.size());
            FILE *fp = std::fopen(file.path(), "r");
            if (!fp)
                break;
            for (int i = 0; i < 64; ++i) {
                logRec *rec = what % 16 == 10 ? getEventRecCopy(fp, &lineNum)
                                              : readNextEventRecOldLayout(fp, &lineNum);
                if (rec) {
                    freeLogRec(rec);
                    std::free(rec);
                } else if (zjqerrno == ZJQE_EOF || zjqerrno == ZJQE_NO_MEM) {
                    break;
                }
            }
            std::fclose(fp);
            break;
        }
        case 12:
            fuzzWindowWalk(in);
            break;
        case 13:
            fuzzJobWalk(in);
            break;
        default: {
            fuzz::MemFile file(in.data(), in.size());
            FILE *fp = std::fopen(file.path(), "r");
            if (!fp)
                break;
            std::fseek(fp, static_cast<long>(what) % 7, SEEK_SET);
            countLineNum(fp, static_cast<long>(in.size() / 2), &lineNum);
            std::fclose(fp);
            break;
        }
    }
    return 0;
}
