// Tests of the line scrambler and of scrambled event lines.
#include "batchlib/events/event_scramble.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

TEST(Scrambler, RoundTripsEveryPrintableText) {
    std::string all;
    // Stops at 125 because a tilde, 126, does not survive the round trip: it comes back as a
    // blank.
    for (int c = 32; c <= 125; ++c) all += static_cast<char>(c);
    const char *texts[] = {"a",        " ", "\"JOB_NEW\" 5", "}}}}}}}}", "  leading and trailing  ",
                           all.c_str()};
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    // Negative keys and 0 are valid keys too.
    for (int key : {0, 1, 48, -1, 1700000000, -2147483647 - 1, 94, 12345}) {
        for (const char *t : texts) {
            std::string text = t;
            ASSERT_EQ(encryptRecord(text.data(), key), 1);
            EXPECT_EQ(text.size(), std::strlen(t));
            // Scrambled characters stay within 33 to 126, so they contain no blank or newline.
            // That lets a scrambled line use a blank as separator and a newline as its end.
            for (unsigned char ch : text) {
                EXPECT_GE(ch, 33);
                EXPECT_LE(ch, 126);
            }
            ASSERT_EQ(decryptRecord(text.data(), key, static_cast<int>(text.size())), 1);
            EXPECT_EQ(text, t) << key;
        }
    }
}

// Scrambled forms worked out by hand from the running sum: a round trip
// alone cannot catch a sum that is wrong the same way in both directions.
TEST(Scrambler, GoldenScrambledTexts) {
    // For "AB" the offset starts at 38, so A becomes 65 + 38 + 1 = 104, an h. The sum has then
    // moved on to 71, and B gives 66 + 71 + 1 - 94 = 44, a comma. Each character thus depends on
    // those before it.
    const struct {
        const char *text;
        int key;
        const char *scrambled;
        const char *restored;  // a tilde comes back as a blank
    } cases[] = {
        {"AB", 1000, "h,", "AB"},  // offset 38; 66 + 103 - 32 - 94 + 1
        {"\"JOB_NEW\" 999", 1000, "IsDfGu<suu0Ib", "\"JOB_NEW\" 999"},
        // The key's shift reaches the sign bit.
        {"hello world ~}", 0x00800000, "O6$paaZK?-qqqp", "hello world  }"},
        {" ", 0, "!", " "},
    };
    for (const auto &c : cases) {
        std::string text = c.text;
        ASSERT_EQ(encryptRecord(text.data(), c.key), 1);
        EXPECT_EQ(text, c.scrambled) << c.text;
        ASSERT_EQ(decryptRecord(text.data(), c.key, static_cast<int>(text.size())), 1);
        EXPECT_EQ(text, c.restored);
    }
}

TEST(Scrambler, KeysWithOneOffsetScrambleAlike) {
    // 1, 48 and -1 all give the key offset 68.
    std::string one = "hello world", other = one, negative = one;
    encryptRecord(one.data(), 1);
    encryptRecord(other.data(), 48);
    encryptRecord(negative.data(), -1);
    EXPECT_EQ(one, other);
    EXPECT_EQ(one, negative);
    std::string single = "A";  // 65 + 68 - 94 + 1
    encryptRecord(single.data(), 1);
    EXPECT_EQ(single, std::string(1, static_cast<char>(65 + 68 - 94 + 1)));
    // The 95 characters from blank to tilde share 94 output values. A tilde lies exactly 94 above
    // a blank, so both scramble to the same character and the blank is what is restored.
    std::string tilde = "~";
    encryptRecord(tilde.data(), 7);
    decryptRecord(tilde.data(), 7, 1);
    EXPECT_EQ(tilde, " ");
}

TEST(Scrambler, EmptyAndMissingTexts) {
    LogCapture log;
    char empty[1] = "";
    EXPECT_EQ(encryptRecord(empty, 1), -1);
    EXPECT_EQ(encryptRecord(nullptr, 1), -1);
    EXPECT_TRUE(LogCapture::saw("encryptRecord: no record need to be encrypted"));
    EXPECT_EQ(decryptRecord(nullptr, 1, 3), -1);
    EXPECT_TRUE(LogCapture::saw("decryptRecord: no record need to be decrypted"));
    char text[] = "abc";
    // A length of 0 is accepted and leaves the text alone, whereas encryptRecord refuses an empty
    // text with -1.
    EXPECT_EQ(decryptRecord(text, 1, 0), 1);
    EXPECT_STREQ(text, "abc");
}

int bodyWriter(FILE *fp, const logRec *) {
    return std::fprintf(fp, " 12 \"host a\" 3.5\n") < 0 ? ZJQE_SYS_CALL : 0;
}
// A tab is outside the printable range that the scrambler can carry, so a body with one has to be
// refused.
int tabWriter(FILE *fp, const logRec *) {
    return std::fprintf(fp, " \"a\tb\"\n") < 0 ? ZJQE_SYS_CALL : 0;
}
// Writes part of a body before it reports failure, so that the test can tell whether the partial
// text reached the file.
int failWriter(FILE *fp, const logRec *) {
    std::fprintf(fp, " 1");
    return ZJQE_SYS_CALL;
}

std::string written(FILE *fp) {
    std::fflush(fp);
    // The stream was last written to, so it must be flushed and repositioned before it may be
    // read. Reading from the start returns what has been written so far.
    std::rewind(fp);
    std::string s;
    int c;
    while ((c = std::fgetc(fp)) != EOF) s += static_cast<char>(c);
    return s;
}

