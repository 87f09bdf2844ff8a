// Tests of the limit reference table and the limit information replies:
// their words by version and flag, the row arrays of an empty table, the
// refusal of counts the message cannot hold (products included), what a
// failed decode leaves, and the size estimates as upper bounds.
#include "batchlib/codec/limit_info_xdr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batchlib/codec/group_info_xdr.h"
#include "tests/batchlib/codec/codec_fixture.h"
#include "tests/batchlib/codec/limit_fixture.h"
#include "tests/batchlib/codec/size_bounds.h"
#include "tests/fakes/log_capture.h"

namespace {

// Encodes one row's extra information with its own codec, so that expected table words can include
// it. The table tests therefore check where this information sits in the message, not how it is
// laid out inside.
Bytes extraWords(Limit_ExtraInfo *extra) {
    bool ok = false;
    Bytes b = encodeWith([&](XDR *x) { return xdr_Limit_ExtraInfo(x, extra); }, &ok);
    EXPECT_TRUE(ok);
    return b;
}

// A table of two rows, one name column and three number columns; the second
// row's cell holds no names.
struct TableSample {
    char n1[3] = "n1", n2[3] = "n2", t1[3] = "t1", t2[3] = "t2", t3[3] = "t3";
    char a[2] = "a", b[2] = "b", c0[3] = "c0", c1[3] = "c1";
    char r1a[4] = "r1a", r2a[4] = "r2a", r1b[4] = "r1b", r2b[1] = "";
    char k[2] = "k", v[2] = "v";
    char *nameTitles[1] = {n1};
    char *numTitles[3] = {n2, t1, t2};
    char *names[2] = {a, b};
    // Cells are indexed by row and then by name column. With one name column, each row is an array
    // of a single cell.
    Limit_RL_NameList row0[1] = {{2, names, c0}};
    Limit_RL_NameList row1[1] = {{0, nullptr, c1}};
    Limit_RL_NameList *cells[2] = {row0, row1};
    // These values are exact in binary floating point, so the tests can compare the decoded floats
    // with plain equality.
    float nums0[3] = {1.5f, 2.5f, 3.5f}, nums1[3] = {-1.0f, 0.0f, 4.25f};
    float *numbers[2] = {nums0, nums1};
    char *text1[2] = {r1a, r2a};
    char *text2[2] = {r1b, r2b};
    keyVal kv{k, v};
    Limit_ExtraInfo extra[2] = {{1, &kv}, {0, nullptr}};
    // The table borrows the arrays above. A copy of table is shallow and needs this sample to stay
    // alive, and a copy of the whole sample would still point into the original.
    Limit_RL_Reference table{2, 1, 3, nameTitles, numTitles, cells, numbers, text1, text2, extra};

