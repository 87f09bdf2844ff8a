#include "batchlib/events/job_new_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// The configured unit for limits held unset while a test runs.
class JobNewRecord : public ::testing::Test {
  protected:
    void SetUp() override {
        savedUnit_ = limitUnit;
        limitUnit = -1;
    }
    void TearDown() override { limitUnit = savedUnit_; }
    int savedUnit_ = -1;
};

std::string jnWrite(jobNewLog *rec, int *rc) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    *rc = writeJobNewLog(fp, rec);
    std::fclose(fp);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

// Reads a body at a version; the line is kept alive by the caller.
int jnRead(float version, std::string &line, jobNewLog *rec) {
    curEventVersion = version;
    eventStateReset(line.data());
    return readJobNew(line.data(), rec);
}

char *jnDup(const char *text) {
    return strdup(text);
}

// A record with every string set, an interactive job with the port twice, a
// service class, a cluster list, allocated hosts and a staged file.
void jnGoldenRecord(jobNewLog *r) {
    *r = jobNewLog{};
    r->jobId = 101;
    r->userId = 500;
    r->options = 0x4000000;
    r->numProcessors = 2;
    r->subTime = 1700000000;
    std::strcpy(r->userName, "alice");
    for (auto &l : r->rLimits64) l = -1;
    r->rLimits64[0] = 3600;
    r->rLimits64[2] = 4096;
    r->rLimits64[11] = 8;
    std::strcpy(r->hostSpec, "hs");
    r->hostFactor = 1.5f;
    r->umask = 18;
    std::strcpy(r->queue, "normal");
    r->resReq = jnDup("rusage[mem=1]");
    std::strcpy(r->fromHost, "h1");
    r->cwd = jnDup("/w");
    r->chkpntDir = jnDup("");
    r->inFile = jnDup("");
    r->outFile = jnDup("o");
    r->errFile = jnDup("e");
    r->subHomeDir = jnDup("/home/a");
    r->jobFile = jnDup("1.job");
    r->numAskedHosts = 2;
    r->askedHosts = static_cast<char **>(std::calloc(2, sizeof(char *)));
    r->askedHosts[0] = jnDup("h1");
    r->askedHosts[1] = jnDup("h2");
    r->dependCond = jnDup("");
    r->preExecCmd = jnDup("");
    r->jobName = jnDup("j\"x");
    r->command = jnDup("sleep\n1");
    r->nxf = 1;
    r->xf = static_cast<xfRequest *>(std::calloc(1, sizeof(xfRequest)));
    r->xf[0] = {jnDup("a"), jnDup("b"), 3};
    r->mailUser = jnDup("");
    r->projectName = jnDup("p");
    r->qwioPort = 7000;
    r->maxNumProcessors = 4;
    for (char **s :
         {&r->schedHostType, &r->loginShell, &r->timeEvent, &r->userGroup, &r->exceptList,
          &r->inFileSpool, &r->commandSpool, &r->jobSpoolDir, &r->app, &r->postExecCmd,
          &r->requeueEValues, &r->notifyCmd, &r->srcCluster, &r->dstCluster, &r->flow_id,
          &r->outdir, &r->vyqTmpls, &r->vyqVmActions, &r->allocHostfilePath})
        *s = jnDup("");
    r->options2 = 0x4 | 0x80000;
    r->userPriority = -1;
    r->sla = jnDup("s1");
    r->SLArunLimit = -1;
    r->runtimeEstimation = -1;
    r->migThreshold = -1;
    r->jobDescription = jnDup("d");
    addIdValuePair(&r->submitExt, 5, "v");
    r->options4 = 0x80 | 0x200000;
    r->numAskedClusters = 1;
    r->askedClusters = static_cast<char **>(std::calloc(1, sizeof(char *)));
    r->askedClusters[0] = jnDup("c1");
    r->srcJobId = 4294967296LL;
    r->subcwd = jnDup("/w");
    r->allocHosts = static_cast<allocHostInfo *>(std::calloc(1, sizeof(allocHostInfo)));
    r->allocHosts->count = 1;
    r->allocHosts->allocHosts = static_cast<char **>(std::calloc(1, sizeof(char *)));
    r->allocHosts->allocHosts[0] = jnDup("h1");
    r->allocHosts->numSlots = static_cast<int *>(std::calloc(1, sizeof(int)));
    r->allocHosts->numSlots[0] = 2;
    r->nStinFile = 1;
    r->stinFile = static_cast<stinFileEntry *>(std::calloc(1, sizeof(stinFileEntry)));
    r->stinFile[0] = {1, jnDup("h"), jnDup("n"), jnDup("x"), 8589934592LL, -5};
}

