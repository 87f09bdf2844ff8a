// Tests of the detailed pending-reason text at detail levels 0 to 3.
#include "batchlib/reasons/pend_reason_detail.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/records/str_ref_table.h"
#include "tests/fakes/log_capture.h"

namespace {

constexpr int TABLE = 7;
// String numbers of the reply's shared-string table: hosts h1..h9 are 1..9.
constexpr int NORMAL = 20;  // a queue
constexpr int ALICE = 21;   // a user
constexpr int NORMAL_AGAIN = 22;
constexpr int MEM = 30;
constexpr int JOB_RSRC = 31;  // "-job-"
constexpr int NONE = -1;

int word(int reason, int host = 0) {
    return (host << 16) | reason;
}

// A reply head with its own host names and one shared-string table; the
// lookup tables are built for the test and released after it.
class Reply {
  public:
    explicit Reply(bool hostNames = true, std::vector<std::pair<int, std::string>> extra = {}) {
        for (int h = 1; h <= 9; h++) add(h, "h" + std::to_string(h));
        add(NORMAL, "normal");
        add(ALICE, "alice");
        add(NORMAL_AGAIN, "normal");
        add(MEM, "mem");
        add(JOB_RSRC, "-job-");
        for (auto &e : extra) add(e.first, e.second);
        for (std::size_t i = 0; i < texts_.size(); i++)
            entries_.push_back({ids_[i], texts_[i].data()});
        table_ = {TABLE, static_cast<int>(entries_.size()), entries_.data()};
        head.numStrRefTables = 1;
        head.strRefTable = &table_;
        if (hostNames) {
            head.numHosts = 2;
            head.hostNames = own_;
        }
        buildStrRefTab(&head);
    }
    ~Reply() { freeStrRefTabs(); }
    Reply(const Reply &) = delete;
    Reply &operator=(const Reply &) = delete;

    jobInfoHead head{};

  private:
    void add(int id, std::string text) {
        ids_.push_back(id);
        texts_.push_back(std::move(text));
    }
    std::vector<int> ids_;
    std::vector<std::string> texts_;
    std::vector<strRefEntry> entries_;
    StrRefTable table_{};
    char nameA_[3] = "hA", nameB_[3] = "hB";
    char *own_[2] = {nameA_, nameB_};
};

// One detailed entry: reason, host string, resource string, object strings.
struct Entry {
    int reason;
    int host;
    int rsrc;
    std::vector<int> objects;
};

// A pending job with reason words and, unless told otherwise, detailed
// information; the information is freed with the job.
class Job {
  public:
    Job(std::vector<Entry> entries, int numCandidates, int mainReason,
        std::vector<int> words = {word(1)})
        : words_(std::move(words)) {
        rec.jobId = 4294967301LL;
        rec.numPendReasons = static_cast<int>(words_.size());
        rec.pendReasons = words_.data();
        auto *info = static_cast<pendingReasonInfo *>(std::calloc(1, sizeof(pendingReasonInfo)));
        info->count = static_cast<int>(entries.size());
        info->entries =
            static_cast<reasonRefEntry *>(std::calloc(entries.size() + 1, sizeof(reasonRefEntry)));
        for (std::size_t i = 0; i < entries.size(); i++) {
            reasonRefEntry &e = info->entries[i];
            e.reasonId = entries[i].reason;
            e.hostStrId = entries[i].host;
            e.rsrcStrId = entries[i].rsrc;
            e.count = static_cast<int>(entries[i].objects.size());
            if (e.count > 0) {
                e.ids = static_cast<int *>(std::calloc(entries[i].objects.size(), sizeof(int)));
                std::memcpy(e.ids, entries[i].objects.data(), e.count * sizeof(int));
            }
        }
        info->numCandidates = numCandidates;
        info->mainReason = mainReason;
        info->strTableId = TABLE;
        rec.pendingReasonInfo = info;
    }
    // A job from an older master: reason words only.
    explicit Job(std::vector<int> words) : words_(std::move(words)) {
        rec.jobId = 4294967301LL;
        rec.numPendReasons = static_cast<int>(words_.size());
        rec.pendReasons = words_.data();
    }
    ~Job() { freePendingReasonInfo(rec.pendingReasonInfo); }
    Job(const Job &) = delete;
    Job &operator=(const Job &) = delete;

