// Tests of the event line head, the reading state and the body field rules.
#include "batchlib/events/event_head.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log_class.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/log_capture.h"

namespace {

// The text is copied because zjq_readeventrecord takes a writable line. The copy is static so that
// the buffer outlives the call, and the next call overwrites it, so a pointer into one line must
// not be used after another is read.
int readLine(const std::string &text, logRec *rec) {
    static std::string line;
    line = text;
    return zjq_readeventrecord(line.data(), rec);
}

TEST(EventHead, GoodHeadSetsTheRecordAndTheState) {
    const struct {
        const char *line;
        std::int64_t time;
        const char *prefix;
    } cases[] = {
        {"\"JOB_RUN_RUSAGE\" \"10.108\" 999", 999, "JOB_RUN_RUSAGE 999"},
        {"\"JOB_RUN_RUSAGE\" \"10.108\" -5 anything at all", -5, "JOB_RUN_RUSAGE -5"},
        {"  \"JOB_RUN_RUSAGE\" \"10.108\" 2147483647 ", 2147483647, "JOB_RUN_RUSAGE 2147483647"},
    };
    // Each case gets a fresh record, so a value left by an earlier line cannot satisfy a later
    // check.
    for (const auto &c : cases) {
        logRec rec;
        // A value no case expects, set beforehand so that the 0 below shows that a successful read
        // clears zjqerrno.
        zjqerrno = 77;
        ASSERT_EQ(readLine(c.line, &rec), 0) << c.line;
        EXPECT_EQ(zjqerrno, 0);
        EXPECT_STREQ(rec.version, "10.108");
        EXPECT_EQ(rec.type, 55);
        EXPECT_EQ(rec.eventTime, c.time);
        EXPECT_EQ(curEventVersion, 10.108f);
        // After a good read eventErrMsg holds the event name and time, not an empty text. Body
        // faults are reported behind this prefix, as in "JOB_START_ACCEPT 999 offset[33:3]: ...".
        EXPECT_STREQ(eventErrMsg, c.prefix);
    }
    // JOB_NEW has no reader yet, but its head is read the same way first.
    logRec rec;
    // The return code is left unchecked here, since the test is about what the head alone sets in
    // the record.
    readLine("\"JOB_NEW\" \"10.108\" 999 1", &rec);
    EXPECT_EQ(rec.type, 1);
    EXPECT_EQ(rec.eventTime, 999);
    EXPECT_STREQ(rec.version, "10.108");
    // Compares 11 characters, the length of "JOB_NEW 999", so text added behind the prefix does
    // not matter.
    EXPECT_EQ(std::strncmp(eventErrMsg, "JOB_NEW 999", 11), 0);
}

TEST(EventHead, HeadFaultsGiveTheirErrorAndText) {
    // The two lengths on either side of the name limit: 59 characters get as far as the type
    // lookup and fail with 45, while 60 are refused with 46 as a malformed head.
    const std::string name59(59, 'N');
    const std::string name60(60, 'N');
    const struct {
        std::string line;
        int err;
        // Empty when the fault comes before name, version and time have all been read. A version
        // refused for its value, such as "0" or "inf", is reported later, so its message already
        // holds the name and time. A null pointer skips the check.
        const char *msg;
    } cases[] = {
        {"\"JOB_RUN_RUSAGE\" \"10.108000000\" 1", 46, ""},  // 12 characters
        {"\"" + name60 + "\" \"10.108\" 1", 46, ""},
        {"\"" + name59 + "\" \"10.108\" 1", 45, nullptr},  // long enough, but unknown
        {"\"JOB_RUN_RUSAGE \"10.108\" 1", 46, ""},         // name never closed
        {"\"JOB_RUN_RUSAGE\" \"10.108 1", 46, ""},
        {"\"JOB_RUN_RUSAGE\"", 46, ""},
        {"\"JOB_RUN_RUSAGE\" ", 46, ""},
        {"\"JOB_RUN_RUSAGE\" \"10.108\"", 46, ""},  // no time
        {"\"JOB_RUN_RUSAGE\" \"10.108\" x", 46, ""},
        {"", 46, ""},
        {"\"JOB_RUN_RUSAGE\" \"0\" 7", 46, "JOB_RUN_RUSAGE 7"},
        {"\"JOB_RUN_RUSAGE\" \"-1\" 7", 46, "JOB_RUN_RUSAGE 7"},
        {"\"JOB_RUN_RUSAGE\" \"v7\" 7", 46, "JOB_RUN_RUSAGE 7"},
        {"\"JOB_RUN_RUSAGE\" \"inf\" 7", 46, "JOB_RUN_RUSAGE 7"},
        {"\"job_new\" \"10.108\" 7", 45, "job_new 7"},
        {"\"JOB_NEWS\" \"10.108\" 7", 45, "JOB_NEWS 7"},
    };
    for (const auto &c : cases) {
        logRec rec;
        EXPECT_EQ(readLine(c.line, &rec), -1) << c.line;
        EXPECT_EQ(zjqerrno, c.err) << c.line;
        if (c.msg) {
            EXPECT_STREQ(eventErrMsg, c.msg) << c.line;
        }
        // An unknown name leaves type at -1. The lookup takes the whole name and minds case:
        // "job_new" and "JOB_NEWS" are both unknown although JOB_NEW exists.
        if (c.err == 45) {
            EXPECT_EQ(rec.type, -1);
        }
    }
}

TEST(EventHead, VersionTextsAndTheirValues) {
    logRec rec;
    // Trailing characters do not spoil a version: the number comes from the leading part, 7.0,
    // while the record keeps the text as it was written.
    ASSERT_EQ(readLine("\"JOB_RUN_RUSAGE\" \"7.0x\" 1", &rec), 0);
    EXPECT_EQ(curEventVersion, 7.0f);
    EXPECT_STREQ(rec.version, "7.0x");
    ASSERT_EQ(readLine("\"JOB_RUN_RUSAGE\" \"10.1080000\" 1", &rec), 0);  // 11 characters
    // Texts without a usable number give 0, which the head then refuses with 46. Hexadecimal and
    // "nan" are among them, although strtod would accept both.
    EXPECT_EQ(versionTextToNum(nullptr), 0.0f);
    EXPECT_EQ(versionTextToNum(""), 0.0f);
    EXPECT_EQ(versionTextToNum("9.1abc"), 9.1f);
    EXPECT_EQ(versionTextToNum("0x10"), 0.0f);
    EXPECT_EQ(versionTextToNum("nan"), 0.0f);
}

// Sets LC_NUMERIC to a locale with a decimal comma, compiled into a private
// directory when the system has none; false when none can be had.
bool decimalCommaLocale(std::string *dir) {
    // setlocale changes the whole process, so the caller must set LC_NUMERIC back when it is done.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        return true;
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/zqv-locale-XXXXXX";
    if (!mkdtemp(tmpl))
        return false;
    *dir = tmpl;
    const std::string cmd =
        "localedef -i de_DE -f UTF-8 '" + *dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    // A missing localedef also ends here with a nonzero status. By now *dir is set, so the caller
    // can still remove the directory.
    if (std::system(cmd.c_str()) != 0)
        return false;
    // LOCPATH makes the C library look for locales in the private directory, so it must be set
    // before the second setlocale.
    setenv("LOCPATH", dir->c_str(), 1);
    return std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
}

TEST(EventHead, VersionsAndPointsReadTheSameInADecimalCommaLocale) {
    std::string dir;
    const bool ok = decimalCommaLocale(&dir);
    logRec rec;
    // Results are gathered in variables while the comma locale is active and are checked after it
    // has been undone, so that neither a failed check nor the skip leaves the locale behind for
    // other tests.
    int rc = -1;
    float version = 0, value = 0;
    int used = 0;
    if (ok) {
        rc = readLine("\"JOB_RUN_RUSAGE\" \"9.11\" 1", &rec);
        version = curEventVersion;
        std::string body = " 2.5";
        // Reading a body without a head needs the state started by hand; offsets in messages are
        // then counted from the start of this text.
        eventStateReset(body.data());
        char *cursor = body.data();
        evReadNumbers(&cursor, "%s offset[%d:%d]: f", 1, "%f%n", &value, &used);
    }
    // The locale, the environment variable and the directory are cleaned up before GTEST_SKIP,
    // because that macro returns from the test.
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    if (!dir.empty())
        std::system(("rm -rf '" + dir + "'").c_str());
    if (!ok)
        GTEST_SKIP() << "no locale with a decimal comma";
    EXPECT_EQ(rc, 0);
    // A reader that followed the locale would stop at the point and give 9 here, and 2 instead of
    // 2.5 below.
    EXPECT_EQ(version, 9.11f);
    EXPECT_EQ(value, 2.5f);
}

TEST(EventHead, NullArgumentsAreRefused) {
    LogCapture log;
    logRec rec;
    std::string line = "\"JOB_RUN_RUSAGE\" \"1\" 1";
    EXPECT_EQ(zjq_readeventrecord(nullptr, &rec), -1);
    EXPECT_EQ(zjq_readeventrecord(line.data(), nullptr), -1);
    EXPECT_TRUE(LogCapture::saw("zjq_readeventrecord: line or logRec is NULL"));
}

TEST(EventHead, TypesWithoutReaderReadWithAZeroedBody) {
    for (const char *name : {"JOB_RUN_RUSAGE", "METRIC_LOG", "JOB_FINISH2", "JOB_STARTLIMIT",
                             "JOB_STATUS2", "JOB_PENDING_REASONS"}) {
        logRec rec;
        // Fills the record with a nonzero pattern, so that a zero body afterwards must come from
        // the read and not from fresh memory.
        std::memset(&rec, 0xa5, sizeof rec);
        // The text behind the time, including the stray question mark, is not parsed for these
        // types, so the line still reads with 0.
        ASSERT_EQ(readLine(std::string("\"") + name + "\" \"10.108\" 5 \"x\" 1 2 ?", &rec), 0);
        EXPECT_EQ(rec.body.none, 0) << name;
        // The dispatcher itself leaves zjqerrno as the caller set it.
        zjqerrno = 123;
        readEventRecord(nullptr, &rec);
        EXPECT_EQ(zjqerrno, 123) << name;
        freeLogRec(&rec);
    }
}

// ---- Version gates ----

TEST(VersionGates, RelativeToleranceOfTheLineVersion) {
    // The tolerance lies between two of these cases. 9.10001 differs from 9.1 by about one part in
    // a million and counts as equal; 9.111 differs from 9.11 by about one in ten thousand and
    // counts as above.
    const struct {
        const char *version;
        double gate;
        bool equals, above, atLeast, below;
    } cases[] = {
        {"9.1", 9.1, true, false, true, false},    {"9.10001", 9.1, true, false, true, false},
        {"9.11", 9.1, false, true, true, false},   {"9.11", 9.11, true, false, true, false},
        {"9.111", 9.11, false, true, true, false}, {"9.11", 9.111, false, false, false, true},
        {"3", 3, true, false, true, false},        {"10.108", 10.1, false, true, true, false},
        {"5.1", 6, false, false, false, true},
    };
    for (const auto &c : cases) {
        // The gates take only the version to compare with; the other side is this global, which
        // reading a line head normally sets. It is a float and the gates are doubles, so 9.1 is
        // not bit-equal on both sides and an exact comparison would fail.
        curEventVersion = versionTextToNum(c.version);
        EXPECT_EQ(versionEquals(c.gate), c.equals) << c.version << " " << c.gate;
        EXPECT_EQ(versionAbove(c.gate), c.above) << c.version << " " << c.gate;
        EXPECT_EQ(versionAtLeast(c.gate), c.atLeast) << c.version << " " << c.gate;
        EXPECT_EQ(versionBelow(c.gate), c.below) << c.version << " " << c.gate;
    }
}

// ---- readIntField ----

TEST(ReadIntField, LeadingIntegerWithItsLength) {
    // A number is accepted only when something follows it: "42" at the very end is refused, while
    // "12" directly before a quote is read. The length includes leading blanks, so "  42 more"
    // gives 4. A value too large for int is held at 2147483647, and its 11 digits still count as
    // the length.
    const struct {
        const char *text;
        int rc, value, length;
    } cases[] = {
        {"  42 more", 0, 42, 4},
        {"42", -1, 0, 0},
        {"   ", -1, 0, 0},
        {"", -1, 0, 0},
        {"-5 x", 0, -5, 2},  // the sign is part of the field
        {" +7\"a\"", 0, 7, 3},
        {"12\"x\"", 0, 12, 2},
        {"- 1", 0, 0, 0},  // a lone sign stops the scan
        {"99999999999 x", 0, 2147483647, 11},
    };
    for (const auto &c : cases) {
        int value = 0, length = 0;
        EXPECT_EQ(readIntField(c.text, &value, &length), c.rc) << c.text;
        // The outputs are compared only after a successful read, so nothing is demanded of them on
        // failure.
        if (c.rc == 0) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(length, c.length) << c.text;
        }
    }
}

