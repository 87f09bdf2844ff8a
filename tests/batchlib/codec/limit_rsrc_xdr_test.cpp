// Tests of the resource-limit items, sets and usage lists: their words by
// type and version, the further integer that only a reply to a new enough
// peer carries, the failure messages and what a failed decode leaves, the
// release routines, and the size estimates as upper bounds.
#include "batchlib/codec/limit_rsrc_xdr.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "baselib/runtime/log_class.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/limit_fixture.h"
#include "tests/batchlib/codec/size_bounds.h"
#include "tests/fakes/log_capture.h"

namespace {

// The system-log copy that LogCapture records drops a line repeating the
// one before, so each case starts by logging a line of its own.
void startCase(const char *what) {
    logMessage(LOG_DEBUG, "case %s", what);
    LogCapture::lines().clear();
}

Limit_RsrcInfo stringItem(char *name, int number, char *value) {
    Limit_RsrcInfo item{name, number, LIMIT_RSRC_STRING, {}};
    item.value.sval = value;
    return item;
}

TEST(LimitRsrcInfo, WordsByType) {
    char cpu[] = "cpu", abc[] = "abc";
    Limit_RsrcInfo boolean{cpu, 7, LIMIT_RSRC_BOOLEAN, {}};
    boolean.value.bval = TRUE;
    Limit_RsrcInfo number{cpu, -3, LIMIT_RSRC_FLOAT, {}};
    number.value.fval = 2.5f;
    Limit_RsrcInfo text = stringItem(cpu, 9, abc);
    struct Case {
        const char *what;
        Limit_RsrcInfo *item;
        Bytes words;
    } cases[] = {
        {"boolean", &boolean, Wire().str("cpu").i(7).i(0).i(1)},
        {"float", &number, Wire().str("cpu").i(-3).i(1).flt(2.5f)},
        {"string", &text, Wire().str("cpu").i(9).i(2).str("abc")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_Limit_RsrcInfo, c.item, 34, &ok), c.words);
        EXPECT_TRUE(ok);
        Limit_RsrcInfo back{};
        ASSERT_TRUE(decodeRec(xdr_Limit_RsrcInfo, &back, c.words, 34));
        EXPECT_STREQ(back.name, "cpu");
        EXPECT_EQ(back.number, c.item->number);
        ASSERT_EQ(back.type, c.item->type);
        if (back.type == LIMIT_RSRC_STRING)
            EXPECT_STREQ(back.value.sval, "abc");
        else if (back.type == LIMIT_RSRC_FLOAT)
            EXPECT_EQ(back.value.fval, 2.5f);
        else
            EXPECT_EQ(back.value.bval, TRUE);
        freeRec(xdr_Limit_RsrcInfo, &back);
        EXPECT_EQ(back.name, nullptr);
    }
}

