// Tests of the job start family: JOB_START bodies under each version gate,
// their failures and release, the writer and round trips through it, and
// the JOB_START_ACCEPT and JOB_EXECUTE bodies.
#include "batchlib/events/job_start_record.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baselib/runtime/str_util.h"
#include "batchlib/events/affinity_alloc.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// Reads "NAME" "version" 1000 body; the record is released by the caller.
int readEv(const char *name, const char *version, const std::string &body, logRec *rec) {
    std::string line = std::string("\"") + name + "\" \"" + version + "\" 1000 " + body;
    if (zjq_readeventrecord(line.data(), rec) == 0)
        return 0;
    return zjqerrno;
}

// The full JOB_START body of the newest layout.
const char *const kFull =
    "101 4 200 201 1.0 2 \"hA\" \"hB\" \"pre\" \"post\" 7 \"ug\" 3 \"info\" 60 8 \"rr\" \"sc\" "
    "11 \"dc\" 12 1 \"n1\" 4 \"{s;1;[1.00;hA(0;/0:c:s:0;)]}\" 9 5 0 1 2 3 4 5 6 1 \"st\" 1 \"k\" "
    "\"v\" 1 \"eg\"";

std::string strs(int n, char **list) {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(i ? "," : "") + (list[i] ? list[i] : "<null>");
    return s;
}

TEST(JobStartRead, FullNewestBody) {
    logRec rec;
    ASSERT_EQ(readEv("JOB_START", "10.108", kFull, &rec), 0) << eventErrMsg;
    const jobStartLog &s = rec.body.jobStart;
    EXPECT_EQ(s.jobId, 101);
    EXPECT_EQ(s.jobPGid, 201);
    EXPECT_FLOAT_EQ(s.hostFactor, 1.0f);
    EXPECT_EQ(strs(s.numExHosts, s.execHosts), "hA,hB");
    EXPECT_STREQ(s.queuePostCmd, "post");
    EXPECT_EQ(s.jFlags, 7);
    EXPECT_STREQ(s.userGroup, "ug");
    EXPECT_EQ(s.idx, 3);
    EXPECT_EQ(s.duration4PreemptBackfill, 60);
    EXPECT_EQ(s.jFlags2, 8);
    EXPECT_STREQ(s.effectiveResReq, "rr");
    EXPECT_EQ(s.srcJobId, 11);
    EXPECT_STREQ(s.dstCluster, "dc");
    EXPECT_EQ(s.dstJobId, 12);
    ASSERT_EQ(s.num_network, 1);
    EXPECT_STREQ(s.networks[0].networkID, "n1");
    ASSERT_NE(s.affinity, nullptr);
    EXPECT_EQ(s.affinity->numAlloc4Resreq, 1);
    EXPECT_EQ(s.nextStatusNo, 9);
    EXPECT_EQ(s.v912Int, 5);
    EXPECT_EQ(strs(s.numAllocSlots, s.allocSlots), "hA,hB");
    EXPECT_EQ(s.v101Int3, 3);
    EXPECT_EQ(s.v101Long3, 6);
    EXPECT_EQ(strs(s.numStorageInfo, s.storageInfo), "st");
    ASSERT_EQ(s.numkvs, 1);
    EXPECT_STREQ(s.kvs[0].value, "v");
    EXPECT_EQ(strs(s.numExcludeUsrGroups, s.excludeUsrGroups), "eg");
    freeLogRec(&rec);
    EXPECT_EQ(rec.body.jobStart.execHosts, nullptr);
    EXPECT_EQ(rec.body.jobStart.affinity, nullptr);
    for (const char *name : {"PRE_EXEC_START", "JOB_ROUTE"}) {
        ASSERT_EQ(readEv(name, "10.108", kFull, &rec), 0) << name;
        EXPECT_EQ(rec.body.jobStart.numExcludeUsrGroups, 1) << name;
        freeLogRec(&rec);
    }
}

