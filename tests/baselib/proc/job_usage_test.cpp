// The usage of a job object: rounding of times, memory units, the process
// lists and a process that is not (or no longer) in the job.
#include "baselib/proc/job_usage.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "baselib/runtime/units.h"
#include "tests/baselib/proc/proc_test_util.h"
#include "winlib/job_object.h"

namespace {

TEST(JobUsage, OnlyMoreThanHalfASecondRoundsUp) {
    struct Case {
        int sec, usec, want;
    } cases[] = {{2, 500000, 2}, {2, 600000, 3}, {2, 499999, 2}, {2, 500001, 3}, {0, 0, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(jobUsageSeconds_(c.sec, c.usec), c.want) << c.sec << "." << c.usec;
}

TEST(JobUsage, MemoryIsInKilobytesWithoutALimitsUnit) {
    int saved = limitUnit;
    for (int unset : {-1, 0}) {
        limitUnit = unset;
        EXPECT_EQ(jobUsageMemUnits_(1048576), 1024);
    }
    limitUnit = 2;
    EXPECT_EQ(jobUsageMemUnits_(1048576), rescaleUnitValue64(1048576, 0, 2));
    limitUnit = saved;
}

TEST(JobUsage, JobOfThreeProcessesAndAProcessOutsideIt) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t leader = fork();
    if (leader == 0) {
        close(fds[0]);
        setpgid(0, 0);
        for (int i = 0; i < 2; ++i)
            if (fork() == 0) {
                alarm(120);
                for (;;) pause();
            }
        alarm(120);
        if (write(fds[1], "r", 1) != 1)
            _exit(1);
        for (;;) pause();
    }
    close(fds[1]);
    char r;
    ASSERT_EQ(read(fds[0], &r, 1), 1);
    close(fds[0]);
    auto root = static_cast<std::uint32_t>(leader);
    jRusage ru{};
    ASSERT_TRUE(eventually([&] {
        free(ru.pidInfo);
        free(ru.pgid);
        return getJRusageForPid_(root, &ru) == 1 && ru.npids == 3;
    }));
    EXPECT_EQ(ru.npgids, 1);
    EXPECT_EQ(ru.pgid[0], leader);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ru.pidInfo[i].pgid, leader);
        EXPECT_EQ(ru.pidInfo[i].ppid, 0);
    }
    EXPECT_EQ(ru.nthreads, 3);
    EXPECT_GT(ru.mem, 0);
    EXPECT_GE(ru.swap, ru.mem);
    free(ru.pidInfo);
    free(ru.pgid);

    // A process outside the group (as one that left it after the list was
    // taken) is skipped and adds nothing.
    win::HANDLE job = openJobObjectByPid(root);
    ASSERT_NE(job, nullptr);
    jRusage part{};
    part.mem = 5;
    EXPECT_EQ(addProcessJRusage_(static_cast<std::uint32_t>(getpid()), job, &part), 0);
    EXPECT_EQ(addProcessJRusage_(0x7ffffff0u, job, &part), 0);
    EXPECT_EQ(part.mem, 5);
    EXPECT_EQ(part.nthreads, 0);
    win::CloseHandle(job);

    kill(-leader, SIGKILL);
    waitpid(leader, nullptr, 0);
    EXPECT_TRUE(eventually([&] {
        jRusage gone{};
        int found = getJRusageForPid_(root, &gone);
        free(gone.pidInfo);
        free(gone.pgid);
        return found == 0;
    }));
}

}  // namespace