// ---- Body rules, through a test reader standing in for a record family ----

int threeNumbersRead(char *cursor, logRec *) {
    // The conversions end in %n, so used is passed last. The message's %s and two %d take the line
    // prefix, the group's offset and the index of the number that failed.
    int a = 0, b = 0, c = 0, used = 0;
    return evReadNumbers(&cursor, "%s offset[%d:%d]: First 3 fields: jobId jobPid jobPGid", 3,
                         "%d%d%d%n", &a, &b, &c, &used);
}

// A body reader is a plain function with a fixed signature and cannot hand extra results back to
// the test, so they are left in static members.
struct TestString {
    static char *value;
    static std::string rest;
};
char *TestString::value = nullptr;
std::string TestString::rest;

// Two numbers, then a string field "jobName", then what remains.
int numbersThenStringRead(char *cursor, logRec *) {
    int a = 0, b = 0, used = 0;
    int rc =
        evReadNumbers(&cursor, "%s offset[%d:%d]: First 2 fields: a b", 2, "%d%d%n", &a, &b, &used);
    if (rc != 0)
        return rc;
    // The scratch buffer is set up from the cursor as it stands after the numbers, and it is
    // released below whether or not the string reads.
    evScratch scratch;
    if (evScratchInit(&scratch, cursor) != 0)
        return ZJQE_NO_MEM;
    rc = evReadString(&cursor, &scratch, "jobName", &TestString::value);
    evScratchFree(&scratch);
    // Copies the remainder into a string of its own, since the cursor points into readLine's
    // buffer, which the next line overwrites.
    TestString::rest = cursor;
    return rc;
}