TEST(JobStartRead, VersionGates) {
    using Check = std::function<void(const jobStartLog &)>;
    struct Case {
        const char *version;
        const char *body;
        Check check;
    } cases[] = {
        {"2", "1 4 5 6 2.5 1 \"h\"",
         [](const jobStartLog &s) {
             EXPECT_STREQ(s.queuePreCmd, "");
             EXPECT_STREQ(s.userGroup, "");
             EXPECT_STREQ(s.additionalInfo, "");
             EXPECT_STREQ(s.effectiveResReq, "");
             EXPECT_STREQ(s.srcCluster, "");
             EXPECT_STREQ(s.dstCluster, "");
             EXPECT_EQ(s.jFlags, 0);
             EXPECT_EQ(s.duration4PreemptBackfill, 2147483647);
             EXPECT_EQ(s.nextStatusNo, -1);
             EXPECT_EQ(s.affinity, nullptr);
             EXPECT_EQ(strs(s.numAllocSlots, s.allocSlots), "h");
         }},
        {"3", "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9",
         [](const jobStartLog &s) {
             EXPECT_EQ(s.jFlags, 9);
             EXPECT_STREQ(s.userGroup, "");
             EXPECT_EQ(s.idx, 0);
         }},
        {"3.1", "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4",
         [](const jobStartLog &s) {
             EXPECT_STREQ(s.userGroup, "g");
             EXPECT_EQ(s.idx, 4);
         }},
        {"6.1", "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\"",
         [](const jobStartLog &s) {
             EXPECT_STREQ(s.additionalInfo, "i");
             EXPECT_EQ(s.duration4PreemptBackfill, 2147483647);
         }},
        {"6.2", "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30",
         [](const jobStartLog &s) { EXPECT_EQ(s.duration4PreemptBackfill, 30); }},
        {"7.03", "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30",
         [](const jobStartLog &s) { EXPECT_EQ(s.jFlags2, 0); }},
        {"7.04", "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30 2",
         [](const jobStartLog &s) { EXPECT_EQ(s.jFlags2, 2); }},
        // 9.12 ending after nextStatusNo: v912Int is optional.
        {"9.12",
         "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30 2 \"r\" \"s\" 7 \"d\" 8 0 \"\" 3",
         [](const jobStartLog &s) {
             EXPECT_EQ(s.nextStatusNo, 3);
             EXPECT_EQ(s.v912Int, 0);
             EXPECT_EQ(s.srcJobId, 7);
             EXPECT_EQ(s.num_network, 0);
             EXPECT_EQ(strs(s.numAllocSlots, s.allocSlots), "h");
         }},
        // 10.1 ending after the six numbers, and after the storage texts.
        {"10.1",
         "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30 2 \"r\" \"s\" 7 \"d\" 8 0 \"\" 3 1 0 "
         "1 "
         "2 3 -1 5 6",
         [](const jobStartLog &s) {
             EXPECT_EQ(s.v101Long1, -1);
             EXPECT_EQ(s.v101Long3, 6);
             EXPECT_EQ(s.numStorageInfo, 0);
             EXPECT_EQ(s.numkvs, 0);
         }},
        {"10.1",
         "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30 2 \"r\" \"s\" 7 \"d\" 8 0 \"\" 3 1 0 "
         "1 "
         "2 3 4 5 6 1 \"x\"",
         [](const jobStartLog &s) {
             EXPECT_EQ(strs(s.numStorageInfo, s.storageInfo), "x");
             EXPECT_EQ(s.numkvs, 0);
             EXPECT_EQ(s.numExcludeUsrGroups, 0);
         }},
        // A word where numkvs stands ends a 10.1 record well.
        {"10.1",
         "1 4 5 6 2.5 1 \"h\" \"a\" \"b\" 9 \"g\" 4 \"i\" 30 2 \"r\" \"s\" 7 \"d\" 8 0 \"\" 3 1 0 "
         "1 "
         "2 3 4 5 6 0 word",
         [](const jobStartLog &s) { EXPECT_EQ(s.numkvs, 0); }},
    };
    for (const Case &c : cases) {
        logRec rec;
        ASSERT_EQ(readEv("JOB_START", c.version, c.body, &rec), 0) << c.version << eventErrMsg;
        c.check(rec.body.jobStart);
        freeLogRec(&rec);
    }
}

