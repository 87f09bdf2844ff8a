// Tests of the event file readers, the window over numbered files, the
// entry points and the evtcat tool over the fixtures.
#include "batchlib/events/event_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "batchlib/events/event_entries.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_scramble.h"
#include "batchlib/events/event_types.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/zjq_errno.h"
#include "tests/fakes/evtcat.h"
#include "tests/fakes/log_capture.h"

namespace {

const std::string kFixtures = std::string(ZQV_FIXTURES_DIR) + "/events";

// A private directory removed with its files at the end of the test.
class TempDir {
  public:
    // mkdtemp replaces the six X in place, so the template must be a writable array.
    TempDir() {
        char tmpl[] = "/tmp/zqv-events-XXXXXX";
        path_ = mkdtemp(tmpl);
    }
    ~TempDir() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    const std::string &path() const { return path_; }
    // Returns the full path for use in the same expression. The stream is a temporary and closes
    // at the end of its statement, so the text is on disk before the path is handed out.
    std::string write(const std::string &name, const std::string &text) const {
        const std::string p = path_ + "/" + name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

  private:
    std::string path_;
};

// The head line of a numbered file, a # and a time, by which the window search chooses files. The
// current file, zjq.events, carries a byte offset in the same place.
std::string head(int t) {
    return "#" + std::to_string(t) + "\n";
}
// A line of name, version and time without body fields, which is enough for the types used with
// it.
std::string rec(const char *name, int t) {
    return std::string("\"") + name + "\" \"10.108\" " + std::to_string(t) + "\n";
}

// Event times of every record zjq_getelogrec gives for the window, and the
// errors after the end.
std::vector<std::int64_t> windowTimes(const std::string &dir, std::int64_t start, std::int64_t end,
                                      int *lineNum = nullptr) {
    elogReq req{};
    std::snprintf(req.eventDir, sizeof req.eventDir, "%s", dir.c_str());
    req.windowStart = start;
    req.windowEnd = end;
    int own = 0;
    // The reader gets a counter in either case. A caller that does not care about line numbers
    // leaves the argument out.
    int *counter = lineNum ? lineNum : &own;
    elogHandle *h = zjq_openelog(&req, counter);
    EXPECT_NE(h, nullptr);
    std::vector<std::int64_t> times;
    if (!h)
        return times;
    // Bounded, so that a reader that never reports the end fails the comparison instead of hanging
    // the test.
    for (int i = 0; i < 100; ++i) {
        const logRec *r = zjq_getelogrec(h, counter);
        if (!r) {
            EXPECT_EQ(zjqerrno, ZJQE_EOF);
            break;
        }
        times.push_back(r->eventTime);
    }
    // The end is lasting: further calls must report it again and not start over or touch a closed
    // file.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(zjq_getelogrec(h, counter), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_EOF);
    }
    // Closing a second time must do no harm. The handle itself outlives the close and is released
    // separately with free.
    zjq_closeelog(h);
    zjq_closeelog(h);
    std::free(h);
    return times;
}

// The window selects whole files and does not filter records: 150 to 250 also returns 101 and 301,
// because their files belong to it. Within the selection the highest number comes first and
// zjq.events last.
TEST(EventWindow, FilesOfTheWindowOldestFirst) {
    const std::string dir = kFixtures + "/window";
    using V = std::vector<std::int64_t>;
    const struct {
        std::int64_t start, end;
        V times;
    } cases[] = {
        {150, 250, V{101, 102, 201, 301}},  // files 3, 2, 1
        {20, 80, V{101, 102}},              // file 3 only
        {50, 150, V{101, 102, 201}},        // files 3 and 2
        {300, 1000, V{301, 401, 402}},      // file 1, then zjq.events
        {500, 1000, V{301, 401, 402}},
        {0, std::numeric_limits<std::int64_t>::max(), V{101, 102, 201, 301, 401, 402}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(windowTimes(dir, c.start, c.end), c.times) << c.start << ".." << c.end;
}

// File 1 has a valid head but no record. Reading must go on with the next file, so 301 follows 101
// directly.
TEST(EventWindow, AFileWithoutRecordsIsPassedOver) {
    TempDir d;
    d.write("zjq.events.2", head(100) + rec("JOB_RUN_RUSAGE", 101));
    d.write("zjq.events.1", head(200) + "# nothing but comments\n");
    // The number is where reading starts. The padded head fills bytes 0 to 10, so offset 11 is its
    // line end and the record comes right after it.
    d.write("zjq.events", "#11        \n" + rec("JOB_RUN_RUSAGE", 301));
    EXPECT_EQ(windowTimes(d.path(), 0, 1000), (std::vector<std::int64_t>{101, 301}));
}

TEST(EventWindow, CurrentFileStartsAtItsHeadOffset) {
    // With both window bounds at zero the current file alone is read, which shows in the numbers 0
    // and -1 below.
    elogReq req{};
    std::snprintf(req.eventDir, sizeof req.eventDir, "%s/current", kFixtures.c_str());
    // A value that must be replaced: opening sets the counter to the lines before the start
    // offset, here 2, and the first record then makes it 3.
    int lineNum = 77;
    elogHandle *h = zjq_openelog(&req, &lineNum);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(lineNum, 2);
    EXPECT_EQ(h->curNum, 0);
    EXPECT_EQ(h->lastNum, -1);
    const logRec *r = zjq_getelogrec(h, &lineNum);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->eventTime, 501);
    EXPECT_EQ(lineNum, 3);
    zjq_closeelog(h);
    EXPECT_EQ(h->file, nullptr);
    std::free(h);
}

// File 2 lacks a head and file 1 has one, so the search stops at file 2 and reading begins with
// file 1. The record with time 9 is not returned.
TEST(EventWindow, BadHeadsMissingDirectoriesAndLongPaths) {
    TempDir d;
    d.write("zjq.events", "no head line\n" + rec("JOB_RUN_RUSAGE", 7));
    d.write("zjq.events.1", head(300) + rec("JOB_RUN_RUSAGE", 8));
    d.write("zjq.events.2", "old format\n" + rec("JOB_RUN_RUSAGE", 9));
    {
        LogCapture log;
        // File 2 ends the search; the current file without a head is read from
        // its start, where its first line fails.
        elogReq req{};
        std::snprintf(req.eventDir, sizeof req.eventDir, "%s", d.path().c_str());
        req.windowStart = 0;
        req.windowEnd = 1000;
        int lineNum = 0;
        elogHandle *h = zjq_openelog(&req, &lineNum);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->curNum, 1);
        EXPECT_TRUE(
            LogCapture::saw("fscanf(" + d.path() + "/zjq.events.2) failed: old event file format"));
        const logRec *r = zjq_getelogrec(h, &lineNum);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->eventTime, 8);
        EXPECT_EQ(zjq_getelogrec(h, &lineNum), nullptr);  // "no head line" is no record
        EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
        EXPECT_TRUE(LogCapture::saw("zjq_getelogrec: fscanf(" + d.path() +
                                    "/zjq.events) failed: old event file format"));
        // A line that fails does not end the reading. The next call goes on with the following
        // line of the same file.
        r = zjq_getelogrec(h, &lineNum);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->eventTime, 7);
        zjq_closeelog(h);
        std::free(h);
    }
    {
        LogCapture log;
        EXPECT_EQ(zjq_openelog(nullptr, nullptr), nullptr);
        EXPECT_TRUE(LogCapture::saw("zjq_openelog: event directory is NULL"));
        elogReq req{};
        std::snprintf(req.eventDir, sizeof req.eventDir, "%s/none", d.path().c_str());
        EXPECT_EQ(zjq_openelog(&req, nullptr), nullptr);
        EXPECT_TRUE(
            LogCapture::saw("zjq_openelog: fopen(" + d.path() + "/none/zjq.events) failed"));
        // A directory name that leaves no room for the file name fails like a
        // missing file, never opening a shortened path.
        std::memset(req.eventDir, 'a', sizeof req.eventDir - 1);
        req.eventDir[sizeof req.eventDir - 1] = '\0';
        EXPECT_EQ(zjq_openelog(&req, nullptr), nullptr);
    }
}

