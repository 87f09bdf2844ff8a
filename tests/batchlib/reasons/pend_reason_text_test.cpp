// Tests of the classic pending-reason text of reason words and of the
// wording of load-index, reservation and limit reasons.
#include "batchlib/reasons/pend_reason_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/resources.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Packs a word with the host number in the bits from 16 up and the reason code in the low 16. Host
// 0 makes a job-level word, so textWord(1301, 2) is 2 * 65536 + 1301 = 132373. A code above 65535
// would spill into the host part.
int textWord(int reason, int host = 0) {
    return (host << 16) | reason;
}

// Nothing may write through the result, because string literals are read-only. The cast is needed
// since the name tables hold plain char pointers.
char *str(const char *text) {
    return const_cast<char *>(text);
}

// The order of the names matters, since a reason code selects a name by its position: 2005 lies 4
// past 2001 and so means names[4], "pg". The table points into the same object, which must outlive
// the calls that use it.
struct BuiltInNames {
    char *names[11] = {str("r15s"), str("r1m"), str("r15m"), str("ut"),  str("pg"), str("io"),
                       str("ls"),   str("it"),  str("tmp"),  str("swp"), str("mem")};
    loadIndexLog ld{11, names};
};

// A reply head with its own host names a..e and one cluster list x, y.
struct Head {
    // Host numbers in reason words count from 1, so host 2 is own[1], "b".
    char *own[5] = {str("a"), str("b"), str("c"), str("d"), str("e")};
    char *cluster0[2] = {str("x"), str("y")};
    char **clusters[1] = {cluster0};
    // With two names in the list, hosts 1 and 2 read as x and y, and hosts 3 and 4 lie outside it.
    int clusterCounts[1] = {2};
    jobInfoHead head{};
    // The head stores pointers to this object's own arrays, so it is valid only as long as the
    // object, and a copied Head would still point into the first one.
    Head() {
        head.numHosts = 5;
        head.hostNames = own;
        head.numStrLists = 1;
        head.strListCounts = clusterCounts;
        head.strLists = clusters;
    }
};

// Fills the custom tables of the last reply for one test.
class TextCustomMessages {
  public:
    // The pairs are moved into members before the tables are filled, because the tables keep
    // pointers into these strings. The tables are process-wide, so only one such object should be
    // alive at a time.
    TextCustomMessages(std::vector<std::pair<std::string, std::string>> reasons,
                       std::vector<std::pair<std::string, std::string>> resources)
        : reasons_(std::move(reasons)), resources_(std::move(resources)) {
        fill(&reasonMsgTab, reasons_);
        fill(&rsrcMsgTab, resources_);
    }
    // The destructor body runs before the members are destroyed, so the tables are released while
    // the strings they point to still exist.
    ~TextCustomMessages() { freeMsgTabs(); }
    // A copy would release the same global tables a second time, so copying is ruled out.
    TextCustomMessages(const TextCustomMessages &) = delete;
    TextCustomMessages &operator=(const TextCustomMessages &) = delete;

  private:
    static void fill(hTab *tab, std::vector<std::pair<std::string, std::string>> &pairs) {
        // An empty list leaves its table uninitialised, so a test sees no custom messages of that
        // kind.
        if (pairs.empty())
            return;
        h_initTab(tab, 17);
        // The entry takes the address of the message text and not a duplicate, which is why the
        // pairs come by reference and must not change while the table is in use.
        for (auto &p : pairs) h_addEnt_(tab, p.first.c_str(), nullptr)->data = p.second.data();
    }
    std::vector<std::pair<std::string, std::string>> reasons_;
    std::vector<std::pair<std::string, std::string>> resources_;
};

// Takes the word count from the vector and returns the text as a std::string, so the result stays
// intact when a later call produces another text.
std::string pendText(std::vector<int> words, const jobInfoHead *head, const loadIndexLog *ld,
                     int cluster) {
    return zjq_pendreason(static_cast<int>(words.size()), words.data(), head, ld, cluster);
}

