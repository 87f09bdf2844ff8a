// Tests of the submitting host's part of a submission request.
#include "batchlib/submit/submit_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/submit_common.h"
#include "batchlib/transport/batch_params.h"
#include "winlib/identity.h"

namespace {

// Calls the helpers that turn a caller's request into the wire request, with no master involved.
// The first tests cover the text helpers and the requeue list one by one. Those on OtherParams go
// through run(), which edits a fresh request, passes it to getCommonParams and, if that succeeds,
// to getOtherParams, and returns copies of the outcome. HOME, ZJQ_JOB_CWD and the batchParams
// entry are state of the whole process, so the order of setting and clearing them matters.
TEST(CommandFolding, LinesBecomeOneCommand) {
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"a\nb\n", "a;b"}, {"a;\nb\n", "a; b"}, {"a &\nb\n", "a & b"}, {"\na\n", " a"},
        {"a", "a"},        {"a;", "a"},         {"a \t\nb", "a \t;b"},
    };
    for (const auto &c : cases) {
        std::string text = c.in;
        foldCommandLine(text.data());
        EXPECT_STREQ(text.c_str(), c.out) << c.in;
    }
}

TEST(CommandFolding, ScriptBetweenMarkersAndTheFirstWord) {
    // The script is what stands between the two marker lines, without the newline before the
    // closing one. If the closing marker is missing, as in the next text, it runs to the end and
    // keeps its last newline.
    std::string cmd = "#! /bin/sh\nSCRIPT_\necho hi\necho there\nSCRIPT_\nrest\n";
    char *script = commandScriptPart(cmd.data());
    EXPECT_STREQ(script, "echo hi\necho there");
    std::string single = "SCRIPT_\necho hi\n";
    EXPECT_STREQ(commandScriptPart(single.data()), "echo hi\n");
    std::string plain = "a\nb";
    // Compares pointers: a command without markers is returned as it is, not as a copy.
    EXPECT_EQ(commandScriptPart(plain.data()), plain.data());
    EXPECT_EQ(commandFirstWordLen("sleep 10"), 5);
    EXPECT_EQ(commandFirstWordLen(";x"), 0);
    EXPECT_EQ(commandFirstWordLen(" x"), 0);
    EXPECT_EQ(commandFirstWordLen("a>b"), 1);
}

TEST(HomeStripping, PathsUnderTheHomeBecomeRelative) {
    // The comparison ignores case but needs a separator or the end after the home, so /home/anna
    // does not count as lying under /home/ann. The home itself becomes an empty path, and a path
    // with backslashes is left alone.
    const struct {
        const char *path;
        const char *out;
    } cases[] = {
        {"/HOME/ANN/proj", "proj"}, {"/home/anna", "/home/anna"}, {"/home/ann", ""},
        {"/home/ann/", ""},         {"/srv/x", "/srv/x"},         {"\\home\\ann", "\\home\\ann"},
    };
    for (const auto &c : cases) {
        std::string p = c.path;
        EXPECT_EQ(stripHomeDirPath(p.data(), "/home/ann"), 0);
        EXPECT_STREQ(p.c_str(), c.out) << c.path;
    }
    std::string p = "/x";
    // An empty home is no error and changes nothing, whereas a null path returns -1.
    EXPECT_EQ(stripHomeDirPath(p.data(), ""), 0);
    EXPECT_EQ(p, "/x");
    EXPECT_EQ(stripHomeDirPath(nullptr, "/x"), -1);
    EXPECT_TRUE(isAbsolutePath("/a"));
    EXPECT_TRUE(isAbsolutePath("\\a"));
    // A letter and a colon are enough, even with no separator after them; a digit in place of the
    // letter is not.
    EXPECT_TRUE(isAbsolutePath("C:x"));
    EXPECT_FALSE(isAbsolutePath("1:x"));
    EXPECT_FALSE(isAbsolutePath("a"));
    EXPECT_TRUE(isAsciiLetter('z'));
    // The character @ comes directly before A in ASCII, so it tests the lower edge of the range.
    EXPECT_FALSE(isAsciiLetter('@'));
}