TEST(JobStartRead, HostListsAndTheirCopies) {
    logRec rec;
    const std::string counted = "1 4 5 6 1.0 2 \"3*hostA\" \"hostB\"";
    ASSERT_EQ(readEv("JOB_START", "5.1", counted + " \"a\" \"b\" 0 \"g\" 0", &rec), 0);
    EXPECT_EQ(strs(rec.body.jobStart.numExHosts, rec.body.jobStart.execHosts), "3*hostA,hostB");
    freeLogRec(&rec);

    std::string tail = std::string(kFull).substr(std::strlen("101 4 200 201 1.0 2 \"hA\" \"hB\""));
    ASSERT_EQ(readEv("JOB_START", "10.108", counted + tail, &rec), 0) << eventErrMsg;
    const jobStartLog &s = rec.body.jobStart;
    EXPECT_EQ(strs(s.numExHosts, s.execHosts), "hostA,hostA,hostA,hostB");
    // The slot count 0 copies the expanded hosts.
    EXPECT_EQ(strs(s.numAllocSlots, s.allocSlots), "hostA,hostA,hostA,hostB");
    EXPECT_NE(s.allocSlots[0], s.execHosts[0]);
    freeLogRec(&rec);

    // A slot allocation of its own, in the counted form too.
    ASSERT_EQ(
        readEv("JOB_START", "9.13",
               "1 4 5 6 1.0 1 \"h\" \"a\" \"b\" 0 \"g\" 0 \"\" 1 0 \"\" \"\" 0 \"\" 0 0 \"\" 1 "
               "0 2 \"2*x\" \"y\"",
               &rec),
        0)
        << eventErrMsg;
    EXPECT_EQ(strs(rec.body.jobStart.numAllocSlots, rec.body.jobStart.allocSlots), "x,x,y");
    freeLogRec(&rec);
}

TEST(JobStartRead, FieldsOfTheNewerSteps) {
    const std::string head =
        "1 4 5 6 1.0 1 \"h\" \"a\" \"b\" 0 \"g\" 0 \"\" 1 0 \"\" \"\" 0 \"\" 0 ";
    logRec rec;
    ASSERT_EQ(readEv("JOB_START", "10.108", head + "2 \"net1\" 4 \"net2\" 8 \"\" 1 0 0", &rec), 0)
        << eventErrMsg;
    ASSERT_EQ(rec.body.jobStart.num_network, 2);
    EXPECT_STREQ(rec.body.jobStart.networks[1].networkID, "net2");
    EXPECT_EQ(rec.body.jobStart.networks[0].num_window, 4);
    EXPECT_EQ(rec.body.jobStart.networks[1].num_window, 8);
    EXPECT_EQ(rec.body.jobStart.affinity, nullptr);
    freeLogRec(&rec);

    ASSERT_EQ(readEv("JOB_START", "10.108",
                     head + "-1 \"\" 1 0 0 0 0 0 0 0 0 3 \"a\" \"\" \"c\" 0 -2", &rec),
              0)
        << eventErrMsg;
    const jobStartLog &s = rec.body.jobStart;
    EXPECT_EQ(s.num_network, -1);
    EXPECT_EQ(s.networks, nullptr);
    ASSERT_EQ(s.numStorageInfo, 3);
    EXPECT_STREQ(s.storageInfo[0], "a");
    EXPECT_EQ(s.storageInfo[1], nullptr);
    EXPECT_STREQ(s.storageInfo[2], "c");
    EXPECT_EQ(s.numExcludeUsrGroups, 0);
    EXPECT_EQ(s.excludeUsrGroups, nullptr);
    freeLogRec(&rec);
}