TEST(PendReasonText, HostLevelReasonsAreGatheredPerHostList) {
    Head h;
    BuiltInNames n;
    // Hosts are listed in the order of their words and not sorted: 2, 5, 3 gives "b, e, c". The
    // words of code 1301 share one line, and the job-level word 1 gets its own line with no host
    // part.
    const std::vector<int> gathered = {textWord(1), textWord(1301, 2), textWord(1301, 5),
                                       textWord(1301, 3)};
    struct Case {
        const char *name;
        std::vector<int> words;
        const jobInfoHead *head;
        // -1 selects the head's own host names, and 0 selects its first cluster list. With 3,
        // beyond the single list, there are no names to use and the hosts are just counted.
        int cluster;
        std::string text;
    };
    // In the first case on a cluster list, host 1 is x, while host 4 exceeds the list's two names
    // and is counted, giving "x, 1 remoteHost". If no host can be named, the count stands alone. A
    // word with host 0 adds neither a name nor a count to a reason that has hosts.
    const Case cases[] = {
        {"own host names", gathered, &h.head, -1,
         " New job is waiting for scheduling;\n Closed by ZQV administrator: b, e, c;\n"},
        {"no head counts hosts", gathered, nullptr, -1,
         " New job is waiting for scheduling;\n Closed by ZQV administrator: 3 hosts;\n"},
        {"no head, one host",
         {textWord(1301, 4)},
         nullptr,
         -1,
         " Closed by ZQV administrator: 1 host;\n"},
        {"cluster list with a remote host",
         {textWord(1302, 1), textWord(1302, 4)},
         &h.head,
         0,
         " Host is locked by ZQV administrator: x, 1 remoteHost;\n"},
        {"cluster list, remote hosts only",
         {textWord(1302, 4), textWord(1302, 3)},
         &h.head,
         0,
         " Host is locked by ZQV administrator: 2 remoteHost;\n"},
        {"cluster beyond the head's lists counts hosts",
         {textWord(1302, 1), textWord(1302, 2)},
         &h.head,
         3,
         " Host is locked by ZQV administrator: 2 hosts;\n"},
        {"job-level word of a gathered reason adds nothing",
         {textWord(1301, 2), textWord(1301), textWord(1301, 1)},
         &h.head,
         -1,
         " Closed by ZQV administrator: b, a;\n"},
        {"own host beyond the list is counted as remote",
         {textWord(1301, 1), textWord(1301, 9)},
         &h.head,
         -1,
         " Closed by ZQV administrator: a, 1 remoteHost;\n"},
        {"1014 and zero words are skipped",
         {textWord(1014), 0, textWord(1014, 2), textWord(2)},
         &h.head,
         -1,
         " Job has a specified start time;\n"},
    };
    for (const Case &c : cases) {
        std::vector<int> words = c.words;
        EXPECT_EQ(pendText(words, c.head, &n.ld, c.cluster), c.text) << c.name;
        EXPECT_EQ(words, c.words) << c.name << ": the caller's words changed";
    }
}

TEST(PendReasonText, WordingOfReasonFamilies) {
    BuiltInNames n;
    struct Case {
        int word;
        std::string text;  // the line of the word
    };
    // The resource comes from the distance to the family's first code: 2303 is 2 past 2301 and
    // gives "r15m", 4409 is 8 past 4401 and gives "tmp". The limit families read "slot" at index
    // 0, where the name table has "r15s".
    const Case cases[] = {
        {textWord(2005), " The paging rate (pg) is beyond threshold;\n"},
        {textWord(2303), " Queue requirements for reserving resource (r15m) not satisfied ;\n"},
        {textWord(2611), " Job requirements for reserving resource (mem) not satisfied;\n"},
        {textWord(3201),
         " Resource (slot) limit defined on user or user group has been reached;\n"},
        {textWord(4409),
         " Resource (tmp) limit defined on host(s) and/or host group has been reached;\n"},
        {textWord(7709),
         " Resource (swp) limit defined on application project has been reached;\n"},
        {textWord(6400), " Resource (slot) limit defined on license project has been reached;\n"},
        {textWord(7105), " Job requirements for threshold of resource (pg) not satisfied;\n"},
        {textWord(10012), " External load index is beyond threshold;\n"},
        {textWord(8001), " External load index is beyond threshold;\n"},
        {textWord(4751),
         " ELIGIBLE_PEND_JOBS defined for the user or user group has been reached;\n"},
        {textWord(4752, 1),
         " ELIGIBLE_PEND_JOBS defined for the queue has been reached: 1 host;\n"},
        {textWord(4751, 2),
         " ELIGIBLE_PEND_JOBS defined for the user or user group has been reached: 1 host;\n"},
        {textWord(4701), " JOBS limit defined for the user or user group has been reached;\n"},
        {textWord(4804), " FWD_TASKS limit defined for remote cluster has been reached;\n"},
        {textWord(4707, 1), " JOBS limit defined for the application has been reached: 1 host;\n"},
        {textWord(11500), " Unknown pending reason code <11500>;\n"},
        {textWord(20007), " Customized pending reason number 20007;\n"},
        // A limit family has no wording for index 1; the host form says so.
        {textWord(3202, 1), " Unknown suspending reason code <3202>: 1 host;\n"},
    };
    // There is no head here, so a word with a host ends in ": 1 host". The mask drops the host
    // from the failure label: textWord(4752, 1) is 70288 but is shown as 4752.
    for (const Case &c : cases)
        EXPECT_EQ(pendText({c.word}, nullptr, &n.ld, 0), c.text) << (c.word & 0xffff);
}

