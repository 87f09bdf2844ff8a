// The job-query condition checks, the condition text builder, the classic
// request's size estimate, the extension pairs and the host filter's
// normalisation against the test load-information daemon.
#include "batchlib/client/job_query_req.h"
#include "baselib/cluster/cluster_info.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_request.h"
#include "batchlib/codec/msg_size.h"
#include "tests/fakes/qhb_test_fixture.h"

namespace {

// Each row sets one text and leaves the rest of the condition null, so the error can come from
// that text alone. The same row is tried at the longest accepted length and at one character more;
// for the user that is 511 characters giving 0 and 512 giving 16.
TEST(CheckJobQueryReq, EachTextAtAndOverItsLimit) {
    struct Case {
        const char *what;
        // A pointer to member lets one loop place the text in a different field for each row; a
        // new limit needs just a new row.
        char *jobQueryCond::*member;
        std::size_t accepted;  // longest text accepted
        int error;             // error of one more character
    };
    const Case cases[] = {
        {"user", &jobQueryCond::user, 511, 16},
        {"job name", &jobQueryCond::jobName, 512, 42},
        {"queue", &jobQueryCond::queue, 60, ZJQE_BAD_QUEUE},
        {"application profile", &jobQueryCond::appProfile, 60, 255},
        {"job group", &jobQueryCond::jobGroup, 4096, ZJQE_BAD_ARG},
        {"project", &jobQueryCond::project, 4096, ZJQE_BAD_ARG},
        {"license project", &jobQueryCond::licenseProject, 4096, ZJQE_BAD_ARG},
        {"service class", &jobQueryCond::serviceClass, 4096, ZJQE_BAD_ARG},
        {"job description", &jobQueryCond::jobDescription, 4096, ZJQE_DESC_TOO_LONG},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobQueryCond cond{};
        std::string text(c.accepted, 'x');
        cond.*c.member = text.data();
        EXPECT_EQ(checkJobQueryReq(&cond), 0);
        text += 'x';
        // The append may have moved the string's buffer, so the pointer is taken again; the one
        // stored above could point to released memory.
        cond.*c.member = text.data();
        EXPECT_EQ(checkJobQueryReq(&cond), c.error);
    }
}

TEST(CheckJobQueryReq, NullsSourceClustersAndOrderOfChecks) {
    EXPECT_EQ(checkJobQueryReq(nullptr), ZJQE_BAD_ARG);
    jobQueryCond empty{};
    EXPECT_EQ(checkJobQueryReq(&empty), 0);  // null strings count as empty

    std::int64_t ids[3] = {1, 2, 3};
    std::string longCluster(40, 'c');
    std::string okCluster(39, 'c');
    // The null in the middle must neither fail nor end the walk: the 40-character name put into
    // the last entry further down has to be found behind it.
    char *clusters[3] = {okCluster.data(), nullptr, okCluster.data()};
    jobQueryCond cond{};
    cond.numJobIds = 3;
    cond.jobIds = ids;
    cond.srcClusterNames = clusters;
    EXPECT_EQ(checkJobQueryReq(&cond), 0);
    clusters[2] = longCluster.data();
    EXPECT_EQ(checkJobQueryReq(&cond), ZJQE_BAD_CLUSTER);

    // The cluster names are checked first, then the user, then the queue.
    std::string longUser(512, 'u');
    // Both texts are one character over their limits (512 against 511, 61 against 60), so three
    // errors are present at once and the code returned tells which check ran first. Removing the
    // errors one by one then reveals the next check in order.
    std::string longQueue(61, 'q');
    cond.user = longUser.data();
    cond.queue = longQueue.data();
    EXPECT_EQ(checkJobQueryReq(&cond), ZJQE_BAD_CLUSTER);
    clusters[2] = okCluster.data();
    EXPECT_EQ(checkJobQueryReq(&cond), 16);
    cond.user = nullptr;
    EXPECT_EQ(checkJobQueryReq(&cond), ZJQE_BAD_QUEUE);
}

// A growing text of the given size holding start.
struct CondText {
    // Holds the three values that appendQueryCondText updates through pointers: the text, its
    // allocated size and the free space. The text must come from the heap because the call may
    // replace it with a larger block, and the destructor frees whichever block is current. The
    // start text has to be shorter than size, as one byte goes to the terminator.
    explicit CondText(int size, const char *start = "") : size(size) {
        text = static_cast<char *>(std::calloc(static_cast<std::size_t>(size), 1));
        std::strcpy(text, start);
        space = size - static_cast<int>(std::strlen(start)) - 1;
    }
    ~CondText() { std::free(text); }
    char *text;
    int size;
    int space;
};

TEST(AppendQueryCondText, AppendsGrowsAndRefuses) {
    {
        CondText t(100, "user=(bob) ");
        EXPECT_EQ(appendQueryCondText(&t.text, "queue", "night", &t.size, &t.space), 1);
        EXPECT_STREQ(t.text, "user=(bob)  queue=(night) ");
        EXPECT_EQ(t.size, 100);
        // The start text takes 11 bytes, the terminator 1, and the pair 15: a leading space,
        // "queue", "=(", "night" and ") ". That leaves 73 of the 100 bytes.
        EXPECT_EQ(t.space, 100 - 11 - 1 - 15);
    }
    {
        // Too little room: the text grows by exactly the pair's length.
        CondText t(8, "ab");
        EXPECT_EQ(appendQueryCondText(&t.text, "k", "value", &t.size, &t.space), 1);
        EXPECT_STREQ(t.text, "ab k=(value) ");
        // The pair " k=(value) " is 11 characters but 5 bytes are free, so the size goes from 8 to
        // 19. The text is then 13 characters long, and 19 - 13 - 1 leaves the same 5 bytes free as
        // before.
        EXPECT_EQ(t.size, 8 + 11);
        EXPECT_EQ(t.space, 5);
    }
    {
        // Free space counted without the terminator still never overflows.
        CondText t(13, "ab");
        // The constructor worked out 10 free bytes; 11 makes the 11-character pair seem to fit
        // exactly. Text, pair and terminator need 2 + 11 + 1 = 14 bytes, one more than the block
        // has, so the call must still grow it.
        t.space = 11;
        EXPECT_EQ(appendQueryCondText(&t.text, "k", "value", &t.size, &t.space), 1);
        EXPECT_STREQ(t.text, "ab k=(value) ");
        EXPECT_GE(t.size, 14);
    }
    CondText t(16, "x");
    // Kept to show that neither the calls with nothing to append nor the refused ones exchange the
    // block; its content is compared as well.
    char *before = t.text;
    // Nothing to append.
    EXPECT_EQ(appendQueryCondText(&t.text, nullptr, "v", &t.size, &t.space), 1);
    EXPECT_EQ(appendQueryCondText(&t.text, "k", nullptr, &t.size, &t.space), 1);
    // Refused.
    const std::string longValue(4901, 'v');
    EXPECT_EQ(appendQueryCondText(&t.text, "k", longValue.c_str(), &t.size, &t.space), 0);
    int negative = -1;
    EXPECT_EQ(appendQueryCondText(&t.text, "k", "v", &t.size, &negative), 0);
    char *none = nullptr;
    EXPECT_EQ(appendQueryCondText(&none, "k", "v", &t.size, &t.space), 0);
    EXPECT_EQ(t.text, before);
    EXPECT_STREQ(t.text, "x");
    // The longest value accepted.
    const std::string longest(4900, 'v');
    EXPECT_EQ(appendQueryCondText(&t.text, "k", longest.c_str(), &t.size, &t.space), 1);
    // One character of start text, the value, and six characters around it: space, "k", "=", "(",
    // ")" and space.
    EXPECT_EQ(std::strlen(t.text), 1 + 4900 + 6);
}

TEST(JobQueryReqSize, StringsAndExtensionPairs) {
    char empty[] = "";
    jobQueryReq req{};
    // All ten pointers are made non-null first, so the size below is that of the fixed part alone
    // and each later text can be seen as a difference from it.
    for (char **s : {&req.userName, &req.jobName, &req.queue, &req.hosts, &req.application,
                     &req.jobDescription, &req.jobGroup, &req.projectName, &req.licenseProject,
                     &req.serviceClass})
        *s = empty;
    // Ten empty strings: (0 + 1) / 4 * 4 = 0 each.
    EXPECT_EQ(jobQueryReqSize(&req), 1260);
    char user[] = "alice";     // (5 + 1) / 4 * 4 = 4
    char queue[] = "night12";  // (7 + 1) / 4 * 4 = 8
    req.userName = user;
    req.queue = queue;
    EXPECT_EQ(jobQueryReqSize(&req), 1260 + 4 + 8);
    addIdValuePair(&req.extValues, JQ_EXT_NONINTERACT, "noninteract");  // (11 + 1) / 4 * 4 = 12
    EXPECT_EQ(jobQueryReqSize(&req),
              1260 + 4 + 8 + xdrsize_idValueList(req.extValues) + 4 + 12 + 16);
    // The list is the one part of this request on the heap; the texts are local arrays and must
    // not be freed.
    freeIdValueList(&req.extValues);
}

TEST(FieldQueryRequest, InitAndFree) {
    jobInfoQueryReq req{};
    req.numFields = 3;
    // The array and the text are heap blocks because freeJobQueryReq releases both; a literal or a
    // local array would not do here.
    req.fields = static_cast<int *>(std::calloc(3, sizeof(int)));
    req.queryText = strdup("user=(bob) ");
    addIdValuePairIfSet(&req.extValues, JQ_EXT_QUEUE, "night");
    // A null value adds no pair, so the count stays at 1.
    addIdValuePairIfSet(&req.extValues, JQ_EXT_JOB_NAME, nullptr);
    ASSERT_NE(req.extValues, nullptr);
    EXPECT_EQ(req.extValues->count, 1);
    addIdValuePairIfSet(&req.extValues, JQ_EXT_QUEUE, "short");  // replaces
    EXPECT_EQ(req.extValues->count, 1);
    EXPECT_STREQ(findIdValue(req.extValues, JQ_EXT_QUEUE), "short");
    EXPECT_EQ(freeJobQueryReq(&req), 0);
    EXPECT_EQ(req.fields, nullptr);
    EXPECT_EQ(req.queryText, nullptr);
    EXPECT_EQ(req.extValues, nullptr);
    EXPECT_EQ(req.numFields, 0);
    EXPECT_EQ(freeJobQueryReq(&req), 0);  // a second call does nothing
    EXPECT_EQ(freeJobQueryReq(nullptr), 0);
    // After the free the request holds no pointers, so the initialisation can overwrite it without
    // losing a block.
    req.numFields = 5;
    initJobInfoQueryReq(&req);
    EXPECT_EQ(req.numFields, 0);
}

class QueryHostsTest : public QhbTest {
  protected:
    // The load-information daemon knows these clusters.
    void knownClusters(std::vector<std::string> names) {
        // The names are captured by value because the handler is called later, when the argument
        // of knownClusters no longer exists. Each call makes its own copy, since the list to
        // encode wants writable char pointers.
        hxd->setHandler(HXD_CLUSTER_NAMES, [names](const fakes::HxdSeen &, std::string &body) {
            std::vector<std::string> copy = names;
            std::vector<char *> ptrs;
            for (std::string &n : copy) ptrs.push_back(n.data());
            clusterNameList list{static_cast<int>(ptrs.size()), ptrs.data()};
            std::vector<char> buf(4096);
            XDR xdrs;
            xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
            ZQVHeader hdr{};
            hdr.version = ZQV_HDR_VERSION;
            const bool ok = xdr_clusterNameList(&xdrs, &list, &hdr);
            // The position is read before the stream is destroyed and gives the number of bytes
            // encoded; a failed encoding sends an empty body.
            body.assign(buf.data(), ok ? xdr_getpos(&xdrs) : 0);
            xdr_destroy(&xdrs);
            return 1;
        });
    }
};

TEST_F(QueryHostsTest, HostFilterNormalisation) {
    freeKnownClusters_();  // asked again of this test's daemon
    knownClusters({"clusterA", "clusterB"});
    struct Case {
        const char *hosts;
        const char *text;     // host text result, null: unset
        const char *cluster;  // cluster result, null: unset
    };
    const std::string longName(63, 'h');
    // With 62 characters an unknown host is kept, with 63 it is refused. These strings are named
    // locals because the table stores just their character pointers and needs them alive through
    // the loop.
    const std::string kept(62, 'h');
    const std::string keptText = kept + " ";
    const Case cases[] = {
        {"hostq", "hostq ", nullptr},
        {"node[1-3] other@far", "node1 node2 node3 other@far ", nullptr},
        {"hostq clusterA", "", "clusterA"},
        {kept.c_str(), keptText.c_str(), nullptr},
        {longName.c_str(), nullptr, nullptr},  // unknown and too long
        {"node[3-1", nullptr, nullptr},        // a bad expression
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hosts);
        char *cluster = nullptr;
        char *text = nullptr;
        // Two bits are set so the check further down can tell clearing 0x8000 from clearing
        // everything: 0x1 has to survive.
        int options = 0x8000 | 0x1;
        normaliseQueryHosts(c.hosts, &cluster, &options, &text);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
            EXPECT_NE(zjqerrno, 0);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        }
        if (c.cluster == nullptr) {
            EXPECT_EQ(cluster, nullptr);
        } else {
            ASSERT_NE(cluster, nullptr);
            EXPECT_STREQ(cluster, c.cluster);
        }
        if (c.text != nullptr && c.cluster == nullptr) {
            EXPECT_EQ(options, 0x1);  // cleared while the names were taken
        }
        // The text builder falls back to the given text.
        char *cluster2 = nullptr;
        // Unlike the normalisation, this call returns a text even for a refused filter: "node[3-1"
        // comes back as it was given. The result is a separate heap block, freed apart from the
        // one above.
        char *built = buildQueryHostText(c.hosts, &cluster2, 0);
        ASSERT_NE(built, nullptr);
        EXPECT_STREQ(built, c.text != nullptr ? c.text : c.hosts);
        std::free(built);
        std::free(cluster2);
        std::free(text);
        std::free(cluster);
    }
    // Results already set are left alone.
    char *preset = strdup("x");
    char *cluster = nullptr;
    int options = 0;
    // A text that is already there stops the call from storing its own "hostq ", so the caller
    // keeps ownership of its block.
    normaliseQueryHosts("hostq", &cluster, &options, &preset);
    EXPECT_STREQ(preset, "x");
    EXPECT_EQ(cluster, nullptr);
    std::free(preset);
    EXPECT_EQ(buildQueryHostText(nullptr, &cluster, 0), nullptr);
}

}  // namespace
