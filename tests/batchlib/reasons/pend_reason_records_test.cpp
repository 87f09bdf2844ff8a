// Tests of the pending reasons of a job as records.
#include "batchlib/reasons/pend_reason_records.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/records/str_ref_table.h"
#include "tests/fakes/log_capture.h"

namespace {

constexpr int RECS_TABLE = 3;
constexpr int RECS_NORMAL = 20;
constexpr int RECS_MEM = 30;
constexpr int RECS_JOB_RSRC = 31;
constexpr int RECS_LONG_HOST = 40;
constexpr int RECS_NONE = -1;

const std::string longHost(100, 'x');

int recsWord(int reason, int host = 0) {
    return (host << 16) | reason;
}

// A reply head whose shared-string table holds hosts h1..h4 (1..4), the
// queue "normal", the resources "mem" and "-job-" and a 100-character host.
class RecsReply {
  public:
    RecsReply() {
        const std::pair<int, std::string> strings[] = {{1, "h1"},
                                                       {2, "h2"},
                                                       {3, "h3"},
                                                       {4, "h4"},
                                                       {RECS_NORMAL, "normal"},
                                                       {RECS_MEM, "mem"},
                                                       {RECS_JOB_RSRC, "-job-"},
                                                       {RECS_LONG_HOST, longHost}};
        for (const auto &p : strings) texts_.push_back(p.second);
        for (std::size_t i = 0; i < texts_.size(); i++)
            entries_.push_back({strings[i].first, texts_[i].data()});
        table_ = {RECS_TABLE, static_cast<int>(entries_.size()), entries_.data()};
        head.numStrRefTables = 1;
        head.strRefTable = &table_;
        buildStrRefTab(&head);
    }
    ~RecsReply() { freeStrRefTabs(); }
    RecsReply(const RecsReply &) = delete;
    RecsReply &operator=(const RecsReply &) = delete;
    jobInfoHead head{};

  private:
    std::vector<std::string> texts_;
    std::vector<strRefEntry> entries_;
    StrRefTable table_{};
};

struct RecsEntry {
    int reason;
    int host;
    int rsrc;
    std::vector<int> objects;
};

// A job with reason words and, when entries are given, detailed information.
class RecsJob {
  public:
    RecsJob(std::vector<int> words, std::vector<RecsEntry> entries = {}, int numCandidates = 0,
            int mainReason = 0)
        : words_(std::move(words)) {
        rec.numPendReasons = static_cast<int>(words_.size());
        rec.pendReasons = words_.data();
        if (entries.empty())
            return;
        auto *info = static_cast<pendingReasonInfo *>(std::calloc(1, sizeof(pendingReasonInfo)));
        info->count = static_cast<int>(entries.size());
        info->entries =
            static_cast<reasonRefEntry *>(std::calloc(entries.size(), sizeof(reasonRefEntry)));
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
        info->strTableId = RECS_TABLE;
        rec.pendingReasonInfo = info;
    }
    ~RecsJob() { freePendingReasonInfo(rec.pendingReasonInfo); }
    RecsJob(const RecsJob &) = delete;
    RecsJob &operator=(const RecsJob &) = delete;
    jobInfoRec rec{};

  private:
    std::vector<int> words_;
};

// A record as plain values; "-" stands for a null text.
struct Rec {
    int reason;
    std::string message;
    std::string objects;
    std::string host;
    bool operator==(const Rec &) const = default;
};

std::string textOf(const char *t) {
    return t != nullptr ? t : "-";
}

Rec recOf(const reasonMessage &m) {
    return {m.reason, textOf(m.message), textOf(m.objects), textOf(m.host)};
}

std::vector<Rec> recsOf(const reasonMessage *array, int n) {
    std::vector<Rec> out;
    for (int i = 0; i < n; i++) out.push_back(recOf(array[i]));
    return out;
}

void PrintTo(const Rec &r, std::ostream *os) {
    *os << "{" << r.reason << ", \"" << r.message << "\", \"" << r.objects << "\", \"" << r.host
        << "\"}";
}

class PendReasonRecords : public ::testing::Test {
  protected:
    void SetUp() override { pendReasonLoadIndex = &builtIn_; }
    void TearDown() override { pendReasonLoadIndex = nullptr; }

