// The selected-field job query: the request built from a selection, the
// keys and flags the master receives, the records the fetches fill, and
// the failures of the query and of the fetches.
#include "batchlib/client/field_query.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "batchlib/client/job_query.h"
#include "batchlib/client/job_query_req.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/records/id_lists.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "winlib/identity.h"

namespace {

using fakes::SampleJob;

// Runs selected-field queries against a scripted master: a test installs sample jobs, builds a
// request, sends it and fetches the records one at a time. BuildQueryReq turns the flagged keys,
// the user and the options into a key list, a condition text and extension pairs. The query
// returns a cell with the head of the reply and leaves a connection open, which the fetches read
// until the end packet, a failure or zjq_closejobinfo ends it. The fetches take the key list of
// the request, so the request has to live as long as they do.
SampleJob job(int number, const char *user, int status, std::vector<std::string> hosts = {}) {
    SampleJob j;
    j.jobNumber = number;
    j.user = user;
    j.status = status;
    j.exHosts = std::move(hosts);
    j.fromHost = "subhost";
    // Running jobs alone get a start time, so a pending job fetched after a running one shows
    // whether the field was cleared.
    j.startTime = status == JOB_STAT_RUN ? 1700000100 : 0;
    return j;
}

// Four jobs, three of alice and one of bob, two of them pending. Tests rely on these counts and on
// the order.
std::vector<SampleJob> smallCluster() {
    std::vector<SampleJob> jobs = {
        job(101, "alice", JOB_STAT_RUN, {"hosta", "hostb"}),
        job(102, "bob", JOB_STAT_PEND),
        job(103, "alice", JOB_STAT_PEND),
        job(104, "alice", JOB_STAT_DONE),
    };
    jobs[1].pendReasons = {1001};
    jobs[2].pendReasons = {1001};
    // Job 103 names job 102 as the holder of its reasons, which the test of shared reasons depends
    // on.
    jobs[2].sharesReasonsOf = jobs[1].jobId();
    jobs[3].endTime = 1700000200;
    return jobs;
}

// Keeps the request, the cluster name and the cell of one query. A test that builds a second time
// has to free the earlier request itself, as build fills req_ again.
class FieldQueryTest : public QhbTest {
  protected:
    void TearDown() override {
        // The query is closed while its request still exists, and the base class teardown comes
        // last. std::free accepts a cluster name that was left null.
        zjq_closejobinfo();
        freeJobQueryReq(&req_);
        std::free(cluster_);
        QhbTest::TearDown();
    }

    // Builds the request for the keys (none: the default keys).
    void build(std::vector<int> keys, const char *user = "all", int options = 0x1) {
        // One flag per field, indexed by key, so a key must be below JOB_FIELD_COUNT. The order in
        // which keys are given is lost and duplicates collapse.
        std::vector<int> flags(JOB_FIELD_COUNT, 0);
        for (int k : keys) flags[k] = 1;
        ASSERT_EQ(BuildQueryReq(&req_, user, options, &cond_, &cluster_, flags.data(),
                                JOB_FIELD_COUNT, 0),
                  0);
    }

    jobInfoRec *fetch(int *more) {
        // Passes the list that was sent, because the fields of a record have to be read back by
        // the same keys.
        return zjq_fetchjobinfo_ext(more, req_.numFields, req_.fields, req_.queryText, cell_);
    }

