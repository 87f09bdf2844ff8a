// Reads an event file through the batch library and prints, for each record
// type met, its name and the number of its records, in the order the types
// first appear.  A line the library refuses is reported with its number and
// the library's own message; the count goes on past a line of an unknown
// type or a bad layout.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/events/event_files.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: count_events EVENT_FILE\n");
        return 2;
    }
    char name[] = "count_events";
    if (zjq_init(name) < 0) {
        std::fprintf(stderr, "count_events: %s\n", zjq_errmsg());
        return 1;
    }
    FILE *fp = std::fopen(argv[1], "r");
    if (fp == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::vector<std::pair<std::string, long>> counts;
    int lineNum = 0;
    int status = 0;
    for (;;) {
        const logRec *rec = zjq_geteventrec(fp, &lineNum, nullptr);
        if (rec == nullptr) {
            if (zjqerrno == ZJQE_EOF)
                break;
            std::fprintf(stderr, "count_events: line %d: %s\n", lineNum, zjq_errmsg());
            status = 1;
            // A line of an unknown type or a bad layout is passed over.
            if (zjqerrno == ZJQE_UNKNOWN_EVENT || zjqerrno == ZJQE_EVENT_FORMAT)
                continue;
            break;
        }
        const eventTypeRow *row = eventTypeRowOf(rec->type);
        const std::string type =
            row != nullptr && row->name != nullptr ? row->name : std::to_string(rec->type);
        auto at = counts.begin();
        while (at != counts.end() && at->first != type) ++at;
        if (at == counts.end())
            counts.emplace_back(type, 1);
        else
            ++at->second;
    }
    std::fclose(fp);
    for (const auto &[type, n] : counts) std::printf("%s %ld\n", type.c_str(), n);
    return status;
}
