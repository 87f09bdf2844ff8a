// Host-attribute requests: the checks of a request and the messages they
// leave, the normalised host and attribute lists, and the two calls against
// the test master daemon (what it receives, its refusals and their texts,
// damaged replies).  Every record and buffer left behind on any path is a
// sanitizer report.
#include "batchlib/client/host_attr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "tests/fakes/log_capture.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "tests/fakes/test_paths.h"

namespace {

// What a test request holds; an empty list is a null array with count 0,
// a null entry stays null.
struct AttrReqSpec {
    int action = ATTR_ACTION_CREATE;
    std::vector<const char *> attrs{};
    std::vector<const char *> hosts{};
    const char *user = nullptr;
    const char *desc = nullptr;
};

char *attrDupOrNull(const char *text) {
    return text != nullptr ? strdup(text) : nullptr;
}

char **attrHeapNames(const std::vector<const char *> &names) {
    if (names.empty())
        return nullptr;
    auto **out = static_cast<char **>(std::calloc(names.size(), sizeof(char *)));
    for (std::size_t i = 0; i < names.size(); ++i) out[i] = attrDupOrNull(names[i]);
    return out;
}

struct AttrReqDeleter {
    void operator()(attrInfoReq *req) const { freeAttrInfoReqRec_(&req); }
};
using AttrReqPtr = std::unique_ptr<attrInfoReq, AttrReqDeleter>;

AttrReqPtr makeAttrReq(const AttrReqSpec &spec) {
    auto *req = static_cast<attrInfoReq *>(std::calloc(1, sizeof(attrInfoReq)));
    req->action = spec.action;
    req->attrNum = static_cast<int>(spec.attrs.size());
    req->attrs = attrHeapNames(spec.attrs);
    req->hostNum = static_cast<int>(spec.hosts.size());
    req->hosts = attrHeapNames(spec.hosts);
    req->user = attrDupOrNull(spec.user);
    req->desc = attrDupOrNull(spec.desc);
    return AttrReqPtr(req);
}

std::vector<std::string> attrNamesOf(char **names, int count) {
    std::vector<std::string> out;
    for (int i = 0; names != nullptr && i < count; ++i) out.emplace_back(names[i]);
    return out;
}

struct AttrMsgBuf {
    char text[ATTR_MSG_BUF_SIZE] = {};
};

}  // namespace

// ---- Checks of single names ----

TEST(HostAttrChecks, HostNames) {
    const std::string longest(1024, 'h');
    struct Case {
        std::string name;
        std::string msg;  // empty: accepted
        const char *trimmed = nullptr;
    } cases[] = {
        {"node[1-4]", ""},
        {"node[1-4,7:9]x", ""},
        {"my-host.domain_1", ""},
        {"  h1\t", "", "h1"},
        {"[1]", ""},
        {longest, ""},
        {"node[]", "<node[]> is not a valid host name"},
        {"node[1-4", "<node[1-4> is not a valid host name"},
        {"node[[1]]", "<node[[1]]> is not a valid host name"},
        {"node]", "<node]> is not a valid host name"},
        {"node[a-b]", "<node[a-b]> is not a valid host name"},
        {"node[1-]", "<node[1-]> is not a valid host name"},
        {"node[,1]", "<node[,1]> is not a valid host name"},
        {"node[1--4]", "<node[1--4]> is not a valid host name"},
        {"host!", "<host!> is not a valid host name"},
        {"a b", "<a b> is not a valid host name"},
        {"   ", "Empty host name specified"},
        {longest + "h", "host name <" + longest + "h> must be less than 1025 characters"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name.substr(0, 40));
        std::vector<char> name(c.name.begin(), c.name.end());
        name.push_back('\0');
        AttrMsgBuf buf;
        zjqerrno = 0;
        const int rc = checkHostName_(name.data(), buf.text);
        if (c.msg.empty()) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(zjqerrno, 0);
            EXPECT_STREQ(buf.text, "");
        } else {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(zjqerrno, ZJQE_ATTR_BAD_HOST);
            EXPECT_EQ(buf.text, c.msg);
        }
        if (c.trimmed != nullptr) {
            EXPECT_STREQ(name.data(), c.trimmed);
        }
    }
}

