// Live change requests against the test master: what is checked locally and
// never sent, what is sent and how, the reply texts and the result counts,
// the settling of the error number and the outcome.
#include "batchlib/liveconf/live_requests.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "batchlib/liveconf/key_tables.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// A request whose texts the test owns (it points into itself: never moved).
struct LiveReq {
    LiveReq(const LiveReq &) = delete;
    LiveReq &operator=(const LiveReq &) = delete;
    std::string identity, keyValues, comments;
    liveConfReq req{};
    LiveReq(int action, int type, std::string id, std::string kv, int seq = 1)
        : identity(std::move(id)), keyValues(std::move(kv)) {
        req.actions = action;
        req.object_type = type;
        req.identity = identity.data();
        req.key_value = keyValues.data();
        req.comments = comments.data();
        req.seqNumber = seq;
    }
};

class LiveRequestTest : public QhbTest {
  protected:
    void TearDown() override {
        std::free(reply);
        LiC_setResultMode(0);
        QhbTest::TearDown();
    }
    int send(LiveReq &r) {
        std::free(reply);
        reply = nullptr;
        return zjq_sendLiveConfReq(&r.req, &reply);
    }
    int sendList(std::deque<LiveReq> &reqs) {
        std::vector<liveConfReq> entries;
        for (LiveReq &r : reqs) entries.push_back(r.req);
        liveConfReqList list{static_cast<int>(entries.size()), entries.data()};
        std::free(reply);
        reply = nullptr;
        const int rc = zjq_sendLiveConfReqList(&list, &reply);
        for (std::size_t i = 0; i < reqs.size(); ++i) reqs[i].req = entries[i];
        return rc;
    }
    std::string text() const { return reply != nullptr ? reply : "(none)"; }
    std::vector<fakes::QhbLiveConf> received(int opcode) const {
        std::vector<fakes::QhbLiveConf> all;
        for (const fakes::QhbSeen &s : qhb->requests())
            if (s.hdr.opcode == opcode)
                all.insert(all.end(), s.liveConf.begin(), s.liveConf.end());
        return all;
    }
    char *reply = nullptr;
};

TEST_F(LiveRequestTest, DashIdentityIsRefusedAndNothingSent) {
    LiveReq r(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "-", "UJOB_LIMIT=5");
    EXPECT_EQ(send(r), -1);
    EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
    EXPECT_EQ(text(), "<-> is not a vaild value for object <queue>");
    EXPECT_EQ(qhb->count(fakes::QHB_LIVE_CONF), 0);
}

TEST_F(LiveRequestTest, SecondDeleteIsCheckedAsDeleteAndSentAsItIs) {
    LiveReq r(LIC_ACT_DELETE2, LIC_OBJ_USERGROUP, "ug1", "");
    EXPECT_EQ(send(r), 0) << text();
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(r.req.actions, LIC_ACT_DELETE2);
    const auto got = received(fakes::QHB_LIVE_CONF);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].actions, LIC_ACT_DELETE2);
    EXPECT_EQ(got[0].objectType, LIC_OBJ_USERGROUP);
    EXPECT_EQ(got[0].identity, "ug1");
}

TEST_F(LiveRequestTest, DisableRunsNoCheckAndClearsTheReplyText) {
    LiveReq r(LIC_ACT_DISABLE, LIC_OBJ_QUEUE, "-", ";; whatever");
    reply = static_cast<char *>(std::calloc(1, 1));
    char *mine = reply;
    EXPECT_EQ(zjq_sendLiveConfReq(&r.req, &reply), 0);
    std::free(mine);
    EXPECT_EQ(reply, nullptr);
    const auto got = received(fakes::QHB_LIVE_CONF);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].actions, LIC_ACT_DISABLE);
    EXPECT_EQ(got[0].keyValue, "whatever");  // the leading separators went

    // A text that comes back gets a reply text of its own.
    qhb->script(fakes::QHB_LIVE_CONF, {fakes::liveConfReply(431, "queue disabled already")});
    EXPECT_EQ(send(r), 1);
    EXPECT_EQ(zjqerrno, 431);
    EXPECT_EQ(text(), "queue disabled already");
}

