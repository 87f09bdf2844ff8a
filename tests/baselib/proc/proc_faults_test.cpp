// Allocation failures of the process table and its manager: errors, not exits.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <vector>

#include "baselib/proc/nt_lib.h"
#include "baselib/proc/proc_table.h"
#include "tests/baselib/proc/proc_test_util.h"
#include "winlib/qwz_errno.h"

namespace {

void *failAll(void *, std::size_t) {
    return nullptr;
}

// Fails only the growth of the manager's wait array past 32 entries.
void *failWaitGrowth(void *p, std::size_t size) {
    return size == 64 * sizeof(win::HANDLE) ? nullptr : realloc(p, size);
}

TEST(ProcFaults, StartUpWithoutMemoryReportsOutOfMemory) {
    procTableAlloc_ = failAll;
    qwzerrno = 0;
    EXPECT_EQ(initNtLib_(), -1);
    EXPECT_EQ(qwzerrno, QWZE_MALLOC);
    // The start-up can be tried again once memory is there.
    procTableAlloc_ = realloc;
    EXPECT_EQ(initNtLib_(), 0);
    int status = 0;
    EXPECT_EQ(procWaitChld_(0, &status, nullptr, 0), -1);
    EXPECT_EQ(status, PROC_WAIT_NOCHILD);
}

TEST(ProcFaults, ManagerThatCannotGrowFailsWaitsInsteadOfEndingTheProcess) {
    ASSERT_EQ(initNtLib_(), 0);
    procTableAlloc_ = failWaitGrowth;
    std::vector<int> pids;
    for (int i = 0; i < 31; ++i) {  // two control events and 30 children fill 32
        int pid = startShell("exec sleep 30");
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
    }
    int status = 0;
    // The manager has stopped; waits report a failed system call.
    ASSERT_TRUE(eventually([&] {
        return procWaitChld_(0, &status, nullptr, PROC_WNOHANG) == -1 &&
               status == PROC_WAIT_SYSFAIL;
    }));
    EXPECT_EQ(procWaitChld_(pids[0], &status, nullptr, 0), -1);
    EXPECT_EQ(status, PROC_WAIT_SYSFAIL);
    for (int pid : pids) kill(pid, SIGKILL);
    procTableAlloc_ = realloc;
}

}  // namespace
