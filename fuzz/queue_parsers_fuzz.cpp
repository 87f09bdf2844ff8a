// Reads the input as a value of one of the queue keyword parsers: first byte
// the row of the table below, second byte the switches (bit 0 a fairshare
// queue for APS_PRIORITY); the payload up to its first NUL byte is the text.
// Each answer is checked against what the parser may give, and a
// contradiction traps; what a parser allocates is released.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/conf/resources.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "batchlib/client/network_req.h"
#include "batchlib/client/sys_mgmt_req.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/aps_priority.h"
#include "batchlib/conf/queue_attributes.h"
#include "batchlib/conf/queue_resrsv_limit.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/id_lists.h"
#include "fuzz/fuzz_input.h"

namespace {

// Ends the process by a trap when an expectation fails, so the fuzzer keeps the input. Unlike
// assert, it stays active when NDEBUG is defined.
void qpCheck(bool holds) {
    if (!holds)
        __builtin_trap();
}

void qpDropLine(int, const char *) {}

// Builds the resource table on the first call and hands out the same record afterwards; a null
// resTable marks the first call. resTable points into the vector's storage, so the vector must not
// grow later.
qwzInfo *qpInfo() {
    static std::vector<resourceEntry> table(5);
    static qwzInfo info{};
    if (info.resTable == nullptr) {
        const char *names[] = {"mem", "swp", "tmp", "slots", "fixed"};
        for (int i = 0; i < 5; i++) std::strcpy(table[i].name, names[i]);
        // Row 4 is "fixed", the one resource carrying this flag, so texts can name resources of
        // both kinds.
        table[4].flags = RESF_NOT_CONSUMABLE;
        info.nRes = 5;
        info.resTable = table.data();
    }
    return &info;
}

void qpResRsvLimit(const std::string &text, int) {
    char *out = nullptr;
    const int n = parseResRsvLimit(text.c_str(), "zjq.queues", 1, qpInfo(), &out);
    qpCheck(n >= -1);
    // A positive result must come with a bracketed text of at least two characters between the
    // brackets; zero and -1 must leave out null, which free accepts.
    if (n > 0) {
        qpCheck(out != nullptr);
        const std::size_t len = std::strlen(out);
        qpCheck(len >= 4 && out[0] == '[' && out[len - 1] == ']');
    } else {
        qpCheck(out == nullptr);
    }
    std::free(out);
}

void qpAbsPriority(const std::string &text, int switches) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    if (switches & 1)
        q.queueAttributes = Q_ATTRIB_FAIRSHARE;
    int line = 1;
    const int r =
        parseAbsPriority(&q, text.c_str(), "zjq.queues", &line, "in section Queue ending");
    qpCheck(r == 0 || r == -1);
    // Success needs at least one factor and failure must leave none, so the loop below has work
    // only after a success.
    qpCheck(r == 0 ? q.numApsFactors > 0 : q.numApsFactors == 0);
    for (int i = 0; i < q.numApsFactors; i++) {
        // 2147483648.0f is 2^31, the float that INT_MAX rounds to on conversion; neither it nor
        // zero may be stored as a weight.
        qpCheck(q.apsFactors[i].weight != 2147483648.0f && q.apsFactors[i].weight != 0.0f);
        qpCheck(q.apsFactors[i].gracePeriod >= 0);
        // The FS factor may appear only when the queue was marked fairshare before the parse,
        // which is bit 0 of the switches.
        if (std::strcmp(q.apsFactors[i].name, "FS") == 0)
            qpCheck(switches & 1);
    }
    freeQueueInfoEnt(&q);
}

void qpGracePeriod(const std::string &text, int) {
    const int seconds = parseApsGracePeriod(text.c_str());
    qpCheck(seconds == INT_MAX || seconds >= 1);
}

void qpHostLimit(const std::string &text, int) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    // A marker that no accepted limit can equal: a result of 0 must leave it in place, and a
    // result of 1 must replace it with a value from 1 to INT_MAX - 1.
    q.maxHostLimit = -5;
    const int r = parseHostLimitPerJob(text.c_str(), &q, "zjq.queues", 1, "do_Queues");
    qpCheck(r == 1 ? q.maxHostLimit >= 1 && q.maxHostLimit < INT_MAX
                   : r == 0 && q.maxHostLimit == -5);
    freeQueueInfoEnt(&q);
}