    jobInfoRec rec{};

  private:
    std::vector<int> words_;
};

class PendReasonDetail : public ::testing::Test {
  protected:
    void SetUp() override {
        pendReasonCacheTotal = 0;
        // The built-in names stand in for the cluster's, so no daemon is asked.
        pendReasonLoadIndex = &builtIn_;
    }
    void TearDown() override { pendReasonLoadIndex = nullptr; }

  private:
    char n0_[5] = "r15s", n1_[4] = "r1m", n2_[5] = "r15m", n3_[3] = "ut", n4_[3] = "pg",
         n5_[3] = "io", n6_[3] = "ls", n7_[3] = "it", n8_[4] = "tmp", n9_[4] = "swp",
         n10_[4] = "mem";
    char *names_[11] = {n0_, n1_, n2_, n3_, n4_, n5_, n6_, n7_, n8_, n9_, n10_};
    loadIndexLog builtIn_{11, names_};
};

const char *CLOSED = "Closed by ZQV administrator";
const char *LOCKED = "Host is locked by ZQV administrator";
const char *SLOTS = "Not enough job slot(s)";

std::string s(const char *a) {
    return a;
}

// Five host-level entries: three candidates (two of one reason) and two
// non-candidates of one reason.
const std::vector<Entry> mixed = {
    {1301, 1, NONE, {NORMAL}}, {1302, 2, NONE, {}}, {1301, 3, NONE, {NORMAL}},
    {1303, 4, NONE, {}},       {1303, 5, NONE, {}},
};

TEST_F(PendReasonDetail, TextsByLevel) {
    const std::string candTitle5 = " Candidate host pending reasons (3 of 5 hosts):\n";
    const std::string candLines =
        "   " + s(CLOSED) + " (normal): h1, h3;\n   " + s(LOCKED) + ": h2;\n";
    struct Case {
        const char *name;
        int level;
        std::vector<Entry> entries;
        int numCandidates;
        int mainReason;
        bool hostNames;
        std::string text;
    };
    const Case cases[] = {
        {"level 1 gathers the hosts of one reason, resource and objects",
         1,
         {{1301, 1, NONE, {NORMAL}},
          {1301, 2, NONE, {NORMAL}},
          {1302, 3, NONE, {}},
          {1301, 3, NONE, {NORMAL}}},
         4,
         0,
         true,
         " " + s(CLOSED) + " (normal): h1, h2, h3;\n " + s(LOCKED) + ": h3;\n"},
        {"level 1 without host names counts the hosts",
         1,
         {{1301, 1, NONE, {NORMAL}},
          {1301, 2, NONE, {NORMAL}},
          {1302, 3, NONE, {}},
          {1301, 3, NONE, {NORMAL}}},
         4,
         0,
         false,
         " " + s(CLOSED) + " (normal): 3 hosts;\n " + s(LOCKED) + ": 1 host;\n"},
        {"different objects, resource or order of objects are separate lines",
         1,
         {{1301, 1, NONE, {NORMAL}},
          {1301, 2, NONE, {ALICE}},
          {1301, 3, MEM, {NORMAL}},
          {1301, 4, NONE, {NORMAL, ALICE}},
          {1301, 5, NONE, {ALICE, NORMAL}}},
         5,
         0,
         true,
         " " + s(CLOSED) + " (normal): h1;\n " + s(CLOSED) + " (alice): h2;\n " + s(CLOSED) +
             " (Resource: mem, normal): h3;\n " + s(CLOSED) + " (normal, alice): h4;\n " +
             s(CLOSED) + " (alice, normal): h5;\n"},
        {"level 1 without suitable hosts has no host groups",
         1,
         {{1301, 1, NONE, {NORMAL}}, {1303, 2, NONE, {}}},
         0,
         -1,
         true,
         " " + s(CLOSED) + " (normal);\n " + s(SLOTS) + ";\n"},
        {"entries carrying their host name it among the objects",
         1,
         {{1301, 1, NONE, {NORMAL}}, {1301, 2, NONE, {NORMAL}}},
         2,
         -2,
         true,
         " " + s(CLOSED) + " (Host: h1, normal);\n " + s(CLOSED) + " (Host: h2, normal);\n"},
        {"host in the objects at level 3 has no sections",
         3,
         {{1301, 1, NONE, {NORMAL}}, {1303, 2, NONE, {}}},
         1,
         -2,
         true,
         " " + s(CLOSED) + " (Host: h1, normal);\n " + s(SLOTS) + " (Host: h2);\n"},
        {"reservation reason names its resource",
         1,
         {{2601, 1, MEM, {}}},
         1,
         0,
         true,
         " Job's requirements for resource reservation not satisfied (Resource: mem): h1;\n"},
        {"resource of another reason",
         1,
         {{1303, 1, MEM, {NORMAL}}},
         1,
         0,
         true,
         " " + s(SLOTS) + " (Resource: mem, normal): h1;\n"},
        {"the job resource is no object",
         1,
         {{1303, 1, JOB_RSRC, {}}},
         1,
         0,
         true,
         " " + s(SLOTS) + ": h1;\n"},
        {"level 2 keeps only the candidate section", 2, mixed, 3, 0, true, candTitle5 + candLines},
        {"level 3 adds the non-candidate section", 3, mixed, 3, 0, true,
         candTitle5 + candLines + "\n Non-candidate host pending reasons (2 of 5 hosts):\n   " +
             s(SLOTS) + ": h4, h5;\n"},
        {"level 3 without host names", 3, mixed, 3, 0, false,
         candTitle5 + "   " + s(CLOSED) + " (normal): 2 hosts;\n   " + s(LOCKED) +
             ": 1 host;\n\n Non-candidate host pending reasons (2 of 5 hosts):\n   " + s(SLOTS) +
             ": 2 hosts;\n"},
        {"level 3 with every host a candidate; equal groups keep their order", 3, mixed, 5, 0, true,
         " Candidate host pending reasons (5 of 5 hosts):\n   " + s(CLOSED) +
             " (normal): h1, h3;\n   " + s(SLOTS) + ": h4, h5;\n   " + s(LOCKED) +
             ": h2;\n\n Non-candidate host pending reasons (0 of 5 hosts).\n"},
        {"level 3 with no candidate", 3, mixed, 0, 0, true,
         " Candidate host pending reasons (0 of 5 hosts):\n\n Non-candidate host pending reasons "
         "(5 of 5 hosts):\n   " +
             s(CLOSED) + " (normal): h1, h3;\n   " + s(SLOTS) + ": h4, h5;\n   " + s(LOCKED) +
             ": h2;\n"},
        {"level 2 without suitable hosts gives the empty candidate title", 2, mixed, 0, -1, true,
         " Candidate host pending reasons (0 of 5 hosts).\n"},
        {"level 3 without suitable hosts: non-candidates only", 3, mixed, 0, -1, true,
         " Candidate host pending reasons (0 of 5 hosts).\n\n Non-candidate host pending reasons "
         "(5 of 5 hosts):\n   " +
             s(CLOSED) + " (normal): h1, h3;\n   " + s(SLOTS) + ": h4, h5;\n   " + s(LOCKED) +
             ": h2;\n"},
        // With no table in use the lines must still be separated.
        {"level 3 without suitable hosts and all candidates",
         3,
         {{1301, 1, NONE, {NORMAL}}, {1302, 2, NONE, {}}},
         2,
         -1,
         true,
         " " + s(CLOSED) + " (normal): h1;\n " + s(LOCKED) + ": h2;\n"},
        {"groups of 1, 4 and 2 hosts are written largest first",
         2,
         {{1304, 1, NONE, {}},
          {1301, 2, NONE, {}},
          {1301, 3, NONE, {}},
          {1301, 4, NONE, {}},
          {1301, 5, NONE, {}},
          {1302, 6, NONE, {}},
          {1302, 7, NONE, {}}},
         7,
         0,
         true,
         " Candidate host pending reasons (7 of 7 hosts):\n   " + s(CLOSED) +
             ": h2, h3, h4, h5;\n   " + s(LOCKED) + ": h6, h7;\n   Dispatch windows closed: h1;\n"},
        {"one entry says host",
         3,
         {{1301, 1, NONE, {}}},
         1,
         0,
         true,
         " Candidate host pending reasons (1 of 1 host):\n   " + s(CLOSED) +
             ": h1;\n\n Non-candidate host pending reasons (0 of 1 host).\n"},
        {"main reason given by number still groups candidates", 2, mixed, 3, -15, true,
         candTitle5 + candLines},
    };
    for (const Case &c : cases) {
        Reply reply(c.hostNames);
        Job job(c.entries, c.numCandidates, c.mainReason);
        EXPECT_EQ(zjq_pendreason_ex(c.level, &job.rec, &reply.head, -1), c.text) << c.name;
    }
}

TEST_F(PendReasonDetail, ClassicTextWhereDetailsCannotBeUsed) {
    Reply reply;
    const std::vector<int> words = {word(1), word(1301, 2)};
    const std::string withHead = " New job is waiting for scheduling;\n " + s(CLOSED) + ": hB;\n";
    const std::string noHead = " New job is waiting for scheduling;\n " + s(CLOSED) + ": 1 host;\n";
    struct Case {
        const char *name;
        int level;
        std::vector<Entry> entries;
        bool withHead;
        std::string text;
    };
    const Case cases[] = {
        {"level 0", 0, mixed, true, withHead},
        {"no head", 2, mixed, false, noHead},
        {"no entries", 3, {}, true, withHead},
        {"first entry without a reason",
         1,
         {{0, 1, NONE, {}}, {1301, 2, NONE, {}}},
         true,
         withHead},
    };
    for (const Case &c : cases) {
        Job job(c.entries, 1, 0, words);
        EXPECT_EQ(zjq_pendreason_ex(c.level, &job.rec, c.withHead ? &reply.head : nullptr, -1),
                  c.text)
            << c.name;
        EXPECT_EQ(job.rec.pendingReasonInfo->text, nullptr) << c.name;
    }
}

TEST_F(PendReasonDetail, OlderMasterIsNotedAtDebugLevel) {
    Reply reply;
    Job job(std::vector<int>{word(1301, 1)});
    const std::string note =
        "zjq_pendreason_ex: This function dose not support analyzing the pending reason info "
        "from old QHB(Job Id: 4294967301). The old api will be used instead.";
    LogCapture log;
    EXPECT_EQ(zjq_pendreason_ex(2, &job.rec, &reply.head, -1), " " + s(CLOSED) + ": hA;\n");
    EXPECT_TRUE(LogCapture::saw(note));
    // The note is written at LOG_DEBUG2: with that level masked it is gone.
    LogCapture::lines().clear();
    logMask &= ~(1u << LOG_DEBUG2);
    zjq_pendreason_ex(2, &job.rec, &reply.head, -1);
    EXPECT_FALSE(LogCapture::saw("old QHB"));
    logMask = 0xffffffffu;
    LogCapture::lines().clear();
    EXPECT_EQ(zjq_pendreason_ex(0, &job.rec, &reply.head, -1), " " + s(CLOSED) + ": hA;\n");
    EXPECT_FALSE(LogCapture::saw("old QHB"));
}

TEST_F(PendReasonDetail, FirstTextIsCachedWithinTheBudget) {
    Reply reply;
    Job job(mixed, 3, 0);
    std::string level1 = zjq_pendreason_ex(1, &job.rec, &reply.head, -1);
    ASSERT_NE(job.rec.pendingReasonInfo->text, nullptr);
    EXPECT_EQ(level1, job.rec.pendingReasonInfo->text);
    EXPECT_EQ(pendReasonCacheTotal, static_cast<std::int64_t>(level1.size()));
    // Any later level gives the first text, from the job's cache.
    EXPECT_EQ(zjq_pendreason_ex(3, &job.rec, &reply.head, -1), job.rec.pendingReasonInfo->text);
    EXPECT_EQ(pendReasonCacheTotal, static_cast<std::int64_t>(level1.size()));

    // A text that would bring the total to the budget is returned, not kept.
    Job full(mixed, 3, 0);
    pendReasonCacheTotal = PEND_REASON_CACHE_LIMIT - static_cast<std::int64_t>(level1.size());
    EXPECT_EQ(zjq_pendreason_ex(1, &full.rec, &reply.head, -1), level1);
    EXPECT_EQ(full.rec.pendingReasonInfo->text, nullptr);
    EXPECT_EQ(pendReasonCacheTotal,
              PEND_REASON_CACHE_LIMIT - static_cast<std::int64_t>(level1.size()));
    std::string level2 = zjq_pendreason_ex(2, &full.rec, &reply.head, -1);
    EXPECT_EQ(level2.rfind(" Candidate host pending reasons (3 of 5 hosts):\n", 0), 0u);

    // The title-only text is not cached either.
    pendReasonCacheTotal = 0;
    Job none(mixed, 0, -1);
    zjq_pendreason_ex(2, &none.rec, &reply.head, -1);
    EXPECT_EQ(none.rec.pendingReasonInfo->text, nullptr);
}

TEST_F(PendReasonDetail, SiteMessagesComeFirst) {
    std::string closed = "Closed for maintenance", memMsg = "Memory is kept for the night shift";
    h_initTab(&reasonMsgTab, 17);
    h_addEnt_(&reasonMsgTab, "1301", nullptr)->data = closed.data();
    h_initTab(&rsrcMsgTab, 17);
    h_addEnt_(&rsrcMsgTab, "mem", nullptr)->data = memMsg.data();
    {
        Reply reply;
        Job job({{1301, 1, NONE, {NORMAL}},
                 {2601, 2, MEM, {}},
                 {1303, 3, MEM, {}},
                 {2601, 4, JOB_RSRC, {}}},
                4, 0);
        EXPECT_EQ(zjq_pendreason_ex(1, &job.rec, &reply.head, -1),
                  " " + closed + " (normal): h1;\n " + memMsg + ": h2;\n " + s(SLOTS) +
                      " (Resource: mem): h3;\n Job's requirements for resource reservation not "
                      "satisfied (Resource: -job-): h4;\n");
    }
    freeMsgTabs();
}

TEST_F(PendReasonDetail, SameLineTwiceIsIgnoredWithoutSpillingIntoTheNext) {
    // Two objects that read alike give the same counted line: the second is
    // dropped with a warning and the next line starts clean.
    Reply reply(false);
    Job job({{1301, 1, NONE, {NORMAL}}, {1301, 2, NONE, {NORMAL_AGAIN}}, {1302, 3, NONE, {}}}, 3,
            0);
    LogCapture log;
    EXPECT_EQ(zjq_pendreason_ex(2, &job.rec, &reply.head, -1),
              " Candidate host pending reasons (3 of 3 hosts):\n   " + s(CLOSED) +
                  " (normal): 1 host;\n   " + s(LOCKED) + ": 1 host;\n");
    EXPECT_TRUE(LogCapture::saw("getHostListInfo: Reason message already exists. Ignored."));
}

TEST_F(PendReasonDetail, LongTextsGrowTheirBuffers) {
    // 300 lines of one host each outgrow the first message buffer; a host
    // name far longer than the room kept per name is written whole.
    const std::string longName(300, 'L');
    std::vector<std::pair<int, std::string>> extra = {{100, longName}};
    std::vector<Entry> entries;
    std::string want;
    for (int i = 0; i < 300; i++) {
        int host = 200 + i;
        extra.emplace_back(host, "node-with-a-rather-long-name-" + std::to_string(i));
        entries.push_back({1301, host, NONE, {NORMAL}});
        want += " " + s(CLOSED) + " (Host: node-with-a-rather-long-name-" + std::to_string(i) +
                ", normal);\n";
    }
    {
        Reply reply(true, extra);
        Job job(entries, 300, -2);
        EXPECT_EQ(zjq_pendreason_ex(1, &job.rec, &reply.head, -1), want);

        Job longHost({{1301, 100, NONE, {}}, {1301, 1, NONE, {}}}, 2, 0);
        EXPECT_EQ(zjq_pendreason_ex(1, &longHost.rec, &reply.head, -1),
                  " " + s(CLOSED) + ": " + longName + ", h1;\n");
    }
}

TEST_F(PendReasonDetail, EntryPointsKeepTheirOwnBuffers) {
    Reply reply;
    Job first({{1301, 1, NONE, {}}}, 1, 0);
    Job second({{1302, 2, NONE, {}}}, 1, 0);
    pendReasonCacheTotal = PEND_REASON_CACHE_LIMIT;  // nothing cached: static buffers only
    const char *a = zjq_pendreason_ex(1, &first.rec, &reply.head, -1);
    const char *b = zjq_pendreason_ex_qhb(1, &second.rec, &reply.head, -1, nullptr);
    EXPECT_EQ(std::string(a), " " + s(CLOSED) + ": h1;\n");
    EXPECT_EQ(std::string(b), " " + s(LOCKED) + ": h2;\n");
}

TEST_F(PendReasonDetail, BadArguments) {
    Reply reply;
    Job job(mixed, 3, 0);
    LogCapture log;
    EXPECT_STREQ(zjq_pendreason_ex(1, nullptr, &reply.head, -1), "");
    EXPECT_STREQ(zjq_pendreason_ex(4, &job.rec, &reply.head, -1), "");
    EXPECT_STREQ(zjq_pendreason_ex(-1, &job.rec, &reply.head, -1), "");
    EXPECT_TRUE(LogCapture::saw("zjq_pendreason_ex: The input parameters are invalid."));
    EXPECT_STREQ(zjq_pendreason_ex_qhb(5, &job.rec, &reply.head, -1, nullptr), "");
    EXPECT_TRUE(LogCapture::saw("zjq_pendreason_ex_qhb: The input parameters are invalid."));
    EXPECT_EQ(job.rec.pendingReasonInfo->text, nullptr);

    reasonMsgBuffer empty{};
    EXPECT_EQ(ensureEnoughMemForReasonMsg(10, &empty), -1);
    EXPECT_EQ(allocMemForReasonMsg(1, &reply.head, nullptr, &empty), -1);
    EXPECT_EQ(getHostListInfo(&reply.head, job.rec.pendingReasonInfo, 0, &empty), -1);
    EXPECT_EQ(onlyPutCandidateTitleMsg(nullptr, &empty), -1);
    EXPECT_EQ(puthostReasonsIntoMsg(job.rec.pendingReasonInfo, nullptr), -1);
    EXPECT_FALSE(LogCapture::saw("hasSameSchedObj"));
    EXPECT_EQ(hasSameSchedObj(nullptr, &job.rec.pendingReasonInfo->entries[0]), -1);
    EXPECT_TRUE(LogCapture::saw("hasSameSchedObj: A valid input parameter is expected."));
    EXPECT_EQ(compareHostReason(nullptr, nullptr), 0);
}

TEST(PendReasonHelpers, SameObjectsAndGroupOrder) {
    int ab[] = {1, 2}, ba[] = {2, 1}, a[] = {1};
    reasonRefEntry eAb{ab, 2, -1, 1, 1301}, eBa{ba, 2, -1, 2, 1301}, eA{a, 1, -1, 3, 1301},
        none{nullptr, 0, -1, 4, 1301}, none2{nullptr, 0, 5, 5, 1302};
    reasonRefEntry eAb2 = eAb;
    struct Case {
        const reasonRefEntry *x;
        const reasonRefEntry *y;
        int same;
    };
    const Case cases[] = {
        {&eAb, &eAb2, 1}, {&eAb, &eBa, 0}, {&eAb, &eA, 0}, {&none, &none2, 1}, {&eA, &none, 0},
    };
    for (const Case &c : cases) EXPECT_EQ(hasSameSchedObj(c.x, c.y), c.same);

    hostGroupRecord small{1, nullptr}, big{4, nullptr}, big2{4, nullptr};
    const hostGroupRecord *pSmall = &small, *pBig = &big, *pBig2 = &big2;
    EXPECT_EQ(compareHostReason(&pSmall, &pBig), 1);
    EXPECT_EQ(compareHostReason(&pBig, &pSmall), -1);
    EXPECT_EQ(compareHostReason(&pBig, &pBig2), -1);
}

}  // namespace