TEST(HostAttrChecks, AttributeNames) {
    const std::string name39 = "a" + std::string(38, 'b');
    const std::string name40 = name39 + "c";
    const char *invalid =
        "Attribute name <%s> is not valid. Attributes can only contain alphanumberic characters, "
        "or one of the following special characters: = . _ -";
    auto invalidText = [invalid](const char *name) {
        char out[512];
        std::snprintf(out, sizeof out, invalid, name);
        return std::string(out);
    };
    struct Case {
        std::string name;
        std::string msg;  // empty: accepted
    } cases[] = {
        {name39, ""},
        {"gpu=fast-1_a.b", ""},
        {"  ssd", ""},
        {name40, "attribute name <" + name40 + "> must be less than 40 characters"},
        {"samehost", "Attribute name <samehost> is a reserved ZQV keyword"},
        {"samecu", "Attribute name <samecu> is a reserved ZQV keyword"},
        {"attribute", "Attribute name <attribute> is a reserved ZQV keyword"},
        {"1gpu", "Attribute name <1gpu> must begin with a letter"},
        {"_gpu", "Attribute name <_gpu> must begin with a letter"},
        {"gpu fast", invalidText("gpu fast")},
        {"gpu,ssd", invalidText("gpu,ssd")},
        {"", "Empty attribute name specified"},
        {" \t", "Empty attribute name specified"},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        AttrMsgBuf buf;
        zjqerrno = 0;
        const int rc = checkAttrName_(c.name.data(), buf.text);
        EXPECT_EQ(rc, c.msg.empty() ? 0 : -1);
        EXPECT_EQ(zjqerrno, c.msg.empty() ? 0 : ZJQE_ATTR_BAD_NAME);
        EXPECT_EQ(std::string(buf.text), c.msg);
    }
}

TEST(HostAttrChecks, NullArgumentsAreBadArguments) {
    AttrMsgBuf buf;
    char name[] = "h1";
    for (int rc : {checkHostName_(nullptr, buf.text), checkHostName_(name, nullptr),
                   checkAttrName_(nullptr, buf.text), checkAttrName_(name, nullptr),
                   validateAttrInfoReq(nullptr, buf.text)}) {
        EXPECT_EQ(rc, -1);
    }
    zjqerrno = 0;
    EXPECT_EQ(checkAttrName_(nullptr, buf.text), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
}

TEST(HostAttrChecks, DescriptionIsTrimmedAndBounded) {
    struct Case {
        std::string desc;
        int rc;
        const char *after;
    } cases[] = {
        {"  fast cards \t", 0, "fast cards"},
        {std::string(511, 'd'), 0, nullptr},
        {"  " + std::string(511, 'd') + "  ", 0, nullptr},
        {std::string(512, 'd'), -1, nullptr},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.desc.size());
        AttrMsgBuf buf;
        zjqerrno = 0;
        EXPECT_EQ(validateDescField(c.desc.data(), buf.text), c.rc);
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_STREQ(buf.text, c.rc == 0 ? "" : "Description must be less than 512 characters");
        if (c.after != nullptr) {
            EXPECT_STREQ(c.desc.c_str(), c.after);
        }
    }
    EXPECT_EQ(validateDescField(nullptr, nullptr), 0);
}

// ---- Name lists ----