    // Builds the expected message by hand: the three counts, name titles before number titles, the
    // cells, the floats row by row, the first text of both rows, then the second text of both
    // rows. Without extra information this comes to 144 bytes.
    Bytes words(bool withExtra) {
        Wire w;
        w.i(2).i(1).i(3).str("n1").str("n2").str("t1").str("t2");
        // A cell inside a table carries a length word that counts itself. This body has 4 bytes of
        // count and three texts of 8 bytes each, 28 in all, so its length word is 32.
        w.bytes(limitElement(Wire().i(2).str("a").str("b").str("c0")));
        w.bytes(limitElement(Wire().i(0).str("c1")));
        for (float f : {1.5f, 2.5f, 3.5f, -1.0f, 0.0f, 4.25f}) w.flt(f);
        w.str("r1a").str("r2a").str("r1b").str("");
        if (withExtra)
            w.bytes(extraWords(&extra[0])).bytes(extraWords(&extra[1]));
        return w;
    }
};

// A failed ASSERT here returns from this helper alone, so the calling test carries on with its own
// checks and releases.
void expectSampleTable(const Limit_RL_Reference &t, bool withExtra) {
    ASSERT_EQ(t.numRows, 2);
    ASSERT_EQ(t.numNameCols, 1);
    ASSERT_EQ(t.numNumCols, 3);
    EXPECT_STREQ(t.nameColTitles[0], "n1");
    EXPECT_STREQ(t.numColTitles[2], "t2");
    ASSERT_EQ(t.cells[0][0].count, 2);
    EXPECT_STREQ(t.cells[0][0].names[1], "b");
    EXPECT_STREQ(t.cells[0][0].text, "c0");
    EXPECT_EQ(t.cells[1][0].count, 0);
    EXPECT_EQ(t.cells[1][0].names, nullptr);
    EXPECT_STREQ(t.cells[1][0].text, "c1");
    EXPECT_EQ(t.numbers[0][2], 3.5f);
    EXPECT_EQ(t.numbers[1][2], 4.25f);
    EXPECT_STREQ(t.rowText1[1], "r2a");
    EXPECT_STREQ(t.rowText2[1], "");
    // The decoder provides an entry per row even when no extra information travelled; such entries
    // just hold zero pairs.
    ASSERT_NE(t.extraInfo, nullptr);
    EXPECT_EQ(t.extraInfo[0].numkvs, withExtra ? 1 : 0);
    if (withExtra) {
        EXPECT_STREQ(t.extraInfo[0].kvs[0].key, "k");
        EXPECT_STREQ(t.extraInfo[0].kvs[0].value, "v");
    }
}

// The table's words under each flag and version: the extra information
// travels only with bit 1 of reserved0, whatever the version.
TEST(LimitReference, WordsByFlag) {
    TableSample s;
    struct Case {
        int version;
        unsigned reserved0;
        bool withExtra;
    } cases[] = {
        {34, 0, false}, {34, 0x1, false}, {34, 0x2, true}, {14, 0x2, true}, {14, 0, false}};
    // The value 0x1 shows that a neighbouring bit has no effect, and the two cases at version 14
    // show that the flag works without a version gate.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " " << c.reserved0);
        const Bytes words = s.words(c.withExtra);
        bool ok = false;
        EXPECT_EQ(encodeRec(xdr_Limit_RL_Reference, &s.table, c.version, &ok, nullptr, c.reserved0),
                  words);
        EXPECT_TRUE(ok);
        Limit_RL_Reference back{};
        unsigned pos = 0;
        ASSERT_TRUE(decodeRec(xdr_Limit_RL_Reference, &back, words, c.version, c.reserved0, &pos));
        // Checking the end position catches a decoder that stops early, which matching field
        // values alone would not reveal.
        EXPECT_EQ(pos, words.size());
        expectSampleTable(back, c.withExtra);
        freeRec(xdr_Limit_RL_Reference, &back);
        EXPECT_EQ(back.cells, nullptr);
        EXPECT_EQ(back.numRows, 0);
        // Releasing a table that is already released must do no harm, so the first release has to
        // clear the pointers and counts it leaves behind.
        freeRec(xdr_Limit_RL_Reference, &back);
    }
}

// Row arrays exist only for rows; titles only for their columns.
TEST(LimitReference, EmptyTablesHaveNoRowArrays) {
    struct Case {
        int nameCols;
        int numCols;
    } cases[] = {{0, 0}, {2, 1}, {0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nameCols << " " << c.numCols);
        Wire w;
        w.i(0).i(c.nameCols).i(c.numCols);
        // Titles are numbered across both kinds of column. With 2 name columns and 1 number
        // column, t0 and t1 are name titles and t2 is the last number title, so a decoder that
        // mixed up the two lists would be caught.
        for (int i = 0; i < c.nameCols + c.numCols; i++) w.str("t" + std::to_string(i));
        Limit_RL_Reference t{};
        // The header announces extra information, but with no rows there is nothing more to read
        // and the decode must still succeed.
        ASSERT_TRUE(decodeRec(xdr_Limit_RL_Reference, &t, w, 34, LIMIT_HDR_EXTRA_INFO));
        EXPECT_EQ(t.cells, nullptr);
        EXPECT_EQ(t.numbers, nullptr);
        EXPECT_EQ(t.rowText1, nullptr);
        EXPECT_EQ(t.rowText2, nullptr);
        EXPECT_EQ(t.extraInfo, nullptr);
        EXPECT_EQ(t.nameColTitles == nullptr, c.nameCols == 0);
        EXPECT_EQ(t.numColTitles == nullptr, c.numCols == 0);
        if (c.numCols > 0) {
            EXPECT_STREQ(t.numColTitles[c.numCols - 1],
                         ("t" + std::to_string(c.nameCols + c.numCols - 1)).c_str());
        }
        freeRec(xdr_Limit_RL_Reference, &t);
    }
}

