/*
 * Checks that lists of index ranges, and the remote job control records built on them, survive
 * writing, reading and copying, and that broken text is refused with a message naming the field.
 * Two readers parse the same list text: one fills a single block and reports the characters
 * consumed, the other fills three separate arrays and moves a cursor. Their results therefore need
 * different release functions. Each line goes through eventStateReset before it is read, and
 * failures are judged by the return code together with the global eventErrMsg.
 */
#include "batchlib/events/index_ranges.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/events/event_fields.h"
#include "batchlib/records/free_copy.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Text written by a writer into memory.
template <typename F>
std::string idxRangeWritten(F write, int *rc) {
    char *buf = nullptr;
    std::size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    *rc = write(fp);
    // The stream has to be closed before buf and len are used, because open_memstream settles them
    // only on a flush or close. The buffer is then the caller's to free, after its text has been
    // copied.
    std::fclose(fp);
    std::string text(buf, len);
    std::free(buf);
    return text;
}

// Values come out as start, end, step for each range, the order they have in the text. A negative
// count gives an empty vector.
std::vector<int> idxRangeValues(const indexRangeList &l) {
    std::vector<int> v;
    for (int i = 0; i < l.indexRangeCnt; ++i) {
        v.push_back(l.indexRangeStart[i]);
        v.push_back(l.indexRangeEnd[i]);
        v.push_back(l.indexRangeStep[i]);
    }
    return v;
}

// Meant only for lists filled by readIdxRangeList. In a block from readIdxRangeListLen the end and
// step pointers lie inside the first allocation, and freeing them would be undefined behaviour.
void idxRangeFreeSeparate(indexRangeList *l) {
    std::free(l->indexRangeStart);
    std::free(l->indexRangeEnd);
    std::free(l->indexRangeStep);
    *l = indexRangeList{};
}

}  // namespace

TEST(IdxRangeList, BothReadersAgreeOnCountsValuesAndConsumed) {
    struct Case {
        std::string text;
        int count;
        std::vector<int> values;
        int consumed;
    };
    // The consumed length ends right after the last number: " 2 1 10 1 20 30 2" is 17 characters,
    // with or without a field behind it. A negative count is kept as read and succeeds without any
    // arrays.
    const Case cases[] = {
        {" 0", 0, {}, 2},
        {" 2 1 10 1 20 30 2", 2, {1, 10, 1, 20, 30, 2}, 17},
        {" 2 1 10 1 20 30 2 \"next\"", 2, {1, 10, 1, 20, 30, 2}, 17},
        {" -3", -3, {}, 3},
    };
    for (const Case &c : cases) {
        std::string line = c.text;
        eventStateReset(line.data());
        indexRangeList block{};
        int consumed = -1;
        ASSERT_EQ(readIdxRangeListLen(line.data(), &block, &consumed), 0) << c.text;
        EXPECT_EQ(block.indexRangeCnt, c.count);
        EXPECT_EQ(consumed, c.consumed) << c.text;
        EXPECT_EQ(idxRangeValues(block), c.values);
        if (c.count > 0) {
            // One allocation: the end and step arrays follow the starts.
            EXPECT_EQ(block.indexRangeEnd, block.indexRangeStart + c.count);
            // For a count of 2 the ends begin at element 2 and the steps at element 4 of the one
            // block.
            EXPECT_EQ(block.indexRangeStep, block.indexRangeStart + 2 * c.count);
        } else {
            EXPECT_EQ(block.indexRangeStart, nullptr);
        }
        freeIdxRangeBlock(&block);
        EXPECT_EQ(block.indexRangeStart, nullptr);

        indexRangeList sep{};
        char *cursor = line.data();
        ASSERT_EQ(readIdxRangeList(&cursor, &sep), 0) << c.text;
        EXPECT_EQ(sep.indexRangeCnt, c.count);
        EXPECT_EQ(idxRangeValues(sep), c.values);
        if (c.text.find('"') != std::string::npos) {
            EXPECT_STREQ(cursor, "\"next\"");  // past the blank after the last step
        }
        idxRangeFreeSeparate(&sep);
    }
}