class BodyRules : public ::testing::Test {
  protected:
    // The override and the string are process-wide and would otherwise reach later tests. Clearing
    // the pointer after the free keeps a later TearDown from freeing it twice.
    void TearDown() override {
        setEventBodyOverride(35, nullptr, nullptr);
        free(TestString::value);
        TestString::value = nullptr;
    }
};

TEST_F(BodyRules, NumericGroupOffsetAndIndex) {
    // Type 35 is the code of JOB_START_ACCEPT, so lines with that name now go to the test reader.
    setEventBodyOverride(35, threeNumbersRead, nullptr);
    const struct {
        const char *line;
        const char *msg;
    } cases[] = {
        {"\"JOB_START_ACCEPT\" \"10.108\" 999 1 2 x",
         "JOB_START_ACCEPT 999 offset[33:3]: First 3 fields: jobId jobPid jobPGid"},
        {"\"JOB_START_ACCEPT\" \"10.108\" 999 ",
         "JOB_START_ACCEPT 999 offset[33:1]: First 3 fields: jobId jobPid jobPGid"},
        {"\"JOB_START_ACCEPT\" \"10.108\" 999",
         "JOB_START_ACCEPT 999 offset[32:1]: First 3 fields: jobId jobPid jobPGid"},
        {"\"JOB_START_ACCEPT\" \"10.108\" 999 x",
         "JOB_START_ACCEPT 999 offset[33:1]: First 3 fields: jobId jobPid jobPGid"},
    };
    // The offset is where the whole group starts, counted from 1, and the second number is the
    // field that failed. The head is 18 + 1 + 8 + 1 + 3 = 31 characters. With a blank behind it
    // the body starts at 33, without one at 32. In "1 2 x" the third field fails, still at offset
    // 33.
    for (const auto &c : cases) {
        logRec rec;
        EXPECT_EQ(readLine(c.line, &rec), -1);
        EXPECT_EQ(zjqerrno, 46);
        EXPECT_STREQ(eventErrMsg, c.msg);
    }
    logRec rec;
    EXPECT_EQ(readLine("\"JOB_START_ACCEPT\" \"10.108\" 999 1 2 3", &rec), 0);
}

