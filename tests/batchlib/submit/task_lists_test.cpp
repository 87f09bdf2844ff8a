#include "batchlib/submit/task_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_request.h"
#include "tests/batchlib/submit/submit_harness.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "winlib/qwz_errno.h"

namespace {

// Task files in a folder of their own: the installation's and the cluster's
// in the configuration folder, the user's in HOME.
class TaskListTest : public QhbTest {
  protected:
    void SetUp() override {
        QhbTest::SetUp();
        setBase(BP_ZQV_CONFDIR, dir_.c_str());
        home_ = dir_ + "/home";
        std::filesystem::create_directory(home_);
        const char *oldHome = std::getenv("HOME");
        savedHome_ = oldHome != nullptr ? oldHome : "";
        setenv("HOME", home_.c_str(), 1);
        unsetenv("ZQV_TRS");
        resetTaskLists_();
    }
    void TearDown() override {
        resetTaskLists_();
        unsetenv("ZQV_TRS");
        setenv("HOME", savedHome_.c_str(), 1);
        QhbTest::TearDown();
    }
    void write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
    std::string installFile() const { return dir_ + "/zqv.task"; }
    std::string clusterFile() const { return dir_ + "/zqv.task.fakeclus"; }
    std::string userFile() const { return home_ + "/.zqvtask"; }
    static std::string read(const std::string &path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::string home_;
    std::string savedHome_;
};

// The requirement a command gets in mode 2, "-" for not eligible.
std::string requirementOf(const char *command) {
    char *req = nullptr;
    const int eligible = isEligibleRemoteTask(command, &req, 2);
    std::string out = eligible ? (req != nullptr ? req : "") : "-";
    std::free(req);
    return out;
}

TEST_F(TaskListTest, NoReadableFileIsNotEligibleWithError9) {
    char *req = nullptr;
    EXPECT_EQ(isEligibleRemoteTask("cc", &req, 2), 0);
    EXPECT_EQ(qwzerrno, QWZE_BAD_TASKF);
    EXPECT_EQ(req, nullptr);
    EXPECT_EQ(getRemoteTaskRequirement("cc"), nullptr);
    char **list = nullptr;
    EXPECT_EQ(listRemoteTasks(&list, 1), -1);
}

TEST_F(TaskListTest, LaterFilesAddReplaceAndRemove) {
    write(installFile(),
          "Begin RemoteTasks\nmake/select[type==any]\ncc/select[mem>50]\nEnd RemoteTasks\n"
          "Begin LocalTasks\nls\nEnd LocalTasks\n");
    write(clusterFile(),
          "begin remotetasks\n+ \"cc/select[mem>100] rusage[mem=10]\"\n+gcc\nEnd RemoteTasks\n");
    write(userFile(), "Begin RemoteTasks\n- make\nEnd RemoteTasks\n");
    EXPECT_EQ(requirementOf("cc"), "select[mem>100] rusage[mem=10]");
    EXPECT_EQ(qwzerrno, 0);
    EXPECT_EQ(requirementOf("/usr/bin/cc"), "select[mem>100] rusage[mem=10]");
    EXPECT_EQ(requirementOf("gcc"), "");    // remote, no requirement
    EXPECT_EQ(requirementOf("make"), "");   // removed: eligible in mode 2 only
    EXPECT_EQ(requirementOf("ls"), "-");    // a local task
    EXPECT_EQ(requirementOf("other"), "");  // mode 2: not local
    char *req = nullptr;
    EXPECT_EQ(isEligibleRemoteTask("make", &req, 0), 0);
    EXPECT_EQ(isEligibleRemoteTask("gcc", &req, 0), 1);
    EXPECT_EQ(req, nullptr);
    char buf[] = "old text";
    char *given = buf;
    EXPECT_EQ(isEligibleRemoteTask("cc", &given, 0), 1);
    EXPECT_EQ(given, buf);  // a text given is emptied, not replaced
    EXPECT_STREQ(buf, "");
    char *copy = getRemoteTaskRequirement("cc");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "select[mem>100] rusage[mem=10]");
    std::free(copy);
}

TEST_F(TaskListTest, SeparatorFromTheSetting) {
    write(installFile(), "Begin RemoteTasks\ncc%select[mem>100]\ncc/x/y\nEnd RemoteTasks\n");
    setenv("ZQV_TRS", "%", 1);
    EXPECT_EQ(requirementOf("cc"), "select[mem>100]");
    // The command is taken whole: no reduction to its last component.
    char *req = nullptr;
    EXPECT_EQ(isEligibleRemoteTask("/usr/bin/cc", &req, 0), 0);
    EXPECT_EQ(isEligibleRemoteTask("cc/x/y", &req, 0), 1);
    EXPECT_EQ(req, nullptr);
}

TEST_F(TaskListTest, MalformedFilesGiveTheirErrors) {
    struct Case {
        const char *text;
        int qwz;
    };
    const Case cases[] = {
        {"Begin RemoteTasks\n+\nEnd RemoteTasks\n", QWZE_BAD_RESREQ},
        {"Begin LocalTasks\nls\nEnd RemoteTasks\n", QWZE_BAD_RESREQ},
        {"Begin LocalTasks\nls\nEnd\n", QWZE_BAD_RESREQ},
        {"Begin RemoteTasks\ncc\n", QWZE_BAD_TASKF},
        {"cc\n", QWZE_BAD_TASKF},
        {"Begin OtherTasks\nEnd OtherTasks\n", QWZE_BAD_TASKF},
        {"Begin\n", QWZE_BAD_TASKF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        write(installFile(), c.text);
        hTab local{}, remote{};
        h_initTab(&local, 0);
        h_initTab(&remote, 0);
        EXPECT_EQ(readTaskFile(installFile().c_str(), nullptr, nullptr, &local, &remote, 0), -1);
        EXPECT_EQ(qwzerrno, c.qwz);
        h_releaseTab_(&local);
        h_releaseTab_(&remote);
    }
    hTab local{}, remote{};
    h_initTab(&local, 0);
    h_initTab(&remote, 0);
    EXPECT_EQ(readTaskFile((dir_ + "/missing").c_str(), nullptr, nullptr, &local, &remote, 0), -1);
    EXPECT_EQ(qwzerrno, QWZE_FILE_SYS);
    // A line in error keeps what came before it.
    write(installFile(), "Begin LocalTasks\nls\n+\n");
    EXPECT_EQ(readTaskFile(installFile().c_str(), nullptr, nullptr, &local, &remote, 0), -1);
    EXPECT_NE(h_getEnt_(&local, "ls"), nullptr);
    h_releaseTab_(&local);
    h_releaseTab_(&remote);
}

TEST_F(TaskListTest, WriterGivesTheSectionsSortedWithTheRemovals) {
    write(installFile(),
          "Begin LocalTasks\nvi\n+ ls\n-gone\nEnd LocalTasks\n"
          "Begin RemoteTasks\nmake\n\"cc/select[mem>100] order[ut]\"\n- old\nEnd RemoteTasks\n");
    hTab removedLocal{}, removedRemote{}, local{}, remote{};
    for (hTab *t : {&removedLocal, &removedRemote, &local, &remote}) h_initTab(t, 0);
    ASSERT_EQ(
        readTaskFile(installFile().c_str(), &removedLocal, &removedRemote, &local, &remote, 1), 0);
    const std::string out = dir_ + "/written.task";
    ASSERT_EQ(writeTaskFile(out.c_str(), &removedLocal, &removedRemote, &local, &remote), 0);
    EXPECT_EQ(read(out),
              "Begin LocalTasks\n+ ls\n+ vi\n- gone\nEnd LocalTasks\n\n"
              "Begin RemoteTasks\n+ \"cc/select[mem>100] order[ut]\"\n+ \"make\"\n- old\n"
              "End RemoteTasks\n\n");
    // What was written reads back to the same file.
    hTab l2{}, r2{}, rl2{}, rr2{};
    for (hTab *t : {&l2, &r2, &rl2, &rr2}) h_initTab(t, 0);
    ASSERT_EQ(readTaskFile(out.c_str(), &rl2, &rr2, &l2, &r2, 1), 0);
    const std::string again = dir_ + "/again.task";
    ASSERT_EQ(writeTaskFile(again.c_str(), &rl2, &rr2, &l2, &r2), 0);
    EXPECT_EQ(read(again), read(out));
    for (hTab *t : {&removedLocal, &removedRemote, &local, &remote, &l2, &r2, &rl2, &rr2})
        h_releaseTab_(t);
    EXPECT_EQ(writeTaskFile((dir_ + "/no/such/dir").c_str(), nullptr, nullptr, nullptr, nullptr),
              -1);
    EXPECT_EQ(qwzerrno, QWZE_FILE_SYS);
}

TEST_F(TaskListTest, EditsAndListsOfTheTables) {
    write(installFile(), "Begin RemoteTasks\nmake\nEnd RemoteTasks\n");
    int checks = 0;
    bool accept = true;
    hxd->setHandler(HXD_HOST_CHECK, [&](const fakes::HxdSeen &, std::string &) {
        ++checks;
        return accept ? 1 : 21;
    });
    EXPECT_EQ(addRemoteTask("cc/select[mem>100]"), 0);
    EXPECT_EQ(addRemoteTask("zip"), 0);  // no requirement, no check
    EXPECT_EQ(checks, 1);
    accept = false;
    EXPECT_EQ(addRemoteTask("gcc/select[bad"), -1);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(addLocalTask("ls"), 0);
    char **list = nullptr;
    ASSERT_EQ(listRemoteTasks(&list, 1), 3);
    EXPECT_STREQ(list[0], "cc/select[mem>100]");
    EXPECT_STREQ(list[1], "make");
    EXPECT_STREQ(list[2], "zip");
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(deleteRemoteTask("make"), 0);
    EXPECT_EQ(deleteRemoteTask("make"), -1);
    EXPECT_EQ(qwzerrno, QWZE_BAD_ARGS);
    EXPECT_EQ(deleteLocalTask("ls/anything"), 0);  // the key is the part before the separator
    ASSERT_EQ(listLocalTasks(&list, 1), 0);
    EXPECT_EQ(list, nullptr);
    ASSERT_EQ(listRemoteTasks(&list, 0), 2);
    EXPECT_EQ(list[2], nullptr);
    // Replacing an entry replaces its requirement.
    addTaskEntry("zip/select[swp>1]", remoteTaskTable_());
    addTaskEntry("cc/", remoteTaskTable_());
    ASSERT_EQ(listRemoteTasks(&list, 1), 2);
    EXPECT_STREQ(list[0], "cc");
    EXPECT_STREQ(list[1], "zip/select[swp>1]");
}

// End to end: a job without a requirement of its own whose command is a
// remote task travels with the task's requirement.
TEST_F(SubmitE2E, RemoteTaskRequirementTravelsWithTheJob) {
    std::ofstream(dir + "/zqv.task") << "Begin RemoteTasks\ncc/select[mem>100]\nEnd RemoteTasks\n";
    acceptAll();
    const ProbeRun r = probe("command cc -o x x.c\nqueue normal\n");
    ASSERT_EQ(r.status, 0) << r.err;
    const auto subs = submissions();
    ASSERT_EQ(subs.size(), 1u);
    EXPECT_EQ(subs[0]->req.resReq == nullptr ? "" : std::string(subs[0]->req.resReq),
              "select[mem>100]");
    const ProbeRun own =
        probe("command cc -o x x.c\nqueue normal\noptions 0x40000\nresReq mem>1\n");
    ASSERT_EQ(own.status, 0) << own.err;
    const auto again = submissions();
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(std::string(again[1]->req.resReq), "mem>1");
}

}  // namespace
