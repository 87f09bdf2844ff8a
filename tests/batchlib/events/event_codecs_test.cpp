// Tests of the shared field codecs: host lists, the remote-cluster
// job-control sub-record and the occupy-request callbacks.
#include "batchlib/events/event_codecs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/ts_list.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// A heap list the codecs may replace, released at the end.
struct HostList {
    // Public and plain, because the codecs get the address of both members and may put a new array
    // and count in their place.
    std::int32_t count = 0;
    char **names = nullptr;
    // Copies the entries to the heap, since the codecs and freeLogStrList release them. A null
    // entry stays null, which lets a case test lists with gaps.
    explicit HostList(const std::vector<const char *> &entries) {
        count = static_cast<std::int32_t>(entries.size());
        // One slot more than needed, so that an empty list does not ask calloc for zero bytes.
        names = static_cast<char **>(calloc(entries.size() + 1, sizeof(char *)));
        for (std::size_t i = 0; i < entries.size(); ++i)
            names[i] = entries[i] ? strdup(entries[i]) : nullptr;
    }
    // Releases what the members hold at that moment. After an expansion that is the new list and
    // not the one the constructor made.
    ~HostList() { freeLogStrList(count, names); }
    // Null names come out as "(null)", so a case can state where the gaps end up.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i) out.push_back(names[i] ? names[i] : "(null)");
        return out;
    }
};

// Writes the entries under the given options and returns the text. The options are global and are
// set back to 0 rather than to their earlier value.
std::string written(int options, const std::vector<const char *> &entries) {
    setEventWriteOptions(options);
    HostList list(entries);
    char *text = nullptr;
    std::size_t size = 0;
    FILE *ms = open_memstream(&text, &size);
    EXPECT_EQ(writeLogHostList(ms, list.count, list.names), 0);
    // open_memstream makes text and size valid at a flush or close, so the close has to come
    // before the string is built.
    std::fclose(ms);
    std::string s(text, size);
    free(text);
    setEventWriteOptions(0);
    return s;
}

// Joining does not need neighbours: "a" "b" "a" becomes "2*a" "b" in order of first appearance. A
// name that occurs once gets no count, so a list without repeats looks the same under both
// options. A quote inside a name is doubled, with the count in front of the name.
TEST(HostLists, WrittenInFullOrJoined) {
    EXPECT_EQ(written(0, {"a", "a", "b"}), " 3 \"a\" \"a\" \"b\"");
    EXPECT_EQ(written(EVENT_LOG_SHORT_HOSTS, {"a", "a", "b"}), " 2 \"2*a\" \"b\"");
    EXPECT_EQ(written(EVENT_LOG_SHORT_HOSTS, {"a", "b", "a"}), " 2 \"2*a\" \"b\"");
    EXPECT_EQ(written(EVENT_LOG_SHORT_HOSTS, {"a", "b", "c"}), " 3 \"a\" \"b\" \"c\"");
    EXPECT_EQ(written(EVENT_LOG_SHORT_HOSTS, {}), " 0");
    EXPECT_EQ(written(EVENT_LOG_SHORT_HOSTS, {"h\"q", "h\"q"}), " 1 \"2*h\"\"q\"");
    EXPECT_EQ(writeLogHostList(nullptr, 0, nullptr), -1);
    // A real stream, so that the two refusals below come from the count and the array and not from
    // a missing file.
    FILE *ms = std::tmpfile();
    EXPECT_EQ(writeLogHostList(ms, -1, nullptr), -1);
    EXPECT_EQ(writeLogHostList(ms, 2, nullptr), -1);
    std::fclose(ms);
}