TEST(JobStartRead, Failures) {
    struct Case {
        const char *version;
        const char *body;
        int rc;
        const char *msg;  // eventErrMsg exactly
        const char *log;  // a logged line, or null
    } cases[] = {
        {"10.108", "1 4 5 6 1.0 0", 46, "JOB_START 1000",
         "readJobStart: The number of execution hosts is zero for job <1>"},
        {"10.108", "1 4 5 6 1.0", 46,
         "JOB_START 1000 offset[27:6]: First 6 fields: jobId jStatus jobPid jobPGid hostFactor "
         "numExHosts",
         nullptr},
        {"10.108", "1 4 5 6 1.0 3 \"a\" \"b\" c", 46, "JOB_START 1000 offset[49:1]: execHosts[2]",
         nullptr},
        {"10.108",
         "1 4 5 6 1.0 1 \"h\" \"a\" \"b\" 0 \"g\" 0 \"\" 1 0 \"\" \"\" 0 \"\" 0 0 \"x\" 1", 46,
         "JOB_START 1000", "parseAffinityAllocField: cannot find '{'"},
        {"10.108",
         "1 4 5 6 1.0 1 \"h\" \"a\" \"b\" 0 \"g\" 2 \"\" 1 0 \"\" \"\" 0 \"\" 0 0 \"\" 1 0 x", 46,
         "JOB_START 1000", "readJobStart: Read slot allocation for job <1[2]> failed. "},
        {"10.108",
         "1 4 5 6 1.0 1 \"h\" \"a\" \"b\" 0 \"g\" 0 \"\" 1 0 \"\" \"\" 0 \"\" 0 0 \"\" 1 0 0 0 0 0 "
         "0 0 0 0 word",
         46, "JOB_START 1000 offset[106:1] numkvs", nullptr},
    };
    for (const Case &c : cases) {
        LogCapture log;
        logRec rec;
        EXPECT_EQ(readEv("JOB_START", c.version, c.body, &rec), c.rc) << c.body;
        EXPECT_STREQ(eventErrMsg, c.msg) << c.body;
        if (c.log) {
            EXPECT_TRUE(LogCapture::saw(c.log)) << c.body;
        }
        freeLogRec(&rec);
    }

    // A failure in the third host leaves the first two.
    logRec rec;
    ASSERT_EQ(readEv("JOB_START", "10.108", "1 4 5 6 1.0 3 \"a\" \"b\" \"c", &rec), 46);
    EXPECT_EQ(strs(rec.body.jobStart.numExHosts, rec.body.jobStart.execHosts), "a,b");
    freeLogRec(&rec);
    // A count beyond what the line can hold allocates nothing of that size.
    ASSERT_EQ(readEv("JOB_START", "10.108", "1 4 5 6 1.0 2000000000 \"a\"", &rec), 46);
    EXPECT_EQ(rec.body.jobStart.numExHosts, 1);
    freeLogRec(&rec);
}