// Worked out by hand from the field table, field by field.
const char kJobNewGolden[] =
    " 101 500 67108864 2 1700000000 0 0 0 0 0 \"alice\" 3600 -1 4194304 -1 -1 -1 -1 -1 -1 -1 -1"
    " \"hs\"   1.50 18 \"normal\" \"rusage[mem=1]\" \"h1\" \"/w\" \"\" \"\" \"o\" \"e\" \"/home/a\""
    " \"1.job\" 2 \"h1\" \"h2\" \"\" \"\" \"j\"\"x\" \"sleep1\" 1 \"a\" \"b\" 3 \"\" \"p\" 7000 4"
    " \"\" \"\" \"\" \"\" \"\" 524292 0 7000 \"\" \"\" \"\" -1 \"s1\" 8 -1 0 \"\" \"\" -1 \"\" 0"
    " -1 \"\" \"d\" 1 5 \"v\" 2097280 1 \"c1\" \"\" 4294967296 \"\" 0 \"\" \"/w\" \"\" \"\" \"\""
    " 0 0 0 \"\" \"\" 1 \"h1\" 2 1 1 \"h\" \"n\" \"x\" 8589934592 -5\n";

// The body of a version 2.1 line up to nxf; the hosts and the options and
// limits texts can be replaced.
std::string jnBase(const std::string &options = "0",
                   const std::string &limits = "1 2 3 4 5 6 7 8 9 10 11",
                   const std::string &hosts = "0") {
    return " 1 2 " + options + " 3 100 0 0 0 0 0 \"u\" " + limits +
           " \"\" 1.0 18 \"q\" \"\" \"fh\" \"/cwd\" \"\" \"\" \"\" \"\" \"/h\" \"jf\" " + hosts +
           " \"\" \"\" \"\" \"cmd\" 0";
}

// The fields versions 2.2 to 7.06 add, for options words 0, before the
// extension list.
const char kJnTo706[] =
    " \"mu\" \"pn\" 4 \"sht\" \"ls\" \"te\" \"ug\" \"el\" 0 0 \"\" \"\" \"\" -1 8 -1 0 \"app\" "
    "\"\" -1"
    " \"\" 0 -1 \"\" \"jd\"";

}  // namespace

TEST_F(JobNewRecord, GoldenLineIsWrittenAndReadBack) {
    jobNewLog src;
    jnGoldenRecord(&src);
    int rc = -1;
    std::string line = jnWrite(&src, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(line, kJobNewGolden);
    EXPECT_STREQ(src.command, "sleep1");  // the newline went from the record itself

    jobNewLog back{};
    ASSERT_EQ(jnRead(10.108f, line, &back), 0) << eventErrMsg;
    EXPECT_STREQ(back.userName, "alice");
    EXPECT_EQ(back.rLimits[2], 4096);  // the line's KB back in the record's unit
    for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i)
        EXPECT_EQ(back.rLimits64[i], src.rLimits64[i]) << i;
    EXPECT_EQ(back.qwioPort, 7000);
    EXPECT_STREQ(back.jobName, "j\"x");
    EXPECT_STREQ(back.sla, "s1");
    EXPECT_EQ(back.srcJobId, 4294967296LL);
    ASSERT_EQ(back.numAskedClusters, 1);
    EXPECT_STREQ(back.askedClusters[0], "c1");
    ASSERT_NE(back.allocHosts, nullptr);
    EXPECT_EQ(back.allocHosts->numSlots[0], 2);
    ASSERT_EQ(back.nStinFile, 1);
    EXPECT_EQ(back.stinFile[0].size, 8589934592LL);
    EXPECT_EQ(back.stinFile[0].modifyTime, -5);
    EXPECT_STREQ(back.network.protocols, "");
    // What was read writes the same line again.
    std::string again = jnWrite(&back, &rc);
    EXPECT_EQ(again, kJobNewGolden);
    freeJobNewLog(&back);
    freeJobNewLog(&back);  // a second release finds every pointer cleared
    EXPECT_EQ(back.askedHosts, nullptr);
    EXPECT_EQ(back.numAskedHosts, 0);
    freeJobNewLog(&src);
}