TEST_F(LiveRequestTest, UserGroupUpdateWithoutKeysIsSent) {
    LiveReq r(LIC_ACT_UPDATE, LIC_OBJ_USERGROUP, "ug1", "");
    EXPECT_EQ(send(r), 0) << text();
    EXPECT_EQ(text(), "");
    EXPECT_EQ(received(fakes::QHB_LIVE_CONF).size(), 1u);
}

TEST_F(LiveRequestTest, ReplyCodesAndTexts) {
    struct Case {
        int code;
        const char *text;
        int result;
        const char *after;
    } cases[] = {
        {430, "Unknown user <u1> cannot join the group; Unknown user <u2> cannot join the group", 2,
         "Unknown users <u1 u2> cannot join the group"},
        {431, "a; b; c", 3, "a; b; c"},
        {432, "anything; more", 0, "anything; more"},
        {453, "restarting", 1, "restarting"},
        {430, "", -1, ""},
        {0, "ignored", 0, ""},
        // Not a code of this exchange: no text is read.
        {17, "text", -1, ""},
        {999, "", -1, ""},
        // A list's codes are not those of one request.
        {220, "no such class", -1, ""},
    };
    for (const Case &c : cases) {
        qhb->script(fakes::QHB_LIVE_CONF, {fakes::liveConfReply(c.code, c.text)});
        LiveReq r(LIC_ACT_ADDMEMBER, LIC_OBJ_USERGROUP, "ug1", "GROUP_MEMBER=u1 u2");
        EXPECT_EQ(send(r), c.result) << c.code << " " << c.text;
        EXPECT_EQ(zjqerrno, c.code) << c.text;
        EXPECT_EQ(text(), c.after) << c.code;
    }
    EXPECT_EQ(qhb->count(fakes::QHB_LIVE_CONF), static_cast<int>(std::size(cases)));
}