// The first word leaves a text behind on purpose. If that text were not cleared before the second
// word, its line would show the paging rate again instead of the bare " ;".
TEST(PendReasonText, ReasonWithoutWordingDoesNotRepeatThePreviousText) {
    BuiltInNames n;
    // Family 6000 has no built-in text for index 0.
    EXPECT_EQ(pendText({textWord(2005), textWord(6000)}, nullptr, &n.ld, 0),
              " The paging rate (pg) is beyond threshold;\n ;\n");
}

TEST(PendReasonText, ExternalIndexIsWordedFromItsName) {
    // Indexes 0 to 10 are the built-in names, so "scratch" at 11 and "licA" at 12 are the external
    // ones.
    char *names[13] = {str("r15s"), str("r1m"),     str("r15m"), str("ut"),  str("pg"),
                       str("io"),   str("ls"),      str("it"),   str("tmp"), str("swp"),
                       str("mem"),  str("scratch"), str("licA")};
    loadIndexLog ld{13, names};
    // Both codes lead to index 12: 2013 is 12 past 2001 and 3213 is 12 past 3201. The host number
    // in the second word adds the count.
    EXPECT_EQ(pendText({textWord(2013), textWord(3213, 2)}, nullptr, &ld, 0),
              " External load index (licA) is beyond threshold;\n"
              " Resource (licA) limit defined on user or user group has been reached: 1 host;\n");
    char buf[REASON_TEXT_MAX];
    EXPECT_STREQ(
        getExtLoadIndexReasonText(buf, 11, 6000, &ld),
        "Resource (scratch) reserved for SLA guarantees, or not enough resources available");
    // 9 is not a family with a wording of its own, so the general sentence is used although index
    // 11 has a name.
    EXPECT_STREQ(getExtLoadIndexReasonText(buf, 11, 9, &ld),
                 "External load index is beyond threshold");
    // Index 13 is one past the last of the 13 names and must fall back to the general sentence
    // instead of reading beyond the array.
    EXPECT_STREQ(getExtLoadIndexReasonText(buf, 13, 2001, &ld),
                 "External load index is beyond threshold");
    EXPECT_STREQ(getExtLoadIndexReasonText(buf, 11, 2001, nullptr),
                 "External load index is beyond threshold");
    // For 4751 the result is an empty string, not the general sentence.
    EXPECT_STREQ(getExtLoadIndexReasonText(buf, 11, 4751, &ld), "");
}

TEST(PendReasonText, CustomMessagesOfFamiliesAndLimits) {
    BuiltInNames n;
    {
        // Resource messages are keyed by resource name: 2611 means index 10, "mem". The braces end
        // this object's life, and with it the table contents, before the next block fills its own.
        TextCustomMessages custom({}, {{"mem", "Site memory is being reserved"}});
        EXPECT_EQ(pendText({textWord(2611)}, nullptr, &n.ld, 0),
                  " Site memory is being reserved;\n");
        // Outside the reservation family the resource message does not apply.
        EXPECT_EQ(pendText({textWord(2011)}, nullptr, &n.ld, 0),
                  " The available memory (mem) is low;\n");
    }
    {
        // Reason messages are keyed by the code in decimal. 2611 finds the message of its family's
        // first code, 2601, and gets the resource name added, while 4702 matches its own key and
        // is printed as given.
        TextCustomMessages custom({{"2601", "Site reservation"}, {"4702", "Queue is full here"}},
                                  {});
        EXPECT_EQ(pendText({textWord(2611)}, nullptr, &n.ld, 0),
                  " Site reservation (Resource: mem);\n");
        EXPECT_EQ(pendText({textWord(4702)}, nullptr, &n.ld, 0), " Queue is full here;\n");
    }
}

TEST(PendReasonText, MissingInputs) {
    BuiltInNames n;
    int one = textWord(1);
    // The error number is cleared before each refused call, so the check after it can't pass on a
    // value left by an earlier one.
    zjqerrno = 0;
    // A count of zero is refused even with a valid array. The result is an empty string and not
    // null, since EXPECT_STREQ tells the two apart.
    EXPECT_STREQ(zjq_pendreason(0, &one, nullptr, &n.ld, 0), "");
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    zjqerrno = 0;
    EXPECT_STREQ(zjq_pendreason(1, nullptr, nullptr, &n.ld, 0), "");
    EXPECT_EQ(zjqerrno, ZJQE_BAD_ARG);
    // Without load-index names a family reason says so; others are unaffected.
    EXPECT_EQ(pendText({textWord(2005), textWord(1)}, nullptr, nullptr, 0),
              " Invalid argument (loadIndexLog) specified for qwzlib call (zjq_pendreason);\n"
              " New job is waiting for scheduling;\n");
}

