// Tests of the job chunk and CPU profile records.
#include "batchlib/events/chunk_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/events/event_bodies.h"
#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_scramble.h"
#include "tests/batchlib/events/record_lines.h"

using evrec_test::familyLineOf;
using evrec_test::familyReadLine;

namespace {

std::vector<std::string> chkTestNames(std::int32_t count, char **names) {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < count; ++i) out.emplace_back(names && names[i] ? names[i] : "?");
    return out;
}

using chkTestList = std::vector<std::string>;

// A chunk record over the caller's texts (not released).
struct chkTestRecord {
    std::vector<std::int64_t> ids;
    std::vector<std::string> hostTexts, slotTexts;
    std::vector<char *> hosts, slots;
    logRec rec{};

    chkTestRecord(std::vector<std::int64_t> memberIds, const chkTestList &h, const chkTestList &s)
        : ids(std::move(memberIds)), hostTexts(h), slotTexts(s) {
        for (std::string &t : hostTexts) hosts.push_back(t.data());
        for (std::string &t : slotTexts) slots.push_back(t.data());
        rec.type = 49;
        rec.eventTime = 9;
        jobChunkLog &c = rec.body.jobChunk;
        c.memSize = static_cast<std::int32_t>(ids.size());
        c.memJobId = ids.empty() ? nullptr : ids.data();
        c.numExHosts = static_cast<std::int32_t>(hosts.size());
        c.execHosts = hosts.empty() ? nullptr : hosts.data();
        c.nextStatusNo = 7;
        c.numAllocSlots = static_cast<std::int32_t>(slots.size());
        c.allocSlots = slots.empty() ? nullptr : slots.data();
    }
};

}  // namespace

TEST(ChunkRecords, SlotListsRoundTripUnlessEqualToTheHosts) {
    const std::int64_t arrayElement = (std::int64_t{3} << 32) | 100;
    struct {
        std::vector<std::int64_t> ids;
        chkTestList hosts, slots;
        const char *body;
    } cases[] = {
        // Four slots on two hosts.
        {{arrayElement, 101},
         {"hA", "hB"},
         {"hA", "hA", "hB", "hB"},
         " 2 12884901988 101 2 \"hA\" \"hB\" 7 4 \"hA\" \"hA\" \"hB\" \"hB\"\n"},
        // As many slots as hosts, with other names: written whole.
        {{5},
         {"hA", "hB", "hC"},
         {"s1", "s2", "s3"},
         " 1 5 3 \"hA\" \"hB\" \"hC\" 7 3 \"s1\" \"s2\" \"s3\"\n"},
        // The same names in another order are another list.
        {{5}, {"hA", "hB"}, {"hB", "hA"}, " 1 5 2 \"hA\" \"hB\" 7 2 \"hB\" \"hA\"\n"},
        // Equal name by name: 0, and the reader copies the hosts.
        {{5}, {"hA", "hB", "hC"}, {"hA", "hB", "hC"}, " 1 5 3 \"hA\" \"hB\" \"hC\" 7 0\n"},
        // No member jobs.
        {{}, {"hA"}, {"hA"}, " 0 1 \"hA\" 7 0\n"},
    };
    for (const auto &c : cases) {
        chkTestRecord w(c.ids, c.hosts, c.slots);
        const std::string line = familyLineOf(w.rec);
        EXPECT_EQ(line, std::string("\"JOB_CHUNK\" \"10.108\" 9") + c.body);
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << line << " " << r.msg;
        const jobChunkLog &k = r.rec.body.jobChunk;
        ASSERT_EQ(k.memSize, static_cast<std::int32_t>(c.ids.size())) << line;
        EXPECT_EQ(k.memJobId == nullptr, c.ids.empty()) << line;
        for (std::size_t i = 0; i < c.ids.size(); ++i) EXPECT_EQ(k.memJobId[i], c.ids[i]) << line;
        EXPECT_EQ(chkTestNames(k.numExHosts, k.execHosts), c.hosts) << line;
        EXPECT_EQ(k.nextStatusNo, 7) << line;
        EXPECT_EQ(chkTestNames(k.numAllocSlots, k.allocSlots), c.slots) << line;
        EXPECT_EQ(familyLineOf(r.rec), line);
    }
}