// Counts the message cannot back are refused before anything is allocated,
// products of rows and columns included; a decode that fails anywhere
// leaves the table empty (the sanitizer checks the release).
TEST(LimitReference, BadCountsAndFailedDecodes) {
    TableSample s;
    const Bytes full = s.words(false);
    // Cut inside the floats: three counts, four titles, two cells, two
    // floats.
    const size_t inFloats = 12 + 4 * 8 + (4 + 4 + 8 + 8 + 8) + (4 + 4 + 8) + 8;
    // The first case supplies 12 bytes for each of the 65536 rows, so the refusal has to come from
    // the product. In the second, 2^20 rows times 2^12 columns is again 2^32. In the last case the
    // cell claims 64 bytes while only 24 follow its length word. Dropping 4 bytes from the full
    // message removes the length word of the empty final text, so even a missing empty text is an
    // error.
    struct Case {
        const char *what;
        Bytes words;
    } cases[] = {
        // Enough bytes for 65536 titles and rows, not for 65536 x 65536
        // cells, a product that wraps to 0 in 32 bits.
        {"rows times columns wrap in 32 bits", Wire().i(65536).i(65536).i(0).bytes(Bytes(786432))},
        {"rows times number columns", Wire().i(1 << 20).i(0).i(1 << 12).i(0)},
        {"the largest row count", Wire().i(2147483647).i(0).i(0)},
        {"negative columns", Wire().i(1).i(-1).i(0).str("a").str("b")},
        {"more titles than words", Wire().i(0).i(100).i(0).str("a")},
        {"cut in the floats", Bytes(full.begin(), full.begin() + inFloats)},
        {"cut in the second texts", Bytes(full.begin(), full.end() - 4)},
        {"cell longer than the message",
         Wire().i(1).i(1).i(0).str("n").i(64).i(0).str("").str("a").str("b")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Limit_RL_Reference t{};
        EXPECT_FALSE(decodeRec(xdr_Limit_RL_Reference, &t, c.words, 34));
        EXPECT_EQ(t.numRows, 0);
        EXPECT_EQ(t.numNameCols, 0);
        EXPECT_EQ(t.cells, nullptr);
        EXPECT_EQ(t.numbers, nullptr);
        EXPECT_EQ(t.nameColTitles, nullptr);
        // A failed decode has already cleaned up, and a caller that releases the table anyway must
        // not free anything twice.
        freeRec(xdr_Limit_RL_Reference, &t);
    }
    // Rows whose extra information the flag announces but the message lacks.
    {
        // The message ends just after the two row texts, where the extra information would begin.
        // The log line proves that the decode got that far and did not fail at an earlier step.
        LogCapture log;
        Limit_RL_Reference t{};
        EXPECT_FALSE(decodeRec(xdr_Limit_RL_Reference, &t, Wire().i(1).i(0).i(0).str("a").str("b"),
                               34, LIMIT_HDR_EXTRA_INFO));
        EXPECT_TRUE(LogCapture::saw("xdr_Limit_RL_Reference: xdr_Limit_ExtraInfo() failed."));
        freeRec(xdr_Limit_RL_Reference, &t);
    }
    // An encoder's table must hold what its counts announce.
    Limit_RL_Reference holes = s.table;
    // Since holes is a shallow copy, clearing a pointer in it leaves the sample intact for the
    // next case.
    holes.numbers = nullptr;
    // Starting from true means that the false checked below has to come from the encoder.
    bool ok = true;
    encodeRec(xdr_Limit_RL_Reference, &holes, 34, &ok);
    EXPECT_FALSE(ok);
    holes = s.table;
    holes.extraInfo = nullptr;
    // The flag is needed here because the encoder sends the extra information only when the header
    // asks for it.
    encodeRec(xdr_Limit_RL_Reference, &holes, 34, &ok, nullptr, LIMIT_HDR_EXTRA_INFO);
    EXPECT_FALSE(ok);
}

// On its own a cell has no length word; that word belongs to the table around it. The layout is
// the name count, the names, and the text last.
TEST(LimitNameList, WordsAndFailures) {
    char a[] = "a", bc[] = "bc", t[] = "text";
    char *names[] = {a, bc};
    Limit_RL_NameList cell{2, names, t};
    const Bytes words = Wire().i(2).str("a").str("bc").str("text");
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_Limit_RL_NameList, &cell, 34, &ok), words);
    EXPECT_TRUE(ok);
    Limit_RL_NameList back{};
    ASSERT_TRUE(decodeRec(xdr_Limit_RL_NameList, &back, words, 34));
    EXPECT_STREQ(back.names[1], "bc");
    EXPECT_STREQ(back.text, "text");
    freeRec(xdr_Limit_RL_NameList, &back);
    EXPECT_EQ(back.names, nullptr);
    EXPECT_EQ(back.text, nullptr);
    // The first message has a negative count. The second announces two names and holds both, but
    // ends before the text, so names already read must be released and the count set back to 0.
    for (const Bytes &bad : {Bytes(Wire().i(-1).str("t")), Bytes(Wire().i(2).str("a").str("b"))}) {
        Limit_RL_NameList failed{};
        EXPECT_FALSE(decodeRec(xdr_Limit_RL_NameList, &failed, bad, 34));
        EXPECT_EQ(failed.count, 0);
        EXPECT_EQ(failed.names, nullptr);
    }
}

