#include "tests/fakes/evtcat.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_files.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"

namespace {

evtcatBodyPrinter evtcatPrinters[EVENT_TYPE_MAX + 1];

void evtcatError(FILE *out) {
    std::fprintf(out, "ERR %d %s\n", zjqerrno, eventErrMsg);
}

int evtcatUsage() {
    std::fprintf(stderr,
                 "usage: evtcat [-r line|geteventrec|decrypt|geteventrecord|elog] "
                 "[-w START END] [PATH|-]\n");
    return 2;
}

}  // namespace

void evtcatSetBodyPrinter(int type, evtcatBodyPrinter printer) {
    if (type >= 0 && type <= EVENT_TYPE_MAX)
        evtcatPrinters[type] = printer;
}

std::string evtcatRecordText(const logRec *rec) {
    const eventTypeRow *row = eventTypeRowOf(rec->type);
    std::string text = std::to_string(rec->type) + " " + (row && row->name ? row->name : "?") +
                       " " + rec->version + " " + std::to_string(rec->eventTime);
    if (rec->type >= 0 && rec->type <= EVENT_TYPE_MAX && evtcatPrinters[rec->type])
        evtcatPrinters[rec->type](rec, &text);
    return text;
}

int evtcatRun(int argc, char **argv, FILE *out) {
    std::string reader = "line";
    std::int64_t start = 0;
    std::int64_t end = std::numeric_limits<std::int64_t>::max();
    const char *path = "-";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-r" && i + 1 < argc) {
            reader = argv[++i];
        } else if (arg == "-w" && i + 2 < argc) {
            start = std::strtoll(argv[i + 1], nullptr, 10);
            end = std::strtoll(argv[i + 2], nullptr, 10);
            i += 2;
        } else if (i == argc - 1) {
            path = argv[i];
        } else {
            return evtcatUsage();
        }
    }
    struct stat st;
    const bool dir = std::strcmp(path, "-") != 0 && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
    if (dir || reader == "elog") {
        elogReq req{};
        if (std::snprintf(req.eventDir, sizeof req.eventDir, "%s", path) >=
            static_cast<int>(sizeof req.eventDir))
            return 2;
        req.windowStart = start;
        req.windowEnd = end;
        int lineNum = 0;
        elogHandle *h = zjq_openelog(&req, &lineNum);
        if (!h) {
            evtcatError(out);
            return 2;
        }
        for (;;) {
            const logRec *rec = zjq_getelogrec(h, &lineNum);
            if (rec) {
                std::fprintf(out, "%s\n", evtcatRecordText(rec).c_str());
                continue;
            }
            if (zjqerrno == ZJQE_EOF || zjqerrno == ZJQE_NO_MEM || (!h->file && h->lastNum < 0))
                break;
            evtcatError(out);
        }
        zjq_closeelog(h);
        std::free(h);
        return 0;
    }
    FILE *fp = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "r");
    if (!fp)
        return 2;
    int lineNum = 0;
    if (reader == "line") {
        char *line;
        while ((line = getNextLine_(fp, 0)) != nullptr) {
            if (line[0] == '#')
                continue;
            std::vector<char> copy(line, line + std::strlen(line) + 1);
            logRec rec;
            if (zjq_readeventrecord(copy.data(), &rec) == 0)
                std::fprintf(out, "%s\n", evtcatRecordText(&rec).c_str());
            else
                evtcatError(out);
            freeLogRec(&rec);
        }
    } else if (reader == "geteventrec" || reader == "decrypt" || reader == "geteventrecord") {
        for (;;) {
            const logRec *rec = reader == "geteventrec" ? zjq_geteventrec(fp, &lineNum, nullptr)
                                : reader == "decrypt"   ? zjq_geteventrec_decrypt(fp, &lineNum)
                                                        : readNextEventRecord(fp, &lineNum);
            if (rec) {
                std::fprintf(out, "%s\n", evtcatRecordText(rec).c_str());
                continue;
            }
            if (zjqerrno == ZJQE_EOF || zjqerrno == ZJQE_NO_MEM)
                break;
            evtcatError(out);
        }
    } else {
        if (fp != stdin)
            std::fclose(fp);
        return evtcatUsage();
    }
    if (fp != stdin)
        std::fclose(fp);
    return 0;
}