TEST(IdxRangeList, UnconvertibleOrOversizedListsAreBadFormat) {
    const char *const texts[] = {
        "",                // no count
        " x",              // count not a number
        " 2 1 10 1",       // second range missing
        " 1 1 x 1",        // range value not a number
        " 1000000 1 2 3",  // count far beyond what the text holds
    };
    for (const char *t : texts) {
        std::string line = t;
        eventStateReset(line.data());
        indexRangeList block{};
        int consumed = 0;
        EXPECT_EQ(readIdxRangeListLen(line.data(), &block, &consumed), ZJQE_EVENT_FORMAT) << t;
        EXPECT_NE(std::string(eventErrMsg).find("offset["), std::string::npos) << t;
        EXPECT_LE(consumed, static_cast<int>(line.size()));
        // The list is released after a failed read too, so a reader must leave it either empty or
        // in a state its release function can handle.
        freeIdxRangeBlock(&block);
        eventStateReset(line.data());
        indexRangeList sep{};
        char *cursor = line.data();
        EXPECT_EQ(readIdxRangeList(&cursor, &sep), ZJQE_EVENT_FORMAT) << t;
        EXPECT_LE(cursor, line.data() + line.size());
        idxRangeFreeSeparate(&sep);
    }
}

TEST(IdxRangeList, WrittenListReadsBackAndCopiesIntoABlockOfItsOwn) {
    int start[] = {1, 20, 7}, end[] = {10, 30, 7}, step[] = {1, 2, 1};
    const indexRangeList list{3, start, end, step};
    int rc = -1;
    std::string text = idxRangeWritten([&](FILE *fp) { return writeIdxRangeList(fp, &list); }, &rc);
    ASSERT_EQ(rc, 0);
    // The three arrays are interleaved in the text: the count, then start, end and step of each
    // range in turn.
    EXPECT_EQ(text, " 3 1 10 1 20 30 2 7 7 1");
    eventStateReset(text.data());
    indexRangeList block{};
    int consumed = 0;
    ASSERT_EQ(readIdxRangeListLen(text.data(), &block, &consumed), 0);
    EXPECT_EQ(consumed, static_cast<int>(text.size()));
    EXPECT_EQ(idxRangeValues(block), (std::vector<int>{1, 10, 1, 20, 30, 2, 7, 7, 1}));

    indexRangeList copy{};
    // The copy has its own block, so source and copy are released separately and in any order.
    ASSERT_EQ(copyIdxRangeList(&copy, &block), 0);
    EXPECT_NE(copy.indexRangeStart, block.indexRangeStart);
    EXPECT_EQ(idxRangeValues(copy), idxRangeValues(block));
    freeIdxRangeBlock(&block);
    freeIdxRangeBlock(&copy);
    freeIdxRangeBlock(&copy);  // a second release finds nothing
    EXPECT_EQ(copyIdxRangeList(nullptr, &block), -1);
    EXPECT_EQ(copyIdxRangeList(&copy, nullptr), -1);

    const indexRangeList empty{0, nullptr, nullptr, nullptr};
    text = idxRangeWritten([&](FILE *fp) { return writeIdxRangeList(fp, &empty); }, &rc);
    EXPECT_EQ(text, " 0");
}