TEST(HostLists, CompressArgumentsAndNullNames) {
    setEventWriteOptions(EVENT_LOG_SHORT_HOSTS);
    // Both results start with values that must not survive. A refused call has to set them to 0
    // and null, so that a caller can release them without looking at the return code.
    int n = 9;
    char **out = reinterpret_cast<char **>(1);
    EXPECT_EQ(compressLogHostList(-1, nullptr, &n, &out), -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(compressLogHostList(2, nullptr, &n, &out), -1);
    // The null entry is skipped and does not break the run: four entries give "2*x" and "y".
    HostList list({"x", nullptr, "x", "y"});
    ASSERT_EQ(compressLogHostList(list.count, list.names, &n, &out), 0);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(out[0], "2*x");
    EXPECT_STREQ(out[1], "y");
    freeLogStrList(n, out);
    freeLogStrList(0, nullptr);
    setEventWriteOptions(0);
}

// Repeat counts are expanded for the versions 6 and 10.108, while for 5.1 and 5.10001 "2*a" is an
// ordinary name. With expansion on, a prefix that is no positive number, or an empty name, leaves
// the text as it is. The first star ends the count, so "3*h*x" gives "h*x" three times.
TEST(HostLists, ExpansionByVersion) {
    using V = std::vector<std::string>;
    // Two rows show how the size is kept. A null between "a" and "b" moves to the end, and the
    // count stays 3. In the last row 4294967295 becomes -1 in 32 bits, so the entry adds no name
    // and "k" is followed by a null slot. In the row before, 4294967298 leaves 2 and gives "z"
    // twice.
    const struct {
        const char *version;
        std::vector<const char *> in;
        V out;
    } cases[] = {
        {"6", {"2*a", "b"}, V{"a", "a", "b"}},
        {"5.1", {"2*a", "b"}, V{"2*a", "b"}},
        {"5.10001", {"2*a"}, V{"2*a"}},
        {"10.108",
         {"0*a", "*a", "3*", "x*a", "-2*a", "1*c"},
         V{"0*a", "*a", "3*", "x*a", "-2*a", "c"}},
        {"10.108", {"a", nullptr, "b"}, V{"a", "b", "(null)"}},
        {"10.108", {"3*h*x"}, V{"h*x", "h*x", "h*x"}},
        {"10.108", {"4294967298*z"}, V{"z", "z"}},  // the low 32 bits count
        {"10.108", {"4294967295*z", "k"}, V{"k", "(null)"}},
    };
    for (const auto &c : cases) {
        // The expansion reads the version from this global, so it must be set before each call.
        curEventVersion = versionTextToNum(c.version);
        HostList list(c.in);
        ASSERT_EQ(expandLogHostList(&list.count, &list.names), 0) << c.version;
        EXPECT_EQ(list.texts(), c.out) << c.version;
    }
}

TEST(HostLists, ExpansionArgumentsAndLimit) {
    // A version that expands, since otherwise the repeat counts below would be left as plain
    // names.
    curEventVersion = 10.108f;
    std::int32_t count = -1;
    char **names = nullptr;
    // The refusals in turn: no count, a negative count, no list pointer, and a count of 1 with a
    // null array. A null array with count 0 is a valid empty list.
    EXPECT_EQ(expandLogHostList(nullptr, &names), ZJQE_BAD_ARG);
    EXPECT_EQ(expandLogHostList(&count, &names), ZJQE_BAD_ARG);
    count = 1;
    EXPECT_EQ(expandLogHostList(&count, nullptr), ZJQE_BAD_ARG);
    EXPECT_EQ(expandLogHostList(&count, &names), ZJQE_BAD_ARG);
    count = 0;
    EXPECT_EQ(expandLogHostList(&count, &names), 0);
    // A repeat count from a damaged line cannot blow up the list; the
    // caller's list stays as it was.
    HostList huge({"a", "2000000000*h"});
    EXPECT_EQ(expandLogHostList(&huge.count, &huge.names), ZJQE_NO_MEM);
    EXPECT_EQ(huge.texts(), (std::vector<std::string>{"a", "2000000000*h"}));
    // The limit itself is still allowed, which pins the check to "more than" and not "at least".
    const std::string atLimit = std::to_string(EVENT_HOST_LIST_MAX) + "*h";
    HostList full({atLimit.c_str()});
    ASSERT_EQ(expandLogHostList(&full.count, &full.names), 0);
    EXPECT_EQ(full.count, EVENT_HOST_LIST_MAX);
}

// ---- The remote-cluster job-control sub-record ----

std::string writtenRecord(const rmtJobCtrlRec &rec) {
    char *text = nullptr;
    std::size_t size = 0;
    FILE *ms = open_memstream(&text, &size);
    EXPECT_EQ(writeRmtJobCtrl(ms, &rec), 0);
    std::fclose(ms);
    std::string s(text, size);
    free(text);
    return s;
}

TEST(RmtJobCtrl, RoundTripsWithAndWithoutIds) {
    // The string literals are cast for the char * members, which holds as long as the record is
    // only written. It must not be passed to freeRmtJobCtrl.
    rmtJobCtrlRec empty{};
    empty.rmtCluster = const_cast<char *>("c1");
    empty.rmtJobCtrlId = const_cast<char *>("id \"7\"");
    const std::string line = writtenRecord(empty);
    EXPECT_EQ(line, " \"c1\" \"id \"\"7\"\"\" 0 0");
    // The extra word shows where the reader stops: behind the record and its following space, so
    // the next field can be read from the cursor.
    std::string text = line + " rest";
    // Tells the field readers where the line starts. Offsets in their messages are counted from
    // there, so it has to be called for each new line before the first read.
    eventStateReset(text.data());
    char *cursor = text.data();
    rmtJobCtrlRec back{};
    ASSERT_EQ(readRmtJobCtrl(&cursor, &back), 0);
    EXPECT_STREQ(back.rmtCluster, "c1");
    EXPECT_STREQ(back.rmtJobCtrlId, "id \"7\"");
    EXPECT_EQ(back.numSuccJobId, 0);
    EXPECT_EQ(back.succJobIdArray, nullptr);
    EXPECT_EQ(back.numFailJobId, 0);
    EXPECT_EQ(back.failJobIdArray, nullptr);
    EXPECT_EQ(back.failReason, nullptr);
    EXPECT_STREQ(cursor, "rest");
    // The record is read into again below, so its strings must be released first.
    freeRmtJobCtrl(&back);

    // The first id has an upper half of 3 and a lower half of 12, which is written as 3 *
    // 4294967296 + 12 = 12884901900.
    std::int64_t succ[] = {(std::int64_t{3} << 32) | 12, 13};
    std::int64_t fail[] = {14};
    std::int32_t reasons[] = {-2};
    // In the line the successful ids stand alone after their count, while each failed id is
    // followed by its reason: "1 14 -2" is one failure, id 14 with reason -2.
    rmtJobCtrlRec full{const_cast<char *>("c2"), const_cast<char *>(""), 2, succ, 1, fail, reasons};
    std::string line2 = writtenRecord(full);
    EXPECT_EQ(line2, " \"c2\" \"\" 2 12884901900 13 1 14 -2");
    eventStateReset(line2.data());
    cursor = line2.data();
    ASSERT_EQ(readRmtJobCtrl(&cursor, &back), 0);
    ASSERT_EQ(back.numSuccJobId, 2);
    EXPECT_EQ(back.succJobIdArray[0], succ[0]);
    ASSERT_EQ(back.numFailJobId, 1);
    EXPECT_EQ(back.failJobIdArray[0], 14);
    EXPECT_EQ(back.failReason[0], -2);
    freeRmtJobCtrl(&back);

    // Both strings are null. The writer must refuse this instead of writing an empty string, which
    // the record above shows to be a valid value.
    rmtJobCtrlRec nullString{};
    char *ms = nullptr;
    std::size_t size = 0;
    FILE *fp = open_memstream(&ms, &size);
    EXPECT_EQ(writeRmtJobCtrl(fp, &nullString), ZJQE_SYS_CALL);
    std::fclose(fp);
    free(ms);
}

// Each text breaks off or turns invalid at another field, and the message must name that field. In
// the fourth one the x stands at byte 9, which is the offset given. A failed id and its reason are
// read as a pair, so they are reported together, with 2 in the offset instead of 1.
TEST(RmtJobCtrl, FaultsNameTheirField) {
    const struct {
        const char *text;
        const char *msg;
    } cases[] = {
        {"", " offset[0:1]: rmtCluster"},
        {" x", " offset[1:1]: rmtCluster"},
        {" \"c\"", " offset[4:1]: rmtJobCtrlId"},
        {" \"c\" \"i\" x", " offset[9:1] numSuccJobId"},
        {" \"c\" \"i\" 2 5 x", " offset[14:1] succJobIdArray[1]"},
        {" \"c\" \"i\" 0", " offset[11:1] numFailJobId"},
        {" \"c\" \"i\" 0 1 5", " offset[14:2]: failJobIdArray[0] failReason[0]"},
        {" \"c\" \"i\" 2000000000 1", " offset[22:1] succJobIdArray[1]"},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        eventStateReset(text.data());
        char *cursor = text.data();
        rmtJobCtrlRec rec{};
        EXPECT_EQ(readRmtJobCtrl(&cursor, &rec), ZJQE_EVENT_FORMAT) << c.text;
        EXPECT_STREQ(eventErrMsg, c.msg) << c.text;
        // The last case announces 2000000000 ids and brings one. The count left behind must fit
        // what was really stored, as the release below walks the arrays by it.
        EXPECT_LE(rec.numSuccJobId, 3);
        freeRmtJobCtrl(&rec);
    }
    // Without a line start there is nothing to count from, so the message names the field but
    // gives no offset.
    eventStateReset(nullptr);
    char *none = nullptr;
    rmtJobCtrlRec rec{};
    EXPECT_EQ(readRmtJobCtrl(&none, &rec), ZJQE_EVENT_FORMAT);
    EXPECT_STREQ(eventErrMsg, ": rmtCluster");
}

// ---- Occupy requests ----

occupyReqEnt *request(std::int64_t execJid, const char *cluster) {
    // Each part comes from calloc or strdup, because freeOccupyReqEnt releases the entry together
    // with its strings and host array.
    auto *e = static_cast<occupyReqEnt *>(calloc(1, sizeof(occupyReqEnt)));
    e->execJid = execJid;
    e->execCluster = strdup(cluster);
    e->numOccupyHosts = 2;
    e->occupyHosts = static_cast<char **>(calloc(2, sizeof(char *)));
    e->occupyHosts[0] = strdup("h1");
    e->occupyHosts[1] = strdup("h2");
    return e;
}

TEST(OccupyRequests, MatchingByJobIdOrClusterAndRelease) {
    occupyReqEnt *e = request(77, "east");
    // The job id travels in the pointer value itself and not behind an address. The test with an
    // upper half needs pointers of 64 bits to keep it.
    auto key = [](std::uint64_t v) {
        return reinterpret_cast<void *>(static_cast<std::uintptr_t>(v));
    };
    auto mode = [](std::intptr_t m) { return reinterpret_cast<void *>(m); };
    EXPECT_EQ(matchOccupyReqEnt(key(77), e, mode(0)), 0);
    // The key 5 * 4294967296 + 77 still matches the entry with id 77, so the upper half of the key
    // does not take part.
    EXPECT_EQ(matchOccupyReqEnt(key((std::uint64_t{5} << 32) | 77), e, mode(0)), 0);
    EXPECT_EQ(matchOccupyReqEnt(key(78), e, mode(0)), 1);
    EXPECT_EQ(matchOccupyReqEnt(key(77), nullptr, mode(0)), 1);
    // In mode 1 the key is a real pointer to a cluster name. The result works like a comparison,
    // with 0 for a match and any other value for a miss. A mode other than 0 and 1 matches nothing
    // here.
    char east[] = "east";
    char west[] = "west";
    EXPECT_EQ(matchOccupyReqEnt(east, e, mode(1)), 0);
    EXPECT_NE(matchOccupyReqEnt(west, e, mode(1)), 0);
    EXPECT_EQ(matchOccupyReqEnt(east, e, mode(2)), 1);
    // The list's destructor releases every element with its contents.
    tsList *list = nullptr;
    ASSERT_EQ(tsListCreate(&list, matchOccupyReqEnt, freeOccupyReqEnt), 0);
    // From here the list owns the entry, so e is not released by the test.
    tsListPushBack(e, list);
    tsListPushBack(request(78, "west"), list);
    // The wanted cluster is in the second element, so the search has to go past a miss.
    EXPECT_NE(tsListFind(west, list, mode(1)), nullptr);
    tsListDestroy(list);
    freeOccupyReqEnt(nullptr);
}

}  // namespace
