// Tests of the affinity allocation string: parse and print round trips,
// the refused shapes with their messages, texts cut short, and the copies
// and job-information lines made from an allocation.
#include "batchlib/events/affinity_alloc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "tests/fakes/log_capture.h"

namespace {

const char *const kExample = "{s;1;[16.67;hostA(0;/0/0/0:c:s:0;)(0;/0/1/0:c:s:0;)]}";

struct AllocDeleter {
    void operator()(affinityJobData *a) const {
        freeAffinityJobData(a);
        std::free(a);
    }
};
using AllocPtr = std::unique_ptr<affinityJobData, AllocDeleter>;

AllocPtr parse(const std::string &text) {
    std::string copy = text;
    AllocPtr got(parseAffinityAllocField(copy.data()));
    EXPECT_EQ(copy, text) << "the parser puts every delimiter back";
    return got;
}

std::string print(const affinityJobData *alloc) {
    char *text = convertAffinityAlloc2Str(alloc);
    if (!text)
        return "<null>";
    std::string s(text);
    std::free(text);
    return s;
}

TEST(AffinityAllocParse, ExampleParsesIntoItsLevelsAndPrintsBack) {
    AllocPtr a = parse(kExample);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->numAlloc4Resreq, 1);
    const affinityAlloc4ResreqData *e = a->resreqAlloc[0];
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->cpuBindLevel, 3);
    EXPECT_EQ(e->memBindPolicy, 1);
    ASSERT_EQ(e->numHosts, 1);
    const affinityAlloc4HostData &h = e->hosts[0];
    EXPECT_STREQ(h.hostName, "hostA");
    EXPECT_FLOAT_EQ(h.memSize, 16.67f);
    EXPECT_EQ(h.reserved64, 0);
    ASSERT_EQ(h.numTasks, 2);
    const affinityAlloc4TaskData &t1 = h.tasks[1];
    EXPECT_EQ(t1.numaNode, 0);
    EXPECT_EQ(t1.reservedBuf, nullptr);
    ASSERT_EQ(t1.numSubtasks, 1);
    const affinityAlloc4SubtaskData &s = t1.subtasks[0];
    EXPECT_EQ(s.puType, 4);
    EXPECT_EQ(s.exclLevel, 3);
    EXPECT_EQ(s.subtaskValue, 0);
    ASSERT_EQ(s.numPUs, 1);
    ASSERT_EQ(s.pus[0].numIds, 3);
    EXPECT_EQ(s.pus[0].ids[1], 1);
    EXPECT_EQ(print(a.get()), kExample);

    // A second, empty entry; text outside the groups is ignored.
    AllocPtr two = parse(std::string("x") + kExample + " {} y");
    ASSERT_TRUE(two);
    ASSERT_EQ(two->numAlloc4Resreq, 2);
    EXPECT_EQ(two->resreqAlloc[1], nullptr);
    EXPECT_EQ(print(two.get()), std::string(kExample) + "{}");
}

TEST(AffinityAllocParse, AcceptedShapes) {
    struct Case {
        const char *text;
        const char *printed;
    } cases[] = {
        {"{}", "{}"},
        {"ab{}cd", "{}"},
        // 'o' is a CPU level although the message for a bad one names four.
        {"{o;2;[1;h(-1;/0:t:o:7;)]}", "{o;2;[1.00;h(-1;/0:t:o:7;)]}"},
        // Text after the last ';' of a task is ignored.
        {"{c;0;[2;h(1;/1:c:c:0;junk)]}", "{c;0;[2.00;h(1;/1:c:c:0;)]}"},
        // IDs keep their low 16 bits; memSize is printed with two decimals.
        {"{n;1;[16.666;h(0;/-1/70000:n:o:0;)]}", "{n;1;[16.67;h(0;/65535/4464:n:o:0;)]}"},
        // Several units, subtasks, hosts and groups; more than the first
        // array sizes of each level.
        {"{t;1;[1;a(0;/0,/1,/2,/3,/4,/5,/6,/7,/8:t:o:1;/9:t:o:2;)][2;b(1;/1:c:o:0;)]}{}{}{}{}",
         "{t;1;[1.00;a(0;/0,/1,/2,/3,/4,/5,/6,/7,/8:t:o:1;/9:t:o:2;)][2.00;b(1;/"
         "1:c:o:0;)]}{}{}{}{}"},
        {"{s;1;[1;h(0;/1/2/3/4/5/6/7/8/9:s:s:0;)]}", "{s;1;[1.00;h(0;/1/2/3/4/5/6/7/8/9:s:s:0;)]}"},
    };
    for (const Case &c : cases) {
        AllocPtr a = parse(c.text);
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(print(a.get()), c.printed) << c.text;
    }
}