TEST(RmtJobCtrlRange, RecordRoundTripsAndTheNextFieldReadsCorrectly) {
    int s1[] = {1, 20}, e1[] = {10, 30}, p1[] = {1, 2};
    int s2[] = {5}, e2[] = {5}, p2[] = {1};
    int s3[] = {3}, e3[] = {9}, p3[] = {3};
    rangeJobId succ[] = {{500, {2, s1, e1, p1}}};
    rangeJobId fail[] = {{600, {1, s2, e2, p2}}, {601, {1, s3, e3, p3}}};
    std::int32_t reasons[] = {17, -4};
    char cluster[] = "remote \"b\"";
    char id[] = "ctl-1";
    // This record points to local arrays and must never be passed to freeRmtJobCtrlRange.
    const rmtJobCtrlRangeRec src{cluster, id, 1, succ, 2, fail, reasons};
    int rc = -1;
    std::string text =
        idxRangeWritten([&](FILE *fp) { return writeRmtJobCtrlRange(fp, &src); }, &rc);
    ASSERT_EQ(rc, 0);
    // Failure reasons sit in an array of their own but are written after the ranges of their job:
    // job 600 has one range 5 5 1 and then reason 17, job 601 has 3 9 3 and then -4.
    EXPECT_EQ(
        text,
        " \"remote \"\"b\"\"\" \"ctl-1\" 1 500 2 1 10 1 20 30 2 2 600 1 5 5 1 17 601 1 3 9 3 -4");
    text += " 77";
    eventStateReset(text.data());
    // The writer puts a blank before the first field, while the record reader is started on the
    // opening quote.
    char *cursor = text.data() + 1;
    rmtJobCtrlRangeRec rec{};
    ASSERT_EQ(readRmtJobCtrlRange(&cursor, &rec), 0) << eventErrMsg;
    EXPECT_STREQ(rec.rmtCluster, "remote \"b\"");
    EXPECT_STREQ(rec.rmtJobCtrlId, "ctl-1");
    ASSERT_EQ(rec.numSuccJobId, 1);
    EXPECT_EQ(rec.succJobIdArray[0].baseID, 500);
    EXPECT_EQ(idxRangeValues(rec.succJobIdArray[0].arrayIndex),
              (std::vector<int>{1, 10, 1, 20, 30, 2}));
    ASSERT_EQ(rec.numFailJobId, 2);
    EXPECT_EQ(rec.failJobIdArray[1].baseID, 601);
    EXPECT_EQ(idxRangeValues(rec.failJobIdArray[1].arrayIndex), (std::vector<int>{3, 9, 3}));
    EXPECT_EQ(rec.failReason[0], 17);
    EXPECT_EQ(rec.failReason[1], -4);
    int next = 0;
    int used = 0;
    // Reading 77 here shows that the record reader left the cursor at the next field. In scanf
    // formats %n is not counted as a conversion, which fits the count of 1 passed with two output
    // pointers.
    ASSERT_EQ(evReadNumbers(&cursor, "%s offset[%d:%d] next", 1, "%d%n", &next, &used), 0);
    EXPECT_EQ(next, 77);

    rmtJobCtrlRangeRec copy{};
    ASSERT_EQ(copyRmtJobCtrlRange(&copy, &rec), 0);
    EXPECT_NE(copy.failJobIdArray, rec.failJobIdArray);
    EXPECT_EQ(copy.failReason[1], -4);
    EXPECT_EQ(idxRangeValues(copy.succJobIdArray[0].arrayIndex),
              idxRangeValues(rec.succJobIdArray[0].arrayIndex));
    freeRmtJobCtrlRange(&rec);
    freeRmtJobCtrlRange(&copy);

    const rmtJobCtrlRangeRec empty{cluster, id, 0, nullptr, 0, nullptr, nullptr};
    text = idxRangeWritten([&](FILE *fp) { return writeRmtJobCtrlRange(fp, &empty); }, &rc);
    EXPECT_EQ(text, " \"remote \"\"b\"\"\" \"ctl-1\" 0 0");
    eventStateReset(text.data());
    cursor = text.data() + 1;
    rmtJobCtrlRangeRec none{};
    ASSERT_EQ(readRmtJobCtrlRange(&cursor, &none), 0);
    EXPECT_EQ(none.succJobIdArray, nullptr);
    EXPECT_EQ(none.failJobIdArray, nullptr);
    freeRmtJobCtrlRange(&none);

    // A null id makes the writer return an error, whereas an empty id is accepted by the reader in
    // the next test.
    const rmtJobCtrlRangeRec noId{cluster, nullptr, 0, nullptr, 0, nullptr, nullptr};
    idxRangeWritten([&](FILE *fp) { return writeRmtJobCtrlRange(fp, &noId); }, &rc);
    EXPECT_EQ(rc, ZJQE_SYS_CALL);
}