// Each failing step names itself, except an unknown type, which fails
// silently; a failed decode leaves the item empty.
TEST(LimitRsrcInfo, FailuresAndTheirMessages) {
    struct Case {
        const char *what;
        Bytes words;
        const char *message;  // null: nothing logged
    } cases[] = {
        {"type 5", Wire().str("cpu").i(1).i(5).i(0), nullptr},
        {"no type", Wire().str("cpu").i(1), "xdr_Limit_RsrcInfo: xdr_STRING() failed."},
        {"no boolean", Wire().str("cpu").i(1).i(0), "xdr_Limit_RsrcInfo: xdr_BOOL() failed."},
        {"no float", Wire().str("cpu").i(1).i(1), "xdr_Limit_RsrcInfo: xdr_FLOAT32() failed."},
        {"cut string", Wire().str("cpu").i(1).i(2).i(8).raw("ab"),
         "xdr_Limit_RsrcInfo: xdr_STRING() failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        startCase(c.what);
        Limit_RsrcInfo item{};
        EXPECT_FALSE(decodeRec(xdr_Limit_RsrcInfo, &item, c.words, 34));
        EXPECT_EQ(item.name, nullptr);
        if (c.message == nullptr) {
            EXPECT_TRUE(LogCapture::lines().empty());
        } else {
            ASSERT_EQ(LogCapture::lines().size(), 1u);
            EXPECT_EQ(LogCapture::lines()[0].first, LOG_ERR);
            EXPECT_EQ(LogCapture::lines()[0].second, c.message);
        }
    }
    LogCapture capture;
    startCase("encode type 5");
    char cpu[] = "cpu";
    Limit_RsrcInfo odd{cpu, 1, 5, {}};
    bool ok = true;
    EXPECT_TRUE(encodeRec(xdr_Limit_RsrcInfo, &odd, 34, &ok).size() > 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(LogCapture::lines().empty());
}

// Release routines run twice and on null are harmless; a boolean item's
// value is not taken for a text.
TEST(LimitRsrcInfo, ReleasesAreIdempotent) {
    Limit_RsrcInfo text = stringItem(dupText("mem"), 1, dupText("8G"));
    free_Limit_RsrcInfo(&text);
    free_Limit_RsrcInfo(&text);
    EXPECT_EQ(text.name, nullptr);
    EXPECT_EQ(text.value.sval, nullptr);
    Limit_RsrcInfo flag{dupText("x"), 1, LIMIT_RSRC_BOOLEAN, {}};
    flag.value.bval = 12345;
    free_Limit_RsrcInfo(&flag);
    EXPECT_EQ(flag.value.bval, 12345);
    free_Limit_RsrcInfo(nullptr);

    auto *items = static_cast<Limit_RsrcInfo *>(calloc(2, sizeof(Limit_RsrcInfo)));
    items[0] = stringItem(dupText("a"), 1, dupText("b"));
    items[1] = Limit_RsrcInfo{dupText("c"), 2, LIMIT_RSRC_FLOAT, {}};
    Limit_RL_ResourceSet set{2, items};
    free_Limit_RL_ResourceSet(&set);
    free_Limit_RL_ResourceSet(&set);
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.resourceV, nullptr);
    free_Limit_RL_ResourceSet(nullptr);
    EXPECT_TRUE(freeWith([](XDR *x) { return xdr_Limit_RsrcInfo(x, nullptr, nullptr); }));
}

struct UsageSample {
    char cpu[4] = "cpu", abc[4] = "abc", mem[4] = "mem", q1[3] = "q1", q2[3] = "q2";
    Limit_RsrcInfo items[2] = {stringItem(cpu, 4, abc), {mem, 5, LIMIT_RSRC_FLOAT, {}}};
    Limit_RL_ResourceSet set{2, items};
    Limit_RL_ResourceSet empty{0, nullptr};
    Limit_RL_RsrcUsageItem named[2] = {{q1, &set}, {q2, &empty}};
    Limit_RL_RsrcUsage usage{2, named, 77};
    Limit_RL_RsrcUsage_GB global{2, named};
    UsageSample() { items[1].value.fval = 0.5f; }

    static Bytes setWords() {
        Bytes a = Wire().str("cpu").i(4).i(2).str("abc");
        Bytes b = Wire().str("mem").i(5).i(1).flt(0.5f);
        return Wire().i(2).bytes(limitElement(a)).bytes(limitElement(b));
    }
    static Bytes itemsWords() {
        Bytes first = Wire().str("q1").bytes(setWords());
        Bytes second = Wire().str("q2").i(0);
        return Wire().i(2).bytes(limitElement(first)).bytes(limitElement(second));
    }
};

// The list's further integer: read by the message's version, written by
// the version of the peer the reply answers.
TEST(LimitRsrcUsage, FurtherIntegerByVersion) {
    UsageSample s;
    const Bytes items = UsageSample::itemsWords();
    const Bytes withExtra = Wire().bytes(items).i(77);
    struct Case {
        int replyPeer;  // version in replyPeerHeader while encoding
        int version;    // the message header's version
        Bytes words;
    } cases[] = {
        // A client, whose replyPeerHeader is zero, never writes it.
        {0, 34, items},
        {0, 23, items},
        {23, 34, items},
        // The answered peer's version counts, not the message's.
        {24, 23, withExtra},
        {24, 34, withExtra},
        {34, 24, withExtra},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.replyPeer << " " << c.version);
        ReplyPeerScope peer(c.replyPeer);
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_Limit_RL_RsrcUsage, &s.usage, c.version, &ok), c.words);
        EXPECT_TRUE(ok);
    }

    struct Read {
        int version;
        Bytes words;
        int extra;
    } reads[] = {{23, items, 0}, {14, items, 0}, {24, withExtra, 77}, {34, withExtra, 77}};
    for (const Read &r : reads) {
        SCOPED_TRACE(r.version);
        Limit_RL_RsrcUsage back{};
        back.extra = -1;
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_Limit_RL_RsrcUsage, &back, r.words, r.version, 0, &pos));
        EXPECT_EQ(pos, r.words.size());
        EXPECT_EQ(back.extra, r.extra);
        ASSERT_EQ(back.count, 2);
        EXPECT_STREQ(back.item[0].name, "q1");
        ASSERT_EQ(back.item[0].resourceSet->count, 2);
        EXPECT_STREQ(back.item[0].resourceSet->resourceV[0].value.sval, "abc");
        EXPECT_EQ(back.item[0].resourceSet->resourceV[1].value.fval, 0.5f);
        EXPECT_STREQ(back.item[1].name, "q2");
        ASSERT_NE(back.item[1].resourceSet, nullptr);
        EXPECT_EQ(back.item[1].resourceSet->count, 0);
        EXPECT_EQ(back.item[1].resourceSet->resourceV, nullptr);
        freeRec(xdr_Limit_RL_RsrcUsage, &back);
        EXPECT_EQ(back.item, nullptr);
        EXPECT_EQ(back.count, 0);
    }
    // The words of a version-24 list lack their integer when a version-24
    // message is read without it.
    Limit_RL_RsrcUsage back{};
    EXPECT_FALSE(decodeRec(xdr_Limit_RL_RsrcUsage, &back, items, 24));
    EXPECT_EQ(back.item, nullptr);
    EXPECT_EQ(back.count, 0);

    // The global form never has it.
    ReplyPeerScope peer(34);
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_Limit_RL_RsrcUsage_GB, &s.global, 34, &ok), items);
    EXPECT_TRUE(ok);
    Limit_RL_RsrcUsage_GB global{};
    unsigned pos = 0;
    ASSERT_TRUE(decodeRec(xdr_Limit_RL_RsrcUsage_GB, &global, items, 34, 0, &pos));
    EXPECT_EQ(pos, items.size());
    EXPECT_EQ(global.count, 2);
    freeRec(xdr_Limit_RL_RsrcUsage_GB, &global);
}