// Comment lines are passed over inside one call, and the counter moves once per call here: from 5
// to 6 for the file with two comments, then to 9 over the three calls on the second file.
TEST(GetEventRec, CommentsOnlyFileAndLineCopies) {
    TempDir d;
    FILE *fp = std::fopen(d.write("c", "# one\n# two\n").c_str(), "r");
    int lineNum = 5;
    EXPECT_EQ(zjq_geteventrec(fp, &lineNum, nullptr), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    EXPECT_EQ(lineNum, 6);
    std::fclose(fp);

    // Three lines for three calls: a refused version, an unknown name and a good record. Each
    // failure uses up its line, so the third call reaches the good one.
    fp = std::fopen(
        d.write("r", "\"JOB_RUN_RUSAGE\" \"0\" 5\n\"NOPE\" \"1\" 6\n" + rec("JOB_RUN_RUSAGE", 7))
            .c_str(),
        "r");
    // The caller provides this buffer. It receives the line without its line end even when the
    // record is refused, so a caller can report the text.
    char copy[256] = "";
    EXPECT_EQ(zjq_geteventrec(fp, &lineNum, copy), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
    EXPECT_STREQ(eventErrMsg, "");  // the version is refused before the prefix
    EXPECT_STREQ(copy, "\"JOB_RUN_RUSAGE\" \"0\" 5");
    EXPECT_EQ(zjq_geteventrec(fp, &lineNum, copy), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_UNKNOWN_EVENT);
    EXPECT_STREQ(eventErrMsg, "NOPE 6");
    const logRec *r = zjq_geteventrec(fp, &lineNum, copy);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->eventTime, 7);
    EXPECT_EQ(lineNum, 9);
    std::fclose(fp);
}

TEST(CountLineNum, CountsLineEndsBeforeTheOffset) {
    TempDir d;
    std::string text;
    // The thousand lines make 10 * 7 + 90 * 8 + 900 * 9 = 8890 bytes.
    for (int i = 0; i < 1000; ++i)
        text += "line " + std::to_string(i) + "\n";  // crosses several blocks
    FILE *fp = std::fopen(d.write("f", text).c_str(), "r");
    // The first line has 7 bytes, so its end lies at byte 6: offset 6 still counts none and offset
    // 7 counts one. Offsets past the end stop at the last line.
    const struct {
        long start, offset;
        int lines;
    } cases[] = {
        {0, 0, 0},
        {0, -3, 0},
        {0, 6, 0},
        {0, 7, 1},
        {0, 13, 1},
        {0, 14, 2},
        {3, 14, 2},
        {0, static_cast<long>(text.size()), 1000},
        {0, static_cast<long>(text.size()) + 50, 1000},
        {20, 10, 0},
    };
    for (const auto &c : cases) {
        // Counting runs from the current position up to the offset. At 20 with offset 10 there is
        // nothing left to count, although a line end lies before byte 10.
        std::fseek(fp, c.start, SEEK_SET);
        int n = 0;
        countLineNum(fp, c.offset, &n);
        EXPECT_EQ(n, c.lines) << c.start << " " << c.offset;
    }
    int n = 0;
    countLineNum(nullptr, 5, &n);
    EXPECT_EQ(n, 0);
    std::fclose(fp);
}

// Three outcomes are kept apart: an empty file gives its modification time, a bad line is skipped
// in favour of a later good one, and a file with nothing but bad lines gives -1, as do a missing
// file and a null path.
TEST(AcctFileTime, FirstReadableRecordOrModificationTime) {
    TempDir d;
    const std::string empty = d.write("empty", "");
    struct stat st;
    ASSERT_EQ(stat(empty.c_str(), &st), 0);
    EXPECT_EQ(zjq_getAcctFileTime(empty.c_str()), st.st_mtime);
    EXPECT_EQ(
        zjq_getAcctFileTime(
            d.write("bad-then-good", "\"JOB_RUN_RUSAGE\" x\n" + rec("JOB_RUN_RUSAGE", 42)).c_str()),
        42);
    EXPECT_EQ(zjq_getAcctFileTime(d.write("all-bad", "\"X\" \"1\" 1\n\"Y\" 2\n").c_str()), -1);
    EXPECT_EQ(zjq_getAcctFileTime((d.path() + "/missing").c_str()), -1);
    EXPECT_EQ(zjq_getAcctFileTime(nullptr), -1);
}

// ---- Entry points ----

TEST(EntryPoints, GetEventRecordTextsAndEmptyLines) {
    // The six lines are a good record, an empty line, a name of 60 letters, a missing time, a
    // refused version and another good record. The four in the middle fail in the order of the
    // expected texts below.
    TempDir d;
    const std::string text = rec("JOB_RUN_RUSAGE", 1) + "\n" + "\"" + std::string(60, 'A') +
                             "\" \"1\" 2\n" + "\"JOB_RUN_RUSAGE\" \"1\"\n" +
                             "\"JOB_RUN_RUSAGE\" \"0\" 3\n" + rec("METRIC_LOG", 4);
    FILE *fp = std::fopen(d.write("f", text).c_str(), "r");
    int lineNum = 0;
    // Starts as null. The reader provides the memory for the line, the same pointer goes into each
    // call, and one free at the end releases it.
    char *copy = nullptr;
    const logRec *r = zjq_geteventrecord(fp, &lineNum, &copy);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(copy, "\"JOB_RUN_RUSAGE\" \"10.108\" 1");
    const char *expect[] = {"bad eventName", "bad eventName", "bad eventTimeStamp",
                            "bad eventVersion"};
    for (const char *e : expect) {
        EXPECT_EQ(zjq_geteventrecord(fp, &lineNum, &copy), nullptr);
        EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
        EXPECT_STREQ(eventErrMsg, e);
    }
    r = zjq_geteventrecord(fp, &lineNum, &copy);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, 58);
    EXPECT_EQ(zjq_geteventrecord(fp, &lineNum, &copy), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    // Six lines and the call that met the end of the file make seven.
    EXPECT_EQ(lineNum, 7);
    std::free(copy);
    std::fclose(fp);

    // The line reader of readNextEventRec skips the empty line.
    fp = std::fopen((d.path() + "/f").c_str(), "r");
    lineNum = 0;
    ASSERT_NE(readNextEventRec(fp, &lineNum), nullptr);
    EXPECT_EQ(readNextEventRec(fp, &lineNum), nullptr);
    EXPECT_STREQ(eventErrMsg, "");  // the long name, not the empty line
    std::fclose(fp);
}

TEST(EntryPoints, NewJobFromStringAndByLine) {
    {
        LogCapture log;
        // These strings are not const, since the parsers take a char * to the line.
        std::string line = "\"JOB_FINISH\" \"10.108\" 5 1 2";
        EXPECT_EQ(zjq_getnewjob_from_string(line.data()), nullptr);
        EXPECT_TRUE(
            LogCapture::saw("zjq_getnewjob_from_string: Unsupported Job Event in Child QHB10"));
    }
    // The version is checked along with the time: "0" is refused by name, and a missing time is
    // reported as such. The version of 13 characters fails without a message, like the empty line.
    const struct {
        const char *line;
        const char *msg;
    } faults[] = {
        {"", ""},
        {"\"JOB_NEW\" \"0\" 5", "bad eventVersion"},
        {"\"JOB_NEW\" \"1\"", "bad eventTimeStamp"},
        {"\"JOB_NEW\" \"1234567890123\" 5", ""},
    };
    for (const auto &f : faults) {
        std::string line = f.line;
        EXPECT_EQ(zjq_getnewjob_from_string(line.data()), nullptr) << f.line;
        EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT) << f.line;
        EXPECT_STREQ(eventErrMsg, f.msg) << f.line;
    }
    EXPECT_EQ(zjq_getnewjob_from_string(nullptr), nullptr);

    logRec mine{};
    std::string comment = "# \"JOB_RUN_RUSAGE\" \"1\" 1";
    // With a single line there is no next one to go on to, so a comment counts as a format error
    // here, while the file readers skip it.
    EXPECT_EQ(zjq_geteventrecbyline(comment.data(), &mine), -1);
    EXPECT_EQ(zjqerrno, ZJQE_EVENT_FORMAT);
    EXPECT_EQ(zjq_geteventrecbyline(nullptr, &mine), -1);
    std::string good = "\"JOB_RUN_RUSAGE\" \"9.1\" 33";
    ASSERT_EQ(zjq_geteventrecbyline(good.data(), &mine), 0);
    EXPECT_EQ(mine.type, 55);
    EXPECT_EQ(mine.eventTime, 33);
    EXPECT_STREQ(mine.version, "9.1");
}

