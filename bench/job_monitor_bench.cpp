// The job monitor with a job of 500 processes: one scan of the job's
// process group as the monitor makes it (the /proc walk for members, then
// each member's threads) and one usage request through the job control
// pipe.
//
//   bench_job_monitor JOB_ROOT [PROCESSES] [RUNS]
//
// JOB_ROOT is the test job root program (tests/job_root of the build).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/proc/control_pipe.h"
#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_start.h"
#include "baselib/proc/proc_table.h"
#include "bench/bench_timing.h"
#include "winlib/job_object.h"
#include "winlib/password_pipe.h"

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s JOB_ROOT [PROCESSES] [RUNS]\n", argv[0]);
        return 2;
    }
    int procs = argc > 2 ? std::atoi(argv[2]) : 500;
    int runs = argc > 3 ? std::atoi(argv[3]) : 20;
    char dir[] = "/tmp/zqvbenchXXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    std::string pipeDir = std::string(dir) + "/pipe";
    setNamedPipeDir(pipeDir.c_str());
    if (initNtLib_() != 0)
        return 1;
    std::string children = std::to_string(procs - 1);
    const char *args[] = {argv[1], "spawn", children.c_str(), "120000", "sleep", "120000", nullptr};
    procStartAttr attr{};
    attr.priority = -1;
    procTabEnt rec{};
    if (procStart_(const_cast<char **>(args), nullptr, PROC_START_JOB, &attr, &rec) != 0)
        return 1;
    int job = static_cast<int>(rec.jobNum);
    auto root = rec.pid;
    // Wait until the monitor lists every process of the job.
    jRusage ru{};
    for (int i = 0; i < 600; ++i) {
        freeJRusageLists_(&ru);
        if (procGetRusage_(job, &ru, CNTL_OPT_JOB) == 0 && ru.npids == procs + 1)
            break;
        usleep(100 * 1000);
    }
    int listed = ru.npids;
    freeJRusageLists_(&ru);

    std::vector<double> scans, requests;
    for (int r = 0; r < runs; ++r) {
        scans.push_back(bench::seconds([&] {
            win::HANDLE h = openJobObjectByPid(root);
            if (jobPidList *l = h ? getJobObejctPidList_(h) : nullptr) {
                for (std::uint32_t i = 0; i < l->numInList; ++i)
                    getNumThreads_(static_cast<std::uint32_t>(l->ids[i]));
                std::free(l);
            }
            if (h)
                win::CloseHandle(h);
        }));
        requests.push_back(bench::seconds([&] {
            jRusage u{};
            procGetRusage_(job, &u, CNTL_OPT_JOB);
            freeJRusageLists_(&u);
        }));
    }
    std::printf("job of %d processes (%d listed with the starter)\n", procs, listed);
    std::printf("scan of the job's group: %.3f ms (median of %d)\n", bench::median(scans) * 1e3,
                runs);
    std::printf("usage request through the job pipe: %.3f ms (median of %d)\n",
                bench::median(requests) * 1e3, runs);
    killJobObject_(root, 7);
    int status = 0;
    procWaitChld_(job, &status, nullptr, PROC_WJOB);
    std::string rm = std::string("rm -rf ") + dir;
    return std::system(rm.c_str()) == 0 ? 0 : 1;
}