// A list that fails part-way keeps no items, and says where it failed.
TEST(LimitRsrcUsage, FailedDecodesKeepNothing) {
    const Bytes good = limitElement(Wire().str("q1").i(0));
    const Bytes badSet =
        limitElement(Wire().str("q2").i(1).bytes(limitElement(Wire().str("x").i(0).i(7).i(0))));
    struct Case {
        const char *what;
        Bytes words;
        const char *message;
    } cases[] = {
        {"second item fails", Wire().i(2).bytes(good).bytes(badSet),
         "xdr_Limit_RL_RsrcUsage: xdr_arrayElement() failed, item."},
        {"negative count", Wire().i(-1), "xdr_Limit_RL_RsrcUsage: xdr_INT32() failed."},
        {"count beyond the message", Wire().i(1000).bytes(good),
         "xdr_Limit_RL_RsrcUsage: xdr_INT32() failed."},
        {"no count", Bytes{}, "xdr_Limit_RL_RsrcUsage: xdr_INT32() failed."},
        {"no further integer", Wire().i(1).bytes(good),
         "xdr_Limit_RL_RsrcUsage: xdr_INT32() failed."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture capture;
        startCase(c.what);
        Limit_RL_RsrcUsage list{};
        EXPECT_FALSE(decodeRec(xdr_Limit_RL_RsrcUsage, &list, c.words, 24));
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(list.item, nullptr);
        EXPECT_TRUE(LogCapture::saw(c.message));
    }
    LogCapture capture;
    startCase("set");
    Limit_RL_ResourceSet set{};
    // The second element claims more than the message holds.
    const Bytes cut =
        Wire().i(2).bytes(limitElement(Wire().str("a").i(1).i(0).i(1))).i(99).i(0).i(0).i(0).i(0);
    EXPECT_FALSE(decodeRec(xdr_Limit_RL_ResourceSet, &set, cut, 34));
    EXPECT_EQ(set.count, 0);
    EXPECT_EQ(set.resourceV, nullptr);
    EXPECT_TRUE(
        LogCapture::saw("xdr_Limit_RL_ResourceSet: xdr_CoreArrayElement() failed, resourceV."));
    Limit_RL_ResourceSet negative{};
    EXPECT_FALSE(decodeRec(xdr_Limit_RL_ResourceSet, &negative, Wire().i(-2), 34));
    EXPECT_TRUE(LogCapture::saw("xdr_Limit_RL_ResourceSet: xdr_int() failed."));
}

// Estimates at their edges, the null-entry message only under the
// communication log class, and every record encoding into a buffer of
// exactly its estimate.
TEST(LimitRsrcSizes, EstimatesHoldTheEncoding) {
    EXPECT_EQ(xdrsize_Limit_RL_RsrcUsageItem(nullptr), -1);
    EXPECT_EQ(xdrsize_Limit_RL_RsrcUsage(static_cast<const Limit_RL_RsrcUsage *>(nullptr)), -1);
    EXPECT_EQ(xdrsize_Limit_RL_RsrcUsage(static_cast<const Limit_RL_RsrcUsage_GB *>(nullptr)), -1);
    const std::uint32_t savedClasses = logClassMask;
    for (std::uint32_t classes : {0u, LC_COMM}) {
        LogCapture capture;
        startCase(classes != 0 ? "comm" : "none");
        logClassMask = classes;
        EXPECT_EQ(xdrsize_Limit_RL_ResourceSet(nullptr), 0);
        EXPECT_EQ(xdrsize_Core_RsrcInfo(nullptr), 0);
        logClassMask = savedClasses;
        EXPECT_EQ(LogCapture::saw("xdrsize_Limit_RL_ResourceSet: Input entry is NULL."),
                  classes != 0);
        EXPECT_EQ(LogCapture::saw("xdrsize_Core_RsrcInfo: Input entry is NULL."), classes != 0);
    }

    const std::string longText(301, 'L');
    char *lng = const_cast<char *>(longText.c_str());
    char e[] = "", a[] = "a", abc[] = "abc", abcd[] = "abcd";
    std::vector<Limit_RsrcInfo> items;
    for (char *name : {e, a, abc, abcd, lng}) {
        for (char *value : {e, a, abc, abcd, lng}) items.push_back(stringItem(name, 1, value));
        items.push_back({name, 2, LIMIT_RSRC_BOOLEAN, {}});
        items.push_back({name, 3, LIMIT_RSRC_FLOAT, {}});
    }
    Limit_RL_ResourceSet full{static_cast<int>(items.size()), items.data()};
    Limit_RL_ResourceSet none{0, nullptr};
    Limit_RL_RsrcUsageItem named[] = {{lng, &full}, {e, &none}, {abc, &full}};
    Limit_RL_RsrcUsage usage{3, named, 1};
    Limit_RL_RsrcUsage_GB global{3, named};
    Limit_RL_RsrcUsage emptyUsage{0, nullptr, 0};

    SizeBounds table;
    for (Limit_RsrcInfo &item : items)
        table.addFixed(
            "item " + std::to_string(item.type) + " " + std::to_string(strlen(item.name)),
            xdr_Limit_RsrcInfo, &item, xdrsize_Core_RsrcInfo(&item), -1);
    Limit_RsrcInfo cpuAbc = stringItem(const_cast<char *>("cpu"), 1, abc);
    table.addFixed("item cpu abc", xdr_Limit_RsrcInfo, &cpuAbc, xdrsize_Core_RsrcInfo(&cpuAbc), 36);
    table.addFixed("set full", xdr_Limit_RL_ResourceSet, &full, xdrsize_Limit_RL_ResourceSet(&full),
                   -1);
    table.addFixed("set empty", xdr_Limit_RL_ResourceSet, &none,
                   xdrsize_Limit_RL_ResourceSet(&none), 8);
    for (Limit_RL_RsrcUsageItem &n : named)
        table.addFixed(std::string("named ") + n.name, xdr_Limit_RL_RsrcUsageItem, &n,
                       xdrsize_Limit_RL_RsrcUsageItem(&n), -1);
    ReplyPeerScope peer(34);
    table.addFixed("usage", xdr_Limit_RL_RsrcUsage, &usage, xdrsize_Limit_RL_RsrcUsage(&usage), -1);
    table.addFixed("usage empty", xdr_Limit_RL_RsrcUsage, &emptyUsage,
                   xdrsize_Limit_RL_RsrcUsage(&emptyUsage), 12);
    table.addFixed("usage global", xdr_Limit_RL_RsrcUsage_GB, &global,
                   xdrsize_Limit_RL_RsrcUsage(&global), -1);
    table.check();
}

}  // namespace