TEST(RmtJobCtrlRange, RefusedTextsNameTheirField) {
    struct Case {
        const char *body;
        int rc;
        const char *diag;  // the text after the line's own offset
    };
    // Numbers are reported in the groups they are read in: a job's baseID with its range count,
    // and the start, end and step of one range together. With the prefix added below, the line of
    // the body "c" "x" 1 7 2 1 3 1 is 21 characters long, and its missing second range is reported
    // at offset 22.
    const Case cases[] = {
        {"\"c\"", ZJQE_EVENT_FORMAT, ": rmtJobCtrlId"},
        {"\"c\" \"\" 0 0", 0, nullptr},
        {"\"c\" \"x\" 1 500 2 1 10 1 20", ZJQE_EVENT_FORMAT,
         ": outRecord->succJobIdArray[0].arrayIndex.indexRangeStart[1] "
         "outRecord->succJobIdArray[0].arrayIndex.indexRangeEnd[1] "
         "outRecord->succJobIdArray[0].arrayIndex.indexRangeStep[1]"},
        {"\"c\" \"x\" 1 500", ZJQE_EVENT_FORMAT,
         ": outRecord->succJobIdArray[0].baseID "
         "outRecord->succJobIdArray[0].arrayIndex.indexRangeCnt"},
        {"\"c\" \"x\" 0 1 600 1 5 5 1", ZJQE_EVENT_FORMAT, " failReason[0]"},
        {"\"c\" \"x\" 0 x", ZJQE_EVENT_FORMAT, " numFailJobId"},
        // Items the line cannot hold are reported where the first one is
        // missing, and no storage is taken for the rest of the count.
        {"\"c\" \"x\" 1 7 2 1 3 1", ZJQE_EVENT_FORMAT,
         " offset[22:1]: outRecord->succJobIdArray[0].arrayIndex.indexRangeStart[1] "
         "outRecord->succJobIdArray[0].arrayIndex.indexRangeEnd[1] "
         "outRecord->succJobIdArray[0].arrayIndex.indexRangeStep[1]"},
        {"\"c\" \"x\" 2 5 0", ZJQE_EVENT_FORMAT,
         " offset[16:1]: outRecord->succJobIdArray[1].baseID "
         "outRecord->succJobIdArray[1].arrayIndex.indexRangeCnt"},
        {"\"c\" \"x\" 0 2 5 0 9", ZJQE_EVENT_FORMAT,
         " offset[20:1]: outRecord->failJobIdArray[1].baseID "
         "outRecord->failJobIdArray[1].arrayIndex.indexRangeCnt"},
        {"\"c\" \"x\" 900000 1 2", ZJQE_EVENT_FORMAT,
         ": outRecord->succJobIdArray[0].arrayIndex.indexRangeStart[0] "},
        {"\"c\" \"x\" 1 5 900000 1 2 3", ZJQE_EVENT_FORMAT,
         ": outRecord->succJobIdArray[0].arrayIndex.indexRangeStart[1] "},
    };
    for (const Case &c : cases) {
        // The two characters put in front show that offsets count from the start of the line given
        // to eventStateReset, not from where the cursor begins.
        std::string line = std::string("X ") + c.body;
        eventStateReset(line.data());
        char *cursor = line.data() + 2;
        rmtJobCtrlRangeRec rec{};
        EXPECT_EQ(readRmtJobCtrlRange(&cursor, &rec), c.rc) << c.body;
        if (c.diag) {
            const std::string msg = eventErrMsg;
            EXPECT_NE(msg.find(c.diag), std::string::npos) << c.body << " -> " << msg;
        } else {
            EXPECT_STREQ(rec.rmtJobCtrlId, "");
        }
        EXPECT_LE(cursor, line.data() + line.size());
        // Storage never outgrows what the line can describe.
        EXPECT_LE(rec.numSuccJobId, static_cast<int>(line.size()));
        // The first element may be looked at only when the count is above 0. Announced counts such
        // as 900000 must have been cut down by now, even though the read failed.
        if (rec.numSuccJobId > 0) {
            EXPECT_LE(rec.succJobIdArray[0].arrayIndex.indexRangeCnt,
                      static_cast<int>(line.size()));
        }
        // Records that were read only in part are released the same way as whole ones.
        freeRmtJobCtrlRange(&rec);
    }
}