// The shared configuration of the test replies: no resources, one type, one
// model.
void fillShared(qwzInfo *info) {
    // Sets just a few fields and relies on the caller passing a zeroed record. The replies come
    // from make_unique, which value-initializes them, so the resource count stays 0 and the unused
    // names stay empty.
    info->nTypes = 1;
    std::strcpy(info->hostTypes[0], "linux");
    info->nModels = 1;
    std::strcpy(info->hostModels[0], "m1");
    std::strcpy(info->hostArchs[0], "x86");
    info->modelRefs[0] = 1;
    info->cpuFactor[0] = 1.0f;
    info->numIndx = 2;
}

// The words that fillShared's values produce, 56 bytes in all. The counts and names come first,
// and the model's factor, architecture and reference count follow at the end, which decides what a
// cut message loses.
Bytes sharedWords() {
    return Wire().i(0).i(1).str("linux").i(1).str("m1").i(2).i(0).flt(1.0f).str("x86").i(1);
}

// The smallest table and global usage list: no rows, no columns, no items.
Bytes emptyTableAndUsage() {
    // Three zero counts for the table and one for the usage list. The global list has no further
    // integer, so a local list from version 24 needs one more word after these.
    return Wire().i(0).i(0).i(0).i(0);
}

// Group lists travel from version 15, as does the shared configuration when
// read; the encoder always writes the latter.  Encoded as the daemon answers
// a peer of the message's version, so the local form's usage list carries
// its further integer from version 24.
TEST(LimitInfoReply, SharedConfigurationByVersion) {
    // Versions 14 and 15 lie on either side of the group list gate, and 24 is the first with the
    // local list's further integer.
    for (int version : {14, 15, 24, 34}) {
        SCOPED_TRACE(version);
        // The version passed to encodeRec is not enough: the local usage list follows the
        // process-wide reply peer header, so both must be set to the same version.
        ReplyPeerScope peer(version);
        for (bool global : {false, true}) {
            SCOPED_TRACE(global ? "global" : "local");
            Wire head;
            head.i(9).i(0).i(0).i(0).i(0);
            if (!global && version >= 24)
                head.i(0);
            if (version >= 15)
                head.i(0).i(0);
            const Bytes encoded = Wire().bytes(head).bytes(sharedWords());
            // Below version 15 the two directions differ. At version 14 the encoder writes 76
            // bytes, while the decoder is given the 20 bytes of the head and must not look for
            // more.
            const Bytes read = version >= 15 ? encoded : Bytes(head);
            bool ok = false;
            unsigned pos = 0;
            if (global) {
                auto reply = std::make_unique<limitInfoReplyGB>();
                reply->value = 9;
                fillShared(&reply->sharedInfo);
                EXPECT_EQ(encodeRec(xdr_limitInfoReplyGB, reply.get(), version, &ok), encoded);
                EXPECT_TRUE(ok);
                auto back = std::make_unique<limitInfoReplyGB>();
                ASSERT_TRUE(decodeRec(xdr_limitInfoReplyGB, back.get(), read, version, 0, &pos));
                EXPECT_EQ(back->sharedInfo.nTypes, version >= 15 ? 1 : 0);
                freeRec(xdr_limitInfoReplyGB, back.get());
            } else {
                auto reply = std::make_unique<limitInfoReply>();
                reply->value = 9;
                fillShared(&reply->sharedInfo);
                EXPECT_EQ(encodeRec(xdr_limitInfoReply, reply.get(), version, &ok), encoded);
                EXPECT_TRUE(ok);
                auto back = std::make_unique<limitInfoReply>();
                ASSERT_TRUE(decodeRec(xdr_limitInfoReply, back.get(), read, version, 0, &pos));
                EXPECT_EQ(back->value, 9);
                // At version 14 the shared configuration is not read, so it keeps the zeros it was
                // created with.
                EXPECT_EQ(back->sharedInfo.nTypes, version >= 15 ? 1 : 0);
                EXPECT_STREQ(back->sharedInfo.hostArchs[0], version >= 15 ? "x86" : "");
                freeRec(xdr_limitInfoReply, back.get());
            }
            EXPECT_EQ(pos, read.size());
        }
    }
}