TEST(JobStartFree, PartlyReadAndZeroedRecords) {
    logRec rec;
    const std::string body = std::string(kFull).substr(0, std::strlen(kFull) - 5);  // no "eg"
    ASSERT_EQ(readEv("JOB_START", "10.108", body, &rec), 46);
    jobStartLog &s = rec.body.jobStart;
    ASSERT_EQ(s.numExcludeUsrGroups, 0);
    ASSERT_NE(s.kvs, nullptr);
    freeJobStartLog(&s);
    for (const void *p :
         {static_cast<const void *>(s.execHosts), static_cast<const void *>(s.queuePreCmd),
          static_cast<const void *>(s.userGroup), static_cast<const void *>(s.networks),
          static_cast<const void *>(s.affinity), static_cast<const void *>(s.allocSlots),
          static_cast<const void *>(s.storageInfo), static_cast<const void *>(s.kvs),
          static_cast<const void *>(s.excludeUsrGroups), static_cast<const void *>(s.dstCluster)})
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(s.num_network, 0);
    EXPECT_EQ(s.numStorageInfo, 0);
    EXPECT_EQ(s.numkvs, 0);
    EXPECT_EQ(s.numExHosts, 2);
    EXPECT_EQ(s.numAllocSlots, 2);
    freeJobStartLog(&s);

    jobStartLog zero{};
    freeJobStartLog(&zero);
    jobStartLog none{};
    EXPECT_EQ(std::memcmp(&zero, &none, sizeof zero), 0);
    freeJobStartLog(nullptr);
}

jobStartLog baseRecord(std::vector<std::string> &keep) {
    keep.reserve(64);
    auto t = [&](const char *s) {
        keep.emplace_back(s);
        return keep.back().data();
    };
    jobStartLog r{};
    r.jobId = 7;
    r.hostFactor = 1.0f;
    r.queuePreCmd = t("pre \"x\"");
    r.queuePostCmd = t("");
    r.userGroup = t("ug");
    r.srcCluster = t("");
    r.dstCluster = t("d");
    r.duration4PreemptBackfill = 2147483647;
    r.nextStatusNo = -1;
    return r;
}

std::string writeBody(const jobStartLog &r, int eol, int *rc) {
    char *buf = nullptr;
    std::size_t size = 0;
    FILE *fp = open_memstream(&buf, &size);
    *rc = writeJobStart(fp, &r, eol);
    std::fclose(fp);
    std::string s(buf, size);
    std::free(buf);
    return s;
}