TEST_F(BodyRules, StringFieldOffsets) {
    setEventBodyOverride(35, numbersThenStringRead, nullptr);
    logRec rec;
    // The line ends where the string should begin: the 0-based position.
    EXPECT_EQ(readLine("\"JOB_START_ACCEPT\" \"10.108\" 999 1 2", &rec), -1);
    EXPECT_STREQ(eventErrMsg, "JOB_START_ACCEPT 999 offset[35:1]: jobName");
    // The string never closes: the 1-based position.
    EXPECT_EQ(readLine("\"JOB_START_ACCEPT\" \"10.108\" 999 1 2 \"abc", &rec), -1);
    EXPECT_STREQ(eventErrMsg, "JOB_START_ACCEPT 999 offset[37:1]: jobName");
    EXPECT_EQ(zjqerrno, 46);
    // A doubled quote reads as one; the cursor stops after the closing quote.
    ASSERT_EQ(readLine("\"JOB_START_ACCEPT\" \"10.108\" 999 1 2 \"a\"\"b\" 7", &rec), 0);
    EXPECT_STREQ(TestString::value, "a\"b");
    EXPECT_EQ(TestString::rest, " 7");
}

TEST(BodyFields, CountedListsKeepWhatTheyStored) {
    const struct {
        const char *body;
        int rc;
        int count;
        const char *msg;
    } cases[] = {
        {" 3 \"a\" \"b\" \"c\"", 0, 3, ""},
        {" 0 \"a\"", 0, 0, ""},
        {" -4", 0, 0, ""},
        // An element is read straight away: one missing at the end of the
        // line is a string that does not read, its offset from 1.
        {" 3 \"a\" \"b\"", 46, 2, " offset[11:1]: hosts[2]"},
        {" 3 \"a\" x \"b\"", 46, 2, " offset[13:1]: hosts[2]"},  // a quote is sought
        {" 2000000000 \"a\"", 46, 1, " offset[16:1]: hosts[1]"},
        {" x", 46, 0, " offset[1:1] numHosts"},
    };
    for (const auto &c : cases) {
        std::string body = c.body;
        eventStateReset(body.data());
        char *cursor = body.data();
        evScratch scratch;
        ASSERT_EQ(evScratchInit(&scratch, cursor), 0);
        // Starts at -1 so that the expected 0 shows that the function writes the count even when
        // nothing was stored.
        std::int32_t count = -1;
        char **list = nullptr;
        // The count returned is the number of strings stored, not the number announced: a line
        // announcing 2000000000 with one string gives 1. In the case with x, the scan passes over
        // x to the next quote, so "b" becomes hosts[1] and hosts[2] is the one missing.
        EXPECT_EQ(evReadStringList(&cursor, &scratch, "%s offset[%d:%d] numHosts", "hosts", &count,
                                   &list),
                  c.rc)
            << c.body;
        evScratchFree(&scratch);
        EXPECT_EQ(count, c.count) << c.body;
        EXPECT_STREQ(eventErrMsg, c.msg) << c.body;
        for (int i = 0; i < count; ++i) EXPECT_NE(list[i], nullptr);
        // The caller owns both the strings and the array, also after a failed read. They remain
        // usable after the scratch buffer has been released.
        for (int i = 0; i < count; ++i) free(list[i]);
        free(list);
    }
}