TEST(AffinityAllocParse, RefusedShapesLogTheirReason) {
    struct Case {
        const char *text;
        const char *message;
    } cases[] = {
        {"", "parseAffinityAllocField: input string is NULL or zero-length"},
        {"s;1;[1;h(0;/0:c:s:0;)]", "parseAffinityAllocField: cannot find '{' in the affinity"},
        {"{s;1", "cannot find the matching '}' in the affinity allocation string <{s;1>."},
        {"{x;1;[1;h(0;/0:c:s:0;)]}",
         "parseAffinityAlloc4Resreq: the first character <x> in the string"},
        {"{s;1[1;h(0;/0:c:s:0;)]}", "cannot find the delimiter '[' in the string"},
        {"{s;1;[1;h(0;/0:c:s:0;)}", "cannot find the matching delimiter ']'"},
        {"{s;1;[1h]}", "parseAffinityAlloc4Host: cannot find the delimiter ';' in the string"},
        {"{s;1;[1;h]}", "parseAffinityAlloc4Host: cannot find the delimiter '('"},
        {"{s;1;[1;h(0;/0:c:s:0;]}", "cannot find the matching delimiter ')'"},
        {"{s;1;[1;h(0)]}", "parseAffinityAlloc4Task: cannot find the delimiter ';'"},
        // A task group holding only its NUMA node.
        {"{s;1;[1;h(0;)]}", "parseAffinityAlloc4Task: cannot find subtask information"},
        {"{s;1;[1;h(0;/0cs0;)]}", "parseAffinityAlloc4Subtask: cannot find the delimiter ':'"},
        {"{s;1;[1;h(0;/0:o:s:0;)]}", "incorrect processor unit type <o>"},
        {"{s;1;[1;h(0;/0:c:x:0;)]}", "incorrect exclusive processor unit type <x>"},
        // An empty unit list, and empty pieces of one.
        {"{s;1;[1;h(0;:c:s:0;)]}",
         "parseAffinityAlloc4PUList: input string is NULL or zero-length"},
        {"{s;1;[1;h(0;,/0:c:s:0;)]}", "parseAffinityAlloc4PU: input string is NULL or zero-length"},
        {"{s;1;[1;h(0;/0,:c:s:0;)]}", "parseAffinityAlloc4PU: input string is NULL or zero-length"},
        {"{s;1;[1;h(0;/0,,/1:c:s:0;)]}",
         "parseAffinityAlloc4PU: input string is NULL or zero-length"},
        // An empty piece inside a unit has no message of its own.
        {"{s;1;[1;h(0;//0:c:s:0;)]}", "parsing failed for the substring <{s;1;[1;h(0;//0"},
        {"{s;1;[1;h(0;/0/:c:s:0;)]}", "parsing failed for the substring"},
        // Groups shorter than their letters: nothing is read past them.
        {"{s}", "parseAffinityAlloc4Resreq: cannot find the delimiter ';' in the string <>."},
        {"{;}", "parseAffinityAlloc4Resreq: the first character <;>"},
        {"{s;1;[1;h(0;/0:c;)]}", "incorrect exclusive processor unit type"},
        {"{s;1;[1;h(0;/0:;)]}", "incorrect processor unit type"},
    };
    for (const Case &c : cases) {
        LogCapture log;
        EXPECT_FALSE(parse(c.text)) << c.text;
        EXPECT_TRUE(LogCapture::saw(c.message)) << c.text;
        if (std::strstr(c.text, "{s;1;[")) {
            EXPECT_TRUE(
                LogCapture::saw("parseAffinityAllocField: parsing failed for the substring"))
                << c.text;
        }
    }
    LogCapture log;
    EXPECT_EQ(parseAffinityAllocField(nullptr), nullptr);
    EXPECT_TRUE(LogCapture::saw("parseAffinityAllocField: input string is NULL or zero-length"));
}