TEST(JobStartWrite, FieldFormsAndRoundTrips) {
    std::vector<std::string> keep;
    char hA[] = "hA", hB[] = "hB", hC[] = "hC";
    char *hosts[] = {hA, hB};
    char *otherSlots[] = {hB, hC};
    char *threeSlots[] = {hA, hB, hC};
    char st[] = "s1";
    char *storage[] = {st, nullptr};
    char nid[] = "net";
    jobNetworkEnt nets[] = {{nid, 3}};
    char k[] = "key", v[] = "val";
    keyVal kvs[] = {{k, v}};
    char g[] = "grp";
    char *groups[] = {g};
    std::string alloc = "{c;1;[2.00;hA(0;/0/1:c:o:0;)]}{}";
    std::unique_ptr<affinityJobData, void (*)(affinityJobData *)> aff(
        parseAffinityAllocField(alloc.data()), [](affinityJobData *a) {
            freeAffinityJobData(a);
            std::free(a);
        });

    struct Case {
        const char *name;
        std::function<void(jobStartLog &)> setup;
        const char *contains;  // a piece of the written body
    } cases[] = {
        {"factor 1", [](jobStartLog &r) { r.hostFactor = 1.0f; }, " 7 0 0 0 1.0 2"},
        {"factor 12.5", [](jobStartLog &r) { r.hostFactor = 12.5f; }, " 12.5 2"},
        {"factor 3.14", [](jobStartLog &r) { r.hostFactor = 3.14f; }, " 3.1 2"},
        {"equal slots", [&](jobStartLog &r) { r.numAllocSlots = 2, r.allocSlots = hosts; },
         " -1 0 0 0 0 0"},
        {"no slots", [](jobStartLog &r) { r.numAllocSlots = 0; }, " -1 0 0 0 0 0"},
        // Same count, other names: the list itself, so nothing is lost.
        {"other slots", [&](jobStartLog &r) { r.numAllocSlots = 2, r.allocSlots = otherSlots; },
         " -1 0 2 \"hB\" \"hC\""},
        {"three slots", [&](jobStartLog &r) { r.numAllocSlots = 3, r.allocSlots = threeSlots; },
         " 3 \"hA\" \"hB\" \"hC\""},
        {"long1", [](jobStartLog &r) { r.v101Long1 = 4294967297LL, r.v101Long3 = -1; },
         " 0 0 0 1 0 -1"},
        {"groups -2", [](jobStartLog &r) { r.numExcludeUsrGroups = -2; }, " 0 0 0\n"},
        {"everything",
         [&](jobStartLog &r) {
             r.num_network = 1, r.networks = nets;
             r.affinity = aff.get();
             r.numStorageInfo = 2, r.storageInfo = storage;
             r.numkvs = 1, r.kvs = kvs;
             r.numExcludeUsrGroups = 1, r.excludeUsrGroups = groups;
         },
         " 1 \"net\" 3 \"{c;1;[2.00;hA(0;/0/1:c:o:0;)]}{}\" -1 0"},
    };
    for (const Case &c : cases) {
        jobStartLog r = baseRecord(keep);
        r.numExHosts = 2;
        r.execHosts = hosts;
        r.numAllocSlots = 2;
        r.allocSlots = hosts;
        c.setup(r);
        int rc = -1;
        const std::string body = writeBody(r, 1, &rc);
        ASSERT_EQ(rc, 0) << c.name;
        EXPECT_NE(body.find(c.contains), std::string::npos) << c.name << ": " << body;
        ASSERT_EQ(body.back(), '\n');

        logRec back;
        ASSERT_EQ(readEv("JOB_START", "10.108", body.substr(0, body.size() - 1), &back), 0)
            << c.name << ": " << body << eventErrMsg;
        const jobStartLog &b = back.body.jobStart;
        EXPECT_EQ(b.jobId, r.jobId);
        EXPECT_STREQ(b.queuePreCmd, r.queuePreCmd);
        EXPECT_STREQ(b.dstCluster, "d");
        EXPECT_EQ(strs(b.numExHosts, b.execHosts), "hA,hB");
        const int slots = r.numAllocSlots > 0 ? r.numAllocSlots : 2;
        EXPECT_EQ(strs(b.numAllocSlots, b.allocSlots),
                  strs(slots, r.numAllocSlots > 0 ? r.allocSlots : hosts))
            << c.name;
        EXPECT_EQ(b.v101Long1, static_cast<std::int32_t>(r.v101Long1 & 0xffffffff)) << c.name;
        EXPECT_EQ(b.numExcludeUsrGroups, r.numExcludeUsrGroups > 0 ? r.numExcludeUsrGroups : 0);
        EXPECT_EQ(b.num_network, r.num_network);
        EXPECT_EQ(b.numkvs, r.numkvs);
        EXPECT_EQ(b.numStorageInfo, r.numStorageInfo);
        if (r.affinity) {
            char *again = convertAffinityAlloc2Str(b.affinity);
            EXPECT_EQ(std::string(again ? again : ""), alloc);
            std::free(again);
            EXPECT_EQ(b.storageInfo[1], nullptr);
        }
        // Writing the record read back gives the same body.
        int rc2 = -1;
        EXPECT_EQ(writeBody(b, 1, &rc2), body) << c.name;
        freeLogRec(&back);
    }

    // Without the line end the body stops after the excluded groups.
    jobStartLog r = baseRecord(keep);
    r.numExHosts = 1;
    r.execHosts = hosts;
    int rc = -1;
    const std::string body = writeBody(r, 0, &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(body.substr(body.size() - 8), " 0 0 0 0");
    int rc2 = -1;
    writeJobStartFields(nullptr, &r, 0);
    EXPECT_EQ(writeBody(r, 1, &rc2), body + "\n");

    // A missing must-have string, an unprintable allocation: 54.
    r.userGroup = nullptr;
    writeBody(r, 1, &rc);
    EXPECT_EQ(rc, 54);
    r = baseRecord(keep);
    r.numExHosts = 1;
    r.execHosts = hosts;
    affinityJobData broken{1, nullptr};
    r.affinity = &broken;
    writeBody(r, 1, &rc);
    EXPECT_EQ(rc, 0) << "an allocation without entries prints as an empty text";
}

TEST(JobStartAcceptRead, VersionsAndFailures) {
    struct Case {
        const char *version;
        const char *body;
        int rc;
        int idx, nextStatusNo;
        const char *srcCluster;
        const char *msg;
    } cases[] = {
        {"3", "1 2 3", 0, 0, -1, "", "JOB_START_ACCEPT 1000"},
        {"3.1", "1 2 3 4", 0, 4, -1, "", "JOB_START_ACCEPT 1000"},
        {"9.1", "1 2 3 4 \"sc\" 5 \"dc\" 6", 0, 4, -1, "sc", "JOB_START_ACCEPT 1000"},
        {"9.11", "1 2 3 4 \"sc\" 5 \"dc\" 6 7 junk", 0, 4, 7, "sc", "JOB_START_ACCEPT 1000"},
        {"10.108", "1 2 3 4 \"sc\" 5 \"dc\" 6", 46, 4, 0, "sc",
         "JOB_START_ACCEPT 1000 offset[55:1] nextStatusNo"},
    };
    for (const Case &c : cases) {
        logRec rec;
        ASSERT_EQ(readEv("JOB_START_ACCEPT", c.version, c.body, &rec), c.rc) << c.version;
        const jobStartAcceptLog &a = rec.body.jobStartAccept;
        EXPECT_EQ(a.jobPGid, 3);
        EXPECT_EQ(a.idx, c.idx) << c.version;
        if (c.rc == 0) {
            EXPECT_EQ(a.nextStatusNo, c.nextStatusNo) << c.version;
        }
        EXPECT_STREQ(a.srcCluster, c.srcCluster) << c.version;
        EXPECT_STREQ(eventErrMsg, c.msg) << c.version;
        freeLogRec(&rec);
        EXPECT_EQ(rec.body.jobStartAccept.srcCluster, nullptr);
    }
    std::string line = "\"JOB_START_ACCEPT\" \"10.108\" 999 1 2 x";
    logRec rec;
    EXPECT_EQ(zjq_readeventrecord(line.data(), &rec), -1);
    EXPECT_EQ(zjqerrno, 46);
    EXPECT_STREQ(eventErrMsg,
                 "JOB_START_ACCEPT 999 offset[33:3]: First 3 fields: jobId jobPid jobPGid");
    freeLogRec(&rec);

    // Written and read back.
    char sc[] = "s", dc[] = "d";
    logRec w{};
    w.type = 35;
    w.eventTime = 5;
    w.body.jobStartAccept = {1, 2, 3, 4, sc, 5, dc, 6, 7};
    std::size_t len = 0;
    int err = 0;
    char *text = formatEventLine(&w, &len, &err);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "\"JOB_START_ACCEPT\" \"10.108\" 5 1 2 3 4 \"s\" 5 \"d\" 6 7\n");
    std::free(text);
}