TEST(PendReasonText, CopyGrowsForLongerWordArrays) {
    BuiltInNames n;
    // A one-word call goes first, so that storage kept between calls starts out small and the 301
    // words below have to enlarge it.
    EXPECT_EQ(pendText({textWord(1)}, nullptr, &n.ld, 0), " New job is waiting for scheduling;\n");
    // All 300 words name host 1 and the text still says 300 hosts: without a head the words are
    // counted, with no search for duplicates.
    std::vector<int> many(300, textWord(1301, 1));
    many.push_back(textWord(2));
    EXPECT_EQ(pendText(many, nullptr, &n.ld, 0),
              " Closed by ZQV administrator: 300 hosts;\n Job has a specified start time;\n");
}

}  // namespace

namespace {

// The list is built once per process, so an earlier initLoadIndex call with other names would make
// the size check here fail.
TEST(PendReasonText, LoadIndexNamesOfClusterAndJobAreKeptForTheProcess) {
    resourceEntry resources[3] = {};
    const char *clusterNames[3] = {"r15s", "r1m", "gpu_temp"};
    for (int i = 0; i < 3; i++)
        snprintf(resources[i].name, sizeof resources[i].name, "%s", clusterNames[i]);
    qwzInfo info{};
    info.nRes = 3;
    info.resTable = resources;
    info.numIndx = 3;
    char *jobNames[2] = {str("scratch"), str("licA")};
    jobInfoRec job{};
    job.numLoadIndexNames = 2;
    job.loadIndexNames = jobNames;

    // The cluster's three names come first and the job's two follow, so "scratch" gets index 3 and
    // "licA" index 4.
    loadIndexLog *ld = initLoadIndex(&job, &info);
    ASSERT_NE(ld, nullptr);
    ASSERT_EQ(ld->nIdx, 5);
    const char *expected[5] = {"r15s", "r1m", "gpu_temp", "scratch", "licA"};
    for (int i = 0; i < 5; i++) EXPECT_STREQ(ld->name[i], expected[i]) << i;
    // The job's names are copies.
    EXPECT_NE(ld->name[3], jobNames[0]);
    char buf[REASON_TEXT_MAX];
    EXPECT_STREQ(getExtLoadIndexReasonText(buf, 4, 2001, ld),
                 "External load index (licA) is beyond threshold");

    // Later jobs get the first result.
    jobInfoRec other{};
    // This job has no names of its own, yet it gets the same pointer with all five entries.
    EXPECT_EQ(initLoadIndex(&other, &info), ld);
    EXPECT_EQ(ld->nIdx, 5);
}

}  // namespace

namespace {

TEST(PendReasonText, DetailedInformationNamesTheLoadIndex) {
    // Shared-string table 7 holds the resource names of the detailed entries.
    strRefEntry strings[1] = {{3, str("nfs_io")}};
    StrRefTable table{7, 1, strings};
    jobInfoHead head{};
    head.numStrRefTables = 1;
    head.strRefTable = &table;
    // The table must be built before the text is asked for, because the entries refer to their
    // strings by number.
    ASSERT_EQ(buildStrRefTab(&head), 0);
    // The 3 is the key of "nfs_io" in the string table, while -1 matches no key there.
    reasonRefEntry entries[2] = {{nullptr, 0, 3, 0, 2012}, {nullptr, 0, -1, 0, 2013}};
    pendingReasonInfo info{};
    info.count = 2;
    info.entries = entries;
    info.strTableId = 7;

    BuiltInNames n;
    char *names[12];
    for (int i = 0; i < 11; i++) names[i] = n.names[i];
    // This name would appear in the text if the detailed entry were ignored, so it shows which
    // source was used.
    names[11] = str("gpu_temp");
    loadIndexLog ld{12, names};
    // The global points to a local object and has to be cleared before the test ends, or later
    // texts would read a dead object.
    curPendReasonInfo = &info;
    // The word at position 0 takes entry 0's resource instead of the name of
    // index 11; the built-in index of the word at position 1 keeps its text.
    const std::string text = pendText({textWord(2012), textWord(2302)}, nullptr, &ld, 0);
    curPendReasonInfo = nullptr;
    freeStrRefTabs();
    EXPECT_EQ(text,
              " External load index (nfs_io) is beyond threshold;\n"
              " Queue requirements for reserving resource (r1m) not satisfied ;\n");
}

}  // namespace