TEST_F(JobNewRecord, WriterTruncatesScalesAndGatesFields) {
    struct Case {
        const char *what;
        std::function<void(jobNewLog *)> change;
        std::function<void(const std::string &, jobNewLog *)> check;
    };
    const Case cases[] = {
        {"project name of 60 keeps 59",
         [](jobNewLog *r) {
             std::free(r->projectName);
             r->projectName = jnDup(std::string(60, 'p').c_str());
         },
         [](const std::string &line, jobNewLog *) {
             EXPECT_NE(line.find(" \"" + std::string(59, 'p') + "\" "), std::string::npos);
             EXPECT_EQ(line.find(std::string(60, 'p')), std::string::npos);
         }},
        {"project name of 59 whole",
         [](jobNewLog *r) {
             std::free(r->projectName);
             r->projectName = jnDup(std::string(59, 'p').c_str());
         },
         [](const std::string &line, jobNewLog *) {
             EXPECT_NE(line.find(" \"" + std::string(59, 'p') + "\" "), std::string::npos);
         }},
        {"limits that do not fit 32 bits",
         [](jobNewLog *r) {
             r->rLimits64[0] = 2147483647;  // not a memory limit: kept
             r->rLimits64[1] = 2147483648LL;
             r->rLimits64[2] = 2097151;  // the largest memory limit that scales
             r->rLimits64[3] = 2097152;  // scaled beyond 32 bits
         },
         [](const std::string &line, jobNewLog *r) {
             EXPECT_NE(line.find("\"alice\" 2147483647 -1 2147482624 -1 -1"), std::string::npos);
             EXPECT_EQ(r->rLimits64[3], 2097152);  // the record's limits stay
         }},
        {"no scaling with bit 31",
         [](jobNewLog *r) { r->options = static_cast<std::int32_t>(0x80000000u); },
         [](const std::string &line, jobNewLog *) {
             EXPECT_NE(line.find("\"alice\" 3600 -1 4096 -1"), std::string::npos);
         }},
        {"port only with its bits",
         [](jobNewLog *r) {
             r->options = 0;
             r->options2 = 0x80000;
         },
         [](const std::string &line, jobNewLog *) {
             EXPECT_NE(line.find(" \"p\" 4 \"\""), std::string::npos);
             EXPECT_NE(line.find(" 524288 0 \"\""), std::string::npos);
         }},
        {"clusters without their bit: count 0 and no names",
         [](jobNewLog *r) { r->options4 = 0x200000; },
         [](const std::string &line, jobNewLog *) {
             EXPECT_NE(line.find(" 2097152 0 \"\" 4294967296"), std::string::npos);
             EXPECT_EQ(line.find("c1"), std::string::npos);
         }},
        {"no extension list, allocated hosts without slots, no protocols",
         [](jobNewLog *r) {
             freeIdValueList(&r->submitExt);
             std::free(r->allocHosts->numSlots);
             r->allocHosts->numSlots = nullptr;
         },
         [](const std::string &line, jobNewLog *) {
             EXPECT_NE(line.find(" \"d\" 0 2097280"), std::string::npos);
             EXPECT_NE(line.find(" 0 0 0 \"\" \"\" 0 1 1 \"h\""), std::string::npos);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        jobNewLog rec;
        jnGoldenRecord(&rec);
        c.change(&rec);
        int rc = -1;
        const std::string line = jnWrite(&rec, &rc);
        EXPECT_EQ(rc, 0);
        c.check(line, &rec);
        freeJobNewLog(&rec);
    }

    // A configured unit other than kilobytes leaves the memory limits as they
    // are, on the line and back; kilobytes scale like an unset unit.
    const struct {
        int unit;
        const char *limits;
    } units[] = {{2, "\"alice\" 3600 -1 4096 -1"}, {0, "\"alice\" 3600 -1 4194304 -1"}};
    for (const auto &u : units) {
        SCOPED_TRACE(u.unit);
        limitUnit = u.unit;
        jobNewLog rec;
        jnGoldenRecord(&rec);
        int rc = -1;
        std::string line = jnWrite(&rec, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(line.find(u.limits), std::string::npos) << line;
        jobNewLog back{};
        EXPECT_EQ(jnRead(10.108f, line, &back), 0) << eventErrMsg;
        EXPECT_EQ(back.rLimits[2], 4096);
        freeJobNewLog(&back);
        freeJobNewLog(&rec);
    }
    limitUnit = -1;

    // A missing string fails the write; only protocols may be missing.
    for (char *jobNewLog::*member : {&jobNewLog::cwd, &jobNewLog::allocHostfilePath}) {
        jobNewLog rec;
        jnGoldenRecord(&rec);
        std::free(rec.*member);
        rec.*member = nullptr;
        int rc = 0;
        jnWrite(&rec, &rc);
        EXPECT_EQ(rc, ZJQE_SYS_CALL);
        freeJobNewLog(&rec);
    }
}

TEST_F(JobNewRecord, ClustersWrittenWithoutTheirBitReadBackAligned) {
    jobNewLog src;
    jnGoldenRecord(&src);
    src.options4 = 0;  // a count of 1 without the bit
    int rc = -1;
    std::string line = jnWrite(&src, &rc);
    jobNewLog back{};
    ASSERT_EQ(jnRead(10.108f, line, &back), 0) << eventErrMsg;
    EXPECT_EQ(back.numAskedClusters, 0);
    EXPECT_STREQ(back.srcCluster, "");
    EXPECT_EQ(back.srcJobId, 4294967296LL);
    freeJobNewLog(&back);
    freeJobNewLog(&src);
}

TEST_F(JobNewRecord, VersionGatesDefaultsAndChecks) {
    const std::string v706 = jnBase() + kJnTo706;
    const std::string to913 =
        " 0 0 \"sc\" 4294967296 \"dc\" 5 \"fl\" \"/sub\" \"od\" \"vt\" \"va\" 1 2 3 \"tcp\" "
        "\"ahp\" 0";
    // A list element missing at the end of the line is reported after the
    // end (from 1), as a string that does not read.
    const std::string asked = jnBase("0", "1 2 3 4 5 6 7 8 9 10 11", "3 \"h1\" \"h2\"");
    const std::string askedCut = asked.substr(0, asked.find("\"h2\"") + 4);
    const std::string askedEnd =
        " offset[" + std::to_string(askedCut.size() + 1) + ":1]: askedHosts[2]";
    // A count refused for its value is reported where it begins.
    const std::string stinZero = v706 + " 0 2097152" + to913.substr(4) + " 0";
    const std::string stinZeroDiag =
        " offset[" + std::to_string(stinZero.size()) + ":2] data staging options nStinFile";
    const std::string clustersCut = v706 + " 0 128 2 \"c1\"";
    const std::string clustersEnd =
        " offset[" + std::to_string(clustersCut.size() + 1) + ":1]: askedClusters[1]";
    const std::string groupsCut = v706 + " 0 4096" + to913.substr(4) + " 2 \"g1\"";
    const std::string groupsEnd =
        " offset[" + std::to_string(groupsCut.size() + 1) + ":1]: excludeUsrGroups[1]";
    const std::string allocCut = v706 + " 0 0" + to913.substr(4, to913.size() - 6) + " 1";
    const std::string allocEnd =
        " offset[" + std::to_string(allocCut.size() + 1) + ":1]: allocHosts[0]";
    struct Case {
        const char *what;
        float version;
        std::string body;
        int rc;
        const char *diag;  // a text of the diagnostic, or null
        std::function<void(const jobNewLog &)> check;
    };
    const Case cases[] = {
        {"a cluster missing at the end", 9.0f, clustersCut, ZJQE_EVENT_FORMAT, clustersEnd.c_str(),
         [](const jobNewLog &r) { EXPECT_EQ(r.numAskedClusters, 1); }},
        {"an excluded group missing at the end", 10.108f, groupsCut, ZJQE_EVENT_FORMAT,
         groupsEnd.c_str(), [](const jobNewLog &r) { EXPECT_EQ(r.numExcludeUsrGroups, 1); }},
        {"an allocated host missing at the end", 9.13f, allocCut, ZJQE_EVENT_FORMAT,
         allocEnd.c_str(),
         [](const jobNewLog &r) {
             ASSERT_NE(r.allocHosts, nullptr);
             EXPECT_EQ(r.allocHosts->count, 0);
         }},
        {"2.1 ends after nxf", 2.1f, jnBase(), 0, nullptr,
         [](const jobNewLog &r) {
             EXPECT_STREQ(r.mailUser, "");
             EXPECT_STREQ(r.projectName, "");
             EXPECT_EQ(r.qwioPort, 0);
             EXPECT_EQ(r.maxNumProcessors, 3);
             for (int v : {r.userPriority, r.rLimits[11], r.warningTimePeriod, r.SLArunLimit,
                           r.runtimeEstimation, r.migThreshold})
                 EXPECT_EQ(v, -1);
             EXPECT_EQ(r.options3, 0);
             EXPECT_EQ(r.initChkpntPeriod, 0);
             EXPECT_STREQ(r.jobDescription, "");
             EXPECT_EQ(r.submitExt, nullptr);
             EXPECT_STREQ(r.subcwd, "/cwd");
             EXPECT_EQ(r.network.protocols, nullptr);
         }},
        {"3 reads the version 3 fields", 3.0f, jnBase() + " \"mu\" \"pn\" 4 \"sht\" \"ls\"", 0,
         nullptr,
         [](const jobNewLog &r) {
             EXPECT_EQ(r.maxNumProcessors, 4);
             EXPECT_STREQ(r.loginShell, "ls");
             EXPECT_STREQ(r.timeEvent, "");
             EXPECT_EQ(r.options2, 0);
         }},
        {"3.00002 is 3", 3.00002f, jnBase() + " \"mu\" \"pn\" 4 \"sht\" \"ls\"", 0, nullptr,
         [](const jobNewLog &r) { EXPECT_STREQ(r.schedHostType, "sht"); }},
        {"3.0001 is above 3", 3.0001f, jnBase() + " \"mu\" \"pn\" 4 \"sht\" \"ls\"",
         ZJQE_EVENT_FORMAT, ": timeEvent", nullptr},
        {"3.1 keeps the second port", 3.1f,
         jnBase("67108864") + " \"mu\" \"pn\" 7000 4 \"sht\" \"ls\" \"te\" \"ug\" \"el\" 4 0 7001",
         0, nullptr, [](const jobNewLog &r) { EXPECT_EQ(r.qwioPort, 7001); }},
        {"3.1 ending after idx keeps the first", 3.1f,
         jnBase("67108864") + " \"mu\" \"pn\" 7000 4 \"sht\" \"ls\" \"te\" \"ug\" \"el\" 4 0", 0,
         nullptr, [](const jobNewLog &r) { EXPECT_EQ(r.qwioPort, 7000); }},
        // A text of the wrong length is reported after its closing quote.
        {"user name of 60", 2.1f,
         " 1 2 0 3 100 0 0 0 0 0 \"" + std::string(60, 'u') +
             "\" 1 2 3 4 5 6 7 8 9 10 11 \"\" 1 18 \"q\"",
         ZJQE_EVENT_FORMAT, " offset[86:1]: userName", nullptr},
        {"empty user name", 2.1f,
         " 1 2 0 3 100 0 0 0 0 0 \"\" 1 2 3 4 5 6 7 8 9 10 11 \"\" 1 18 \"q\"", ZJQE_EVENT_FORMAT,
         " offset[26:1]: userName", nullptr},
        {"empty queue", 2.1f,
         " 1 2 0 3 100 0 0 0 0 0 \"u\" 1 2 3 4 5 6 7 8 9 10 11 \"\" 1 18 \"\" \"\"",
         ZJQE_EVENT_FORMAT, " offset[62:1]: queue", nullptr},
        {"host spec of 64", 2.1f,
         " 1 2 0 3 100 0 0 0 0 0 \"u\" 1 2 3 4 5 6 7 8 9 10 11 \"" + std::string(64, 'h') +
             "\" 1 18 \"q\"",
         ZJQE_EVENT_FORMAT, " offset[118:1]: hostSpec", nullptr},
        {"from host of 63 passes", 2.1f,
         " 1 2 0 3 100 0 0 0 0 0 \"u\" 1 2 3 4 5 6 7 8 9 10 11 \"\" 1 18 \"q\" \"\" \"" +
             std::string(63, 'f') +
             "\" \"/cwd\" \"\" \"\" \"\" \"\" \"/h\" \"jf\" 0 \"\" \"\" \"\" \"cmd\" 0",
         0, nullptr, [](const jobNewLog &r) { EXPECT_EQ(std::strlen(r.fromHost), 63u); }},
        {"memory limits to MB", 2.1f, jnBase("0", "4096 4096 4096 1000 -1 6 7 4096 9 10 11"), 0,
         nullptr,
         [](const jobNewLog &r) {
             EXPECT_EQ(r.rLimits[0], 4096);
             EXPECT_EQ(r.rLimits[2], 4);
             EXPECT_EQ(r.rLimits[3], 0);
             EXPECT_EQ(r.rLimits[4], -1);
             EXPECT_EQ(r.rLimits[7], 4096);  // not a memory limit
         }},
        {"bit 31 keeps the limits", 2.1f, jnBase("-2147483648", "1 2 4096 4 5 6 7 8 9 10 11"), 0,
         nullptr, [](const jobNewLog &r) { EXPECT_EQ(r.rLimits[2], 4096); }},
        {"a repeated key keeps its second value", 7.06f, v706 + " 2 5 \"a\" 5 \"b\"", 0, nullptr,
         [](const jobNewLog &r) {
             ASSERT_NE(r.submitExt, nullptr);
             EXPECT_EQ(r.submitExt->count, 1);
             EXPECT_STREQ(findIdValue(r.submitExt, 5), "b");
         }},
        {"three asked hosts announced, two there", 2.1f, askedCut, ZJQE_EVENT_FORMAT,
         askedEnd.c_str(), nullptr},
        {"8.01 has no options4", 8.01f, v706 + " 0 5", 0, nullptr,
         [](const jobNewLog &r) { EXPECT_EQ(r.options4, 0); }},
        {"8.02 has options4", 8.02f, v706 + " 0 5", 0, nullptr,
         [](const jobNewLog &r) { EXPECT_EQ(r.options4, 5); }},
        {"8.3 ends after the extension list", 8.3f, v706 + " 0", 0, nullptr,
         [](const jobNewLog &r) {
             EXPECT_EQ(r.options4, 0);
             EXPECT_EQ(r.numAskedClusters, 0);
         }},
        {"9 reads the clusters and ends", 9.0f, v706 + " 0 128 1 \"c1\"", 0, nullptr,
         [](const jobNewLog &r) {
             ASSERT_EQ(r.numAskedClusters, 1);
             EXPECT_STREQ(r.askedClusters[0], "c1");
             EXPECT_STREQ(r.srcCluster, "");
             EXPECT_STREQ(r.subcwd, "/cwd");
             EXPECT_EQ(r.network.protocols, nullptr);
             EXPECT_STREQ(r.allocHostfilePath, "");
             EXPECT_EQ(r.allocHosts, nullptr);
             EXPECT_EQ(r.stinFile, nullptr);
         }},
        {"9.1 keeps a 64-bit source job", 9.1f, v706 + to913.substr(0, to913.find(" 1 2 3")), 0,
         nullptr,
         [](const jobNewLog &r) {
             EXPECT_EQ(r.srcJobId, 4294967296LL);
             EXPECT_EQ(r.dstJobId, 5);
             EXPECT_STREQ(r.subcwd, "/sub");
         }},
        {"9.13 data staging count 0", 9.13f, stinZero, ZJQE_EVENT_FORMAT, stinZeroDiag.c_str(),
         [](const jobNewLog &r) { EXPECT_EQ(r.nStinFile, 0); }},
        {"9.13 data staging entry", 9.13f,
         v706 + " 0 2097152" + to913.substr(4) + " 1 7 \"h\" \"n\" \"x\" 8589934592 -5", 0, nullptr,
         [](const jobNewLog &r) {
             ASSERT_EQ(r.nStinFile, 1);
             EXPECT_EQ(r.stinFile[0].options, 7);
             EXPECT_EQ(r.stinFile[0].size, 8589934592LL);
             EXPECT_EQ(r.stinFile[0].modifyTime, -5);
         }},
        {"1062 replaces the project name", 7.06f, v706 + " 1 1062 \"" + std::string(70, 'P') + "\"",
         0, nullptr,
         [](const jobNewLog &r) { EXPECT_EQ(std::string(r.projectName), std::string(70, 'P')); }},
        {"1086 gives the 64-bit limits", 7.06f, v706 + " 1 1086 \"1 2 3 4 5 6 7 8 9 10 11 12 \"", 0,
         nullptr,
         [](const jobNewLog &r) {
             for (int i = 0; i < 12; ++i) EXPECT_EQ(r.rLimits64[i], i + 1);
         }},
        {"1086 with -1 takes the 32-bit limit", 7.06f,
         jnBase("-2147483648", "1 2 3 100 5 6 7 8 9 10 11") + kJnTo706 +
             " 1 1086 \"1 2 3 -1 5 6 7 8 9 10 11 12 \"",
         0, nullptr, [](const jobNewLog &r) { EXPECT_EQ(r.rLimits64[3], 100); }},
        {"1086 with three numbers", 7.06f, v706 + " 1 1086 \"10 20 30\"", 0, nullptr,
         [](const jobNewLog &r) {
             EXPECT_EQ(r.rLimits64[2], 30);
             EXPECT_EQ(r.rLimits64[3], 0);  // the 32-bit limit (4 KB in MB)
             EXPECT_EQ(r.rLimits64[6], 7);
             EXPECT_EQ(r.rLimits64[11], 8);
         }},
        {"10.1 carries no excluded groups", 10.1f, v706 + " 0 4096" + to913.substr(4), 0, nullptr,
         [](const jobNewLog &r) { EXPECT_EQ(r.numExcludeUsrGroups, 0); }},
        {"10.108 with a count of 0", 10.108f, v706 + " 0 4096" + to913.substr(4) + " 0", 0, nullptr,
         [](const jobNewLog &r) {
             EXPECT_EQ(r.numExcludeUsrGroups, 0);
             EXPECT_EQ(r.excludeUsrGroups, nullptr);
         }},
        {"10.108 with two groups", 10.108f, v706 + " 0 4096" + to913.substr(4) + " 2 \"g1\" \"g2\"",
         0, nullptr,
         [](const jobNewLog &r) {
             ASSERT_EQ(r.numExcludeUsrGroups, 2);
             EXPECT_STREQ(r.excludeUsrGroups[1], "g2");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = c.body;
        jobNewLog rec{};
        EXPECT_EQ(jnRead(c.version, line, &rec), c.rc) << eventErrMsg;
        if (c.diag) {
            EXPECT_NE(std::string(eventErrMsg).find(c.diag), std::string::npos) << eventErrMsg;
        }
        if (c.check)
            c.check(rec);
        if (std::string(c.what) == "three asked hosts announced, two there") {
            EXPECT_EQ(rec.numAskedHosts, 2);
        }
        freeJobNewLog(&rec);
    }
}

TEST_F(JobNewRecord, ReleaseOfClearedAndPartlyReadRecords) {
    jobNewLog cleared{};
    freeJobNewLog(&cleared);
    const jobNewLog zero{};
    EXPECT_EQ(std::memcmp(&cleared, &zero, sizeof zero), 0);
    freeJobNewLog(nullptr);

    jobNewLog partly{};
    partly.numAskedHosts = 3;
    partly.askedHosts = static_cast<char **>(std::calloc(3, sizeof(char *)));
    partly.askedHosts[0] = jnDup("h1");  // entries 1 and 2 never read
    freeJobNewLog(&partly);
    EXPECT_EQ(partly.askedHosts, nullptr);
    EXPECT_EQ(partly.numAskedHosts, 0);
}