TEST(ChunkRecords, FieldsByVersion) {
    struct {
        const char *version;
        const char *body;
        int nextStatusNo;
        chkTestList hosts, slots;
    } cases[] = {
        {"9.1", " 1 5 2 \"hA\" \"hB\" 7 0", -1, {"hA", "hB"}, {"hA", "hB"}},
        {"9.11", " 1 5 2 \"hA\" \"hB\" 7 1 \"s\"", 7, {"hA", "hB"}, {"hA", "hB"}},
        {"9.12", " 1 5 2 \"hA\" \"hB\" 7", 7, {"hA", "hB"}, {"hA", "hB"}},
        {"9.13", " 1 5 2 \"hA\" \"hB\" 7 0", 7, {"hA", "hB"}, {"hA", "hB"}},
        {"9.13", " 1 5 2 \"hA\" \"hB\" 7 1 \"s\"", 7, {"hA", "hB"}, {"s"}},
        // Repeated names are expanded above 5.1, and the copied slots with them.
        {"6", " 1 5 2 \"2*hA\" \"hB\"", -1, {"hA", "hA", "hB"}, {"hA", "hA", "hB"}},
        {"5.1", " 1 5 1 \"2*hA\"", -1, {"2*hA"}, {"2*hA"}},
        {"10.108", " 1 5 1 \"hA\" 7 1 \"3*s\"", 7, {"hA"}, {"s", "s", "s"}},
    };
    for (const auto &c : cases) {
        const std::string line = std::string("\"JOB_CHUNK\" \"") + c.version + "\" 9" + c.body;
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << line << " " << r.msg;
        const jobChunkLog &k = r.rec.body.jobChunk;
        EXPECT_EQ(k.nextStatusNo, c.nextStatusNo) << line;
        EXPECT_EQ(chkTestNames(k.numExHosts, k.execHosts), c.hosts) << line;
        EXPECT_EQ(chkTestNames(k.numAllocSlots, k.allocSlots), c.slots) << line;
    }
}

TEST(ChunkRecords, BadChunkLinesNameTheirField) {
    const std::string head = "\"JOB_CHUNK\" \"10.108\" 9";
    struct {
        std::string body;
        const char *diag;
        int ids, hosts, slots;  // what the record holds after the failure
    } cases[] = {
        {"", ": memSize", 0, 0, 0},
        {" -1 2", ": memSize", 0, 0, 0},
        {" 2 5", ": memJobId[1]", 1, 0, 0},
        {" 2000000000 5 6", ": memJobId[", 2, 0, 0},
        {" 1 5", ": numExHosts", 1, 0, 0},
        {" 1 5 -2", ": numExHosts", 1, 0, 0},
        {" 1 5 2 \"hA\"", ": execHosts[1]", 1, 1, 0},
        {" 1 5 2000000000 \"hA\" \"hB\"", ": execHosts[", 1, 2, 0},
        {" 1 5 1 \"hA\"", "] nextStatusNo", 1, 1, 0},
        {" 1 5 1 \"hA\" 7", ": numAllocSlots", 1, 1, 0},
        {" 1 5 1 \"hA\" 7 -1 \"s1\"", ": numAllocSlots", 1, 1, 0},
        {" 1 5 1 \"hA\" 7 3 \"s1\" \"s2\"", ": allocSlots[2]", 1, 1, 2},
    };
    for (const auto &c : cases) {
        familyReadLine r(head + c.body);
        EXPECT_EQ(r.rc, -1) << c.body;
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.body;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.body << " -> " << r.msg;
        const jobChunkLog &k = r.rec.body.jobChunk;
        EXPECT_EQ(k.memSize, c.ids) << c.body;
        EXPECT_EQ(k.numExHosts, c.hosts) << c.body;
        EXPECT_EQ(k.numAllocSlots, c.slots) << c.body;
    }
    // A list that a writer cannot write whole is not written.
    chkTestRecord noIds({5}, {"hA"}, {"hA"});
    noIds.rec.body.jobChunk.memJobId = nullptr;
    chkTestRecord noHosts({5}, {"hA"}, {"hA"});
    noHosts.rec.body.jobChunk.execHosts = nullptr;
    chkTestRecord noSlots({5}, {"hA"}, {"s1", "s2"});
    noSlots.rec.body.jobChunk.allocSlots = nullptr;
    chkTestRecord negative({}, {"hA"}, {"hA"});
    negative.rec.body.jobChunk.memSize = -1;
    for (const logRec *rec : {&noIds.rec, &noHosts.rec, &noSlots.rec, &negative.rec}) {
        int err = 0;
        EXPECT_EQ(familyLineOf(*rec, &err), "");
        EXPECT_EQ(err, ZJQE_SYS_CALL);
    }
}