TEST(JobExecuteRead, VersionsAndStrings) {
    struct Case {
        const char *version;
        const char *body;
        int rc;
        std::function<void(const jobExecuteLog &)> check;
    } cases[] = {
        {"2", "1 2 3 \"cwd\" \"home\" \"user\"", 0,
         [](const jobExecuteLog &e) {
             EXPECT_STREQ(e.execCwd, "cwd");
             EXPECT_STREQ(e.execHome, "home");
             EXPECT_STREQ(e.execUsername, "user");
             EXPECT_EQ(e.jobPid, 0);
             EXPECT_EQ(e.SLAscaledRunLimit, -1);
             EXPECT_EQ(e.duration4PreemptBackfill, 2147483647);
             EXPECT_EQ(e.nextStatusNo, -1);
             EXPECT_STREQ(e.outdir, "");
             EXPECT_STREQ(e.execRusage, "");
         }},
        {"3", "1 2 3 \"c\" \"h\" \"u\" 9", 0,
         [](const jobExecuteLog &e) {
             EXPECT_EQ(e.jobPid, 9);
             EXPECT_EQ(e.idx, 0);
         }},
        {"3.1", "1 2 3 \"c\" \"h\" \"u\" 9 4", 0,
         [](const jobExecuteLog &e) { EXPECT_EQ(e.idx, 4); }},
        {"6", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50", 0,
         [](const jobExecuteLog &e) {
             EXPECT_STREQ(e.additionalInfo, "ai");
             EXPECT_EQ(e.SLAscaledRunLimit, 50);
             EXPECT_EQ(e.position, 0);
         }},
        {"6.1", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6", 0,
         [](const jobExecuteLog &e) {
             EXPECT_STREQ(e.execRusage, "ru");
             EXPECT_EQ(e.position, 6);
             EXPECT_EQ(e.duration4PreemptBackfill, 2147483647);
         }},
        {"6.2", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6 30", 0,
         [](const jobExecuteLog &e) { EXPECT_EQ(e.duration4PreemptBackfill, 30); }},
        {"9.11", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6 30 \"s\" 1 \"d\" 2 \"o\" 8", 0,
         [](const jobExecuteLog &e) {
             EXPECT_STREQ(e.outdir, "o");
             EXPECT_EQ(e.dstJobId, 2);
             EXPECT_EQ(e.nextStatusNo, 8);
         }},
        {"9.11", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6 30 \"s\" 1 \"d\" 2 \"o\"", 46,
         [](const jobExecuteLog &) {
             EXPECT_NE(std::strstr(eventErrMsg, ":1] nextStatusNo"), nullptr) << eventErrMsg;
         }},
        {"10.1", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6 30 \"s\" 1 \"d\" 2 \"o\" 8", 0,
         [](const jobExecuteLog &e) { EXPECT_EQ(e.numStorageInfo, 0); }},
        {"10.1", "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6 30 \"s\" 1 \"d\" 2 \"o\" 8 -3", 0,
         [](const jobExecuteLog &e) {
             EXPECT_EQ(e.numStorageInfo, -3);
             EXPECT_EQ(e.storageInfo, nullptr);
         }},
        {"10.1",
         "1 2 3 \"c\" \"h\" \"u\" 9 4 \"ai\" 50 \"ru\" 6 30 \"s\" 1 \"d\" 2 \"o\" 8 2 \"\" \"x\"",
         0,
         [](const jobExecuteLog &e) {
             ASSERT_EQ(e.numStorageInfo, 2);
             EXPECT_EQ(e.storageInfo[0], nullptr);
             EXPECT_STREQ(e.storageInfo[1], "x");
         }},
    };
    for (const Case &c : cases) {
        logRec rec;
        ASSERT_EQ(readEv("JOB_EXECUTE", c.version, c.body, &rec), c.rc) << c.version << eventErrMsg;
        c.check(rec.body.jobExecute);
        if (c.rc == 0) {
            // Written and read back, the record is the same line again.
            std::size_t len = 0;
            int err = 0;
            char *text = formatEventLine(&rec, &len, &err);
            ASSERT_NE(text, nullptr) << c.version;
            std::string line(text, len - 1);
            std::free(text);
            logRec again;
            ASSERT_EQ(zjq_readeventrecord(line.data(), &again), 0) << line;
            EXPECT_STREQ(again.body.jobExecute.execHome, rec.body.jobExecute.execHome);
            EXPECT_EQ(again.body.jobExecute.numStorageInfo, rec.body.jobExecute.numStorageInfo);
            freeLogRec(&again);
        }
        freeLogRec(&rec);
    }
}

}  // namespace