// A reply whose shared configuration is cut releases the table and usage
// it had read.
TEST(LimitInfoReply, FailedDecodeReleasesWhatItRead) {
    TableSample s;
    char q[] = "q";
    Limit_RL_ResourceSet set{0, nullptr};
    Limit_RL_RsrcUsageItem item{q, &set};
    auto reply = std::make_unique<limitInfoReplyGB>();
    reply->reference = s.table;
    reply->usage = Limit_RL_RsrcUsage_GB{1, &item};
    fillShared(&reply->sharedInfo);
    bool ok = false;
    const Bytes words = encodeRec(xdr_limitInfoReplyGB, reply.get(), 34, &ok);
    ASSERT_TRUE(ok);
    auto back = std::make_unique<limitInfoReplyGB>();
    ASSERT_TRUE(decodeRec(xdr_limitInfoReplyGB, back.get(), words, 34));
    expectSampleTable(back->reference, false);
    EXPECT_STREQ(back->usage.item[0].name, "q");
    freeRec(xdr_limitInfoReplyGB, back.get());
    // The shared configuration comes last in the reply. Dropping 8 bytes removes the model's
    // reference count and the characters of its architecture name, whose length word remains, so
    // the table and usage list have been read in full when the decode fails.
    const Bytes cut(words.begin(), words.end() - 8);
    // The record is decoded into again, which is possible because the release above left it empty.
    EXPECT_FALSE(decodeRec(xdr_limitInfoReplyGB, back.get(), cut, 34));
    EXPECT_EQ(back->reference.cells, nullptr);
    EXPECT_EQ(back->usage.item, nullptr);
}