TEST(AffinityAllocParse, ShortSubtaskTailsReadNothingBeyondTheText) {
    // A subtask that ends right after its exclusive letter has value 0.
    char text[] = "/0:c:s";
    affinityAlloc4SubtaskData sub{};
    ASSERT_EQ(parseAffinityAlloc4Subtask(text, &sub), 0);
    EXPECT_EQ(sub.exclLevel, 3);
    EXPECT_EQ(sub.subtaskValue, 0);
    freeAffinitySubtaskData(&sub);
    EXPECT_EQ(sub.pus, nullptr);
    EXPECT_EQ(sub.numPUs, 0);

    // An empty group is a null entry.
    affinityAlloc4ResreqData *entry = reinterpret_cast<affinityAlloc4ResreqData *>(1);
    char empty[] = "";
    EXPECT_EQ(parseAffinityAlloc4Resreq(empty, &entry), 0);
    EXPECT_EQ(entry, nullptr);
    int count = 7;
    affinityAlloc4PU *pus = reinterpret_cast<affinityAlloc4PU *>(1);
    char bad[] = "/0,";
    EXPECT_EQ(parseAffinityAlloc4PUList(bad, &count, &pus), -1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(pus, nullptr);
}

TEST(AffinityAllocPrint, EdgeRecords) {
    affinityJobData none{0, nullptr};
    EXPECT_EQ(print(&none), "");
    EXPECT_EQ(convertAffinityAlloc2Str(nullptr), nullptr);

    // A unit far longer than one scratch area prints whole.
    std::uint16_t ids[300];
    std::string path;
    for (int i = 0; i < 300; ++i) {
        ids[i] = static_cast<std::uint16_t>(60000 + i);
        path += "/" + std::to_string(60000 + i);
    }
    affinityAlloc4PU pu{300, ids};
    affinityAlloc4SubtaskData sub{0, 1, &pu, 1, 9};  // puType 0 prints 'o'
    affinityAlloc4TaskData task{2, 0, nullptr, 1, &sub};
    char name[] = "h";
    affinityAlloc4HostData host{name, 0, 0.5f, 1, &task};
    affinityAlloc4ResreqData entry{5, 2, 1, &host};
    affinityAlloc4ResreqData *entries[] = {&entry};
    affinityJobData alloc{1, entries};
    EXPECT_EQ(print(&alloc), "{t;2;[0.50;h(2;" + path + ":o:?:9;)]}");

    // Records the parser cannot make do not survive a round trip.
    LogCapture log;
    EXPECT_FALSE(parse(print(&alloc)));
}

TEST(AffinityAllocFree, ReleasedRecordsReadEmptyAndSecondCallsDoNothing) {
    AllocPtr a = parse(kExample);
    ASSERT_TRUE(a);
    affinityAlloc4HostData &h = a->resreqAlloc[0]->hosts[0];
    h.reserved64 = 5;
    h.tasks[0].reservedBuf = std::malloc(16);
    freeAffinityHostData(&h);
    EXPECT_EQ(h.hostName, nullptr);
    EXPECT_EQ(h.tasks, nullptr);
    EXPECT_EQ(h.numTasks, 0);
    EXPECT_EQ(h.reserved64, 0);
    freeAffinityHostData(&h);
    freeAffinityJobData(a.get());
    EXPECT_EQ(a->resreqAlloc, nullptr);
    EXPECT_EQ(a->numAlloc4Resreq, 1);
    freeAffinityJobData(a.get());
    freeAffinityJobData(nullptr);
    freeAffinityResReqData(nullptr);
}

TEST(AffinityAllocCopy, DeepCopiesKeepReservedNumbersAndNullEntries) {
    AllocPtr a = parse(std::string(kExample) + "{}");
    ASSERT_TRUE(a);
    a->resreqAlloc[0]->hosts[0].reserved64 = 1LL << 40;
    a->resreqAlloc[0]->hosts[0].tasks[1].reservedInt = 77;
    a->resreqAlloc[0]->hosts[0].tasks[1].reservedBuf = std::malloc(8);

    AllocPtr copy(dupAffinityJobData(a.get()));
    ASSERT_TRUE(copy);
    ASSERT_EQ(copy->numAlloc4Resreq, 2);
    EXPECT_EQ(copy->resreqAlloc[1], nullptr);
    const affinityAlloc4HostData &h = copy->resreqAlloc[0]->hosts[0];
    EXPECT_NE(h.hostName, a->resreqAlloc[0]->hosts[0].hostName);
    EXPECT_EQ(h.reserved64, 1LL << 40);
    EXPECT_EQ(h.tasks[1].reservedInt, 77);
    EXPECT_EQ(h.tasks[1].reservedBuf, nullptr);
    EXPECT_EQ(print(copy.get()), print(a.get()));

    affinityJobData dst{5, reinterpret_cast<affinityAlloc4ResreqData **>(1)};
    EXPECT_EQ(cpAffinityJobData(&dst, nullptr), 0);
    EXPECT_EQ(dst.numAlloc4Resreq, 0);
    EXPECT_EQ(dst.resreqAlloc, nullptr);
    EXPECT_EQ(cpAffinityJobData(nullptr, a.get()), -1);
    ASSERT_EQ(cpAffinityJobData(&dst, a.get()), 0);
    EXPECT_EQ(print(&dst), print(a.get()));
    freeAffinityJobData(&dst);

    EXPECT_EQ(dupAffinityJobData(nullptr), nullptr);
    affinityJobData empty{0, nullptr};
    EXPECT_EQ(dupAffinityJobData(&empty), nullptr);
    EXPECT_EQ(dupAffinityTaskData(0, a->resreqAlloc[0]->hosts[0].tasks), nullptr);
    EXPECT_EQ(dupAffinityResReqData(nullptr), nullptr);
}

void freeLines(jobInfoRec *job) {
    for (int i = 0; i < job->numAffinityHosts; ++i) {
        namedFloatList &l = job->affinityAlloc[i];
        for (int k = 0; k < l.count; ++k) std::free(l.array[k].text);
        std::free(l.array);
        std::free(l.name);
    }
    std::free(job->affinityAlloc);
    job->affinityAlloc = nullptr;
    job->numAffinityHosts = 0;
}

TEST(AffinityJobInfo, LinesPerHostInOrderWithJoinedUnits) {
    AllocPtr first = parse("{c;2;[8;hostA(1;/0/0/0,/0/0/1:c:s:0;/0/1/0:t:n:0;)]}{}");
    AllocPtr second = parse("{n;1;[4;hostB(0;/1:n:o:0;)][2;hostC(-1;/2:s:o:0;)(3;/3:s:o:0;)]}");
    ASSERT_TRUE(first && second);
    jobInfoRec job{};
    appendAffinityAlloc2JobInfo(&job, first.get());
    appendAffinityAlloc2JobInfo(&job, second.get());
    ASSERT_EQ(job.numAffinityHosts, 3);
    const namedFloatList &a = job.affinityAlloc[0];
    EXPECT_STREQ(a.name, "hostA");
    EXPECT_FLOAT_EQ(a.value, 8.0f);
    ASSERT_EQ(a.count, 1);
    const affinityJobTaskData &t = a.array[0];
    EXPECT_STREQ(t.text, "/0/0/0,/0/0/1,/0/1/0");
    EXPECT_EQ(t.number, 4);     // the first subtask's unit type
    EXPECT_EQ(t.exclusive, 3);  // and its exclusive level
    EXPECT_EQ(t.memPolicy, 2);
    EXPECT_EQ(t.bindLevel, 4);
    EXPECT_EQ(t.numaNode, 1);
    EXPECT_STREQ(job.affinityAlloc[1].name, "hostB");
    EXPECT_STREQ(job.affinityAlloc[2].name, "hostC");
    ASSERT_EQ(job.affinityAlloc[2].count, 2);
    EXPECT_EQ(job.affinityAlloc[2].array[0].numaNode, -1);
    EXPECT_STREQ(job.affinityAlloc[2].array[1].text, "/3");

    // Null entries only, a null allocation or record: nothing changes.
    AllocPtr empty = parse("{}{}");
    namedFloatList *before = job.affinityAlloc;
    appendAffinityAlloc2JobInfo(&job, empty.get());
    appendAffinityAlloc2JobInfo(&job, nullptr);
    appendAffinityAlloc2JobInfo(nullptr, first.get());
    EXPECT_EQ(job.numAffinityHosts, 3);
    EXPECT_EQ(job.affinityAlloc, before);
    freeLines(&job);
}

}  // namespace