TEST(BodyFields, FixedTextsAndMissingCursor) {
    std::string body = " \"queue1\" \"\" \"toolong\"";
    eventStateReset(body.data());
    char *cursor = body.data();
    evScratch scratch;
    ASSERT_EQ(evScratchInit(&scratch, cursor), 0);
    char out[8] = "";
    EXPECT_EQ(evReadFixedString(&cursor, &scratch, "queue", out, sizeof out, true), 0);
    EXPECT_STREQ(out, "queue1");
    // With true as the last argument an empty text is refused, at the offset where the read began:
    // "queue1" ends at index 8, so the cursor stood at index 9, reported as 10.
    EXPECT_EQ(evReadFixedString(&cursor, &scratch, "user", out, sizeof out, true), 46);
    EXPECT_STREQ(eventErrMsg, " offset[10:1]: user");
    eventErrMsg[0] = '\0';
    // The size includes the terminating zero: "toolong" has 7 characters and needs 8 bytes, so 7
    // are too few. Offset 13 shows that the refused empty string before it was still consumed.
    EXPECT_EQ(evReadFixedString(&cursor, &scratch, "host", out, 7, false), 46);
    EXPECT_STREQ(eventErrMsg, " offset[13:1]: host");
    // Read past the string and the blank after it before the check, the
    // length is refused at the moved cursor.
    eventStateReset(body.data());
    cursor = body.data();
    EXPECT_EQ(evReadFixedStringPast(&cursor, &scratch, "queue", out, sizeof out, true, true), 0);
    EXPECT_STREQ(out, "queue1");
    // The cursor passes the empty string and its blank to index 13 before the check, hence offset
    // 14, where the plain form gave 10.
    EXPECT_EQ(evReadFixedStringPast(&cursor, &scratch, "user", out, sizeof out, true, true), 46);
    EXPECT_STREQ(eventErrMsg, " offset[14:1]: user");
    eventErrMsg[0] = '\0';
    EXPECT_EQ(evReadFixedStringPast(&cursor, &scratch, "host", out, 7, false, true), 46);
    EXPECT_STREQ(eventErrMsg, " offset[23:1]: host");
    evScratchFree(&scratch);
    eventStateReset(body.data());
    char *none = nullptr;
    char *value = nullptr;
    EXPECT_EQ(evReadString(&none, &scratch, "jobName", &value), 46);
    // Without a cursor there is no position to report, so the message holds just the field name.
    EXPECT_STREQ(eventErrMsg, ": jobName");
    EXPECT_EQ(evReadString(nullptr, &scratch, "jobName", &value), 46);
}