  private:
    char n0_[5] = "r15s", n1_[4] = "r1m", n2_[5] = "r15m", n3_[3] = "ut", n4_[3] = "pg",
         n5_[3] = "io", n6_[3] = "ls", n7_[3] = "it", n8_[4] = "tmp", n9_[4] = "swp",
         n10_[4] = "mem";
    char *names_[11] = {n0_, n1_, n2_, n3_, n4_, n5_, n6_, n7_, n8_, n9_, n10_};
    loadIndexLog builtIn_{11, names_};
};

const char *RECS_CLOSED = "Closed by ZQV administrator";
const char *RECS_LOCKED = "Host is locked by ZQV administrator";

TEST_F(PendReasonRecords, EachReasonWordWordedSingly) {
    RecsJob job({recsWord(1), recsWord(1301, 2), recsWord(2005)});
    allLevelReasons *r = zjq_getAllLevelReason(&job.rec, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(recsOf(r->reasons, r->numReasons),
              (std::vector<Rec>{{1, " New job is waiting for scheduling;\n", "-", "-"},
                                {1301, std::string(" ") + RECS_CLOSED + ": 1 host;\n", "-", "-"},
                                {2005, " The paging rate (pg) is beyond threshold;\n", "-", "-"}}));
    EXPECT_EQ(r->mainReason.reason, -1);
    EXPECT_EQ(r->numCandReasons, 0);
    EXPECT_EQ(r->candReasons, nullptr);
    EXPECT_EQ(r->numNonCandReasons, 0);
    EXPECT_EQ(r->nonCandReasons, nullptr);

    // The head's detailed information is not read without a head.
    RecsReply reply;
    RecsJob detailed({recsWord(1)}, {{1301, 1, RECS_NONE, {}}}, 1, -1);
    r = zjq_getAllLevelReason(&detailed.rec, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->mainReason.reason, -1);
    EXPECT_EQ(r->numCandReasons, 0);
}

TEST_F(PendReasonRecords, MainReasonAndHostReasons) {
    RecsReply reply;
    const std::vector<RecsEntry> entries = {
        {1301, 1, RECS_NONE, {RECS_NORMAL}}, {2601, 2, RECS_MEM, {}}, {1302, 3, RECS_JOB_RSRC, {}}};
    const Rec e0{1301, RECS_CLOSED, "normal", "h1"};
    const Rec e1{2601, "Job's requirements for resource reservation not satisfied", "Resource: mem",
                 "h2"};
    const Rec e2{1302, RECS_LOCKED, "", "h3"};
    struct Case {
        const char *name;
        int mainReason;
        int numCandidates;
        Rec main;
        std::vector<Rec> cand;
        std::vector<Rec> nonCand;
    };
    const Case cases[] = {
        {"no suitable hosts",
         -1,
         2,
         {62, "There are no suitable hosts for the job", "-", "-"},
         {e0, e1},
         {e2}},
        {"main reason by number",
         -15,
         0,
         {5, "Migrating job is waiting for rescheduling", "-", "-"},
         {},
         {e0, e1, e2}},
        {"main reason is an entry", 1, 3, e1, {e0, e1, e2}, {}},
        {"candidates beyond the entries are the entries", 1, 9, e1, {e0, e1, e2}, {}},
        {"main reason entry beyond the entries stays empty",
         7,
         1,
         {-1, "-", "-", "-"},
         {e0},
         {e1, e2}},
        {"entries carry their host",
         -2,
         3,
         {1301, RECS_CLOSED, "Host: h1, normal", "-"},
         {{1301, RECS_CLOSED, "Host: h1, normal", "-"}},
         {{1301, RECS_CLOSED, "Host: h1, normal", "-"}}},
    };
    for (const Case &c : cases) {
        RecsJob job({recsWord(1)}, entries, c.numCandidates, c.mainReason);
        allLevelReasons *r = zjq_getAllLevelReason(&job.rec, &reply.head);
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(r->numReasons, 1) << c.name;
        EXPECT_EQ(recOf(r->mainReason), c.main) << c.name;
        EXPECT_EQ(recsOf(r->candReasons, r->numCandReasons), c.cand) << c.name;
        EXPECT_EQ(recsOf(r->nonCandReasons, r->numNonCandReasons), c.nonCand) << c.name;
        EXPECT_EQ(r->candReasons == nullptr, c.cand.empty()) << c.name;
        EXPECT_EQ(r->nonCandReasons == nullptr, c.nonCand.empty()) << c.name;
    }
}

TEST_F(PendReasonRecords, LaterCallsReuseAndGrowTheirStorage) {
    RecsReply reply;
    RecsJob big({recsWord(1), recsWord(2), recsWord(3), recsWord(4), recsWord(5)},
                {{1301, 1, RECS_NONE, {}},
                 {1302, 2, RECS_NONE, {}},
                 {1301, 3, RECS_NONE, {}},
                 {1302, 4, RECS_NONE, {}}},
                1, 0);
    RecsJob small({recsWord(3)}, {{1302, 4, RECS_NONE, {}}}, 1, 0);
    ASSERT_NE(zjq_getAllLevelReason(&small.rec, &reply.head), nullptr);
    allLevelReasons *r = zjq_getAllLevelReason(&big.rec, &reply.head);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->numReasons, 5);
    EXPECT_EQ(r->reasons[4].reason, 5);
    EXPECT_EQ(recsOf(r->nonCandReasons, r->numNonCandReasons),
              (std::vector<Rec>{{1302, RECS_LOCKED, "", "h2"},
                                {1301, RECS_CLOSED, "", "h3"},
                                {1302, RECS_LOCKED, "", "h4"}}));
    r = zjq_getAllLevelReason(&small.rec, &reply.head);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(recsOf(r->reasons, r->numReasons),
              (std::vector<Rec>{{3, " Job dependency condition not satisfied;\n", "-", "-"}}));
    EXPECT_EQ(recOf(r->mainReason), (Rec{1302, RECS_LOCKED, "", "h4"}));
    EXPECT_EQ(r->numNonCandReasons, 0);
    EXPECT_EQ(r->nonCandReasons, nullptr);
}

TEST_F(PendReasonRecords, SingleEntryMessage) {
    RecsReply reply;
    RecsJob job({recsWord(1)},
                {{1303, RECS_LONG_HOST, RECS_MEM, {RECS_NORMAL}}, {1301, RECS_NONE, RECS_NONE, {}}},
                2, 0);
    const pendingReasonInfo *info = job.rec.pendingReasonInfo;
    const reasonMessage *m = getReasonEntryMessage(&reply.head, info, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(recOf(*m), (Rec{1303, "Not enough job slot(s)", "Resource: mem, normal",
                              longHost.substr(0, 63)}));
    m = getReasonEntryMessage(&reply.head, info, 1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(recOf(*m), (Rec{1301, RECS_CLOSED, "", "-"}));

    LogCapture log;
    EXPECT_EQ(getReasonEntryMessage(&reply.head, info, 2), nullptr);
    EXPECT_EQ(getReasonEntryMessage(nullptr, info, 0), nullptr);
    EXPECT_EQ(getReasonEntryMessage(&reply.head, nullptr, 0), nullptr);
    EXPECT_TRUE(LogCapture::saw("zjq_pendreason_ex: The input parameters are invalid."));
}

TEST(ReasonMessageRecord, FreeAndCopy) {
    char msg[] = "text", obj[] = "objects";
    reasonMessage src{1301, msg, obj, nullptr};
    reasonMessage copy{};
    ASSERT_EQ(copyReasonMessage(&copy, &src), 0);
    EXPECT_EQ(copy.reason, 1301);
    EXPECT_STREQ(copy.message, "text");
    EXPECT_NE(copy.message, msg);
    EXPECT_STREQ(copy.objects, "objects");
    EXPECT_EQ(copy.host, nullptr);
    EXPECT_EQ(freeReasonMessage(&copy), 0);
    EXPECT_EQ(copy.reason, -1);
    EXPECT_EQ(copy.message, nullptr);
    EXPECT_EQ(copy.objects, nullptr);
    EXPECT_EQ(freeReasonMessage(&copy), 0);  // a second free does nothing

    LogCapture log;
    EXPECT_EQ(freeReasonMessage(nullptr), -1);
    EXPECT_TRUE(LogCapture::saw("freeReasonMessage: The input parameters are invalid."));
    EXPECT_EQ(copyReasonMessage(nullptr, &src), -1);
    EXPECT_EQ(copyReasonMessage(&copy, nullptr), -1);
    EXPECT_TRUE(LogCapture::saw("copyReasonMessage: The input parameters are invalid."));
    EXPECT_EQ(zjq_getAllLevelReason(nullptr, nullptr), nullptr);
    EXPECT_TRUE(LogCapture::saw("zjq_getAllLevelReason: The input parameters are invalid."));
}

}  // namespace
