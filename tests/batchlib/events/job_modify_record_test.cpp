#include "batchlib/events/job_modify_record.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "baselib/runtime/units.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/records/zjq_errno.h"

namespace {

std::string jmWrite(jobModLog *rec, int *rc) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    *rc = writeJobModLog(fp, rec);
    std::fclose(fp);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

int jmRead(float version, std::string &line, jobModLog *rec) {
    curEventVersion = version;
    eventStateReset(line.data());
    return readJobMod(line.data(), rec);
}

// The always-present strings set, the option words as given.
void jmRecord(jobModLog *r, std::int32_t o, std::int32_t o2) {
    *r = jobModLog{};
    r->jobIdStr = strdup("101[2]");
    r->options = o;
    r->options2 = o2;
    r->userId = 500;
    r->userName = strdup("u");
    r->submitTime = 100;
    r->umask = 18;
    r->numProcessors = 1;
    for (auto &l : r->rLimits64) l = -1;
    r->rLimits64[0] = 4294967296LL;
    r->subHomeDir = strdup("/home");
    r->jobName = strdup("jn");
    r->inFile = strdup("in");
    r->inFileSpool = strdup("spool");
    r->dependCond = strdup("a\nb");
    r->preExecCmd = strdup("pre\n");
    r->jobFile = strdup("jf");
    r->fromHost = strdup("fh");
    r->cwd = strdup("/cwd");
    r->maxNumProcessors = 1;
    r->schedHostType = strdup("sht");
    r->notifyCmd = strdup("");
    r->jobDescription = strdup("jd");
    r->srcCluster = strdup("sc");
    r->dstCluster = strdup("dc");
    r->rmtJobCtrlStage = -1;
    r->outdir = strdup("");
    r->vyqTmpls = strdup("");
    r->vyqVmActions = strdup("");
}

// Worked out by hand from the field table: job name, input file (written
// once for its two bits) and its spool.
const char kJobModGolden[] =
    " \"101[2]\" 9 128 0 500 \"u\" 100 18 1 0 0 0 0 \"jn\" -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 "
    "\"/home\""
    " \"in\" \"jf\" \"fh\" \"/cwd\" 0 1 \"sht\" 0 \"spool\" 0 0 -1 \"\" \"jd\" 0 \"sc\" 0 \"dc\" 0 "
    "0 0"
    " -1 0 \"\" \"\" \"\" 0 0 0 \"\" \"\" 0 0\n";

// The always-present fields up to schedHostType with every option word 0.
const char kJmBase[] =
    " \"101\" 0 0 0 500 \"u\" 100 18 1 0 0 0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 \"/home\" \"jf\" "
    "\"fh\""
    " \"/cwd\" 0 0 \"sht\"";
// The same with its own option words and limits.
std::string jmBase(const std::string &words,
                   const std::string &limits = "-1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1") {
    return " \"101\" " + words + " 500 \"u\" 100 18 1 0 0 0 0 " + limits +
           " \"/home\" \"jf\" \"fh\" \"/cwd\" 0 0 \"sht\"";
}
// After the base at 10.108 with options3 and options4 0, up to the
// extension list, and from the clusters to the range entries.
const char kJmTo706[] = " 0 0 0 8 \"\" \"jd\"";
std::string jmFrom91(const std::string &o4, const std::string &tail) {
    return " \"sc\" 4294967296 \"dc\" 0 " + o4 + " 0" + tail;
}

}  // namespace

