// The queues file reader: zjq_readqueue over files of 10 to 2,000 queues,
// each section setting 50 keywords, among them a PREEMPTION list naming 20
// other queues.  Beside it, the floor: the same file's lines pulled through
// getNextLineConf alone, which every reader pays.  Medians of three runs,
// printed per queue; the time per queue should stay flat as the file grows
// (the checks across queues grow with list length times queues, no worse).
//
// Usage: bench_queue_read [QUEUES ...]   (default: 10 100 500 1000 2000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/conf/conf_cond.h"
#include "baselib/conf/shared_file.h"
#include "batchlib/conf/queues_file.h"
#include "bench/bench_timing.h"
#include "tests/fakes/conf_driver.h"

namespace {

// The settings of queue i of n, QUEUE_NAME included: 50 lines.
std::string queueText(int i, int n) {
    const std::string name = "q" + std::to_string(i);
    std::string preempt = "PREEMPTIVE[";
    for (int k = 1; k <= 20; k++) preempt += (k > 1 ? " q" : "q") + std::to_string((i + k) % n);
    preempt += "]";
    const std::vector<std::string> lines = {
        "QUEUE_NAME = " + name,
        "PRIORITY = " + std::to_string(1 + i % 100),
        "NICE = 10",
        "UJOB_LIMIT = 10",
        "PJOB_LIMIT = 2.5",
        "QJOB_LIMIT = 100",
        "HJOB_LIMIT = 4",
        "JOB_OVERRUN = 5",
        "JOB_UNDERRUN = 1",
        "JOB_IDLE = 0.2",
        "RUN_WINDOW = 8:00-17:00",
        "DISPATCH_WINDOW = 9:00-16:00",
        "CPULIMIT = 30 60",
        "RUNLIMIT = 1:30",
        "ESTIMATED_RUNTIME = 20",
        "FILELIMIT = 10M",
        "DATALIMIT = 1M 2M",
        "STACKLIMIT = 2048",
        "CORELIMIT = 0",
        "MEMLIMIT = 10 20",
        "SWAPLIMIT = 1G",
        "PROCESSLIMIT = 4 8",
        "TASKLIMIT = 2 4 8",
        "CHKPNT = /var/ck/" + name + " 30",
        "RERUNNABLE = yes",
        "USE_PAM_CREDS = limits session",
        "INTERACTIVE = no",
        "JOB_ACCEPT_INTERVAL = 30s",
        "NEW_JOB_SCHED_DELAY = 2",
        "POLICIES = EXCLUSIVE",
        "FAIRSHARE = USER_SHARES[[a, 1] [b, 2] [c, 3]]",
        "DESCRIPTION = the queue " + name + " of the benchmark",
        "MIG = 10",
        "PRE_EXEC = /bin/pre " + name,
        "POST_EXEC = /bin/post " + name,
        "HOST_PRE_EXEC = /bin/hpre",
        "HOST_POST_EXEC = /bin/hpost",
        "REQUEUE_EXIT_VALUES = 1 2 3",
        "RES_REQ = select[mem>100] rusage[mem=10]",
        "RESOURCE_RESERVE = MAX_RESERVE_TIME[5] BACKFILL",
        "RESUME_COND = mem>1G",
        "STOP_COND = mem<100M",
        "JOB_STARTER = sh -c",
        "PREEMPTION = " + preempt,
        "BACKFILL = y",
        "IGNORE_DEADLINE = n",
        "r1m = 0.5/1.5",
        "CHUNK_JOB_SIZE = 4",
        "THREADLIMIT = 2 4",
        "EXTENDABLE_RUNLIMIT = BASE[60] INCREMENT[30]",
    };
    std::string text = "Begin Queue\n";
    for (const std::string &line : lines) text += line + "\n";
    return text + "End Queue\n";
}

void pullLines(parsedConf *conf) {
    confLineStore *store = conf->confhandle;
    store->curNode = store->rootNode;
    store->lineCount = 0;
    int lineNum = 0;
    while (getNextLineConf(conf, &lineNum, 1) != nullptr) {
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {10, 100, 500, 1000, 2000};
    FakeCluster cluster;
    sharedConf shared{};
    std::printf("%8s %16s %16s %12s\n", "queues", "read us/queue", "floor us/queue", "read/floor");
    for (int n : sizes) {
        std::string text;
        for (int i = 0; i < n; i++) text += queueText(i, n);
        ConfText file(text, "zjq.queues");
        std::vector<double> read, floor;
        for (int run = 0; run < 3; run++) {
            queuesFileConf *result = nullptr;
            read.push_back(bench::seconds([&] {
                result = zjq_readqueue(file.conf(), cluster.info(), 0, &shared, cluster.cluster());
            }));
            if (result == nullptr || result->numQueues != n) {
                std::fprintf(stderr, "bench_queue_read: %d queues expected, read %d\n", n,
                             result != nullptr ? result->numQueues : -1);
                return 1;
            }
            floor.push_back(bench::seconds([&] { pullLines(file.conf()); }));
        }
        const double r = bench::median(read) * 1e6 / n;
        const double f = bench::median(floor) * 1e6 / n;
        std::printf("%8d %16.2f %16.2f %12.2f\n", n, r, f, r / f);
    }
    return 0;
}
