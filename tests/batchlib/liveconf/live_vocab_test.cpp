// The vocabulary of live reconfiguration: names, the support matrix, the
// identity and object checks, the request helpers and the message collector.
#include "batchlib/liveconf/live_vocab.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log_class.h"
#include "batchlib/records/live_msg.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// A reply text as the senders make it.
struct VocabReply {
    char *text = static_cast<char *>(std::calloc(LIVE_MSG_TEXT_SIZE, 1));
    ~VocabReply() { std::free(text); }
    std::string str() const { return text; }
};

liveConfReq vocabReq(int action, int type, const char *identity, const char *keyValues = nullptr) {
    liveConfReq req{};
    req.actions = action;
    req.object_type = type;
    req.identity = const_cast<char *>(identity);
    req.key_value = const_cast<char *>(keyValues);
    return req;
}

// The matrix written out from the table of object types against actions
// (codes 0 to 7: addmember, rmmember, update, create, delete, delete,
// disable, set).
const char *const vocabMatrix[LIC_OBJ_COUNT] = {
    "00100001",  // user
    "11111101",  // usergroup
    "00110000",  // host
    "11100000",  // hostgroup
    "00000000",  // hostpartition
    "11100000",  // queue
    "11111101",  // limit
    "00000000",  // application
    "00000000",  // computeunit
    "11100000",  // gpool
    "11111100",  // serviceclass
    "00111100",  // advance reservation
    "11111100",  // resourceMap
    "11111100",  // resource reservation
    "11111100",  // host (second type)
};

TEST(LiveVocab, NamesOfObjectTypesAndActions) {
    const char *const types[] = {"user",          "usergroup",
                                 "host",          "hostgroup",
                                 "hostpartition", "queue",
                                 "limit",         "application",
                                 "computeunit",   "gpool",
                                 "serviceclass",  "advance reservation",
                                 "resourceMap",   "resource reservation",
                                 "host"};
    for (int t = 0; t < LIC_OBJ_COUNT; ++t) EXPECT_STREQ(LiC_objectTypeName(t), types[t]) << t;
    EXPECT_STREQ(LiC_objectTypeName(-1), "unknown");
    EXPECT_STREQ(LiC_objectTypeName(15), "unknown");

    const char *const actions[] = {"addmember", "rmmember", "update",  "create",
                                   "delete",    "delete",   "disable", "set"};
    for (int a = 0; a <= LIC_ACT_SET; ++a)
        EXPECT_STREQ(LiC_actionName(a, LIC_OBJ_QUEUE), actions[a]);
    EXPECT_STREQ(LiC_actionName(LIC_ACT_CREATE, LIC_OBJ_HOST), "add");
    EXPECT_STREQ(LiC_actionName(LIC_ACT_CREATE, LIC_OBJ_HOST2), "create");
    EXPECT_STREQ(LiC_actionName(8, LIC_OBJ_USER), "unknown");
    EXPECT_STREQ(LiC_actionName(-1, LIC_OBJ_USER), "unknown");
}

TEST(LiveVocab, SupportMatrixEveryCell) {
    for (int t = 0; t < LIC_OBJ_COUNT; ++t)
        for (int a = 0; a <= LIC_ACT_SET; ++a)
            EXPECT_EQ(LiC_isActionAllowed(t, a) != 0, vocabMatrix[t][a] == '1')
                << LiC_objectTypeName(t) << " " << a;
    EXPECT_EQ(LiC_isActionAllowed(LIC_OBJ_USERGROUP, 8), 0);
    EXPECT_EQ(LiC_isActionAllowed(LIC_OBJ_USERGROUP, -1), 0);
    EXPECT_EQ(LiC_isActionAllowed(15, LIC_ACT_UPDATE), 0);
    EXPECT_EQ(LiC_isActionAllowed(-1, LIC_ACT_UPDATE), 0);
}

TEST(LiveVocab, SupportMatrixTextBeginsWithItsHeader) {
    for (const char *prefix : {"", "  # ", static_cast<const char *>(nullptr)}) {
        char *text = LiC_supportMatrixText(prefix);
        ASSERT_NE(text, nullptr);
        const std::string p = prefix != nullptr ? prefix : "";
        const std::string first =
            p + "addmember rmmember  update    create    delete    set       \n";
        EXPECT_EQ(std::string(text).substr(0, first.size()), first);
        // The second header names the host's create "add".
        EXPECT_NE(std::string(text).find(p + "addmember rmmember  update    add       delete"),
                  std::string::npos);
        std::free(text);
    }
}

