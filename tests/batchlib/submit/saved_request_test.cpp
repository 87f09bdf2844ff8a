#include "batchlib/submit/saved_request.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/env_option.h"
#include "batchlib/submit/submit_driver.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/submit_retry.h"
#include "batchlib/transport/batch_params.h"
#include "tests/batchlib/submit/submit_harness.h"

namespace {

// What the submission saw: the try is replaced by one that records the
// request it was given and then changes it, as a submission in copy mode
// may (strings freed and replaced, lists changed).
struct SeenTry {
    int calls = 0;
    int flags = -1;
    bool membersWereCopies = true;
    bool snapshotTaken = false;
    std::string ext1044;
    std::uint32_t options4 = 0;
    const submitJobReq *original = nullptr;
};
SeenTry gSeen;

std::int64_t recordingTry(submitJobReq *req, submitJobReply *, int flags) {
    ++gSeen.calls;
    gSeen.flags = flags;
    const submitJobReq &o = *gSeen.original;
    // Same texts, other storage.
    auto copyOf = [](const char *a, const char *b) {
        return (a == nullptr && b == nullptr) ||
               (a != nullptr && b != nullptr && a != b && std::strcmp(a, b) == 0);
    };
    gSeen.membersWereCopies =
        copyOf(req->queue, o.queue) && copyOf(req->command, o.command) &&
        copyOf(req->resReq, o.resReq) && req->askedHosts != o.askedHosts &&
        copyOf(req->askedHosts[1], o.askedHosts[1]) && req->askedHosts[0] == nullptr &&
        req->xf != o.xf && copyOf(req->xf[0].subFn, o.xf[0].subFn) &&
        req->xf[0].options == o.xf[0].options && req->excludeUsrGroups == o.excludeUsrGroups;
    hTab *snap = setEnvSnapshot(nullptr);
    gSeen.snapshotTaken = snap != nullptr;
    setEnvSnapshot(snap);
    const char *groups = findIdValue(req->submitExt, SUB_EXT_USER_GROUPS);
    gSeen.ext1044 = groups != nullptr ? groups : "-";
    gSeen.options4 = req->options4;
    // The submission replaces what it owns in copy mode.
    std::free(req->queue);
    req->queue = strdup("changed");
    addIdValuePair(&req->submitExt, 1062, "project");
    return 1234;
}

class SavedRequestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        initSubmitJobReq(&req);
        req.queue = queue;
        req.command = command;
        req.resReq = resReq;
        req.numAskedHosts = 2;
        req.askedHosts = hosts;
        req.nxf = 1;
        req.xf = &xf;
        req.excludeUsrGroups = groups;
        req.numExcludeUsrGroups = 1;
        addIdValuePair(&req.submitExt, 1030, "600");
        before = req;
        beforeExt = copyIdValueList(req.submitExt);
        gSeen = SeenTry{};
        gSeen.original = &before;
        oldTry = setSubmitTry_(recordingTry);
    }
    void TearDown() override {
        setSubmitTry_(oldTry);
        freeIdValueList(&req.submitExt);
        freeIdValueList(&beforeExt);
        for (int row : {BT_ZJQ_VQPOST_REJECT_COMMA, BT_ZQV_UGROUP_TRANSFER}) {
            std::free(batchParams[row].value);
            batchParams[row].value = nullptr;
        }
    }
    static void setParam(int row, const char *v) {
        std::free(batchParams[row].value);
        batchParams[row].value = strdup(v);
    }
    // The request holds the caller's own members again.
    void expectRestored() const {
        EXPECT_EQ(req.queue, queue);
        EXPECT_STREQ(req.queue, "night");
        EXPECT_EQ(req.command, command);
        EXPECT_EQ(req.resReq, resReq);
        EXPECT_EQ(req.askedHosts, hosts);
        EXPECT_EQ(req.xf, &xf);
        EXPECT_EQ(req.excludeUsrGroups, groups);
        EXPECT_EQ(req.options, before.options);
        EXPECT_EQ(req.options4, before.options4);
        ASSERT_NE(req.submitExt, nullptr);
        EXPECT_STREQ(findIdValue(req.submitExt, SUB_EXT_SAVED_REQ), "Y");
        EXPECT_STREQ(findIdValue(req.submitExt, 1030), "600");
        EXPECT_EQ(findIdValue(req.submitExt, 1062), nullptr);  // the copy's change is gone
        EXPECT_EQ(req.submitExt->count, beforeExt->count + 1);
    }

    char queue[6] = "night";
    char command[10] = "sleep 100";
    char resReq[64] = "select[mem>100] rusage[mem=10,swp=1]";
    char host1[6] = "hostb";
    char *hosts[2] = {nullptr, host1};
    char subFn[7] = "in.dat";
    char execFn[12] = "/tmp/in.dat";
    xfRequest xf{subFn, execFn, 0x1};
    char group[4] = "g1\n";
    char *groups[1] = {group};
    submitJobReq req{};
    submitJobReq before{};
    idValueList *beforeExt = nullptr;
    submitTryFn oldTry = nullptr;
};

TEST_F(SavedRequestTest, SubmitsPrivateCopiesAndPutsTheRequestBack) {
    submitJobReply reply{};
    EXPECT_EQ(zjq_submitSavedReq(&req, &reply), 1234);
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.flags, ZJQ_SUBMIT_COPY);
    EXPECT_TRUE(gSeen.membersWereCopies);
    EXPECT_TRUE(gSeen.snapshotTaken);
    EXPECT_EQ(gSeen.ext1044, "-");
    EXPECT_EQ(gSeen.options4 & ZQV_SUB4_UGROUP_TRANSFER, 0u);
    expectRestored();
    EXPECT_EQ(setEnvSnapshot(nullptr), nullptr);  // released again
}