TEST(LimitInfoGBList, EmptyAndFullLists) {
    limitInfoGBList empty{0, nullptr, nullptr};
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_limitInfoGBList, &empty, 34, &ok), Bytes(Wire().i(0)));
    EXPECT_TRUE(ok);
    limitInfoGBList back{};
    ASSERT_TRUE(decodeRec(xdr_limitInfoGBList, &back, Wire().i(0), 34));
    EXPECT_EQ(back.count, 0);
    EXPECT_EQ(back.names, nullptr);
    EXPECT_EQ(back.infos, nullptr);

    auto first = std::make_unique<limitInfoReplyGB>();
    auto second = std::make_unique<limitInfoReplyGB>();
    first->value = 1;
    second->value = 2;
    fillShared(&second->sharedInfo);
    char c1[] = "c1", c2[] = "c2";
    char *names[] = {c1, c2};
    // The list borrows these records from the two unique_ptrs, so full must not go through
    // freeRec. The list decoded into back owns its records and is released that way.
    limitInfoReplyGB *infos[] = {first.get(), second.get()};
    limitInfoGBList full{2, names, infos};
    // The first record's shared configuration is empty and comes to five zero words, with no
    // per-model entries after them.
    const Bytes one =
        Wire().i(1).bytes(emptyTableAndUsage()).i(0).i(0).bytes(Wire().i(0).i(0).i(0).i(0).i(0));
    const Bytes two = Wire().i(2).bytes(emptyTableAndUsage()).i(0).i(0).bytes(sharedWords());
    // The names travel together before the records, and each record is a length-prefixed element.
    // The bodies are 48 and 84 bytes, so the length words are 52 and 88.
    const Bytes words =
        Wire().i(2).str("c1").str("c2").bytes(limitElement(one)).bytes(limitElement(two));
    EXPECT_EQ(encodeRec(xdr_limitInfoGBList, &full, 34, &ok), words);
    EXPECT_TRUE(ok);
    ASSERT_TRUE(decodeRec(xdr_limitInfoGBList, &back, words, 34));
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.names[1], "c2");
    EXPECT_EQ(back.infos[1]->value, 2);
    EXPECT_STREQ(back.infos[1]->sharedInfo.hostModels[0], "m1");
    freeRec(xdr_limitInfoGBList, &back);
    EXPECT_EQ(back.infos, nullptr);

    // A count the message cannot hold, and a second record that is cut.
    const Bytes cut(words.begin(), words.end() - 4);
    // The first message claims 2^20 entries but has 8 bytes after the count. In the second, the
    // last record's length word says 88 while 4 of those bytes are gone, so the names and first
    // record already read must be released.
    for (const Bytes &bad : {Bytes(Wire().i(1 << 20).str("a")), cut}) {
        limitInfoGBList failed{};
        EXPECT_FALSE(decodeRec(xdr_limitInfoGBList, &failed, bad, 34));
        EXPECT_EQ(failed.count, 0);
        EXPECT_EQ(failed.infos, nullptr);
    }
}

