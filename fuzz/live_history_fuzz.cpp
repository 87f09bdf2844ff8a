// Reads the input as a live-reconfiguration history file, record by record,
// and as one history line.  First byte: 0 the file reader, 1 the line parser.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batchlib/events/live_conf_history.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    if (in.take() % 2 == 0) {
        fuzz::MemFile file(in.data(), in.size());
        FILE *fp = std::fopen(file.path(), "r");
        if (fp == nullptr)
            return 0;
        int lineNum = 0;
        for (;;) {
            char *msg = nullptr;
            liveConfHistRec *rec = zjq_getVqliveHistRec(fp, &lineNum, &msg);
            const int err = zjqerrno;
            if (rec != nullptr && (rec->numResult < 1 || rec->results == nullptr))
                __builtin_trap();
            freeLiveConfHistRec(rec);
            std::free(rec);
            std::free(msg);
            if (err == ZJQE_EOF || err == ZJQE_NO_MEM)
                break;
        }
        std::fclose(fp);
    } else {
        std::string line = in.text();
        line = line.c_str();  // a line ends at its first NUL
        char msg[LIVE_MSG_TEXT_SIZE] = "";
        liveConfHistRec *rec = nullptr;
        if (readVqliveHistRecord(line.data(), &rec, msg) == 0 && rec == nullptr)
            __builtin_trap();
        freeLiveConfHistRec(rec);
        std::free(rec);
    }
    return 0;
}