TEST_F(LiveRequestTest, LongReplyTextIsCutToTheBuffer) {
    const std::string longText = std::string(3000, 'a') + "; " + std::string(3000, 'b');
    qhb->script(fakes::QHB_LIVE_CONF, {fakes::liveConfReply(430, longText)});
    LiveReq r(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=5");
    EXPECT_EQ(send(r), 2);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(std::strlen(reply), static_cast<std::size_t>(LIVE_MSG_TEXT_SIZE - 1));
    EXPECT_EQ(text(), longText.substr(0, LIVE_MSG_TEXT_SIZE - 1));
}

TEST_F(LiveRequestTest, BrokenRepliesAndExchanges) {
    // A text code without a decodable text.
    qhb->script(fakes::QHB_LIVE_CONF, {fakes::replyWith(430, std::string("\0\0\0\x09x", 5))});
    LiveReq r(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=5");
    EXPECT_EQ(send(r), -1);
    EXPECT_EQ(zjqerrno, ZJQE_XDR);
    // No answer at all.
    qhb->script(fakes::QHB_LIVE_CONF, {fakes::dropConnection(), fakes::dropConnection(),
                                       fakes::dropConnection(), fakes::dropConnection()});
    EXPECT_EQ(send(r), -1);
    EXPECT_NE(zjqerrno, 0);
}

TEST_F(LiveRequestTest, LocalRefusalsCountTheirMessages) {
    struct Case {
        int action;
        int type;
        const char *identity;
        const char *kv;
        int result;
        int error;
        const char *message;
    } cases[] = {
        {LIC_ACT_CREATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=1", 1, 431,
         "Live reconfiguration does not support <create> for the object <queue> "},
        {9, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=1", 1, 431, "invalid Live Reconfig Request"},
        {LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "FOO=1", 1, 431,
         "Key-value string contains unknown keyword <FOO>"},
        {LIC_ACT_UPDATE, LIC_OBJ_USER, "u1", "MAX_JOBS=ten; PRIORITY=x", 2, 431,
         "<ten> is not valid value for the key <MAX_JOBS>; <x> is not valid value for the key "
         "<PRIORITY>"},
        {LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "", 1, 431, "Key-value string required."},
    };
    for (const Case &c : cases) {
        LiveReq r(c.action, c.type, c.identity, c.kv);
        EXPECT_EQ(send(r), c.result) << c.kv;
        EXPECT_EQ(zjqerrno, c.error) << c.kv;
        EXPECT_EQ(text(), c.message);
        EXPECT_EQ(r.req.actions, c.action);
    }
    EXPECT_EQ(qhb->count(fakes::QHB_LIVE_CONF), 0);
}

TEST_F(LiveRequestTest, GoldenBytesOfOneRequest) {
    LiveReq r(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=5", 1);
    ASSERT_EQ(send(r), 0) << text();
    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hdr.opcode, 136);
    EXPECT_TRUE(seen[0].authOk);
    static const unsigned char golden[] = {
        0,   0,   0,   2,                                            // action: update
        0,   0,   0,   5,                                            // object type: queue
        0,   0,   0,   2,   'q', '1', 0,   0,                        // identity
        0,   0,   0,   12,  'U', 'J', 'O', 'B', '_', 'L', 'I', 'M',  // key-value
        'I', 'T', '=', '5', 0,   0,   0,   0,                        // ... comments ""
        0,   0,   0,   1,                                            // seq
    };
    EXPECT_EQ(seen[0].liveConfBody,
              std::string(reinterpret_cast<const char *>(golden), sizeof golden));
    EXPECT_EQ(seen[0].hdr.length, seen[0].body.size());
}

TEST_F(LiveRequestTest, ListIsCheckedWholeThenSent) {
    std::deque<LiveReq> reqs;
    reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", " ;UJOB_LIMIT=5", 1);
    reqs.emplace_back(LIC_ACT_DELETE2, LIC_OBJ_LIMIT, "l1", "", 2);
    reqs.emplace_back(LIC_ACT_DISABLE, LIC_OBJ_QUEUE, "-", "", 3);
    qhb->script(fakes::QHB_LIVE_CONF_LIST, {fakes::liveConfReply(0, "done <a>; done <b>")});
    EXPECT_EQ(sendList(reqs), 0) << text();
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(text(), "done <a>; done <b>");  // success: not compacted
    const auto got = received(fakes::QHB_LIVE_CONF_LIST);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].keyValue, "UJOB_LIMIT=5");
    EXPECT_EQ(got[1].actions, LIC_ACT_DELETE2);
    EXPECT_EQ(got[2].actions, LIC_ACT_DISABLE);
    EXPECT_EQ(got[2].seq, 3);
    EXPECT_EQ(reqs[1].req.actions, LIC_ACT_DELETE2);

    // Success without a text.
    qhb->script(fakes::QHB_LIVE_CONF_LIST, {fakes::replyWith(0)});
    EXPECT_EQ(sendList(reqs), 0);
    EXPECT_EQ(text(), "");
}

TEST_F(LiveRequestTest, ListStopsAtTheFirstRefusal) {
    {
        std::deque<LiveReq> reqs;
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=5");
        reqs.emplace_back(LIC_ACT_DELETE2, LIC_OBJ_USERGROUP, "-", "");
        reqs.emplace_back(LIC_ACT_CREATE, LIC_OBJ_QUEUE, "q2", "");
        EXPECT_EQ(sendList(reqs), -1);
        EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
        EXPECT_EQ(text(), "<-> is not a vaild value for object <usergroup>");
        EXPECT_EQ(reqs[1].req.actions, LIC_ACT_DELETE2);
    }
    {
        std::deque<LiveReq> reqs;
        reqs.emplace_back(LIC_ACT_CREATE, LIC_OBJ_QUEUE, "q2", "");
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "-", "UJOB_LIMIT=5");
        EXPECT_EQ(sendList(reqs), 1);
        EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
        EXPECT_EQ(text(), "Live reconfiguration does not support <create> for the object <queue> ");
    }
    {
        std::deque<LiveReq> reqs;
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=5");
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q2", "UJOB_LIMIT=x; QJOB_LIMIT=y");
        EXPECT_EQ(sendList(reqs), 2);
        EXPECT_EQ(zjqerrno, ZJQE_LIVE_REJECTED);
    }
    EXPECT_EQ(qhb->count(fakes::QHB_LIVE_CONF_LIST), 0);
    liveConfReqList empty{0, nullptr};
    EXPECT_EQ(zjq_sendLiveConfReqList(nullptr, &reply), -1);
    EXPECT_EQ(zjq_sendLiveConfReqList(&empty, nullptr), -1);
}

