// Job-ID arguments: job numbers, index lists and cluster names read into job
// IDs, and the one-argument readers.  The local cluster name comes from the
// test load-information daemon; the test master knows no job.
#include "cmd/vqshow/job_args.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/job_info.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/qhb_test_fixture.h"
#include "winlib/getopt.h"

namespace {

std::int64_t argsElem(int job, int index) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(index) << 32) |
                                     static_cast<std::uint32_t>(job));
}

class JobArgsTest : public QhbTest {
  protected:
    // The job IDs the master reports for every job query; none: it finds
    // nothing.
    explicit JobArgsTest(std::vector<std::int64_t> known = {}) : known_(std::move(known)) {}

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        QhbTest::SetUp();
        hxd->setClusterName("local");
        qhb->scriptRepeat(fakes::QHB_JOB_QUERY,
                          known_.empty() ? fakes::replyWith(1)
                                         : fakes::replyWith(0, fakes::encodeJobHead(known_)),
                          -1);
    }

    // Runs getSpecJobIds over the words after a command name.
    int run(std::vector<std::string> words, bool names) {
        words_ = std::move(words);
        argv_.assign(1, const_cast<char *>("vqshow"));
        for (auto &w : words_) argv_.push_back(w.data());
        argv_.push_back(nullptr);
        nt::optind = 1;
        options_ = 0;
        int argc = static_cast<int>(argv_.size()) - 1;
        char **clusters = nullptr;
        int n = getSpecJobIds(argc, argv_.data(), &ids_, &options_, names ? &clusters : nullptr);
        got_.assign(ids_, ids_ + (ids_ ? n : 0));
        names_.clear();
        if (clusters != nullptr) {
            for (int i = 0; i < n; i++) {
                names_.emplace_back(clusters[i]);
                std::free(clusters[i]);
            }
            std::free(clusters);
        }
        EXPECT_EQ(nt::optind, argc);
        return n;
    }

    std::vector<std::int64_t> known_;
    std::vector<std::string> words_;
    std::vector<char *> argv_;
    std::int64_t *ids_ = nullptr;
    int options_ = 0;
    std::vector<std::int64_t> got_;
    std::vector<std::string> names_;
};

}  // namespace