    jobQueryCond cond_{};
    jobInfoQueryReq req_{};
    char *cluster_ = nullptr;
    jobInfoHeadGrpReply *cell_ = nullptr;
};

TEST_F(FieldQueryTest, SendsTheMarkedKeysAndFillsOnlyThoseMembers) {
    fakes::installFieldQuery(*qhb, smallCluster());
    // The keys are unsorted here; the request that arrives lists them in ascending order.
    build({62, 0, 5, 4, 2, 1});
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    EXPECT_EQ(zjqerrno, 0);
    ASSERT_NE(cell_->head, nullptr);
    EXPECT_EQ(cell_->head->numJobs, 4);
    EXPECT_EQ(cell_->numJobFields, 108);

    // The master saw the keys in ascending order, the condition text and the
    // flag of the descriptor-form GPU records.
    std::vector<fakes::QhbSeen> seen = qhb->requests();
    ASSERT_FALSE(seen.empty());
    const fakes::QhbSeen &last = seen.back();
    EXPECT_EQ(last.hdr.opcode, 91);
    // The mask looks at two bits, 0x200 and 0x40. 0x40 must be off, since key 55 was not asked
    // for.
    EXPECT_EQ(last.hdr.reserved0 & 0x240, 0x200);
    jobInfoQueryReq got{};
    ASSERT_TRUE(fakes::decodeFieldQueryRequest(last, &got));
    EXPECT_EQ(std::vector<int>(got.fields, got.fields + got.numFields),
              (std::vector<int>{0, 1, 2, 4, 5, 62}));
    // The user all adds no user part, which leaves just the option word 0x1.
    EXPECT_STREQ(got.queryText, " options=1 ");
    fakes::freeDecodedFieldQuery(&got);

    int more = -1;
    jobInfoRec *rec = fetch(&more);
    ASSERT_NE(rec, nullptr) << zjqerrno;
    // more counts the records still to come after this one: 3 of 4.
    EXPECT_EQ(more, 3);
    EXPECT_EQ(rec->jobId, 101);
    EXPECT_STREQ(rec->user, "alice");
    EXPECT_EQ(rec->status, JOB_STAT_RUN);
    ASSERT_EQ(rec->numExHosts, 2);
    EXPECT_STREQ(rec->exHosts[0], "hosta");
    EXPECT_STREQ(rec->exHosts[1], "hostb");
    EXPECT_EQ(rec->startTime, 1700000100);
    // Members behind keys that were not asked for stay empty.
    EXPECT_EQ(rec->fromHost, nullptr);
    EXPECT_EQ(rec->submit.jobName, nullptr);
    EXPECT_EQ(rec->endTime, 0);
    EXPECT_EQ(rec->cpuTime, 0.0f);
    EXPECT_EQ(rec->pendingReasonInfo, nullptr);

    // The next fetch returns the same record, cleared of the first job,
    // also of what the caller wrote into members no key of the list fills.
    rec->hostFactor = 2.5f;
    rec->spareWord = 7;
    rec->forceRunTime = 99;
    // These pointers borrow rec->user, which belongs to the first job's record. The next fetch
    // must reset them without freeing them, or the same text would be freed more than once.
    rec->appSharedText = rec->user;
    rec->queueSharedText = rec->user;
    rec->ext.nPod = 3;
    rec->ext.numReqSlot = 4;
    rec->ext.sigExt.numkvs = 5;
    rec->submit.queue = rec->user;
    rec->endTime = 1;
    jobInfoRec *second = fetch(&more);
    // The fetches reuse one record, so a caller who needs a job's values later has to copy them
    // before fetching again.
    ASSERT_EQ(second, rec);
    EXPECT_EQ(more, 2);
    EXPECT_EQ(second->jobId, 102);
    EXPECT_STREQ(second->user, "bob");
    EXPECT_EQ(second->numExHosts, 0);
    EXPECT_EQ(second->exHosts, nullptr);
    EXPECT_EQ(second->startTime, 0);
    EXPECT_EQ(second->hostFactor, 0.0f);
    EXPECT_EQ(second->spareWord, 0);
    EXPECT_EQ(second->forceRunTime, 0);
    EXPECT_EQ(second->appSharedText, nullptr);
    EXPECT_EQ(second->queueSharedText, nullptr);
    EXPECT_EQ(second->ext.nPod, 0);
    EXPECT_EQ(second->ext.numReqSlot, 0);
    EXPECT_EQ(second->ext.sigExt.numkvs, 0);
    EXPECT_EQ(second->submit.queue, nullptr);
    EXPECT_EQ(second->endTime, 0);

    // Records three and four. more reaches 0 with the last record, before the end packet is read.
    ASSERT_NE(fetch(&more), nullptr);
    ASSERT_NE(fetch(&more), nullptr);
    EXPECT_EQ(more, 0);
    // After the last record the end packet closes the query.
    EXPECT_EQ(fetch(&more), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(more, 0);
}

TEST_F(FieldQueryTest, DefaultKeysWhenNoneIsFlagged) {
    build({});
    // The default list keeps an order of its own, with 2 ahead of 1, unlike flagged keys, which
    // come out ascending.
    EXPECT_EQ(std::vector<int>(req_.fields, req_.fields + req_.numFields),
              (std::vector<int>{0, 2, 1, 3, 4, 5, 6, 7, 8, 10}));
}

TEST_F(FieldQueryTest, ConditionTextAndExtensionPairs) {
    std::int64_t ids[3] = {12, 0, 14};
    // The second id carries array index 2 and is printed as 13[2]; the other two have no index and
    // get no brackets.
    packJobId64(&ids[1], 13, 2);
    char c1[] = "clA", c3[] = "clC";
    // The null name still takes its place as the empty item between two commas, so names and ids
    // stay in step.
    char *clusters[3] = {c1, nullptr, c3};
    char queue[] = "night", rusage[] = "mem>10", rsv[] = "r1";
    cond_.numJobIds = 3;
    cond_.jobIds = ids;
    cond_.srcClusterNames = clusters;
    cond_.queue = queue;
    cond_.rusageFilter = rusage;
    cond_.rsvName = rsv;
    cond_.reasonLevel = 1;
    std::vector<int> flags(JOB_FIELD_COUNT, 0);
    // The option words 0x4 and 0x80 appear in decimal, as options=4 and options2=128.
    ASSERT_EQ(
        BuildQueryReq(&req_, "carol", 0x4, &cond_, &cluster_, flags.data(), JOB_FIELD_COUNT, 0x80),
        0);
    EXPECT_STREQ(req_.queryText,
                 "user=(carol) jobIds=(12,13[2],14)jobSouceClusterNames=(clA,,clC) options=4  "
                 "options2=128  reasonLevel=1 ");
    // The queue, rusage and reservation filters travel as id and value pairs and leave no trace in
    // the condition text.
    EXPECT_STREQ(findIdValue(req_.extValues, JQ_EXT_QUEUE), "night");
    EXPECT_STREQ(findIdValue(req_.extValues, JQ_EXT_RUSAGE_FILTER), "mem>10");
    EXPECT_STREQ(findIdValue(req_.extValues, JQ_EXT_RSV_NAME), "r1");
    // Unset filters add no pair.
    EXPECT_EQ(findIdValue(req_.extValues, JQ_EXT_JOB_NAME), nullptr);
    EXPECT_EQ(findIdValue(req_.extValues, JQ_EXT_HOSTS), nullptr);
    EXPECT_EQ(cluster_, nullptr);
}

TEST_F(FieldQueryTest, UserPartOfTheConditionText) {
    char me[512] = "";
    // A null user stands for the calling user, so the expected name is looked up at run time.
    ASSERT_EQ(getZQVUser_(me, sizeof me), 0);
    struct Case {
        const char *user;
        std::string text;
    };
    const Case cases[] = {
        {"all", ""},
        {"dave", "user=(dave) "},
        {nullptr, std::string("user=(") + me + ") "},
    };
    for (const Case &c : cases) {
        std::vector<int> flags(JOB_FIELD_COUNT, 0);
        jobInfoQueryReq req{};
        // An option word of 0 leaves out the options part, so the text for all is empty and not
        // null.
        ASSERT_EQ(
            BuildQueryReq(&req, c.user, 0, &cond_, &cluster_, flags.data(), JOB_FIELD_COUNT, 0), 0);
        EXPECT_EQ(std::string(req.queryText), c.text) << (c.user ? c.user : "(null)");
        freeJobQueryReq(&req);
    }
}

TEST_F(FieldQueryTest, ReplyHeadsOfNoMatchAndOfAnOldMaster) {
    // No job matches: a cell with an empty head, and error 1.
    fakes::installFieldQuery(*qhb, smallCluster());
    build({0}, "nobody");
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    // No match still returns a cell, so callers have to look at zjqerrno or numJobs and not at the
    // pointer alone.
    ASSERT_NE(cell_, nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_NO_JOB);
    ASSERT_NE(cell_->head, nullptr);
    EXPECT_EQ(cell_->head->numJobs, 0);

    // A master that knows no field selection ends the head without a count.
    fakes::FieldQueryOptions old;
    old.numJobFields = -1;
    fakes::installFieldQuery(*qhb, smallCluster(), old);
    freeJobQueryReq(&req_);
    build({0});
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    EXPECT_EQ(zjqerrno, 0);
    EXPECT_EQ(cell_->head->numJobs, 4);
    // 0 fields tells such a master from one that knows the selection, which reports 108 in the
    // first test.
    EXPECT_EQ(cell_->numJobFields, 0);
    EXPECT_EQ(queryJobInfoExtCount(&req_, nullptr), 4);
}

TEST_F(FieldQueryTest, HostGroupOptionCondensesExecutionHosts) {
    std::vector<SampleJob> jobs = {job(201, "alice", JOB_STAT_RUN, {"hosta", "hostb", "hostz"})};
    // The handler holds its own copy of jobs, since it is called later, when the query arrives.
    qhb->setHandler(91, [jobs](const fakes::QhbSeen &seen) {
        jobInfoQueryReq got{};
        EXPECT_TRUE(fakes::decodeFieldQueryRequest(seen, &got));
        // Copied out before the decoded request is freed, as the record below is encoded with
        // these keys.
        std::vector<int> keys(got.fields, got.fields + got.numFields);
        fakes::freeDecodedFieldQuery(&got);
        // One condensed group holding hosta and hostb.
        char name[] = "rack1", members[] = "hosta hostb", empty[] = "";
        groupInfoRec group{};
        group.groupName = name;
        group.memberList = members;
        group.groupAdmin = empty;
        group.options = 0x2;
        groupInfoReply groups{1, &group};
        std::int64_t id = jobs[0].jobId();
        jobInfoHead head{};
        head.numJobs = 1;
        head.jobIds = &id;
        jobInfoHeadGrpReply cell{&head, &groups, 108};
        ZQVHeader hdr{};
        initZQVHeader(&hdr);
        std::vector<char> buf(8192);
        XDR xdrs;
        xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
        EXPECT_TRUE(xdr_jobInfoHeadGrpReply(&xdrs, &cell, &hdr));
        std::string body(buf.data(), xdr_getpos(&xdrs));
        xdr_destroy(&xdrs);
        // Three packets: the head with the group table, one record, and an empty packet that ends
        // the stream.
        return std::vector<fakes::QhbPacket>{
            {0, body, 0}, {0, fakes::encodeFieldRecord(jobs[0], keys), 0}, {0, {}, 0}};
    });
    // 0x200000 is the option that asks for host groups; 0x1 is the option word build uses by
    // default.
    build({0, 4, 5}, "all", 0x200000 | 0x1);
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    ASSERT_NE(cell_->groups, nullptr);
    EXPECT_EQ(cell_->groups->numGroups, 1);
    int more = 0;
    jobInfoRec *rec = fetch(&more);
    ASSERT_NE(rec, nullptr) << zjqerrno;
    ASSERT_EQ(rec->numExHosts, 3);
    // The list keeps its three entries. hosta and hostb are each replaced by the name of their
    // group, and hostz, which is in no group, stays as it is.
    EXPECT_STREQ(rec->exHosts[0], "rack1");
    EXPECT_STREQ(rec->exHosts[1], "rack1");
    EXPECT_STREQ(rec->exHosts[2], "hostz");
}

TEST_F(FieldQueryTest, SampleClusterAnswersTheHostGroupOption) {
    // The table travels only when asked for; either way the head and the
    // records decode.
    for (const bool groups : {true, false}) {
        SCOPED_TRACE(groups);
        fakes::installFieldQuery(*qhb, fakes::sampleCluster());
        build({0, 4, 5}, "carol", groups ? 0x1 | 0x200000 : 0x1);
        cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
        ASSERT_NE(cell_, nullptr) << zjqerrno;
        ASSERT_NE(cell_->head, nullptr);
        // Compares the presence of the table with what this round asked for, so a table that
        // nobody requested fails as well.
        EXPECT_EQ(cell_->groups != nullptr && cell_->groups->numGroups == 1, groups);
        std::map<int, std::vector<std::string>> hosts;
        int more = -1;
        int n = 0;
        while (jobInfoRec *rec = fetch(&more)) {
            n++;
            // The low 32 bits of the id are the job number, which serves as the map key.
            for (int h = 0; h < rec->numExHosts; h++)
                hosts[static_cast<int>(rec->jobId & 0xffffffff)].push_back(rec->exHosts[h]);
            // Stops after the last record without reading the end packet; the close below ends the
            // query instead.
            if (more == 0)
                break;
        }
        EXPECT_EQ(n, cell_->head->numJobs);
        // hostc is shown as hg1 when the option is set, while the host of job 103 keeps its name
        // in both rounds.
        EXPECT_EQ(hosts[142], std::vector<std::string>{groups ? "hg1" : "hostc"});
        EXPECT_EQ(hosts[103], std::vector<std::string>{"hoste"});
        // TearDown runs once per test, so each round cleans up after itself. The cluster name and
        // the request are reset as well, or TearDown would free them a second time.
        zjq_closejobinfo();
        freeJobQueryReq(&req_);
        std::free(cluster_);
        cluster_ = nullptr;
        req_ = jobInfoQueryReq{};
    }
}

TEST_F(FieldQueryTest, CloseEndsTheSelectedFieldQuery) {
    fakes::installFieldQuery(*qhb, smallCluster());
    build({0, 4});
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    ASSERT_GE(jobQueryConn, 0);
    zjq_closejobinfo();
    // -1 marks that no query is open. A fetch then returns null, and it accepts a null more.
    EXPECT_EQ(jobQueryConn, -1);
    EXPECT_EQ(fetch(nullptr), nullptr);
}

TEST_F(FieldQueryTest, LimitsKeyAsksForTheSignalExtensionAgain) {
    fakes::installFieldQuery(*qhb, smallCluster());
    build({0, 55});
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    // Key 55 turns on 0x40 beside 0x200; the first test shows the header word without it.
    EXPECT_EQ(qhb->requests().back().hdr.reserved0 & 0x240, 0x240);
}

TEST_F(FieldQueryTest, SharedPendingReasonInformation) {
    fakes::installFieldQuery(*qhb, smallCluster());
    // Option 0x4 picks the pending jobs, 102 and 103, hence two in the head.
    build({0, 78}, "all", 0x4);
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    ASSERT_EQ(cell_->head->numJobs, 2);
    int more = 0;
    jobInfoRec *rec = fetch(&more);
    ASSERT_NE(rec, nullptr) << zjqerrno;
    // Kept for the comparison below, since the next fetch overwrites the record it was read from.
    pendingReasonInfo *own = rec->pendingReasonInfo;
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->count, 1);
    EXPECT_EQ(own->entries[0].reasonId, 1001);
    // The second job refers to the first one's reasons and gets the same copy,
    // which outlives the first job's decoded record.
    rec = fetch(&more);
    ASSERT_NE(rec, nullptr) << zjqerrno;
    EXPECT_EQ(rec->jobId, 103);
    // Two records in turn hold the same pointer, so the information cannot be released together
    // with the first of them.
    EXPECT_EQ(rec->pendingReasonInfo, own);
    EXPECT_EQ(own->entries[0].reasonId, 1001);
}

TEST_F(FieldQueryTest, FailuresOfTheQueryAndOfTheFetches) {
    struct Case {
        const char *what;
        fakes::FieldQueryOptions opts;
        int queryCode;  // reply code scripted for the query, -1 for the handler
        int wantQueryErr;
        int wantFetchErr;  // error of the fetch of the second record
    };
    fakes::FieldQueryOptions bad, cut;
    // With 1 in either option the first fetch succeeds and the second one fails, so each of these
    // cases has a filled record to clear.
    bad.badRecord = 1;
    cut.cutAfter = 1;
    // The code 60 makes the query itself fail, so that row never gets to a fetch. A wanted fetch
    // error of -1 accepts whatever code is set except end of file, which would make a cut stream
    // look complete.
    const Case cases[] = {
        {"old master refuses", {}, 60, 60, 0},
        {"undecodable record", bad, -1, 0, ZJQE_XDR},
        {"stream cut short", cut, -1, 0, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fakes::installFieldQuery(*qhb, smallCluster(), c.opts);
        if (c.queryCode >= 0)
            qhb->script(91, {fakes::replyWith(c.queryCode)});
        // Releases the request of the round before; on the first round req_ is still zeroed.
        freeJobQueryReq(&req_);
        build({0, 2});
        cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
        if (c.wantQueryErr != 0) {
            EXPECT_EQ(cell_, nullptr);
            EXPECT_EQ(zjqerrno, c.wantQueryErr);
            continue;
        }
        ASSERT_NE(cell_, nullptr) << zjqerrno;
        int more = 0;
        jobInfoRec *first = fetch(&more);
        ASSERT_NE(first, nullptr) << zjqerrno;
        // The pointer in first stays usable because the fetches share one record, but what it held
        // is gone after this call.
        EXPECT_EQ(fetch(&more), nullptr);
        // The failed fetch leaves the record empty.
        EXPECT_EQ(first->jobId, 0);
        EXPECT_EQ(first->user, nullptr);
        if (c.wantFetchErr > 0)
            EXPECT_EQ(zjqerrno, c.wantFetchErr);
        else
            EXPECT_NE(zjqerrno, ZJQE_EOF);  // records were still due
        EXPECT_EQ(more, 0);
        // The failed fetch closed the query: a further one finds no connection.
        EXPECT_EQ(fetch(&more), nullptr);
    }
}

TEST_F(FieldQueryTest, ManyRecordsEachReleasingThePrevious) {
    std::vector<SampleJob> jobs;
    // The host count runs from 1 to 5 and then starts over, so a list is followed by longer and
    // shorter ones and leftovers of a longer list would show.
    for (int i = 0; i < 300; i++)
        jobs.push_back(job(1000 + i, "alice", JOB_STAT_RUN,
                           std::vector<std::string>(static_cast<std::size_t>(i % 5 + 1),
                                                    "h" + std::to_string(i))));
    fakes::installFieldQuery(*qhb, jobs);
    build({0, 2, 4, 5, 18, 3, 58});
    // The test master encodes all 300 records before it answers; on a
    // loaded machine that takes longer than the fixture's one second.
    recvTimeout = 10;
    cell_ = zjq_queryjobinfo_ext(&req_, nullptr);
    ASSERT_NE(cell_, nullptr) << zjqerrno;
    // more starts at 1 to enter the loop. The last record sets it to 0, and the count then has to
    // be 300.
    int more = 1, count = 0;
    while (more > 0) {
        jobInfoRec *rec = fetch(&more);
        ASSERT_NE(rec, nullptr) << zjqerrno << " at " << count;
        EXPECT_EQ(rec->numExHosts, count % 5 + 1);
        // The name is built from the job number, so this also shows that the records arrive in
        // order and none is skipped.
        EXPECT_STREQ(rec->submit.jobName, ("job" + std::to_string(1000 + count)).c_str());
        count++;
    }
    EXPECT_EQ(count, 300);
    // The sanitizer's leak check at exit finds any record that was not
    // released by the fetch after it.
}

}  // namespace