TEST(LimitRefUsages, RoundTripAtVersion24) {
    ReplyPeerScope peer(24);
    TableSample s;
    char q1[] = "q1", q2[] = "q2";
    Limit_RL_ResourceSet set{0, nullptr};
    Limit_RL_RsrcUsageItem item{q1, &set};
    Limit_RL_RsrcUsage lists[2] = {{1, &item, 5}, {0, nullptr, 6}};
    char *names[] = {q1, q2};
    Limit_RL_RefUsages rec{s.table, {0, nullptr, 4}, 2, names, lists};
    // The table and the overall usage list are written in place, while the named lists are
    // length-prefixed, as are the items inside them. For q1 the item takes 16 bytes with its
    // length word and the list around it 28; the empty list for q2 takes 12.
    const Bytes words =
        Wire()
            .bytes(s.words(false))
            .i(0)
            .i(4)
            .i(2)
            .str("q1")
            .str("q2")
            .bytes(limitElement(Wire().i(1).bytes(limitElement(Wire().str("q1").i(0))).i(5)))
            .bytes(limitElement(Wire().i(0).i(6)));
    bool ok = false;
    EXPECT_EQ(encodeRec(xdr_Limit_RL_RefUsages, &rec, 24, &ok), words);
    EXPECT_TRUE(ok);
    Limit_RL_RefUsages back{};
    ASSERT_TRUE(decodeRec(xdr_Limit_RL_RefUsages, &back, words, 24));
    expectSampleTable(back.reference, false);
    EXPECT_EQ(back.usage.extra, 4);
    ASSERT_EQ(back.count, 2);
    EXPECT_STREQ(back.names[1], "q2");
    EXPECT_EQ(back.usages[0].extra, 5);
    EXPECT_STREQ(back.usages[0].item[0].name, "q1");
    EXPECT_EQ(back.usages[1].extra, 6);
    freeRec(xdr_Limit_RL_RefUsages, &back);
    EXPECT_EQ(back.usages, nullptr);

    // The first message lacks the last list's further integer and fails after the table was read,
    // so the table must be released too. The second is empty up to its count of named lists, which
    // is -1.
    for (const Bytes &bad : {Bytes(words.begin(), words.end() - 4),
                             Bytes(Wire().bytes(emptyTableAndUsage()).i(0).i(-1))}) {
        Limit_RL_RefUsages failed{};
        EXPECT_FALSE(decodeRec(xdr_Limit_RL_RefUsages, &failed, bad, 24));
        EXPECT_EQ(failed.count, 0);
        EXPECT_EQ(failed.usages, nullptr);
        EXPECT_EQ(failed.reference.cells, nullptr);
    }
}