TEST_F(LiveRequestTest, ListReplyCodes) {
    struct Case {
        int code;
        const char *text;
        int result;
        const char *after;
    } cases[] = {
        {220, "Service class does not exist", 1, "Service class does not exist"},
        {815, "x <a>; x <b>", 2, "x <a b>"},
        {828, "y", 1, "y"},
        {432, "z", 0, "z"},
        {814, "", -1, ""},
        {829, "", -1, ""},
    };
    for (const Case &c : cases) {
        qhb->script(fakes::QHB_LIVE_CONF_LIST, {fakes::liveConfReply(c.code, c.text)});
        std::deque<LiveReq> reqs;
        reqs.emplace_back(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1", "UJOB_LIMIT=5");
        EXPECT_EQ(sendList(reqs), c.result) << c.code;
        EXPECT_EQ(zjqerrno, c.code);
        EXPECT_EQ(text(), c.after) << c.code;
    }
}

TEST(LiveSettle, ErrorNumberAfterARequest) {
    struct Case {
        int before;
        const char *text;
        bool value;
        int after;
    } cases[] = {
        {0, "msg", true, 430},    {0, "msg", false, 431},   {431, "msg", true, 431},
        {453, "msg", true, 453},  {453, "msg", false, 431}, {430, "msg", false, 430},
        {432, "msg", false, 432}, {220, "msg", false, 220}, {820, "msg", false, 820},
        {0, "", false, 0},        {61, "msg", true, 430},
    };
    for (const Case &c : cases) {
        sectKey *keys = LiC_userKeyTable();
        if (c.value) {
            ASSERT_EQ(setKeyValueByName(keys, "MAX_JOBS", "1"), 0);
        }
        char *text = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
        std::strcpy(text, c.text);
        zjqerrno = c.before;
        LiC_settleKeyTable(keys, &text);
        EXPECT_EQ(zjqerrno, c.after) << c.before << " " << c.text << " " << c.value;
        std::free(text);
    }
    zjqerrno = 0;
    LiC_settleKeyTable(nullptr, nullptr);
    EXPECT_EQ(zjqerrno, 0);
}

TEST(LiveOutcome, ResultModeTextAndError) {
    char full[] = "msg";
    char empty[] = "";
    char *fullText = full;
    char *emptyText = empty;
    struct Case {
        int mode;
        int error;
        char **text;
        int outcome;
    } cases[] = {
        {1, 430, &fullText, 0}, {0, 430, &emptyText, 2}, {0, 0, &fullText, 2},
        {0, 0, &emptyText, 1},  {2, 0, nullptr, 1},      {0, 431, &fullText, 2},
    };
    for (const Case &c : cases) {
        LiC_setResultMode(c.mode);
        EXPECT_EQ(LiC_getResultMode(), c.mode);
        zjqerrno = c.error;
        EXPECT_EQ(LiC_requestOutcome(c.text), c.outcome) << c.mode << " " << c.error;
    }
    LiC_setResultMode(0);
}

}  // namespace
