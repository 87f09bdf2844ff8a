// Event lines through every head order: zjq_readeventrecord on one line, the
// file readers over a memory file (plain and scrambled lines), the text
// entry points, decryptLine, the first record's time and the line counter;
// a line read is also copied, and the copy written once its source is gone.
// First byte: the routine (and one that checks the numeric field reader
// against scanf).  A test record family stands in for
// JOB_START_ACCEPT so that the body field readers are reached too.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_files.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_scramble.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/event_write.h"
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
    switch (what % 10) {
        case 0: {
            // The record read (whole or in part) and its copy: the source
            // goes first, the copy must stand on its own.
            logRec rec;
            zjq_readeventrecord(line.data(), &rec);
            logRec copy{};
            copyEventRecord(&copy, &rec);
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