// For a type the old layout does not cover, the reader still uses up the line and returns a heap
// record that the caller frees. It is compared byte by byte, so even type and time must have
// stayed zero.
TEST(EntryPoints, OldLayoutRecordsStayZeroForOtherTypes) {
    TempDir d;
    FILE *fp = std::fopen(d.write("f", rec("JOB_RUN_RUSAGE", 3)).c_str(), "r");
    int lineNum = 0;
    logRec *old = readNextEventRecOldLayout(fp, &lineNum);
    ASSERT_NE(old, nullptr);
    logRec zero{};
    EXPECT_EQ(std::memcmp(old, &zero, sizeof zero), 0);
    std::free(old);
    EXPECT_EQ(readNextEventRecOldLayout(fp, &lineNum), nullptr);
    EXPECT_EQ(zjqerrno, ZJQE_EOF);
    std::fclose(fp);
}

// A test record family: two numbers, written and read back.
int pairWrite(FILE *fp, const logRec *rec) {
    // The times in the test below run from 1700000000, so the remainder is 0 to 5 and the bodies
    // differ from line to line. A failed print becomes an error code.
    return std::fprintf(fp, " %d \"x y\" %d\n", static_cast<int>(rec->eventTime % 100), 7) < 0
               ? ZJQE_SYS_CALL
               : 0;
}
// Keeps the body texts as the reader receives them, so that scrambled and plain files can be
// compared beyond their times.
std::vector<std::string> pairsRead;
int pairRead(char *cursor, logRec *) {
    pairsRead.emplace_back(cursor);
    return 0;
}