void qpJobSizes(const std::string &text, int) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    const int r = parseJobSizeList(text.c_str(), &q, "zjq.queues", 1, "do_Queues");
    qpCheck(r == 1 || r == 0);
    if (r == 1) {
        // Runs before the order check because that comparison is strict and two equal neighbours
        // would trap. The count is passed by address since it may change.
        uniqIntArray(q.jobSizeList, &q.numJobSizeList);
        qpCheck(q.numJobSizeList > 0);
        for (int i = 1; i < q.numJobSizeList; i++) qpCheck(q.jobSizeList[i - 1] < q.jobSizeList[i]);
        // The limits must follow from the list: with 2 and 4 left in it, minProcLimit is 2,
        // procLimit is 4 and the default lies between them. A single size forces all three to be
        // equal.
        qpCheck(q.minProcLimit == q.jobSizeList[0]);
        qpCheck(q.procLimit == q.jobSizeList[q.numJobSizeList - 1]);
        qpCheck(q.defProcLimit >= q.minProcLimit && q.defProcLimit <= q.procLimit);
    } else {
        qpCheck(q.jobSizeList == nullptr && q.numJobSizeList == 0);
    }
    freeQueueInfoEnt(&q);
}

void qpDefragOrder(const std::string &text, int) {
    // The key record takes a writable pointer, so it gets its own copy of the text, which must
    // outlive the entry.
    std::string copy = text;
    sectKey entry{"VYQ_HOST_DEFRAG_ORDER_BY", copy.data(), 0};
    // The marker shows whether a refused text touched the output: -1 must leave -7 there, and 0
    // must give one of the two named orders.
    int order = -7;
    const int r = parseDefragOrderBy(&entry, &order, "do_Queues", 1);
    qpCheck(r == 0 ? order == DEFRAG_ORDER_VMSIZE || order == DEFRAG_ORDER_FREEMEM
                   : r == -1 && order == -7);
}

// The parser's result is not checked here; this row exercises the parse and the release. The
// record starts zeroed so that the release finds no stray pointers.
void qpNetworkReq(const std::string &text, int) {
    networkReq req{};
    parseNetworkReq(text.c_str(), &req);
    freeNetworkReq(&req);
}

void qpGpuReq(const std::string &text, int) {
    gpuReq req;
    initGpuReq(&req);
    parseGpuReq(text.c_str(), &req);
    // memchr stops at the end of the array, so an unterminated model name traps here instead of
    // being read past its end.
    qpCheck(std::memchr(req.gmodel, '\0', sizeof req.gmodel) != nullptr);
}

void qpSysMgmtReq(const std::string &text, int) {
    // Zeroing leaves both pointers null when the parser sets neither, and free accepts null.
    sysMgmtReq rec{};
    parseSysMgmtReq(text.c_str(), &rec);
    std::free(rec.alloc_flags);
    std::free(rec.req);
}

struct QueueParserRow {
    const char *name;
    void (*routine)(const std::string &text, int switches);
};

// The row position is part of the input format: the first byte modulo the row count selects it.
// With nine rows, byte 9 selects row 0; a tenth row would make the same byte select the new one,
// so saved inputs can change parser when the table changes.
const QueueParserRow kQueueParsers[] = {
    {"resrsv_limit", qpResRsvLimit},     {"abs_priority", qpAbsPriority},
    {"aps_grace_period", qpGracePeriod}, {"hostlimit_per_job", qpHostLimit},
    {"job_size_list", qpJobSizes},       {"defrag_order_by", qpDefragOrder},
    {"network_req", qpNetworkReq},       {"gpu_req", qpGpuReq},
    {"sys_mgmt_req", qpSysMgmtReq},
};
constexpr int kQueueParserRows = sizeof kQueueParsers / sizeof kQueueParsers[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // Logging is silenced once per process, before the first parser runs.
    static bool quiet = false;
    if (!quiet) {
        setSysLogSink(qpDropLine);
        logMask = 0;
        quiet = true;
    }
    fuzz::Input in(data, size);
    const int row = in.take() % kQueueParserRows;
    const int switches = in.take();
    // Passing c_str() builds a temporary string that ends at the first NUL, so the routines see
    // the same length through size() as the parsers see through the pointer.
    kQueueParsers[row].routine(in.text().c_str(), switches);
    return 0;
}
