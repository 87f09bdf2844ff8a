// Job objects as process groups: names, membership, process lists, thread
// counts, executable paths, and the signals a job object passes on.
#include "winlib/job_object.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "winlib/nt_log.h"
#include "winlib/posix.h"

namespace {

// The list is built on first use and then shared by the log writer and the test that reads it.
std::vector<std::string> &jobObjectLog() {
    static std::vector<std::string> lines;
    return lines;
}

// Drops the level and keeps the formatted text, cut to 511 characters. It has to match the
// signature ntSetLogWriter expects.
void jobObjectLogWriter(int, const char *fmt, va_list ap) {
    char buf[512];
    vsnprintf(buf, sizeof buf, fmt, ap);
    jobObjectLog().push_back(buf);
}

// A process group of a leader and two children, all sleeping.
class SleepingGroup {
  public:
    // Returns only after the leader has reported that the group is complete. If the pipe, the fork
    // or the report fails, the leader stays or becomes -1, which the tests check before they go
    // on.
    SleepingGroup() {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        leader_ = fork();
        if (leader_ == 0) {
            // Only system calls here: the test process has threads.
            close(fds[0]);
            // Must come before the inner forks, so that both children inherit the new group. It
            // also keeps the test process out of the group that is signalled later.
            setpgid(0, 0);
            for (int i = 0; i < 2; ++i)
                if (fork() == 0) {
                    // Ends the process after 30 seconds if the test dies before cleaning up. A
                    // fork does not pass on a pending alarm, so each process sets its own.
                    alarm(30);
                    for (;;) pause();
                }
            alarm(30);
            // Sent after the group is set and both forks have been made, so the byte tells the
            // parent that it may start.
            if (write(fds[1], "r", 1) != 1)
                _exit(1);
            for (;;) pause();
        }
        close(fds[1]);
        char r;
        if (read(fds[0], &r, 1) != 1)
            leader_ = -1;
        close(fds[0]);
    }
    ~SleepingGroup() {
        if (leader_ > 0) {
            // The negative number signals the whole group. Only the leader is this process's
            // child, so only the leader can be waited for.
            kill(-leader_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
    }
    int leader() const { return leader_; }
    // Called once the leader has ended and been collected elsewhere. The destructor then neither
    // signals nor waits for a number that may by then belong to another process.
    void reaped() { leader_ = -1; }

  private:
    int leader_ = -1;
};

// Pids of the group as the job object lists them.
std::vector<int> listed(win::HANDLE job) {
    std::vector<int> out;
    // The list belongs to the caller and is released with free. A null list, given when there is
    // nothing to report, reads as no members.
    if (jobPidList *l = getJobObejctPidList_(job)) {
        for (std::uint32_t i = 0; i < l->numInList; ++i) out.push_back(static_cast<int>(l->ids[i]));
        free(l);
    }
    return out;
}

// Checks every 5 ms for up to 10 seconds, because the state of other processes changes with a
// delay after a signal.
bool waitFor(const std::function<bool()> &cond) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Gives the state letter from the process's stat entry, 'T' meaning stopped, or 0 if the process
// is gone or the text can't be read.
char stateOf(int pid) {
    FILE *f = fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    char buf[512] = {};
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    // The command name stands in parentheses and may itself hold blanks or a closing one, so the
    // last is searched for. In "12 (a b) S" the state follows two characters after it.
    const char *close = strrchr(buf, ')');
    return n && close ? close[2] : 0;
}

// The result is the full length of the name, 17 for "Global\ZQVJob4242", even when the buffer is
// too small. With 5 bytes the text is cut to 4 characters and the terminator.
TEST(JobObject, NameIsAlwaysTerminatedWithinItsSize) {
    char buf[32];
    EXPECT_EQ(makeJobObjectName(4242, buf, sizeof buf), 17);
    EXPECT_STREQ(buf, "Global\\ZQVJob4242");
    EXPECT_EQ(makeJobObjectName(4242, buf, 5), 17);
    EXPECT_STREQ(buf, "Glob");
}

TEST(JobObject, MembersThreadsAndPaths) {
    SleepingGroup g;
    ASSERT_GT(g.leader(), 0);
    win::HANDLE job = openJobObjectByPid(static_cast<std::uint32_t>(g.leader()));
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(waitFor([&] { return listed(job).size() == 3; }));
    // The order of the list is not fixed, so the leader may stand at any of the three places.
    EXPECT_EQ(listed(job)[0] == g.leader() || listed(job)[1] == g.leader() ||
                  listed(job)[2] == g.leader(),
              true);
    EXPECT_EQ(isPidInJob_(static_cast<std::uint32_t>(g.leader()), job), 1);
    EXPECT_EQ(isPidInJob_(static_cast<std::uint32_t>(getpid()), job), 0);
    win::HANDLE self = win::processHandleFromPid(g.leader());
    EXPECT_EQ(isProcessInJob_(self, job), 1);
    win::CloseHandle(self);
    EXPECT_EQ(getNumThreads_(static_cast<std::uint32_t>(g.leader())), 1);
    // The number is above the highest process ID Linux gives out, so it can't belong to a running
    // process.
    EXPECT_EQ(getNumThreads_(0x7ffffff0u), 0);
    char path[1024];
    char self_exe[1024] = {};
    // readlink adds no terminator; the zeroed buffer with one byte held back provides it.
    ASSERT_GT(readlink("/proc/self/exe", self_exe, sizeof self_exe - 1), 0);
    ASSERT_EQ(getBinaryPathByPid(static_cast<std::uint32_t>(g.leader()), path), 1);
    // The leader was forked without an exec, so it runs the same executable as the test.
    EXPECT_STREQ(path, self_exe);
    EXPECT_EQ(getBinaryPathByPid(0x7ffffff0u, path), 0);
    jobObjectRusage ru{};
    EXPECT_EQ(getJobObjectRusage(job, &ru), 1);
    EXPECT_GE(ru.ru_utime[1], 0);
    EXPECT_LT(ru.ru_utime[1], 1000000);
    win::CloseHandle(job);
    EXPECT_EQ(openJobObjectByPid(0x7ffffff0u), nullptr);
}

// Runs one job through test signals, suspends, resumes and termination. The steps depend on each
// other: every block must leave the job running with a count of zero for the next.
TEST(JobObject, SignalsTheJobPassesOn) {
    SleepingGroup g;
    ASSERT_GT(g.leader(), 0);
    auto pid = static_cast<std::uint32_t>(g.leader());
    NtLogWriter saved = ntSetLogWriter(jobObjectLogWriter);
    jobObjectLog().clear();
    // 0 tests only; 14 is not passed on.
    EXPECT_EQ(killJobObject_(pid, 0), 0);
    EXPECT_EQ(killJobObject_(pid, 14), 0);
    EXPECT_NE(stateOf(g.leader()), 'T');
    bool logged = false;
    for (auto &l : jobObjectLog())
        logged = logged || l == "killJobObject_: Doesn't support passing signal <14> to job object";
    EXPECT_TRUE(logged);
    ntSetLogWriter(saved);
    // 16 and 17 suspend, 15 resumes.
    EXPECT_EQ(killJobObject_(pid, 16), 0);
    EXPECT_TRUE(waitFor([&] { return stateOf(g.leader()) == 'T'; }));
    EXPECT_EQ(killJobObject_(pid, 15), 0);
    EXPECT_TRUE(waitFor([&] { return stateOf(g.leader()) != 'T'; }));
    // Suspensions count up: a job suspended twice runs again only after the
    // second resume.
    EXPECT_EQ(killJobObject_(pid, 16), 0);
    EXPECT_EQ(killJobObject_(pid, 17), 0);
    EXPECT_TRUE(waitFor([&] { return stateOf(g.leader()) == 'T'; }));
    EXPECT_EQ(killJobObject_(pid, 15), 0);
    // Nothing is supposed to change here, so there is no event to wait for. The pause gives a
    // wrong resume time to show itself.
    usleep(50000);
    EXPECT_EQ(stateOf(g.leader()), 'T');
    EXPECT_EQ(killJobObject_(pid, 15), 0);
    EXPECT_TRUE(waitFor([&] { return stateOf(g.leader()) != 'T'; }));
    // A resume of a job that is not suspended leaves the count at zero.
    EXPECT_EQ(killJobObject_(pid, 15), 0);
    // Had the extra resume taken the count to -1, this suspend would only bring it back to zero
    // and the job would keep running.
    EXPECT_EQ(killJobObject_(pid, 16), 0);
    EXPECT_TRUE(waitFor([&] { return stateOf(g.leader()) == 'T'; }));
    EXPECT_EQ(killJobObject_(pid, 15), 0);
    EXPECT_TRUE(waitFor([&] { return stateOf(g.leader()) != 'T'; }));
    // A terminated job's processes read as killed by the process layer.
    win::HANDLE leader = win::processHandleFromPid(g.leader());
    // The handle was opened before the job is terminated, so the exit code can still be asked for
    // afterwards.
    EXPECT_EQ(killJobObject_(pid, 7), 0);
    ASSERT_EQ(win::WaitForSingleObject(leader, 10000), win::WAIT_OBJECT_0);
    win::DWORD code = 0;
    ASSERT_TRUE(win::GetExitCodeProcess(leader, &code));
    // The code is 0x1000000 plus the signal number 7. exitCodeToWaitStatus turns it into 7, the
    // wait status of a process killed by that signal.
    EXPECT_EQ(code, 0x1000007u);
    EXPECT_EQ(exitCodeToWaitStatus(code), 7);
    win::CloseHandle(leader);
    g.reaped();
    // The children go with the group; then there is no job to act on.
    EXPECT_TRUE(waitFor([&] { return killJobObject_(pid, 0) == -1; }));
    EXPECT_EQ(killJobObject_(pid, 11), -1);
}

}  // namespace