TEST(EntryPoints, MixedPlainAndScrambledFilesReadAlike) {
    // Replaces reading and writing for type 1 globally. The last line of the test removes it
    // again, as other tests would otherwise use it.
    setEventBodyOverride(1, pairRead, pairWrite);
    TempDir plain, mixed;
    plain.write("zjq.events.1", head(100));
    mixed.write("zjq.events.1", head(100));
    // Opened for appending, because the head line is already in the file and must stay first.
    FILE *p = std::fopen((plain.path() + "/zjq.events.1").c_str(), "a");
    FILE *m = std::fopen((mixed.path() + "/zjq.events.1").c_str(), "a");
    for (int i = 0; i < 6; ++i) {
        logRec r{};
        r.type = 1;
        r.eventTime = 1700000000 + i;
        ASSERT_EQ(zjq_puteventrec(p, &r), 0);
        // Every second record, the three with odd i, goes into the mixed file scrambled, while the
        // plain file gets the same six records readable.
        ASSERT_EQ(i % 2 ? zjq_puteventrec_encrypt(m, &r) : zjq_puteventrec(m, &r), 0);
    }
    std::fclose(p);
    std::fclose(m);
    // The current file has a head and no records, so reading ends after the six from file 1.
    plain.write("zjq.events", "#11        \n");
    mixed.write("zjq.events", "#11        \n");
    // Returns the times followed by the bodies, 6 + 6 = 12 texts. The shared list is cleared
    // first, or the second directory would also contain the bodies of the first.
    auto readAll = [](const std::string &dir) {
        pairsRead.clear();
        std::vector<std::string> out;
        for (std::int64_t t : windowTimes(dir, 0, 1LL << 40)) out.push_back(std::to_string(t));
        out.insert(out.end(), pairsRead.begin(), pairsRead.end());
        return out;
    };
    const auto a = readAll(plain.path());
    const auto b = readAll(mixed.path());
    EXPECT_EQ(a.size(), 12u);
    EXPECT_EQ(a, b);
    // A file of scrambled lines read by the plain reader fails line by line.
    FILE *fp = std::fopen((mixed.path() + "/zjq.events.1").c_str(), "r");
    int lineNum = 0, failed = 0;
    for (int i = 0; i < 6; ++i) failed += readNextEventRec(fp, &lineNum) == nullptr;
    EXPECT_EQ(failed, 3);
    std::fclose(fp);
    setEventBodyOverride(1, nullptr, nullptr);
}