TEST_F(JobArgsTest, ArgumentsGiveIdsOnceInArgumentOrder) {
    struct {
        std::vector<std::string> words;
        std::vector<std::int64_t> want;
    } cases[] = {
        {{"1234", "5678", "1234"}, {1234, 5678}},
        {{"1234[1-3]", "1234[2-4]"},
         {argsElem(1234, 1), argsElem(1234, 2), argsElem(1234, 3), argsElem(1234, 4)}},
        {{"0012"}, {12}},
        {{"7[5,1-3:2]", "7"}, {argsElem(7, 5), argsElem(7, 1), argsElem(7, 3), 7}},
        {{}, {}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(run(c.words, false), static_cast<int>(c.want.size()));
        EXPECT_EQ(got_, c.want) << (c.words.empty() ? "" : c.words[0]);
        EXPECT_EQ(options_, 0);
    }
    EXPECT_EQ(jobZeroMark, 0);
}

TEST_F(JobArgsTest, ClusterNamesGoWithEachId) {
    EXPECT_EQ(
        run({"1234@a", "1234@b", "1234@a", "5@", "6", "8[1-2]@" + std::string(39, 'c')}, true), 6);
    EXPECT_EQ(got_, (std::vector<std::int64_t>{1234, 1234, 5, 6, argsElem(8, 1), argsElem(8, 2)}));
    EXPECT_EQ(names_, (std::vector<std::string>{"a", "b", "local", "local", std::string(39, 'c'),
                                                std::string(39, 'c')}));
}

TEST_F(JobArgsTest, SameElementOfDifferentClustersIsKept) {
    EXPECT_EQ(run({"9[1-2]@x", "9[2]@y", "9[1]@x"}, true), 3);
    EXPECT_EQ(got_, (std::vector<std::int64_t>{argsElem(9, 1), argsElem(9, 2), argsElem(9, 2)}));
    EXPECT_EQ(names_, (std::vector<std::string>{"x", "x", "y"}));
}

TEST_F(JobArgsTest, JobZeroMeansAllJobs) {
    EXPECT_EQ(run({"1234", "0", "5678"}, true), 0);
    EXPECT_EQ(ids_, nullptr);
    EXPECT_EQ(options_, 0x10);
    EXPECT_EQ(jobZeroMark, 1);
}

TEST_F(JobArgsTest, ManyElementsGrowTheArrays) {
    EXPECT_EQ(run({"3[1-250]", "4"}, true), 251);
    EXPECT_EQ(got_[249], argsElem(3, 250));
    EXPECT_EQ(got_[250], 4);
    EXPECT_EQ(names_[250], "local");
}

TEST_F(JobArgsTest, BadArgumentsEndTheCommand) {
    struct {
        std::vector<std::string> words;
        bool names;
        const char *message;
    } cases[] = {
        {{"0@a"}, true, "0@a: the cluster name is not supported for job ID equal to 0.\n"},
        {{"0@"}, true, "0@: the cluster name is not supported for job ID equal to 0.\n"},
        {{"5", "1234[5-2]"}, false, "1234[5-2]: Bad job array index list.\n"},
        {{"12x"}, false, "12x: Illegal job ID.\n"},
        {{"-5"}, false, "-5: Illegal job ID.\n"},
        {{"1234567890123456"}, false, "1234567890123456: Illegal job ID.\n"},
        {{std::string(512, '1')}, false, "Illegal job ID.\n"},
        {{"0[1]"}, false, "0\\[1\\]: Job ID out of valid range.\n"},
        {{"12345678901234567[1]"}, false, "Job Id \\(12345678901234567\\[1\\]\\) is too long.\n"},
        {{"1@" + std::string(40, 'c')},
         true,
         "The cluster name c+ is too long. The length should not exceed 39 characters.\n"},
    };
    for (const auto &c : cases) {
        std::string regex = c.message;
        if (regex.find('[') != std::string::npos && regex.find("\\[") == std::string::npos) {
            std::string escaped;
            for (char ch : regex) {
                if (ch == '[' || ch == ']')
                    escaped += '\\';
                escaped += ch;
            }
            regex = escaped;
        }
        EXPECT_EXIT(run(c.words, c.names), testing::ExitedWithCode(255), regex) << c.words[0];
    }
}

TEST_F(JobArgsTest, OpenRangeWithoutTheMastersAnswerEndsTheCommand) {
    // Elements of an open range are taken only as the master reports them.
    EXPECT_EXIT(run({"1234[5-]"}, false), testing::ExitedWithCode(255), "1234");
}

// The master knows four elements of array 1234, out of order.
class JobArgsOpenRangeTest : public JobArgsTest {
  protected:
    JobArgsOpenRangeTest()
        : JobArgsTest({argsElem(1234, 3), argsElem(1234, 7), argsElem(1234, 5),
                       argsElem(1234, 2147483647)}) {}
};

TEST_F(JobArgsOpenRangeTest, OpenRangeTakesTheMastersElementsOnItsStepInAscendingOrder) {
    struct {
        std::string word;
        std::vector<int> indexes;
    } cases[] = {
        {"1234[5-]", {5, 7, 2147483647}},
        {"1234[1-4,6-]", {3, 7, 2147483647}},  // every range keeps to the master's elements
        {"1234[3-:4]", {3, 7, 2147483647}},
        {"1234[2147483647-]", {2147483647}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        std::vector<std::int64_t> want;
        for (int i : c.indexes) want.push_back(argsElem(1234, i));
        EXPECT_EQ(run({c.word}, false), static_cast<int>(want.size()));
        EXPECT_EQ(got_, want);
    }
    EXPECT_EXIT(run({"1234[4-:2]"}, false), testing::ExitedWithCode(255),
                "^Job Array index out of valid range. \n$");
}

TEST(ParseJobIdArg, PlainAndIndexedNumbers) {
    int job = -1;
    idxRangeNode *chain = nullptr;
    ASSERT_EQ(parseJobIdArg("42", &job, &chain), 0);
    EXPECT_EQ(job, 42);
    EXPECT_EQ(chain, nullptr);
    ASSERT_EQ(parseJobIdArg("42[3-4]", &job, &chain), 0);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->start, 3);
    EXPECT_EQ(chain->end, 4);
    freeIdxList(chain);
    testing::internal::CaptureStderr();
    EXPECT_EQ(parseJobIdArg("4 2", &job, &chain), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "4 2: Illegal job ID.\n");
}

TEST(OneArgumentReaders, OneJobId) {
    struct {
        const char *arg;
        int rc;
        std::int64_t id;
        const char *message;
    } cases[] = {
        {"12", 0, 12, ""},
        {"12[3]", 0, argsElem(12, 3), ""},
        {"12[1-2]", -1, 0, "12[1-2]: Illegal job array index. One element only.\n"},
        {"12[3:2]", -1, 0, "12[3:2]: Illegal job array index. One element only.\n"},
        {"0", -1, 0, "Job Id = 0 is out of valid range.\n"},
    };
    for (const auto &c : cases) {
        std::int64_t id = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(getOneJobId(c.arg, &id), c.rc) << c.arg;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        if (c.rc == 0) {
            EXPECT_EQ(id, c.id);
        }
    }
}

TEST(OneArgumentReaders, ExpandedIdsAndDistinctIndexes) {
    std::int64_t *ids = nullptr;
    ASSERT_EQ(expandJobArg("5[1-3,2,7]", &ids), 4);
    EXPECT_EQ(std::vector<std::int64_t>(ids, ids + 4),
              (std::vector<std::int64_t>{argsElem(5, 1), argsElem(5, 2), argsElem(5, 3),
                                         argsElem(5, 7)}));
    std::free(ids);
    ASSERT_EQ(expandJobArg("5", &ids), 1);
    EXPECT_EQ(ids[0], 5);
    std::free(ids);
    testing::internal::CaptureStderr();
    EXPECT_EQ(expandJobArg("0", &ids), -1);
    EXPECT_EQ(expandJobArg("x", &ids), -1);
    testing::internal::GetCapturedStderr();

    int *idxs = nullptr;
    ASSERT_EQ(getSpecIdxs("5[1-3,2-4,10-20:5]", &idxs), 7);
    EXPECT_EQ(std::vector<int>(idxs, idxs + 7), (std::vector<int>{1, 2, 3, 4, 10, 15, 20}));
    std::free(idxs);
    EXPECT_EQ(getSpecIdxs("5", &idxs), 0);
    EXPECT_EQ(idxs, nullptr);
}

// Both readers walk every range: an open end is refused rather than walked up
// to 2147483647, so is a list naming more IDs than a request can carry, and
// overlapping ranges keep the order of the walk without a scan per index.
TEST(OneArgumentReaders, WalksAreBoundedAndDistinctInWalkOrder) {
    struct {
        const char *arg;
        int count;                 // -1: refused
        std::vector<int> leading;  // the first indexes, in order
        const char *message;
    } cases[] = {
        {"5[3-]", -1, {}, "5[3-]: Job Array index out of valid range.\n"},
        {"5[1,4-]", -1, {}, "5[1,4-]: Job Array index out of valid range.\n"},
        {"5[1-2147483646]", -1, {}, "5[1-2147483646]: Too many job array indexes.\n"},
        {"5[1-40000000,1-40000000]",
         -1,
         {},
         "5[1-40000000,1-40000000]: Too many job array indexes.\n"},
        {"5[10-12,1-11]", 12, {10, 11, 12, 1, 2, 3, 4, 5, 6, 7, 8, 9}, ""},
        {"5[1-2147483646:1000000,1000001,2147000001]", 2148, {1, 1000001, 2000001}, ""},
        {"5[2-300000:2,1-300000]", 300000, {2, 4, 6}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arg);
        std::int64_t *ids = nullptr;
        int *idxs = nullptr;
        testing::internal::CaptureStderr();
        const int expanded = expandJobArg(c.arg, &ids);
        const int distinct = getSpecIdxs(c.arg, &idxs);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err, c.message + std::string(c.message));
        if (c.count < 0) {
            EXPECT_EQ(expanded, -1);
            EXPECT_EQ(ids, nullptr);
            EXPECT_EQ(distinct, 0);
            EXPECT_EQ(idxs, nullptr);
            continue;
        }
        ASSERT_EQ(expanded, c.count);
        ASSERT_EQ(distinct, c.count);
        for (std::size_t i = 0; i < c.leading.size(); ++i) {
            EXPECT_EQ(idxs[i], c.leading[i]);
            EXPECT_EQ(ids[i], argsElem(5, c.leading[i]));
        }
        // Each index once: sorted, no two equal.
        std::vector<int> sorted(idxs, idxs + distinct);
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        std::free(ids);
        std::free(idxs);
    }
}