class ScrambledLines : public ::testing::Test {
  protected:
    void SetUp() override { fp_ = std::tmpfile(); }
    void TearDown() override {
        // The overrides and the head key are process-wide, so they are reset for the tests that
        // follow.
        setEventBodyOverride(85, nullptr, nullptr);
        setEventBodyOverride(1, nullptr, nullptr);
        setEventHeadKey(EVENT_HEAD_KEY_DEFAULT);
        std::fclose(fp_);
    }
    FILE *fp_ = nullptr;
};

TEST_F(ScrambledLines, WrittenLinesRestoreToTheSameHeadAndBody) {
    setEventBodyOverride(85, nullptr, bodyWriter);
    // Run with two head keys to show that the writer and decryptLine both take the key currently
    // set.
    for (int key : {EVENT_HEAD_KEY_DEFAULT, 99}) {
        setEventHeadKey(key);
        // Reopening with "w+" empties the temporary file, so the second pass does not find the
        // first pass's line in front of its own.
        std::freopen(nullptr, "w+", fp_);
        logRec rec{};
        rec.type = 85;
        // Deliberately differs from the 10.108 expected after reading back: the line carries the
        // version the writer puts in, not the one in the record.
        std::strcpy(rec.version, "9.1");
        rec.eventTime = 1700000000;
        ASSERT_EQ(zjq_puteventrec_encrypt(fp_, &rec), 0);
        std::string line = written(fp_);
        ASSERT_EQ(line.back(), '\n');
        line.pop_back();
        EXPECT_EQ(line[0], '_');
        EXPECT_EQ(line.find("host"), std::string::npos);
        // One blank remains, between the scrambled head and the scrambled rest. Blanks inside
        // either part, such as the one in "host a", are scrambled with it.
        EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 1);
        logRec back{};
        char *cursor = line.data();
        ASSERT_EQ(decryptLine(&cursor, &back), 1);
        EXPECT_STREQ(back.version, "10.108");
        EXPECT_EQ(back.eventTime, 1700000000);
        EXPECT_EQ(back.type, 85);
        EXPECT_STREQ(eventMsgBuf, "HOST_CLOSURE_LOCK_ID_CTRL");
        EXPECT_STREQ(cursor, "12 \"host a\" 3.5");  // past the blank after the name
        EXPECT_EQ(fileVersion, 10.108f);
    }
}

TEST_F(ScrambledLines, RefusedRecordsWriteNothing) {
    setEventBodyOverride(85, nullptr, bodyWriter);
    const struct {
        int type;
        std::int64_t time;
        int err;
    } cases[] = {
        {51, 5, 45}, {59, 5, 45},
        {31, 5, 45}, {0, 5, 45},
        {89, 5, 45}, {85, -2147483647 - 1, 46},  // a head of 20 characters could not be restored
    };
    // The smallest int as a time makes the head "10.108" with its quotes, a blank and 11
    // characters, 20 in all. Together with the leading underscore that would be a first word of
    // 21, which decryptLine refuses.
    for (const auto &c : cases) {
        logRec rec{};
        rec.type = c.type;
        rec.eventTime = c.time;
        EXPECT_EQ(zjq_puteventrec_encrypt(fp_, &rec), -1) << c.type;
        EXPECT_EQ(zjqerrno, c.err) << c.type;
    }
    // This record is acceptable in itself, so the two refusals below come from what the body
    // writer does.
    logRec rec{};
    rec.type = 85;
    rec.eventTime = 1;
    setEventBodyOverride(85, nullptr, failWriter);
    EXPECT_EQ(zjq_puteventrec_encrypt(fp_, &rec), -1);
    EXPECT_EQ(zjqerrno, 54);
    setEventBodyOverride(85, nullptr, tabWriter);  // would not read back
    EXPECT_EQ(zjq_puteventrec_encrypt(fp_, &rec), -1);
    EXPECT_EQ(zjqerrno, 46);
    // Still empty after all the refusals: not even the " 1" that failWriter produced has reached
    // the file.
    EXPECT_EQ(written(fp_), "");
}

TEST(DecryptLine, BadLinesAreRefused) {
    std::string head = "\"10.108\" 5";
    encryptRecord(head.data(), eventHeadKey());
    // The head is scrambled with the head key, the rest with the event time taken from the head,
    // here 5. The head must therefore be restored first.
    std::string rest = "\"JOB_NEW\" 1";
    encryptRecord(rest.data(), 5);
    std::string unknown = "\"NO_SUCH\" 1";
    encryptRecord(unknown.data(), 5);
    std::string badVersion = "\"0\" 5";
    encryptRecord(badVersion.data(), eventHeadKey());
    const struct {
        std::string line;
        int err;
    } cases[] = {
        {"_" + std::string(20, 'x') + " abc", 46},  // first word of 21 characters
        {"_" + badVersion + " " + rest, 46},
        {"_" + head + " " + unknown, 45},
        {"_" + head, 46},
        {"_", 46},
        {"plain", 46},
    };
    for (const auto &c : cases) {
        std::string line = c.line;
        char *cursor = line.data();
        logRec rec{};
        // Old text is planted so that the empty message expected with error 46 shows that
        // decryptLine clears it.
        std::strcpy(eventErrMsg, "text of an earlier line");
        EXPECT_EQ(decryptLine(&cursor, &rec), -1) << c.line;
        if (c.err == 46) {
            EXPECT_STREQ(eventErrMsg, "") << c.line;
        }
        EXPECT_EQ(zjqerrno, c.err) << c.line;
    }
    // The same head and rest joined correctly do read, so the refusals above are due to what each
    // case changed.
    std::string good = "_" + head + " " + rest;
    char *cursor = good.data();
    logRec rec{};
    ASSERT_EQ(decryptLine(&cursor, &rec), 1);
    EXPECT_EQ(rec.type, 1);
    EXPECT_STREQ(cursor, "1");
}

}  // namespace