TEST(EntryPoints, SecondReadReleasesTheFirstRecord) {
    // Under ASan: the slot's record is released by the next call, not leaked.
    TempDir d;
    FILE *fp =
        std::fopen(d.write("f", rec("JOB_RUN_RUSAGE", 1) + rec("JOB_RUN_RUSAGE", 2)).c_str(), "r");
    int lineNum = 0;
    // The returned record lives in a slot that the next call reuses, so its time is checked before
    // the second read. After that call first must not be used.
    const logRec *first = zjq_geteventrecord(fp, &lineNum, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->eventTime, 1);
    const logRec *second = zjq_geteventrecord(fp, &lineNum, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->eventTime, 2);
    std::fclose(fp);
}

// ---- evtcat over the fixtures ----

std::string evtcatOutput(std::vector<std::string> args) {
    // The pointers refer to the strings of args, which is taken by value and so stays alive, and
    // writable, until the tool has returned.
    std::vector<char *> argv;
    static char name[] = "evtcat";
    argv.push_back(name);
    for (auto &a : args) argv.push_back(a.data());
    char *text = nullptr;
    std::size_t size = 0;
    FILE *out = open_memstream(&text, &size);
    EXPECT_EQ(evtcatRun(static_cast<int>(argv.size()), argv.data(), out), 0);
    // The close makes text and size final, so the string is built after it.
    std::fclose(out);
    std::string s(text, size);
    std::free(text);
    return s;
}

std::string fileText(const std::string &path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The window run with 150 and 250 must list the same times as the window test, 101, 102, 201 and
// 301, which ties the tool to the reader's choice of files. The other runs cover a single file, a
// whole directory and a reader chosen by name.
TEST(Evtcat, GoldenOutputsOfTheFixtures) {
    EXPECT_EQ(evtcatOutput({kFixtures + "/heads.events"}), fileText(kFixtures + "/heads.out"));
    EXPECT_EQ(evtcatOutput({kFixtures + "/window"}), fileText(kFixtures + "/window.out"));
    EXPECT_EQ(evtcatOutput({"-w", "150", "250", kFixtures + "/window"}),
              "55 JOB_RUN_RUSAGE 10.108 101\n68 JOB_FINISH2 10.108 102\n"
              "55 JOB_RUN_RUSAGE 10.108 201\n69 JOB_STARTLIMIT 10.108 301\n");
    EXPECT_EQ(evtcatOutput({"-r", "geteventrec", kFixtures + "/window/zjq.events.2"}),
              "55 JOB_RUN_RUSAGE 10.108 201\n");
}

}  // namespace