TEST(LiveVocab, IdentityDashIsRefused) {
    struct Case {
        const char *identity;
        int type;
        int result;
        const char *message;
    } cases[] = {
        {"-", LIC_OBJ_QUEUE, -1, "<-> is not a vaild value for object <queue>"},
        {"-", LIC_OBJ_USER, -1, "<-> is not a vaild value for object <user>"},
        {"q1", LIC_OBJ_QUEUE, 0, ""},
        {"--", LIC_OBJ_QUEUE, 0, ""},
        {nullptr, LIC_OBJ_QUEUE, 0, ""},
    };
    for (const Case &c : cases) {
        VocabReply reply;
        liveConfReq req = vocabReq(LIC_ACT_UPDATE, c.type, c.identity);
        zjqerrno = 0;
        EXPECT_EQ(LiC_checkIdentity(&req, &reply.text), c.result);
        EXPECT_EQ(reply.str(), c.message);
        EXPECT_EQ(zjqerrno, c.result < 0 ? ZJQE_LIVE_REJECTED : 0);
    }
    VocabReply reply;
    liveConfReq req = vocabReq(LIC_ACT_UPDATE, LIC_OBJ_QUEUE, "q1");
    EXPECT_EQ(LiC_checkIdentity(nullptr, &reply.text), -1);
    EXPECT_EQ(LiC_checkIdentity(&req, nullptr), -1);
}

TEST(LiveVocab, ObjectActionsAgainstTheMatrix) {
    struct Case {
        int action;
        int type;
        int allowed;
        const char *message;
    } cases[] = {
        {LIC_ACT_DELETE2, LIC_OBJ_USERGROUP, 1, ""},
        {LIC_ACT_SET, LIC_OBJ_USER, 1, ""},
        {LIC_ACT_CREATE, LIC_OBJ_QUEUE, 0,
         "Live reconfiguration does not support <create> for the object <queue> "},
        {LIC_ACT_DELETE, LIC_OBJ_HOST, 0,
         "Live reconfiguration does not support <delete> for the object <host> "},
        {LIC_ACT_DISABLE, LIC_OBJ_LIMIT, 0,
         "Live reconfiguration does not support <disable> for the object <limit> "},
        {8, LIC_OBJ_LIMIT, 0, "invalid Live Reconfig Request"},
        {LIC_ACT_UPDATE, 15, 0, "invalid Live Reconfig Request"},
        {-1, LIC_OBJ_LIMIT, 0, "invalid Live Reconfig Request"},
    };
    for (const Case &c : cases) {
        VocabReply reply;
        liveConfReq req = vocabReq(c.action, c.type, "x");
        EXPECT_EQ(LiC_checkObjectActions(&req, &reply.text) != 0, c.allowed != 0) << c.message;
        EXPECT_EQ(reply.str(), c.message);
    }
}

TEST(LiveVocab, SpecialDeletes) {
    struct Case {
        int action;
        int type;
        int userGroup, host, serviceClass;
    } cases[] = {
        {LIC_ACT_DELETE, LIC_OBJ_USERGROUP, 1, 0, 0},    {LIC_ACT_DELETE, LIC_OBJ_HOST, 0, 1, 0},
        {LIC_ACT_DELETE, LIC_OBJ_SERVICECLASS, 0, 0, 1}, {LIC_ACT_DELETE, LIC_OBJ_HOST2, 0, 0, 0},
        {LIC_ACT_DELETE2, LIC_OBJ_USERGROUP, 0, 0, 0},   {LIC_ACT_DELETE, LIC_OBJ_LIMIT, 0, 0, 0},
        {LIC_ACT_UPDATE, LIC_OBJ_USERGROUP, 0, 0, 0},
    };
    for (const Case &c : cases) {
        liveConfReq req = vocabReq(c.action, c.type, "x");
        EXPECT_EQ(LiC_isDeleteUserGroup(&req) != 0, c.userGroup != 0);
        EXPECT_EQ(LiC_isDeleteHost(&req) != 0, c.host != 0);
        EXPECT_EQ(LiC_isDeleteServiceClass(&req) != 0, c.serviceClass != 0);
        EXPECT_EQ(LiC_isSpecialDelete(&req) != 0, c.userGroup + c.host + c.serviceClass != 0);
    }
    EXPECT_FALSE(LiC_isSpecialDelete(nullptr));
}

TEST(LiveVocab, LeadingSeparatorsAreStripped) {
    struct Case {
        const char *in;
        const char *out;
    } cases[] = {
        {" ; ;\tMAX_JOBS=1; PRIORITY=2", "MAX_JOBS=1; PRIORITY=2"},
        {"MAX_JOBS=1;", "MAX_JOBS=1;"},
        {";;;", ""},
        {"", ""},
        {"\n a ;", "a ;"},
    };
    for (const Case &c : cases) {
        std::string buf = c.in;
        LiC_stripLeadingSeparators(buf.data());
        EXPECT_STREQ(buf.c_str(), c.out);
    }
    LiC_stripLeadingSeparators(nullptr);
}