TEST(RequeueValues, LongListsAreCheckedWhole) {
    // Far longer than a fixed work buffer of 512 bytes.
    std::string text;
    // The numbers 0 to 255 with a blank after each make 914 characters: 658 digits and 256 blanks.
    for (int v = 0; v < 256; ++v) text += std::to_string(v) + " ";
    submitReq wire{};
    ASSERT_EQ(parseRequeueExitValues(&wire, text.c_str()), 0);
    EXPECT_GT(wire.requeueExitValues.numValues, 256);
    ASSERT_NE(wire.requeueEValues, nullptr);
    // After a success both arrays belong to the caller, who has to free them.
    std::free(wire.requeueEValues);
    std::free(wire.requeueExitValues.values);
    // wire still holds the pointer freed above, so the null expected next shows that a failing
    // call resets the field.
    EXPECT_EQ(parseRequeueExitValues(&wire, "300"), -1);
    EXPECT_EQ(wire.requeueEValues, nullptr);
}

// Gives each test a new directory as HOME and an auth record with the current user's name, which
// run() passes on to getOtherParams.
class OtherParams : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/otherparamsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("HOME", dir_.c_str(), 1);
        ASSERT_GE(getZQVUser_(auth_.username, sizeof auth_.username), 0);
        unsetenv("ZJQ_JOB_CWD");
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        // A test may have put a strdup'ed value here. Without the reset it would stay in force for
        // the tests that follow.
        std::free(batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value);
        batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = nullptr;
    }

    struct Run {
        int rc;
        int err;
        submitJobReq req;
        std::string cwd;
        std::string command;
        int numProcessors;
        int maxNumProcessors;
        std::uint32_t wireOptions2;
    };

    // Both conversions of a request, as one try does them, from the
    // submission directory cwd.
    Run run(const std::function<void(submitJobReq &)> &edit, const std::string &cwd = "/srv/job") {
        // Static because the request is returned by value with its pointers, and the default
        // command must outlive this call.
        static char command[] = "sleep 1";
        submitJobReq req;
        initSubmitJobReq(&req);
        req.command = command;
        edit(req);
        submitJobReply reply{};
        submitReq wire{};
        static char cwdBuf[SUBMIT_PATH_BUF], homeBuf[SUBMIT_PATH_BUF], spool[2 * SUBMIT_PATH_BUF];
        std::snprintf(cwdBuf, sizeof cwdBuf, "%s", cwd.c_str());
        wire.cwd = cwdBuf;
        wire.subHomeDir = homeBuf;
        Run r{};
        // Preset so that an untouched number can be recognised: the successful rows of the command
        // test expect exactly this value, 35.
        zjqerrno = ZJQE_BAD_ARG;
        r.rc = getCommonParams(&req, &wire, &reply);
        if (r.rc == 0)
            r.rc = getOtherParams(&req, &wire, &reply, &auth_, spool);
        r.err = zjqerrno;
        r.req = req;
        // The text is copied because cwdBuf is static and the next run overwrites it; the command
        // is copied for a similar reason, as it is freed below.
        r.cwd = wire.cwd;
        r.command = wire.command != nullptr ? wire.command : "(null)";
        r.numProcessors = wire.numProcessors;
        r.maxNumProcessors = wire.maxNumProcessors;
        r.wireOptions2 = static_cast<std::uint32_t>(wire.options2);
        // Freed after a failure too. This works because wire starts zeroed, so a field that was
        // never filled is null.
        std::free(wire.command);
        std::free(wire.resReq);
        std::free(wire.allocHostfilePath);
        freeAllocHostInfo(&wire.allocHosts);
        std::free(wire.dataGrp);
        return r;
    }

    std::string dir_;
    zqvAuth auth_{};
};

TEST_F(OtherParams, CommandsAreFoldedOrRefusedAsEmpty) {
    // The script row shows the order of the steps: the part between the markers is taken out first
    // and folded afterwards. A command that starts with a semicolon is refused with 40, while one
    // that starts with a blank passes.
    const struct {
        const char *command;
        int rc;
        int err;
        const char *wire;
    } cases[] = {
        {"a\nb\n", 0, 35, "a;b"},     {"a;\nb\n", 0, 35, "a; b"},
        {"a &\nb\n", 0, 35, "a & b"}, {"SCRIPT_\nx\ny\nSCRIPT_\n", 0, 35, "x;y"},
        {";x", -1, 40, nullptr},      {" x", 0, 35, " x"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        std::string cmd = c.command;
        const Run r = run([&](submitJobReq &q) { q.command = cmd.data(); });
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(r.err, c.err);
        if (c.wire != nullptr) {
            EXPECT_EQ(r.command, c.wire);
        }
    }
    EXPECT_EQ(run([](submitJobReq &q) { q.command = nullptr; }).err, 40);
}

TEST_F(OtherParams, TaskCountsOfZeroSendOneAndMarkTheDefault) {
    const Run r = run([](submitJobReq &) {});
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.numProcessors, 1);
    EXPECT_EQ(r.maxNumProcessors, 1);
    // The default is marked in the caller's request as well as in the wire request.
    EXPECT_NE(r.req.options2 & ZJQ_SUB2_USE_DEF_PROCLIMIT, 0u);
    EXPECT_NE(r.wireOptions2 & ZJQ_SUB2_USE_DEF_PROCLIMIT, 0u);
    const Run bad = run([](submitJobReq &q) {
        q.numProcessors = 4;
        q.maxNumProcessors = 2;
    });
    EXPECT_EQ(bad.err, 35);
}