TEST(BodyFields, NumbersStopAtTheEndAndReadPointsInTheCLocale) {
    std::string body = " 1.5 7";
    eventStateReset(body.data());
    char *cursor = body.data();
    float f = 0;
    int i = 0, used = 0;
    ASSERT_EQ(evReadNumbers(&cursor, "%s offset[%d:%d]: f i", 2, "%f%d%n", &f, &i, &used), 0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(*cursor, '\0');  // at the end, not past it
    // A further read at the terminating zero fails cleanly. The body has 6 characters, so its end
    // is offset 7.
    EXPECT_EQ(evReadNumbers(&cursor, "%s offset[%d:%d]: f", 1, "%f%n", &f, &used), 46);
    EXPECT_STREQ(eventErrMsg, " offset[7:1]: f");
}

// ---- The timing of JOB_MODIFY2 bodies ----

int quietRead(char *, logRec *) {
    return 0;
}

// timeLevel and the override for type 44 are global, so both are put back at the end. Level 2 must
// log one timing line and level 1 none, which places the threshold above 1.
TEST(JobModifyTiming, TimedAboveLevelOneOnly) {
    setEventBodyOverride(44, quietRead, nullptr);
    const int savedLevel = timeLevel;
    std::string line = "\"JOB_MODIFY2\" \"10.108\" 5 1";
    {
        LogCapture log;
        timeLevel = 2;
        logRec rec;
        EXPECT_EQ(zjq_readeventrecord(line.data(), &rec), 0);
        int timing = 0;
        for (const auto &l : LogCapture::lines())
            if (l.second.find("L1 readJobMod rtime ") != std::string::npos &&
                l.second.find(" ms, utime ") != std::string::npos && l.first == LOG_INFO)
                ++timing;
        EXPECT_EQ(timing, 1);
    }
    {
        LogCapture log;
        timeLevel = 1;
        logRec rec;
        EXPECT_EQ(zjq_readeventrecord(line.data(), &rec), 0);
        EXPECT_EQ(rec.type, 44);
        EXPECT_FALSE(LogCapture::saw("readJobMod"));
    }
    timeLevel = savedLevel;
    setEventBodyOverride(44, nullptr, nullptr);
}

}  // namespace