TEST_F(SavedRequestTest, CommaInTheSelectSectionIsRefusedBeforeSubmitting) {
    setParam(BT_ZJQ_VQPOST_REJECT_COMMA, "Y");
    struct Case {
        const char *resReq;
        int result;
    };
    const Case cases[] = {
        {"select[mem>100,swp>10]", -1},
        {"mem>100,swp>10 rusage[mem=1]", -1},
        {"select[mem>100] rusage[mem=10,swp=1]", 1234},
        {"select[mem>1", -1},  // cannot be split
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.resReq);
        std::strcpy(resReq, c.resReq);
        gSeen.calls = 0;
        zjqerrno = 0;
        submitJobReply reply{};
        EXPECT_EQ(zjq_submitSavedReq(&req, &reply), c.result);
        EXPECT_EQ(gSeen.calls, c.result > 0 ? 1 : 0);
        if (c.result < 0) {
            EXPECT_EQ(zjqerrno, ZJQE_BAD_RESREQ);
        }
        expectRestored();
    }
}

TEST_F(SavedRequestTest, GroupTransferAndRequestKinds) {
    setParam(BT_ZQV_UGROUP_TRANSFER, "y");
    submitJobReply reply{};
    EXPECT_EQ(zjq_submitSavedReq(&req, &reply), 1234);
    // The platform layer reports no supplementary groups: the bit, no list.
    EXPECT_EQ(gSeen.ext1044, "-");
    EXPECT_NE(gSeen.options4 & ZQV_SUB4_UGROUP_TRANSFER, 0u);
    expectRestored();

    // Restart and modify requests take no snapshot and carry no groups.
    for (std::uint32_t kind : {ZJQ_SUB_RESTART, ZJQ_SUB_MODIFY}) {
        req.options = before.options = kind;
        gSeen = SeenTry{};
        gSeen.original = &before;
        EXPECT_EQ(zjq_submitSavedReq(&req, &reply), 1234);
        EXPECT_FALSE(gSeen.snapshotTaken);
        EXPECT_EQ(gSeen.options4 & ZQV_SUB4_UGROUP_TRANSFER, 0u);
        expectRestored();
    }
}

TEST(SavedRequestParts, SaveCopyReleaseAndSetters) {
    EXPECT_EQ(saveAndChangeJobSubReq(nullptr, nullptr), -1);
    submitJobReq req;
    initSubmitJobReq(&req);
    char name[] = "job1";
    req.jobName = name;
    char *clusters[] = {name, nullptr};
    req.numAskedClusters = 2;
    req.askedClusters = clusters;
    submitJobReq saved{};
    ASSERT_EQ(saveAndChangeJobSubReq(&req, &saved), 0);
    EXPECT_NE(req.jobName, name);
    EXPECT_STREQ(req.jobName, "job1");
    EXPECT_STREQ(req.askedClusters[0], "job1");
    EXPECT_EQ(req.askedClusters[1], nullptr);
    EXPECT_EQ(req.queue, nullptr);
    putBackSavedReq(&req, &saved);
    EXPECT_EQ(req.jobName, name);
    EXPECT_EQ(req.askedClusters, clusters);

    setSubAdditionalExt(&req, "extra text");
    EXPECT_STREQ(findIdValue(req.submitExt, SUB_EXT_ADDITIONAL), "extra text");
    freeIdValueList(&req.submitExt);
    char *kept = subAdditionalMethods;
    subAdditionalMethods = nullptr;
    EXPECT_STREQ(setSubAdditional("m1 m2"), "m1 m2");
    EXPECT_STREQ(subAdditionalMethods, "m1 m2");
    std::free(subAdditionalMethods);
    subAdditionalMethods = kept;

    for (win::DWORD e : {0u, 1u}) EXPECT_EQ(ignoreConsoleBreak(e), TRUE) << e;
    for (win::DWORD e : {2u, 5u, 6u}) EXPECT_EQ(ignoreConsoleBreak(e), FALSE) << e;
}

// End to end: the saved-request front takes the environment snapshot, so
// -env FOO sends FOO, the always-kept variables and what the submission set
// after the snapshot, and none of the rest of the user's environment.
TEST_F(SubmitE2E, EnvironmentOptionOfASavedRequestSendsTheNamedVariables) {
    acceptAll();
    const ProbeRun r = probe(
        "command a\nqueue normal\ncall savedreq\nsubEnvVars FOO\n"
        "options4 0x40000\n",
        {"FOO=foo1", "BAR=bar1", "VQPOST_QUIET_INFO=1"});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto seen = submissions();
    ASSERT_EQ(seen.size(), 1u);
    const std::string text = seen[0]->jobFileText();
    EXPECT_NE(text.find("FOO='foo1'; export FOO\n"), std::string::npos) << text;
    EXPECT_NE(text.find("VQPOST_QUIET_INFO='1'; export VQPOST_QUIET_INFO\n"), std::string::npos);
    EXPECT_EQ(text.find("BAR="), std::string::npos);
    EXPECT_EQ(text.find("TZ="), std::string::npos);  // in the snapshot, not named
}

}  // namespace