TEST_F(OtherParams, WorkingDirectoryFromTheEnvironmentAndTheHome) {
    setenv("ZJQ_JOB_CWD", "sub", 1);
    const Run rel = run([](submitJobReq &) {});
    ASSERT_EQ(rel.rc, 0);
    // A relative ZJQ_JOB_CWD is appended to the submission directory, while an absolute one
    // replaces it. One of 4095 characters is refused with 291.
    EXPECT_EQ(rel.cwd, "/srv/job/sub");
    EXPECT_NE(rel.req.options3 & ZJQ_SUB3_CWD, 0u);
    setenv("ZJQ_JOB_CWD", "/abs/dir", 1);
    EXPECT_EQ(run([](submitJobReq &) {}).cwd, "/abs/dir");
    setenv("ZJQ_JOB_CWD", std::string(4095, 'd').c_str(), 1);
    EXPECT_EQ(run([](submitJobReq &) {}).err, 291);
    unsetenv("ZJQ_JOB_CWD");
    // Under the home directory the job directory travels relative to it.
    EXPECT_EQ(run([](submitJobReq &) {}, dir_ + "/proj").cwd, "proj");
}

TEST_F(OtherParams, HostFileRulesAndErrorNumbers) {
    const std::string hosts = dir_ + "/hosts";
    std::ofstream(hosts) << "hostA 2\nhostB\n";
    static std::string path;
    path = hosts;
    static char asked[] = "hostA";
    static char *askedList[] = {asked};
    auto withFile = [](submitJobReq &q) {
        q.options4 |= ZJQ_SUB4_HOST_FILE;
        q.hostFile = path.data();
    };
    const Run ok = run(withFile);
    ASSERT_EQ(ok.rc, 0) << ok.err;
    // hostA counts 2 and hostB, which has no number, counts 1. The file thus sets the number of
    // tasks, and the default mark stays off.
    EXPECT_EQ(ok.numProcessors, 3);
    EXPECT_EQ(ok.req.options2 & ZJQ_SUB2_USE_DEF_PROCLIMIT, 0u);
    auto withHosts = [&](submitJobReq &q) {
        withFile(q);
        q.options |= ZJQ_SUB_HOSTS;
        q.numAskedHosts = 1;
        q.askedHosts = askedList;
    };
    EXPECT_EQ(run(withHosts).err, 657);
    // Allocated with strdup because TearDown frees it. From here on the same request that gave 657
    // gives 685, and so does a host file combined with a task count.
    batchParams[BT_ZJQ_ENABLE_HPC_ALLOCATION].value = strdup("Y");
    EXPECT_EQ(run(withHosts).err, 685);
    EXPECT_EQ(run([&](submitJobReq &q) {
                  withFile(q);
                  q.numProcessors = 2;
                  q.maxNumProcessors = 2;
              }).err,
              685);
}

TEST_F(OtherParams, NamesAndSignalsAreChecked) {
    static std::string longName(4095, 'n');
    EXPECT_EQ(run([](submitJobReq &q) {
                  q.options |= ZJQ_SUB_JOB_NAME;
                  q.jobName = longName.data();
              }).err,
              42);
    EXPECT_EQ(run([](submitJobReq &q) {
                  q.options |= ZJQ_SUB_WINDOW_SIG;
                  q.sigValue = 64;
              }).err,
              41);
    // The bit is set but no data requirement is given, which is refused with 718.
    EXPECT_EQ(run([](submitJobReq &q) { q.options4 |= ZJQ_SUB4_DATA_REQ; }).err, 718);
    EXPECT_EQ(run([](submitJobReq &q) {
                  static char bad[] = "NOSUCHSIGNAL";
                  q.options2 |= ZJQ_SUB_JOB_WARNING_ACTION;
                  q.warningAction = bad;
              }).err,
              224);
}

}  // namespace