TEST(ChunkRecords, CpuProfileTakesOneNumberOrFour) {
    logRec rec{};
    rec.type = 53;
    rec.eventTime = 9;
    rec.body.cpuProfile = {"sp1", 8, 6, 1, 2};  // borrowed 1, lent 2
    const std::string line = familyLineOf(rec);
    EXPECT_EQ(line, "\"CPUPROFILE_STATUS\" \"10.108\" 9 \"sp1\" 8 6 2 1\n");
    {
        familyReadLine r(line);
        ASSERT_EQ(r.rc, 0) << r.msg;
        const cpuProfileLog &p = r.rec.body.cpuProfile;
        EXPECT_STREQ(p.servicePartition, "sp1");
        EXPECT_EQ(p.slotsRequired, 8);
        EXPECT_EQ(p.slotsAllocated, 6);
        EXPECT_EQ(p.slotsLent, 2);
        EXPECT_EQ(p.slotsBorrowed, 1);
    }
    {
        familyReadLine r("\"CPUPROFILE_STATUS\" \"10.108\" 9 \"sp1\" 8");
        ASSERT_EQ(r.rc, 0) << r.msg;
        const cpuProfileLog &p = r.rec.body.cpuProfile;
        EXPECT_EQ(p.slotsRequired, 8);
        EXPECT_EQ(p.slotsAllocated, 8);
        EXPECT_EQ(p.slotsLent, 0);
        EXPECT_EQ(p.slotsBorrowed, 0);
    }
    const std::string p59(59, 'p'), p60(60, 'p');
    familyReadLine longest("\"CPUPROFILE_STATUS\" \"10.108\" 9 \"" + p59 + "\" 8");
    ASSERT_EQ(longest.rc, 0) << longest.msg;
    EXPECT_EQ(std::string(longest.rec.body.cpuProfile.servicePartition), p59);
    struct {
        std::string body;
        const char *diag;
    } bad[] = {
        {" \"sp1\"", "1]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {" \"sp1\" 8 6", "3]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {" \"sp1\" 8 6 2", "4]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {" \"sp1\" x", "1]: slotsRequired slotsAllocated slotsLent slotsBorrowed"},
        {" \"" + p60 + "\" 8", ": servicePartition"},
        {" \"\" 8", ": servicePartition"},
        {"", ": servicePartition"},
    };
    for (const auto &c : bad) {
        familyReadLine r("\"CPUPROFILE_STATUS\" \"10.108\" 9" + c.body);
        EXPECT_EQ(r.err, ZJQE_EVENT_FORMAT) << c.body;
        EXPECT_NE(r.msg.find(c.diag), std::string::npos) << c.body << " -> " << r.msg;
    }
}

// Only the plain writer takes the profile record; the chunk is scrambled.
TEST(ChunkRecords, ScrambledWriterTakesTheChunkAndRefusesTheProfile) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    logRec profile{};
    profile.type = 53;
    profile.body.cpuProfile = {"sp1", 8, 6, 1, 2};
    EXPECT_EQ(zjq_puteventrec_encrypt(fp, &profile), -1);
    EXPECT_EQ(zjqerrno, ZJQE_UNKNOWN_EVENT);
    chkTestRecord chunk({5}, {"hA", "hB"}, {"s1"});
    ASSERT_EQ(zjq_puteventrec_encrypt(fp, &chunk.rec), 0);
    std::fclose(fp);
    std::string line(buf, len);
    std::free(buf);
    EXPECT_EQ(line[0], '_');
    FILE *in = fmemopen(line.data(), line.size(), "r");
    int lineNum = 0;
    const logRec *back = zjq_geteventrec_decrypt(in, &lineNum);
    ASSERT_NE(back, nullptr) << eventErrMsg;
    const jobChunkLog &k = back->body.jobChunk;
    EXPECT_EQ(chkTestNames(k.numExHosts, k.execHosts), (chkTestList{"hA", "hB"}));
    EXPECT_EQ(chkTestNames(k.numAllocSlots, k.allocSlots), (chkTestList{"s1"}));
    std::fclose(in);
}

TEST(ChunkRecords, WritersFailOnTheLineEnd) {
    chkTestRecord chunk({5}, {"hA"}, {"hA"});
    logRec profile{};
    profile.type = 53;
    profile.body.cpuProfile = {"sp1", 8, 6, 1, 2};
    struct {
        int (*writer)(FILE *, const logRec *);
        const logRec *rec;
        const char *body;
    } cases[] = {
        {writeJobChunkBody, &chunk.rec, " 1 5 1 \"hA\" 7 0\n"},
        {writeCpuProfileStatusBody, &profile, " \"sp1\" 8 6 2 1\n"},
    };
    for (const auto &c : cases) {
        const std::string body = c.body;
        for (std::size_t room : {body.size() - 1, std::size_t{0}}) {
            evrec_test::limitedSink sink{{}, room};
            FILE *fp = evrec_test::openLimitedSink(&sink);
            EXPECT_EQ(c.writer(fp, c.rec), ZJQE_SYS_CALL) << body << " room " << room;
            std::fclose(fp);
        }
        evrec_test::limitedSink whole{{}, body.size()};
        FILE *fp = evrec_test::openLimitedSink(&whole);
        EXPECT_EQ(c.writer(fp, c.rec), 0) << body;
        std::fclose(fp);
        EXPECT_EQ(whole.taken, body);
    }
}