TEST(HostAttrChecks, NameListsAreNormalised) {
    struct Case {
        const char *what;
        std::vector<const char *> names;
        int allowAll;
        std::vector<std::string> want;
        bool sameArray;  // the caller's array is left in place
    } cases[] = {
        {"all among others", {"a", "b", "all"}, 1, {"all"}, false},
        {"all repeated", {"all", "all"}, 1, {"all"}, false},
        {"all alone", {"all"}, 1, {"all"}, true},
        {"all not special", {"all", "a"}, 0, {"all", "a"}, true},
        {"distinct names", {"b", "a"}, 0, {"b", "a"}, true},
        // Repeats leave the distinct names in the table's order: "a" hashes
        // into the first of the five buckets, "b" into the second.
        {"repeats", {"b", "b", "a"}, 0, {"a", "b"}, false},
        {"blank names trimmed then repeated", {" h1", "h1 "}, 0, {"h1"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AttrReqPtr req = makeAttrReq({ATTR_ACTION_DELETE, {}, c.names});
        char **before = req->hosts;
        AttrMsgBuf buf;
        zjqerrno = 0;
        ASSERT_EQ(checkNameList_(&req->hosts, &req->hostNum, buf.text, checkHostName_, c.allowAll),
                  0);
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_EQ(attrNamesOf(req->hosts, req->hostNum), c.want);
        EXPECT_EQ(req->hosts == before, c.sameArray);
    }
}

TEST(HostAttrChecks, NameListFailuresKeepTheList) {
    struct Case {
        const char *what;
        std::vector<const char *> names;
        int err;
        const char *msg;
    } cases[] = {
        {"null name", {"a", nullptr, "a"}, ZJQE_BAD_ARG, ""},
        {"bad name after a repeat",
         {"a", "a", "x!"},
         ZJQE_ATTR_BAD_HOST,
         "<x!> is not a valid host name"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AttrReqPtr req = makeAttrReq({ATTR_ACTION_CREATE, {}, c.names});
        char **before = req->hosts;
        AttrMsgBuf buf;
        zjqerrno = 0;
        EXPECT_EQ(checkNameList_(&req->hosts, &req->hostNum, buf.text, checkHostName_, 0), -1);
        EXPECT_EQ(zjqerrno, c.err);
        EXPECT_STREQ(buf.text, c.msg);
        EXPECT_EQ(req->hosts, before);
        EXPECT_EQ(req->hostNum, static_cast<int>(c.names.size()));
    }
    // An empty list passes untouched.
    char **none = nullptr;
    int zero = 0;
    AttrMsgBuf buf;
    EXPECT_EQ(checkNameList_(&none, &zero, buf.text, checkHostName_, 1), 0);
    EXPECT_EQ(none, nullptr);
}

// ---- The whole request ----

TEST(HostAttrChecks, RequestChecksAndTheirMessages) {
    const std::string longDesc(512, 'd');
    const std::string name40(40, 'a');
    struct Case {
        const char *what;
        AttrReqSpec spec;
        const char *msg;
        int err;
    } cases[] = {
        {"create without hosts",
         {ATTR_ACTION_CREATE, {"a1"}, {}},
         "'-m host' must be specified for <create>",
         0},
        {"delete without attributes",
         {ATTR_ACTION_DELETE, {}, {"h1"}},
         "attribute must be specified for <delete>",
         0},
        {"create with a user",
         {ATTR_ACTION_CREATE, {"a1"}, {"h1"}, "alice"},
         "'-u user' is not supported for <create>",
         0},
        {"delete with a description",
         {ATTR_ACTION_DELETE, {"a1"}, {"h1"}, nullptr, "d"},
         "'-d description' is not supported for <delete>",
         0},
        {"show with a description",
         {ATTR_ACTION_SHOW, {}, {}, nullptr, "d"},
         "'-d description' is not supported for <show>",
         0},
        {"unknown action", {3, {"a1"}, {"h1"}}, "", ZJQE_BAD_ARG},
        {"bad host before bad attribute",
         {ATTR_ACTION_CREATE, {"samehost"}, {"node[]"}},
         "<node[]> is not a valid host name",
         ZJQE_ATTR_BAD_HOST},
        {"reserved attribute",
         {ATTR_ACTION_CREATE, {"samehost"}, {"h1"}},
         "Attribute name <samehost> is a reserved ZQV keyword",
         ZJQE_ATTR_BAD_NAME},
        {"long attribute",
         {ATTR_ACTION_CREATE, {name40.c_str()}, {"h1"}},
         "attribute name <aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa> must be less than 40 "
         "characters",
         ZJQE_ATTR_BAD_NAME},
        {"long description",
         {ATTR_ACTION_CREATE, {"a1"}, {"h1"}, nullptr, longDesc.c_str()},
         "Description must be less than 512 characters",
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AttrReqPtr req = makeAttrReq(c.spec);
        AttrMsgBuf buf;
        zjqerrno = 0;
        EXPECT_EQ(validateAttrInfoReq(req.get(), buf.text), -1);
        EXPECT_STREQ(buf.text, c.msg);
        EXPECT_EQ(zjqerrno, c.err);
    }
    // Show needs neither hosts nor attribute names, and may name a user.
    AttrReqPtr show = makeAttrReq({ATTR_ACTION_SHOW, {}, {}, "alice"});
    AttrMsgBuf buf;
    EXPECT_EQ(validateAttrInfoReq(show.get(), buf.text), 0);
}

TEST(HostAttrChecks, TraceClassesLogTheRequestAndTheFailingCheck) {
    AttrReqPtr req = makeAttrReq({ATTR_ACTION_CREATE, {"a1"}, {"h1", "node[]"}, nullptr, "fast"});
    AttrMsgBuf buf;
    {
        LogCapture quiet;
        const std::uint32_t savedMask = logClassMask;
        logClassMask = 0;
        logClassFlags[LC2_HATTR] = 0;
        EXPECT_EQ(validateAttrInfoReq(req.get(), buf.text), -1);
        logClassMask = savedMask;
        EXPECT_TRUE(LogCapture::lines().empty());
    }
    LogCapture log;
    logClassFlags[LC2_HATTR] = 1;
    EXPECT_EQ(validateAttrInfoReq(req.get(), buf.text), -1);
    logClassFlags[LC2_HATTR] = 0;
    std::vector<std::string> texts;
    for (const auto &line : LogCapture::lines()) texts.push_back(line.second);
    const std::vector<std::string> want = {
        "validateAttrInfoReq: Entering this routine...",
        "dumpAttrInfoReq: Attribute req info begins:",
        "\treq->hostNum = 2",
        "\t\thosts[0] = h1",
        "\t\thosts[1] = node[]",
        "\treq->attrNum = 1",
        "\t\tattrs[0] = a1",
        "\tuser = NULL",
        "\tdesc = fast",
        "validateAttrInfoReq: validateHostsField failed...",
    };
    ASSERT_EQ(texts.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NE(texts[i].find(want[i]), std::string::npos) << texts[i];
    EXPECT_EQ(LogCapture::lines().back().first, LOG_INFO);
    EXPECT_EQ(LogCapture::lines().front().first, LOG_DEBUG);
}

// ---- Texts ----

TEST(HostAttrTexts, ActionNames) {
    const std::pair<int, const char *> cases[] = {
        {0, "create"}, {1, "delete"}, {2, "show"}, {3, "unknown"}, {-1, "unknown"}};
    for (const auto &[action, name] : cases) EXPECT_STREQ(attrActionName_(action), name);
}

TEST(HostAttrTexts, RefusalTexts) {
    char a1[] = "a1", h1[] = "h1";
    struct Case {
        int code;
        int action;
        attrErrReply reply;
        const char *msg;  // "": nothing written
    } cases[] = {
        {17, 1, {a1, h1}, "No permission to delete another user's attribute <a1>"},
        {852, 0, {a1, h1}, "The specified host <h1> is not a valid server in cluster"},
        {852, 0, {a1, nullptr}, ""},
        {853, 0, {a1, h1}, "The specified attribute <a1> already exists on host <h1>"},
        {853, 1, {a1, h1}, "No permission to delete another user's attribute <a1> on host <h1>"},
        {853, 2, {a1, h1}, ""},
        {853, 0, {a1, nullptr}, ""},
        {855, 1, {a1, nullptr}, "The specified attribute <a1> was not found"},
        {855, 1, {nullptr, h1}, ""},
        {856, 1, {a1, h1}, "The specified attribute <a1> was not found on host <h1>"},
        {856, 1, {nullptr, h1}, ""},
        {851, 0, {a1, h1}, ""},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.action));
        AttrMsgBuf buf;
        zjqerrno = c.code;
        attrReplyErrText_(c.action, &c.reply, buf.text);
        EXPECT_STREQ(buf.text, c.msg);
    }
    // A text longer than the buffer is cut to it.
    std::string huge(2 * ATTR_MSG_BUF_SIZE, 'x');
    attrErrReply big{huge.data(), nullptr};
    std::vector<char> area(ATTR_MSG_BUF_SIZE + 64, '#');
    zjqerrno = 855;
    attrReplyErrText_(0, &big, area.data());
    EXPECT_EQ(std::strlen(area.data()), static_cast<std::size_t>(ATTR_MSG_BUF_SIZE - 1));
    EXPECT_EQ(area[ATTR_MSG_BUF_SIZE], '#');
}

TEST(HostAttrTexts, RepliesWithAnErrorBody) {
    const std::pair<int, int> cases[] = {{17, 1}, {852, 1}, {853, 1}, {855, 1}, {856, 1},
                                         {0, 0},  {851, 0}, {854, 0}, {857, 0}, {35, 0}};
    for (const auto &[code, has] : cases) {
        zjqerrno = code;
        EXPECT_EQ(attrReplyHasErrBody_(), has) << code;
    }
}

// ---- Against the test master daemon ----

namespace {

// The attribute request the daemon received, after the authentication record.
struct AttrSentReq {
    bool ok = false;
    int action = -1;
    std::vector<std::string> attrs;
    std::vector<std::string> hosts;
    std::string user = "(null)";
    std::string desc = "(null)";
};

AttrSentReq decodeAttrSent(const fakes::QhbSeen &seen) {
    AttrSentReq out;
    std::string raw = seen.body;
    XDR xdrs;
    xdrmem_create(&xdrs, raw.data(), static_cast<unsigned>(raw.size()), XDR_DECODE);
    ZQVHeader h = seen.hdr;
    zqvAuth auth{};
    attrInfoReq got{};
    out.ok = seen.authOk && xdr_zqvAuth(&xdrs, &auth, &h) && xdr_attrInfoReq(&xdrs, &got) &&
             xdr_getpos(&xdrs) == raw.size();
    xdr_destroy(&xdrs);
    xdr_freeWith_(xdr_zqvAuth, &auth, nullptr);
    out.action = got.action;
    out.attrs = attrNamesOf(got.attrs, got.attrNum);
    out.hosts = attrNamesOf(got.hosts, got.hostNum);
    if (got.user != nullptr)
        out.user = got.user;
    if (got.desc != nullptr)
        out.desc = got.desc;
    freeAttrInfoReq(&got);
    return out;
}

}  // namespace

class HostAttrTest : public QhbTest {};

TEST_F(HostAttrTest, RequestsAreSentNormalised) {
    struct Case {
        const char *what;
        AttrReqSpec spec;
        std::vector<std::string> hosts;
        std::vector<std::string> attrs;
    } cases[] = {
        {"delete from every host",
         {ATTR_ACTION_DELETE, {"a1"}, {"a", "b", "all"}},
         {"all"},
         {"a1"}},
        {"create on a host named all", {ATTR_ACTION_CREATE, {"a1"}, {"all"}}, {"all"}, {"a1"}},
        {"repeated host", {ATTR_ACTION_CREATE, {"a1"}, {"b", "b", "a"}}, {"a", "b"}, {"a1"}},
        {"repeated attribute",
         {ATTR_ACTION_CREATE, {"gpu", "gpu"}, {"h1", "node[1-4]"}, nullptr, " fast "},
         {"h1", "node[1-4]"},
         {"gpu"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qhb->script(fakes::QHB_HOST_ATTR, {fakes::replyWith(0)});
        AttrReqPtr req = makeAttrReq(c.spec);
        char *msg = static_cast<char *>(std::malloc(16));  // replaced by the call
        EXPECT_EQ(zjq_hostattr(req.get(), &msg), 0);
        EXPECT_EQ(zjqerrno, 0);
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, "");
        std::free(msg);
        const std::vector<fakes::QhbSeen> seen = qhb->requests();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.back().hdr.opcode, fakes::QHB_HOST_ATTR);
        const AttrSentReq sent = decodeAttrSent(seen.back());
        ASSERT_TRUE(sent.ok);
        EXPECT_EQ(sent.action, c.spec.action);
        EXPECT_EQ(sent.hosts, c.hosts);
        EXPECT_EQ(sent.attrs, c.attrs);
        EXPECT_EQ(sent.desc, c.spec.desc != nullptr ? "fast" : "(null)");
    }
}

TEST_F(HostAttrTest, CheckFailuresAreNotSent) {
    struct Case {
        const char *what;
        AttrReqSpec spec;
        const char *msg;
        int err;
    } cases[] = {
        {"no hosts",
         {ATTR_ACTION_CREATE, {"a1"}, {}},
         "'-m host' must be specified for <create>",
         0},
        {"bad host",
         {ATTR_ACTION_CREATE, {"a1"}, {"node[1-4"}},
         "<node[1-4> is not a valid host name",
         ZJQE_ATTR_BAD_HOST},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AttrReqPtr req = makeAttrReq(c.spec);
        char *msg = nullptr;
        zjqerrno = 99;
        EXPECT_EQ(zjq_hostattr(req.get(), &msg), -1);
        EXPECT_EQ(zjqerrno, c.err);
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, c.msg);
        std::free(msg);
    }
    char *msg = nullptr;
    EXPECT_EQ(zjq_hostattr(nullptr, &msg), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(msg, nullptr);
    AttrReqPtr req = makeAttrReq({ATTR_ACTION_CREATE, {"a1"}, {"h1"}});
    EXPECT_EQ(zjq_hostattr(req.get(), nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    EXPECT_EQ(qhb->count(fakes::QHB_HOST_ATTR), 0);
}

TEST_F(HostAttrTest, RefusalsLeaveTheirText) {
    const std::string both = fakes::attrErrReplyBody("a1", "h1");
    const std::string noHost = fakes::attrErrReplyBody("a1", nullptr);
    ASSERT_FALSE(both.empty());
    struct Case {
        const char *what;
        int action;
        fakes::QhbAction answer;
        int err;
        const char *msg;
    } cases[] = {
        {"taken on create", ATTR_ACTION_CREATE, fakes::replyWith(853, both), 853,
         "The specified attribute <a1> already exists on host <h1>"},
        {"taken on delete", ATTR_ACTION_DELETE, fakes::replyWith(853, both), 853,
         "No permission to delete another user's attribute <a1> on host <h1>"},
        {"not the owner", ATTR_ACTION_DELETE, fakes::replyWith(17, both), 17,
         "No permission to delete another user's attribute <a1>"},
        {"not a server", ATTR_ACTION_CREATE, fakes::replyWith(852, both), 852,
         "The specified host <h1> is not a valid server in cluster"},
        {"not found", ATTR_ACTION_DELETE, fakes::replyWith(855, noHost), 855,
         "The specified attribute <a1> was not found"},
        {"not found on host", ATTR_ACTION_DELETE, fakes::replyWith(856, both), 856,
         "The specified attribute <a1> was not found on host <h1>"},
        {"host not named", ATTR_ACTION_CREATE, fakes::replyWith(853, noHost), 853, ""},
        {"code without a body", ATTR_ACTION_CREATE, fakes::replyWith(851), 851, ""},
        {"cut body", ATTR_ACTION_CREATE, fakes::replyWith(853, both.substr(0, both.size() - 2)),
         ZJQE_XDR, ""},
        {"connection dropped", ATTR_ACTION_CREATE, fakes::dropConnection(), ZJQE_QWZ_LIB, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        qhb->script(fakes::QHB_HOST_ATTR, {c.answer});
        AttrReqPtr req = makeAttrReq({c.action, {"a1"}, {"h1"}});
        char *msg = nullptr;
        EXPECT_EQ(zjq_hostattr(req.get(), &msg), -1);
        EXPECT_EQ(zjqerrno, c.err);
        ASSERT_NE(msg, nullptr);
        EXPECT_STREQ(msg, c.msg);
        std::free(msg);
    }
}

TEST_F(HostAttrTest, ShowHandsOutTheFixtureAttributes) {
    const std::string body = fakes::attrInfoReplyBody(fixturePath("hostattr/info_reply.txt"));
    ASSERT_FALSE(body.empty());
    qhb->script(fakes::QHB_HOST_ATTR_INFO, {fakes::replyWith(0, body), fakes::replyWith(0, body)});
    // The request is sent as given: a show with a description is no check's
    // concern here.
    AttrReqPtr req = makeAttrReq({ATTR_ACTION_SHOW, {"gpu_fast"}, {}, "alice", "ignored"});
    attrInfoReply *reply = nullptr;
    ASSERT_EQ(zjq_hostattrinfo(req.get(), &reply), 0) << zjqerrno;
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(reply->attrNum, 2);
    const attrInfo &gpu = reply->attrInfos[0];
    EXPECT_STREQ(gpu.attrName, "gpu_fast");
    EXPECT_EQ(gpu.ttl, 3600);
    ASSERT_EQ(gpu.uNum, 2);
    EXPECT_STREQ(gpu.uHostInfos[0].creator, "alice");
    EXPECT_STREQ(gpu.uHostInfos[0].desc, "fast cards");
    EXPECT_EQ(attrNamesOf(gpu.uHostInfos[0].hosts, gpu.uHostInfos[0].hostNum),
              (std::vector<std::string>{"h1", "h2"}));
    EXPECT_EQ(gpu.uHostInfos[1].desc, nullptr);
    const attrInfo &ssd = reply->attrInfos[1];
    EXPECT_STREQ(ssd.attrName, "ssd");
    ASSERT_EQ(ssd.uNum, 1);
    EXPECT_EQ(ssd.uHostInfos[0].hostNum, 0);

    // A second show releases the first reply and hands out a new one.
    ASSERT_EQ(zjq_hostattrinfo(req.get(), &reply), 0);
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->attrNum, 2);
    freeAttrInfoReplyRec_(&reply);
    EXPECT_EQ(reply, nullptr);

    const std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].hdr.opcode, fakes::QHB_HOST_ATTR_INFO);
    const AttrSentReq sent = decodeAttrSent(seen[0]);
    ASSERT_TRUE(sent.ok);
    EXPECT_EQ(sent.action, ATTR_ACTION_SHOW);
    EXPECT_EQ(sent.user, "alice");
    EXPECT_EQ(sent.desc, "ignored");
}

TEST_F(HostAttrTest, ShowFailuresLeaveNoReply) {
    const std::string body = fakes::attrInfoReplyBody(fixturePath("hostattr/info_reply.txt"));
    ASSERT_FALSE(body.empty());
    struct Case {
        const char *what;
        fakes::QhbAction answer;
        int err;
    } cases[] = {
        {"nothing found", fakes::replyWith(854), 854},
        {"refused with a body", fakes::replyWith(855, fakes::attrErrReplyBody("a1", nullptr)), 855},
        {"cut reply", fakes::replyWith(0, body.substr(0, body.size() - 5)), ZJQE_XDR},
        {"empty reply", fakes::replyWith(0), ZJQE_XDR},
        {"connection dropped", fakes::dropConnection(), ZJQE_QWZ_LIB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A reply from an earlier show, released by the call.
        qhb->script(fakes::QHB_HOST_ATTR_INFO, {fakes::replyWith(0, body), c.answer});
        AttrReqPtr req = makeAttrReq({ATTR_ACTION_SHOW});
        attrInfoReply *reply = nullptr;
        ASSERT_EQ(zjq_hostattrinfo(req.get(), &reply), 0);
        EXPECT_EQ(zjq_hostattrinfo(req.get(), &reply), -1);
        EXPECT_EQ(zjqerrno, c.err);
        EXPECT_EQ(reply, nullptr);
    }
    attrInfoReply *reply = nullptr;
    EXPECT_EQ(zjq_hostattrinfo(nullptr, &reply), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    AttrReqPtr req = makeAttrReq({ATTR_ACTION_SHOW});
    EXPECT_EQ(zjq_hostattrinfo(req.get(), nullptr), -1);
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
}

TEST_F(HostAttrTest, ShowReplyInSmallPiecesOrCutShort) {
    const std::string body = fakes::attrInfoReplyBody(fixturePath("hostattr/info_reply.txt"));
    ASSERT_FALSE(body.empty());
    AttrReqPtr req = makeAttrReq({ATTR_ACTION_SHOW});
    attrInfoReply *reply = nullptr;
    qhb->setDelivery(fakes::inPieces(3));
    qhb->script(fakes::QHB_HOST_ATTR_INFO, {fakes::replyWith(0, body)});
    ASSERT_EQ(zjq_hostattrinfo(req.get(), &reply), 0) << zjqerrno;
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->attrNum, 2);
    EXPECT_STREQ(reply->attrInfos[1].uHostInfos[0].desc, "scratch disk");

    qhb->setDelivery(fakes::Delivery{});
    qhb->cutAnswers(fakes::QHB_HOST_ATTR_INFO, {fakes::QhbCut::InsideBody, 0});
    qhb->script(fakes::QHB_HOST_ATTR_INFO, {fakes::replyWith(0, body)});
    EXPECT_EQ(zjq_hostattrinfo(req.get(), &reply), -1);
    EXPECT_EQ(zjqerrno, ZJQE_QWZ_LIB);
    EXPECT_EQ(reply, nullptr);
}