TEST(LiveVocab, DumpLogsOnlyUnderTheDebugClass) {
    liveConfReq req = vocabReq(LIC_ACT_CREATE, LIC_OBJ_HOST, "h1", "MXJ=4");
    req.seqNumber = 3;
    {
        LogCapture log;
        logClassFlags[LC2_LIVECONF] = 0;
        dump_liveconfigReq(&req);
        EXPECT_FALSE(LogCapture::saw("dump_liveconfigReq"));
    }
    LogCapture log;
    logClassFlags[LC2_LIVECONF] = 1;
    dump_liveconfigReq(&req);
    dump_liveconfigReq(nullptr);
    logClassFlags[LC2_LIVECONF] = 0;
    for (const char *line :
         {"dump_liveconfigReq: recieving a Live Reconfig request",
          "dump_liveconfigReq: identity = h1 (host)", "dump_liveconfigReq: action = add",
          "dump_liveconfigReq: key-value string = MXJ=4",
          "dump_liveconfigReq: comments string = NULL", "dump_liveconfigReq: seq number = [3]",
          "dump_liveconfigReq: recieving a NULL Live Reconfig request"})
        EXPECT_TRUE(LogCapture::saw(line)) << line;
}

TEST(LiveVocab, FreeupReleasesTextAndPairs) {
    zqvLiveConfReply reply{7, strdup("text"), 2, nullptr, nullptr};
    reply.keys = static_cast<char **>(std::calloc(2, sizeof(char *)));
    reply.values = static_cast<char **>(std::calloc(2, sizeof(char *)));
    reply.keys[0] = strdup("K1");
    reply.keys[1] = strdup("K2");
    reply.values[0] = strdup("v1");  // the second value is absent
    freeupZqvLiveConf(&reply);
    EXPECT_EQ(reply.code, 7);
    EXPECT_EQ(reply.text, nullptr);
    EXPECT_EQ(reply.keys, nullptr);
    EXPECT_EQ(reply.values, nullptr);

    // A count without its arrays is logged and left alone.
    LogCapture log;
    zqvLiveConfReply broken{0, strdup("t"), 3, nullptr, nullptr};
    freeupZqvLiveConf(&broken);
    EXPECT_EQ(broken.text, nullptr);
    EXPECT_EQ(broken.count, 3);
    EXPECT_TRUE(LogCapture::saw("freeupZqvLiveConf: invalid parameter"));
    freeupZqvLiveConf(nullptr);
}

TEST(LiveMessages, AppendJoinsWithSemicolons) {
    VocabReply reply;
    LiC_appendMsg(LOG_ERR, "t", &reply.text, "first <%s>", "a");
    EXPECT_EQ(reply.str(), "first <a>");
    LiC_appendMsg(LOG_ERR, "t", &reply.text, "second %d", 2);
    EXPECT_EQ(reply.str(), "first <a>; second 2");
    // No reply text: logged only.
    LogCapture log;
    char *none = nullptr;
    LiC_appendMsg(LOG_ERR, "checker", &none, "lost %s", "message");
    LiC_appendMsg(LOG_ERR, "checker", nullptr, "lost too");
    EXPECT_TRUE(LogCapture::saw("checker: lost message"));
    EXPECT_TRUE(LogCapture::saw("checker: lost too"));
}

TEST(LiveMessages, FullTextIsLeftAndTheMessageStillLogged) {
    VocabReply reply;
    std::memset(reply.text, 'x', LIVE_MSG_TEXT_SIZE - 1);
    LogCapture log;
    LiC_appendMsg(LOG_ERR, "fill", &reply.text, "one more");
    EXPECT_EQ(std::strlen(reply.text), static_cast<std::size_t>(LIVE_MSG_TEXT_SIZE - 1));
    EXPECT_EQ(reply.str(), std::string(LIVE_MSG_TEXT_SIZE - 1, 'x'));
    EXPECT_TRUE(LogCapture::saw("fill: one more"));

    // Near the end the message is cut at the buffer's end.
    VocabReply near;
    std::memset(near.text, 'y', LIVE_MSG_TEXT_SIZE - 6);
    LiC_appendMsg(LOG_ERR, "fill", &near.text, "abcdefgh");
    EXPECT_EQ(near.str(), std::string(LIVE_MSG_TEXT_SIZE - 6, 'y') + "; abc");
}

TEST(LiveMessages, DebugLevelLogsOnlyUnderTheClass) {
    VocabReply reply;
    LogCapture log;
    logClassFlags[LC2_LIVECONF] = 0;
    LiC_appendMsg(LOG_DEBUG, "quiet", &reply.text, "kept");
    EXPECT_FALSE(LogCapture::saw("quiet: kept"));
    logClassFlags[LC2_LIVECONF] = 1;
    LiC_appendMsg(LOG_DEBUG, "loud", &reply.text, "kept");
    logClassFlags[LC2_LIVECONF] = 0;
    EXPECT_TRUE(LogCapture::saw("loud: kept"));
    EXPECT_EQ(reply.str(), "kept; kept");
}

}  // namespace