TEST(PickLatestJob, LaterSubmissionOrLaterIdInCircularOrder) {
    struct {
        std::int64_t bestId, bestTime, jobId, jobTime, wantId;
    } cases[] = {
        {0, 0, 10, 100, 10},
        {10, 100, 11, 200, 11},
        {10, 200, 11, 100, 10},
        // Equal times: the job ID further on in the circular order wins.
        {10, 100, 11, 100, 11},
        {11, 100, 10, 100, 11},
        {299999999999990LL, 100, 5, 100, 5},
    };
    for (const auto &c : cases) {
        jobInfoRec job{};
        job.jobId = c.jobId;
        job.submitTime = c.jobTime;
        std::int64_t id = c.bestId, time = c.bestTime;
        pickLatestJob(&job, &id, &time);
        EXPECT_EQ(id, c.wantId) << c.bestId << " vs " << c.jobId;
    }
}

TEST_F(JobArgsTest, ControlCommandsTakeTheirJobArgumentsAsGiven) {
    char *argv[] = {const_cast<char *>("vqstop"), const_cast<char *>("7"),
                    const_cast<char *>("8[2]"), nullptr};
    nt::optind = 1;
    std::int64_t *ids = nullptr;
    int n = getJobIdsForCtrl(3, argv, nullptr, nullptr, nullptr, nullptr, &ids, 0, "/grp", nullptr,
                             nullptr);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(ids[0], argsElem(7, 0));
    EXPECT_EQ(ids[1], argsElem(8, 2));
    EXPECT_EQ(jobZeroMark, 0);
}

TEST_F(JobArgsTest, ControlCommandWithoutJobsAsksTheMasterAndEndsWhenItKnowsNone) {
    char *argv[] = {const_cast<char *>("vqstop"), nullptr};
    EXPECT_EXIT(
        {
            nt::optind = 1;
            std::int64_t *ids = nullptr;
            getJobIdsForCtrl(1, argv, nullptr, nullptr, nullptr, nullptr, &ids, 0, nullptr, nullptr,
                             nullptr);
        },
        testing::ExitedWithCode(255), "No .*job");
}