TEST(JobModRecord, GoldenLineIsWrittenAndReadBack) {
    jobModLog src;
    jmRecord(&src, 0x1 | 0x8, 0x80);
    int rc = -1;
    std::string line = jmWrite(&src, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(line, kJobModGolden);
    EXPECT_EQ(src.rLimits[0], -1);  // 4294967296 does not fit the 32-bit entry
    EXPECT_STREQ(src.dependCond, "ab");
    EXPECT_STREQ(src.preExecCmd, "pre");

    jobModLog back{};
    ASSERT_EQ(jmRead(10.108f, line, &back), 0) << eventErrMsg;
    EXPECT_STREQ(back.jobIdStr, "101[2]");
    EXPECT_STREQ(back.jobName, "jn");
    EXPECT_STREQ(back.inFile, "in");
    EXPECT_STREQ(back.inFileSpool, "spool");
    EXPECT_EQ(back.rLimits64[0], -1);
    EXPECT_EQ(back.rmtJobCtrlStage, -1);
    EXPECT_STREQ(back.network.protocols, "");
    std::string again = jmWrite(&back, &rc);
    EXPECT_EQ(again, kJobModGolden);
    freeJobModLog(&back);
    freeJobModLog(&back);
    freeJobModLog(&src);
}

TEST(JobModRecord, AllWordsZeroWriteOnlyTheFixedFields) {
    jobModLog src;
    jmRecord(&src, 0, 0);
    int rc = -1;
    const std::string line = jmWrite(&src, &rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(
        line,
        " \"101[2]\" 0 0 0 500 \"u\" 100 18 1 0 0 0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 \"/home\""
        " \"jf\" \"fh\" \"/cwd\" 0 1 \"sht\" 0 0 0 -1 \"\" \"jd\" 0 \"sc\" 0 \"dc\" 0 0 0 -1 0 "
        "\"\" \"\" \"\""
        " 0 0 0 \"\" \"\" 0 0\n");
    EXPECT_STREQ(src.dependCond, "ab");  // newlines go whether or not the field is written
    // The limits go out as they are, a memory limit without unit scaling even
    // when no unit is configured; the thread limit has its own place.
    const int savedUnit = limitUnit;
    limitUnit = -1;
    src.rLimits64[2] = 4096;
    src.rLimits64[11] = 9;
    const std::string limits = jmWrite(&src, &rc);
    limitUnit = savedUnit;
    EXPECT_NE(limits.find(" 0 0 0 0 -1 -1 4096 -1 -1 -1 -1 -1 -1 -1 -1 \"/home\""),
              std::string::npos)
        << limits;
    EXPECT_NE(limits.find(" \"sht\" 0 0 0 9 \"\" \"jd\""), std::string::npos) << limits;
    freeJobModLog(&src);
}

TEST(JobModRecord, ReaderCasesByVersionAndOptionBits) {
    const std::string full108 = std::string(kJmBase) + kJmTo706 + " 0" +
                                jmFrom91("0", " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 0 0");
    // A host name missing at the end of the line is reported after the end
    // (from 1); a staging count refused for its value where it begins.
    const std::string hostCut = std::string(kJmBase) + kJmTo706 + " 0" +
                                jmFrom91("0", " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 2 \"h1\" 1");
    const std::string hostEnd =
        " offset[" + std::to_string(hostCut.size() + 1) + ":1]: allocHosts[1]";
    const std::string stinZero = std::string(kJmBase) + kJmTo706 + " 0" +
                                 jmFrom91("2097152", " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 0 0");
    const std::string stinZeroDiag =
        " offset[" + std::to_string(stinZero.size()) + ":2] data staging options nStinFile";
    struct Case {
        const char *what;
        float version;
        std::string body;
        int rc;
        const char *diag;
        std::function<void(const jobModLog &)> check;
    };
    const Case cases[] = {
        {"10.108 with every word 0", 10.108f, full108, 0, nullptr,
         [](const jobModLog &r) {
             EXPECT_EQ(r.rLimits[11], 8);
             EXPECT_EQ(r.rLimits64[11], 8);
             EXPECT_EQ(r.srcJobId, 4294967296LL);
             EXPECT_STREQ(r.network.protocols, "tcp");
             EXPECT_EQ(r.allocHosts, nullptr);
             EXPECT_EQ(r.numRmtCtrlResult2, 0);
         }},
        {"3 ends after exceptList", 3.0f, kJmBase, 0, nullptr,
         [](const jobModLog &r) {
             EXPECT_EQ(r.delOptions2, 0);
             for (const char *s : {r.warningAction, r.licenseProject, r.app, r.spsString,
                                   r.postExecCmd, r.requeueEValues, r.notifyCmd, r.jobDescription})
                 EXPECT_STREQ(s, "");
             for (const char *s : {r.rsvId, r.jobGroup, r.sla, r.extsched}) EXPECT_EQ(s, nullptr);
             for (int v : {r.warningTimePeriod, r.runtimeEstimation, r.migThreshold, r.rLimits[11]})
                 EXPECT_EQ(v, -1);
             EXPECT_EQ(r.submitExt, nullptr);
         }},
        {"4 needs delOptions2", 4.0f, kJmBase, ZJQE_EVENT_FORMAT, ":1]: delOptions2", nullptr},
        {"4 has no rsvId", 4.0f, std::string(kJmBase) + " 0", 0, nullptr,
         [](const jobModLog &r) { EXPECT_EQ(r.rsvId, nullptr); }},
        {"5 has an empty rsvId", 5.0f, std::string(kJmBase) + " 0", 0, nullptr,
         [](const jobModLog &r) { EXPECT_STREQ(r.rsvId, ""); }},
        {"6 does not read licenseProject", 6.0f, jmBase("0 2097152 0") + " 0 \"lp\"", 0, nullptr,
         [](const jobModLog &r) { EXPECT_STREQ(r.licenseProject, ""); }},
        {"6.1 reads licenseProject", 6.1f, jmBase("0 2097152 0") + " 0 \"lp\"", 0, nullptr,
         [](const jobModLog &r) { EXPECT_STREQ(r.licenseProject, "lp"); }},
        {"7 does not read spsString", 7.0f, std::string(kJmBase) + " 0 4 0 \"sps\"", 0, nullptr,
         [](const jobModLog &r) { EXPECT_STREQ(r.spsString, ""); }},
        {"7.01 reads spsString", 7.01f, std::string(kJmBase) + " 0 4 0 \"sps\"", 0, nullptr,
         [](const jobModLog &r) { EXPECT_STREQ(r.spsString, "sps"); }},
        {"7.02 thread limit not a number", 7.02f, std::string(kJmBase) + " 0 0 0 x",
         ZJQE_EVENT_FORMAT, "rLimits[ZQV_RLIMIT_THREAD]", nullptr},
        {"numAskedHosts -1", 3.0f,
         jmBase("4 0 0").substr(0, jmBase("4 0 0").find(" -1 -1")) + " -1", ZJQE_NO_MEM, nullptr,
         [](const jobModLog &r) { EXPECT_EQ(r.numAskedHosts, 0); }},
        {"numAskedHosts 0", 3.0f,
         jmBase("4 0 0").substr(0, jmBase("4 0 0").find(" -1 -1")) + " 0" +
             jmBase("0 0 0").substr(jmBase("0 0 0").find(" -1 -1")),
         0, nullptr, [](const jobModLog &r) { EXPECT_EQ(r.askedHosts, nullptr); }},
        {"input file spool without input file bit reads both", 3.0f,
         " \"101\" 0 128 0 500 \"u\" 100 18 1 0 0 0 0 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 -1 \"/home\" "
         "\"in\" \"jf\""
         " \"fh\" \"/cwd\" 0 0 \"sht\" \"sp\"",
         0, nullptr,
         [](const jobModLog &r) {
             EXPECT_STREQ(r.inFile, "in");
             EXPECT_STREQ(r.inFileSpool, "sp");
         }},
        {"1086 and 1062", 7.06f,
         jmBase("0 0 0", "-1 -1 50 -1 -1 -1 -1 -1 -1 -1 -1") + kJmTo706 +
             " 2 1086 \"1 2 -1 4 5 6 7 8 9 10 11 12 \" 1062 \"" + std::string(70, 'P') + "\"",
         0, nullptr,
         [](const jobModLog &r) {
             EXPECT_EQ(r.rLimits64[0], 1);
             EXPECT_EQ(r.rLimits64[2], 50);
             EXPECT_EQ(r.rLimits64[11], 12);
             EXPECT_EQ(std::string(r.projectName), std::string(70, 'P'));
         }},
        {"1086 with three numbers", 7.06f,
         jmBase("0 0 0", "-1 -1 50 100 -1 -1 -1 -1 -1 -1 -1") + kJmTo706 + " 1 1086 \"1 2 -1\"", 0,
         nullptr,
         [](const jobModLog &r) {
             EXPECT_EQ(r.rLimits64[1], 2);
             EXPECT_EQ(r.rLimits64[2], 50);
             EXPECT_EQ(r.rLimits64[3], 100);
             EXPECT_EQ(r.rLimits64[4], -1);
         }},
        {"second allocated host lacks its quote", 9.13f,
         std::string(kJmBase) + kJmTo706 + " 0" +
             jmFrom91("0", " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 2 \"h1\" 1 \"h2"),
         ZJQE_EVENT_FORMAT, "allocHosts[1]",
         [](const jobModLog &r) {
             ASSERT_NE(r.allocHosts, nullptr);
             EXPECT_EQ(r.allocHosts->count, 1);
         }},
        {"second staged size not a number", 9.13f,
         std::string(kJmBase) + kJmTo706 + " 0" +
             jmFrom91("2097152",
                      " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 0 3 1 \"h\" \"n\" \"x\" 10 5 2 "
                      "\"h2\" \"n2\" \"x2\" zz 5"),
         ZJQE_EVENT_FORMAT, "stinFile[1].size stinFile[1].modifyTime",
         [](const jobModLog &r) {
             ASSERT_EQ(r.nStinFile, 1);
             EXPECT_EQ(r.stinFile[0].size, 10);
             EXPECT_EQ(r.stinFile[1].host, nullptr);
         }},
        {"staging count 0", 9.13f, stinZero, ZJQE_EVENT_FORMAT, stinZeroDiag.c_str(), nullptr},
        {"second allocated host missing at the end", 9.13f, hostCut, ZJQE_EVENT_FORMAT,
         hostEnd.c_str(),
         [](const jobModLog &r) {
             ASSERT_NE(r.allocHosts, nullptr);
             EXPECT_EQ(r.allocHosts->count, 1);
         }},
        {"9.12 reads the network but not the host file", 9.12f,
         std::string(kJmBase) + kJmTo706 + " 0" +
             jmFrom91("0", " -1 0 \"\" \"\" \"\" 1 2 3 \"tcp\""),
         0, nullptr,
         [](const jobModLog &r) {
             EXPECT_EQ(r.network.nProtocol, 3);
             EXPECT_STREQ(r.allocHostfilePath, "");
         }},
        {"a refused remote job-control entry", 9.1f,
         std::string(kJmBase) + kJmTo706 + " 0" + jmFrom91("0", " -1 1 \"rc\""), ZJQE_EVENT_FORMAT,
         "rmtJobCtrlId", [](const jobModLog &r) { EXPECT_STREQ(r.rmtCtrl[0].rmtCluster, "rc"); }},
        {"a range entry read and one refused", 10.1f,
         std::string(kJmBase) + kJmTo706 + " 0" +
             jmFrom91("0",
                      " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 0 2 \"c\" \"x\" 1 500 1 1 5 1 0 "
                      "\"c\" \"x\" 1 500 2 1 10 1 20"),
         ZJQE_EVENT_FORMAT, "succJobIdArray[0].arrayIndex.indexRangeStart[1]",
         [](const jobModLog &r) {
             ASSERT_EQ(r.numRmtCtrlResult2, 2);
             EXPECT_EQ(r.rmtCtrlResult2[0].succJobIdArray[0].baseID, 500);
         }},
        {"10.108 excluded groups", 10.108f,
         std::string(kJmBase) + kJmTo706 + " 0" +
             jmFrom91("4096", " -1 0 \"\" \"\" \"\" 0 0 0 \"tcp\" \"\" 0 0 2 \"g1\" \"g2\""),
         0, nullptr,
         [](const jobModLog &r) {
             ASSERT_EQ(r.numExcludeUsrGroups, 2);
             EXPECT_STREQ(r.excludeUsrGroups[0], "g1");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = c.body;
        jobModLog rec{};
        EXPECT_EQ(jmRead(c.version, line, &rec), c.rc) << eventErrMsg;
        if (c.diag) {
            EXPECT_NE(std::string(eventErrMsg).find(c.diag), std::string::npos) << eventErrMsg;
        }
        if (c.check)
            c.check(rec);
        freeJobModLog(&rec);
    }
}