// Every estimate holds its record: each encodes into a buffer of exactly its
// estimate.  Exact figures where the formula gives one; the group list and
// the shared configuration where the formula alone falls short.
TEST(LimitInfoSizes, EstimatesHoldTheEncoding) {
    EXPECT_EQ(xdrsize_Limit_RL_NameList(nullptr), 0);
    EXPECT_EQ(xdrsize_Limit_RL_Reference(nullptr), 0);
    // The function is overloaded for the local and the global reply, so a bare nullptr would be
    // ambiguous.
    EXPECT_EQ(xdrsize_limitInfoReply(static_cast<const limitInfoReply *>(nullptr)), 0);
    EXPECT_EQ(xdrsize_limitInfoGBList(nullptr), 0);
    EXPECT_EQ(xdrsize_Limit_RL_RefUsages(nullptr), 0);
    EXPECT_EQ(xdrsize_groupInfoReply2(nullptr), 0);

    // At version 34 the local usage lists carry their further integer, so the estimates have to
    // leave room for it.
    ReplyPeerScope peer(34);
    TableSample s;
    // A length of 301 is not a multiple of four, so padding counts: on the wire the text takes 4 +
    // 304 = 308 bytes.
    const std::string longText(301, 'L');
    char *lng = const_cast<char *>(longText.c_str());
    char abc[] = "abc";

    // Groups whose administrators and fair-share policies the fixed figure
    // leaves out.
    char *policies[] = {lng, lng, lng};
    groupShareEnt shares[] = {{abc, 1}, {lng, 2}};
    groupInfoRec groupRecs[] = {{abc, abc, lng, 2, shares, 3, policies, 0x20000, 1, 2},
                                {lng, lng, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0}};
    groupInfoReply groups{2, groupRecs};
    groupInfoReply noGroups{0, nullptr};

    // A shared configuration at its largest: every type and model named to
    // the field's end, and resources with long descriptions.
    auto big = std::make_unique<limitInfoReply>();
    std::vector<resourceEntry> resources(400);
    for (resourceEntry &r : resources) {
        // The last byte is left out because it must stay zero as the terminator; the vector
        // value-initialized its elements.
        std::memset(r.name, 'r', sizeof r.name - 1);
        std::memset(r.description, 'd', sizeof r.description - 1);
    }
    big->sharedInfo.nRes = static_cast<int>(resources.size());
    big->sharedInfo.resTable = resources.data();
    big->sharedInfo.nTypes = MAX_HOST_TYPES;
    for (auto &t : big->sharedInfo.hostTypes) std::memset(t, 't', MAX_TYPE_NAME_LEN - 1);
    big->sharedInfo.nModels = MAX_HOST_MODELS;
    for (auto &m : big->sharedInfo.hostModels) std::memset(m, 'm', MAX_TYPE_NAME_LEN - 1);
    for (auto &a : big->sharedInfo.hostArchs) std::memset(a, 'a', MAX_ARCH_LEN - 1);
    big->groups1 = groups;
    auto small = std::make_unique<limitInfoReply>();
    small->reference = s.table;
    fillShared(&small->sharedInfo);
    auto global = std::make_unique<limitInfoReplyGB>();
    global->reference = s.table;
    global->groups2 = groups;
    fillShared(&global->sharedInfo);
    limitInfoReplyGB *infos[] = {global.get(), global.get()};
    char *gbNames[] = {lng, abc};
    limitInfoGBList gbList{2, gbNames, infos};
    char q[] = "q";
    Limit_RL_ResourceSet set{0, nullptr};
    Limit_RL_RsrcUsageItem item{q, &set};
    Limit_RL_RsrcUsage lists[2] = {{1, &item, 5}, {0, nullptr, 6}};
    Limit_RL_RefUsages refUsages{s.table, {1, &item, 4}, 2, gbNames, lists};
    Limit_RL_Reference emptyTable{};
    Limit_RL_NameList cell{2, s.names, lng};
    Limit_RL_NameList bareCell{0, nullptr, abc};

    // The last number of an entry is the exact estimate expected, or -1 where just the bound is
    // checked. The first cell takes 4 + 8 + 8 + 308 = 328 bytes and its estimate is 344: the
    // text's term of 300 is 8 short, and the slack in the other terms makes up for it.
    SizeBounds table;
    // 4 + (8 + 4) * 2 rounded, + 16, + the text's term.
    table.addFixed("cell", xdr_Limit_RL_NameList, &cell, xdrsize_Limit_RL_NameList(&cell),
                   28 + 16 + 300);
    table.addFixed("bare cell", xdr_Limit_RL_NameList, &bareCell,
                   xdrsize_Limit_RL_NameList(&bareCell), 24);
    table.addFixed("table", xdr_Limit_RL_Reference, &s.table, xdrsize_Limit_RL_Reference(&s.table),
                   -1);
    // The size function takes no header and cannot know whether the flag is set, so one estimate
    // has to hold the table both with and without its extra information.
    table.addFixed("table with extra information", xdr_Limit_RL_Reference, &s.table,
                   xdrsize_Limit_RL_Reference(&s.table), -1, LIMIT_HDR_EXTRA_INFO);
    table.addFixed("empty table", xdr_Limit_RL_Reference, &emptyTable,
                   xdrsize_Limit_RL_Reference(&emptyTable), 16);
    table.addFixed("groups", xdr_groupInfoReply, &groups, xdrsize_groupInfoReply2(&groups), -1);
    table.addFixed("no groups", xdr_groupInfoReply, &noGroups, xdrsize_groupInfoReply2(&noGroups),
                   24);
    table.addFixed("largest reply", xdr_limitInfoReply, big.get(),
                   xdrsize_limitInfoReply(big.get()), -1);
    table.addFixed("small reply", xdr_limitInfoReply, small.get(),
                   xdrsize_limitInfoReply(small.get()), -1);
    table.addFixed("global reply", xdr_limitInfoReplyGB, global.get(),
                   xdrsize_limitInfoReply(global.get()), -1);
    table.addFixed("global list", xdr_limitInfoGBList, &gbList, xdrsize_limitInfoGBList(&gbList),
                   -1);
    table.addFixed("table with usages", xdr_Limit_RL_RefUsages, &refUsages,
                   xdrsize_Limit_RL_RefUsages(&refUsages), -1);
    table.check();
    // The resources vector is declared after big and is therefore destroyed before it. Clearing
    // the borrowed pointers once check() has run leaves big with none into storage that is gone.
    big->groups1 = groupInfoReply{};
    big->sharedInfo.resTable = nullptr;
}

}  // namespace
