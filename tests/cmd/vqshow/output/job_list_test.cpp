// Tests of the short and wide job lists: header, column fitting,
// continuation host lines, layouts, reasons under the row, and the small
// text services beside them.
#include "cmd/vqshow/output/job_list.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/mr_progress.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/status_words.h"
#include "tests/cmd/vqshow/output/display_test_util.h"

namespace {

const char kShortHeader[] =
    "JOBID   USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME\n";

// Each case runs with standard output written through the stream and
// through the command's own output block (where the rows are written in
// place), which the command uses for a file or a pipe.
class JobListTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        setDisplay(&DisplayOptions::unformattedFlag, 0);
        setDisplay(&DisplayOptions::noHeaderFlag, 0);
        setDisplay(&DisplayOptions::wGivenFlag, 0);
        setDisplay(&DisplayOptions::dataFlag, 0);
        setDisplay(&DisplayOptions::pendReasonLevel, 0);
        prtLineColumn = 0;
        initSubmitJobReq(&job.submit);
        job.recordType = 1;
        job.jobId = 1234;
        job.status = JOB_STAT_PEND;
        job.user = text("zqvnosuchuser");
        job.fromHost = text("subhost");
        job.submit.queue = text("normal");
        job.submit.jobName = text("sleep");
        job.submitTime = T0;
        jobListRearmHeader(2);  // each test starts with the column header
    }
    void TearDown() override {
        for (int row : {BT_ZJQ_SHORT_HOSTLIST, BT_ZJQ_JOBID_DISP_LENGTH, BT_ZJQ_VQSHOW_DISPLAY_ENH})
            setParam(row, nullptr);
    }
    char *text(const std::string &s) {
        texts.push_back(s);
        return texts.back().data();
    }
    void hosts(std::initializer_list<const char *> names) {
        hostPtrs.clear();
        for (const char *n : names) hostPtrs.push_back(text(n));
        job.exHosts = hostPtrs.data();
        job.numExHosts = static_cast<int>(hostPtrs.size());
    }
    // Captures standard output, through the output block when the case
    // asks for it.
    void startOutput() {
        testing::internal::CaptureStdout();
        if (GetParam()) {
            ASSERT_TRUE(setUpOutputBuffer(STDOUT_FILENO, STDERR_FILENO));
        }
    }
    std::string endOutput() {
        releaseOutputBuffer();
        return testing::internal::GetCapturedStdout();
    }
    std::string show(int qo = 0, int mode = DISP_SHORT, int qo2 = 0) {
        startOutput();
        displayJobs(&job, nullptr, nullptr, qo, mode, qo2);
        return endOutput();
    }
    // The lines of a text.
    static std::vector<std::string> lines(const std::string &s) {
        std::vector<std::string> out;
        size_t start = 0;
        for (size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
            out.push_back(s.substr(start, nl - start));
        if (start < s.size())
            out.push_back(s.substr(start));
        return out;
    }
    std::deque<std::string> texts;
    std::vector<char *> hostPtrs;
    jobInfoRec job{};
};

TEST_P(JobListTest, ShortHeaderAndPendingRow) {
    const std::string out = show();
    EXPECT_EQ(out, std::string(kShortHeader) +
                       "1234    zqvnosu PEND  normal     subhost                 sleep      "
                       "Dec 15 10:00\n");
    // The header goes out once.
    EXPECT_EQ(lines(show()).size(), 1u);
}

TEST_P(JobListTest, FittingOfJobIdAndName) {
    job.jobId = 12345678;
    job.submit.jobName = text("abcdefghijkl");
    const std::vector<std::string> l = lines(show());
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[1].substr(0, 8), "*345678 ");
    EXPECT_NE(l[1].find(" *defghijkl "), std::string::npos);

    // The wide list shows both whole.
    const std::string wide = show(0, DISP_WIDE);
    EXPECT_NE(wide.find("12345678"), std::string::npos);
    EXPECT_NE(wide.find("abcdefghijkl"), std::string::npos);
}

// The short row cuts a job ID or name longer than its column to "*" and
// its tail, whatever made the text: an array index after the number, an
// element's name built beside the record's (longer than the record's own),
// a text exactly as long as its column (kept whole).
TEST_P(JobListTest, CutTextsAreTheTailsOfTheWholeTexts) {
    const struct {
        std::int64_t id;
        const char *name;
        const char *idCell;
        const char *nameCell;
    } cases[] = {
        {(static_cast<std::int64_t>(12) << 32) | 12345678, "plain", "*78[12] ", " plain      "},
        {1234567, "abcdefghij", "1234567 ", " abcdefghij "},
        {(static_cast<std::int64_t>(1000) << 32) | 55, "averylongname[1]", "*[1000] ",
         " *ame[1000] "},
        {(static_cast<std::int64_t>(3) << 32) | 7, "longername[1-9]", "7[3]    ", " *ername[3] "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        job.jobId = c.id;
        job.submit.jobName = text(c.name);
        const std::vector<std::string> l = lines(show());
        ASSERT_FALSE(l.empty());
        const std::string &row = l.back();
        EXPECT_EQ(row.substr(0, std::strlen(c.idCell)), c.idCell);
        EXPECT_NE(row.find(c.nameCell), std::string::npos) << row;
    }
}

// Every cell of the short row is printf's "%-W.Ws" of its text: empty
// texts, texts exactly as wide as their cells and longer ones, beside job
// IDs of the narrowest and the widest column.
TEST_P(JobListTest, ShortRowCellsArePrintfsCutAndPaddedTexts) {
    const struct {
        const char *user;
        const char *queue;
        const char *from;
        const char *exec;  // null: a pending job
        const char *name;
    } cases[] = {
        {"zqvu", "", "", nullptr, ""},
        {"zqvnone", "q123456789", "h1234567890", "e1234567890", "n123456789"},
        {"zqvnosuchuser", "queue-longer-than-ten", "from-host-longer", "exec-host-longer", "n"},
    };
    for (const char *width : {"7", "10"}) {
        setParam(BT_ZJQ_JOBID_DISP_LENGTH, width);
        const int w = std::atoi(width);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(width) + " " + c.user);
            job.jobId = w == 7 ? 1234567 : 1234567890;
            job.user = text(c.user);
            job.submit.queue = text(c.queue);
            job.fromHost = text(c.from);
            job.submit.jobName = text(c.name);
            job.status = c.exec != nullptr ? JOB_STAT_RUN : JOB_STAT_PEND;
            hosts({c.exec != nullptr ? c.exec : ""});
            char want[256];
            std::snprintf(want, sizeof want,
                          "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s %-12.12s\n", w,
                          w, w == 7 ? "1234567" : "1234567890", c.user,
                          c.exec != nullptr ? "RUN" : "PEND", c.queue, c.from,
                          c.exec != nullptr ? c.exec : "", c.name, "Dec 15 10:00");
            const std::vector<std::string> l = lines(show());
            ASSERT_FALSE(l.empty());
            EXPECT_EQ(l.back() + "\n", want);
        }
    }
}

// Two pages, the second one unreadable: a text put against its end is
// read by the rows up to its terminator and no further.
class PageEndTexts {
  public:
    PageEndTexts() {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        void *p =
            mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        base_ = p == MAP_FAILED ? nullptr : static_cast<char *>(p);
        if (base_ != nullptr)
            mprotect(base_ + page_, page_, PROT_NONE);
    }
    ~PageEndTexts() {
        if (base_ != nullptr)
            munmap(base_, 2 * page_);
    }
    bool ok() const { return base_ != nullptr; }
    // s with its terminator ending gap bytes before the unreadable page,
    // the bytes behind it in the page filled with letters.
    char *put(const std::string &s, std::size_t gap) {
        char *at = base_ + page_ - gap - s.size() - 1;
        std::memset(base_, 'x', page_);
        std::memcpy(at, s.c_str(), s.size() + 1);
        return at;
    }

  private:
    std::size_t page_ = 0;
    char *base_ = nullptr;
};

// The cut cells of the short and wide rows are printf's of their texts
// wherever the texts lie: at a page's end, where a text cannot be read as
// a block, and just before it; of lengths around the cells' widths, with
// bytes above 0x7f; the bytes behind a text's terminator never show.  A
// further execution host under the short row is its whole text.
TEST_P(JobListTest, CutCellsOfTextsAtAPagesEndAreThePrintfsOfTheirTexts) {
    PageEndTexts page;
    ASSERT_TRUE(page.ok());
    const std::string samples[] = {"",
                                   "q",
                                   "\xe9t\xe9",
                                   "host5",
                                   "node12345",
                                   "q123456789",
                                   "h1234567890",
                                   "h12345678901",
                                   "\x80\x81\xff\x01host-name-16",
                                   "a-host-name-longer-than-a-block"};
    for (const std::string &t : samples)
        for (std::size_t gap : {0, 1, 5, 15, 16, 40}) {
            SCOPED_TRACE(t + " " + std::to_string(gap));
            // The page holds one text at a time: the same text in each cell.
            char *at = page.put(t, gap);
            job.jobId = 77;
            job.status = JOB_STAT_RUN;
            job.user = at;
            job.submit.queue = at;
            job.fromHost = at;
            job.submit.jobName = text("sleep");
            char *hostList[] = {at, at};
            job.exHosts = hostList;
            job.numExHosts = 2;
            const char *c = t.c_str();
            char want[512];
            std::snprintf(want, sizeof want,
                          "%-7.7s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s %-12.12s\n",
                          "77", c, "RUN", c, c, c, "sleep", "Dec 15 10:00");
            const std::vector<std::string> l = lines(show());
            ASSERT_GE(l.size(), 2u);
            EXPECT_EQ(l[l.size() - 2] + "\n", want);
            EXPECT_EQ(l.back(), std::string(45, ' ') + t);
            job.numExHosts = 1;
            // The wide row shows an empty host list as "   -   ".
            std::snprintf(want, sizeof want, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s\n", 77, c,
                          "RUN", c, c, t.empty() ? "   -   " : c, "sleep", "Dec 15 10:00");
            const std::vector<std::string> w = lines(show(0, DISP_WIDE));
            ASSERT_FALSE(w.empty());
            EXPECT_EQ(w.back() + "\n", want);
        }
}

// The status cell of every status, in the short and the wide row, is
// printf's "%-5.5s" of the status word.
TEST_P(JobListTest, StatusCellOfEveryStatus) {
    const struct {
        int status;
        int provisioning;
        int reason;
    } cases[] = {
        {JOB_STAT_NULL, 0, 0},
        {JOB_STAT_PEND, 0, 0},
        {JOB_STAT_PSUSP, 0, 0},
        {JOB_STAT_RUN, 0, 0},
        {JOB_STAT_RUN, 1, 0},
        {JOB_STAT_SSUSP, 0, 0},
        {JOB_STAT_USUSP, 0, 0},
        {JOB_STAT_EXIT, 0, 0},
        {JOB_STAT_EXIT, 0, 0x2},
        {JOB_STAT_DONE, 0, 0},
        {0xc0, 0, 0},
        {JOB_STAT_WAIT, 0, 0},
        {JOB_STAT_PROV, 0, 0},
        {JOB_STAT_UNKWN | 1, 0, 0},
        {0xa0, 0, 0},
    };
    hosts({"node1"});
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + std::to_string(c.reason));
        job.status = c.status;
        job.provisionFlag = c.provisioning;
        job.reason = c.reason;
        const char *word = getStatusLabel(&job);
        const bool pending = (c.status & (JOB_STAT_PEND | JOB_STAT_PSUSP)) != 0;
        char want[256];
        std::snprintf(want, sizeof want,
                      "%-7.7s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s %-12.12s\n", "1234",
                      "zqvnosu", word, "normal", "subhost", pending ? "" : "node1", "sleep",
                      "Dec 15 10:00");
        std::vector<std::string> l = lines(show());
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l[l.size() - 1] + "\n", want);
        std::snprintf(want, sizeof want, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s\n", 1234,
                      "zqvnosuchuser", word, "normal", "subhost", pending ? "   -    " : "node1",
                      "sleep", "Dec 15 10:00");
        l = lines(show(0, DISP_WIDE));
        ASSERT_FALSE(l.empty());
        EXPECT_EQ(l.back() + "\n", want);
    }
}

// The job-ID and name cells of the short and wide rows are printf's of the
// whole texts: numbers of every length up to the widest (the digits are
// written two at a time), numbers past INT_MAX (printed negative), array
// indexes, and names on both sides of the cells' widths and of the short
// copies (8 and 16 bytes).
TEST_P(JobListTest, JobIdAndNameCellsAreThePrintfsOfTheirTexts) {
    const std::uint32_t numbers[] = {0u,          7u,          9u,         10u,        99u,
                                     100u,        1000u,       12345u,     999999u,    1000000u,
                                     9999999u,    10000000u,   123456789u, 999999999u, 1000000000u,
                                     2147483647u, 2147483648u, 4294967295u};
    const int indexes[] = {0, 1, 99, 100, 2147483647};
    const std::string names[] = {"",
                                 "n",
                                 "abcdefg",
                                 "abcdefgh",
                                 "abcdefghi",
                                 "abcdefghij",
                                 "abcdefghijk",
                                 "abcdefghijklmnop",
                                 "abcdefghijklmnopq",
                                 std::string(40, 'z') + "end"};
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    job.status = JOB_STAT_RUN;
    hosts({"h1"});
    for (const char *width : {"7", "10"}) {
        setParam(BT_ZJQ_JOBID_DISP_LENGTH, width);
        const int w = std::atoi(width);
        for (const std::uint32_t number : numbers)
            for (const int index : indexes) {
                const std::string &name = names[(number + static_cast<unsigned>(index)) % 10];
                SCOPED_TRACE(std::to_string(number) + "[" + std::to_string(index) + "] " + name);
                job.jobId =
                    static_cast<std::int64_t>((static_cast<std::uint64_t>(index) << 32) | number);
                job.submit.jobName = text(name);
                const std::string id = jobIdToStr(job.jobId);
                const auto fit = [](const std::string &s, std::size_t limit) {
                    return s.size() <= limit ? s : "*" + s.substr(s.size() - (limit - 1));
                };
                char want[256];
                std::snprintf(want, sizeof want,
                              "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s "
                              "%-10.10s %-12.12s\n",
                              w, w, fit(id, static_cast<std::size_t>(w)).c_str(), "zqvnosuchuser",
                              "RUN", "normal", "subhost", "h1", fit(name, 10).c_str(),
                              "Dec 15 10:00");
                EXPECT_EQ(show(), want);
                std::snprintf(want, sizeof want, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s\n",
                              static_cast<int>(number), "zqvnosuchuser", "RUN", "normal", "subhost",
                              "h1", name.c_str(), "Dec 15 10:00");
                EXPECT_EQ(show(0, DISP_WIDE), want);
            }
    }
}

// Every cell of the plain wide row is printf's "%-W s" of its text (the
// status cut to five): empty texts, texts as wide as their cells, one
// longer, and texts past the blanks stored ahead of a cell (15, 16 and 17
// bytes and far longer), beside the list of hosts joined by ":".
TEST_P(JobListTest, WideRowCellsArePrintfsPaddedTexts) {
    const std::string longFrom(300, 'f');
    const struct {
        const char *user;
        const char *queue;
        const char *from;
        std::vector<const char *> exec;  // empty: a pending job
    } cases[] = {
        {"", "", "", {}},
        {"zqvnone", "q123456789", "h1234567890", {"e1234567890"}},
        {"zqvnone1", "q1234567890", "h12345678901", {"e12345678901"}},
        {"zqvnouser123456", "queue-0123456789", "from-host-0123456", {"a", "b"}},
        {"zqvnouser1234567", "queue-longer-than-sixteen-bytes", "f", {"exec-host-longer", "x"}},
        {"zqvnouser12345678", "q", longFrom.c_str(), {"e"}},
    };
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.queue);
        job.user = text(c.user);
        job.submit.queue = text(c.queue);
        job.fromHost = text(c.from);
        job.status = c.exec.empty() ? JOB_STAT_PEND : JOB_STAT_RUN;
        std::string joined = c.exec.empty() ? "   -    " : "";
        hostPtrs.clear();
        for (const char *h : c.exec) {
            joined += (hostPtrs.empty() ? "" : ":") + std::string(h);
            hostPtrs.push_back(text(h));
        }
        job.exHosts = hostPtrs.data();
        job.numExHosts = static_cast<int>(hostPtrs.size());
        char want[1024];
        std::snprintf(want, sizeof want, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s\n", 1234,
                      c.user, c.exec.empty() ? "PEND" : "RUN", c.queue, c.from, joined.c_str(),
                      "sleep", "Dec 15 10:00");
        EXPECT_EQ(show(0, DISP_WIDE), want);
    }
}

// Rows are written straight into the free end of stdout's buffer when it
// has room for them, else copied there or written as they are built: rows
// following texts of every length, so that the buffer's end falls at every
// place of a row and of its host lines, come out whole and in order.
TEST_P(JobListTest, RowsAtEveryPlaceOfTheStreamsBufferAreWhole) {
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    job.status = JOB_STAT_RUN;
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) names.push_back("node" + std::to_string(i) + ".example.org");
    const std::size_t column = std::string(kShortHeader).find("EXEC_HOST");
    std::string want;
    startOutput();
    for (int i = 0; i < 700; ++i) {
        const std::string filler(static_cast<std::size_t>(i % 97), 'x');
        outWrite(filler.data(), filler.size());
        want += filler;
        const int count = 1 + i % 40;  // up to 40 host lines of some 66 bytes
        hostPtrs.clear();
        for (int h = 0; h < count; ++h)
            hostPtrs.push_back(names[static_cast<std::size_t>(h)].data());
        job.exHosts = hostPtrs.data();
        job.numExHosts = count;
        const bool wide = i % 3 == 0;
        displayJobs(&job, nullptr, nullptr, 0, wide ? DISP_WIDE : DISP_SHORT, 0);
        if (wide) {
            std::string joined;
            for (int h = 0; h < count; ++h)
                joined += (h ? ":" : "") + names[static_cast<std::size_t>(h)];
            want += "1234    zqvnosuchuser RUN   normal     subhost     " + joined +
                    " sleep      Dec 15 10:00\n";
        } else {
            want += "1234    zqvnosu RUN   normal     subhost     " + names[0].substr(0, 11) +
                    " sleep      Dec 15 10:00\n";
            for (int h = 1; h < count; ++h)
                want += std::string(column, ' ') + names[static_cast<std::size_t>(h)] + "\n";
        }
    }
    const std::string got = endOutput();
    EXPECT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);
}

TEST_P(JobListTest, JobIdWidthSetting) {
    const struct {
        const char *value;
        std::string headStart;
    } cases[] = {
        {"10", "JOBID      USER"}, {"11", "JOBID   USER"}, {"6", "JOBID   USER"},
        {"8x", "JOBID   USER"},    {"7", "JOBID   USER"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        setParam(BT_ZJQ_JOBID_DISP_LENGTH, c.value);
        jobListRearmHeader(2);
        const std::string out = show();
        EXPECT_EQ(out.substr(0, c.headStart.size()), c.headStart);
    }
    setParam(BT_ZJQ_JOBID_DISP_LENGTH, "10");
    job.jobId = 12345678;
    EXPECT_EQ(lines(show())[0].substr(0, 11), "12345678   ");
}

TEST_P(JobListTest, ContinuationHostsUnderExecHost) {
    job.status = JOB_STAT_RUN;
    hosts({"hostA", "hostB", "hostC"});
    const std::vector<std::string> l = lines(show());
    ASSERT_EQ(l.size(), 4u);
    const size_t column = std::string(kShortHeader).find("EXEC_HOST");
    EXPECT_EQ(l[1].substr(column, 6), "hostA ");
    EXPECT_EQ(l[2], std::string(column, ' ') + "hostB");
    EXPECT_EQ(l[3], std::string(column, ' ') + "hostC");

    // Counted entries with the short host list.
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    hosts({"a", "a", "b"});
    const std::vector<std::string> s = lines(show());
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].substr(column, 4), "2*a ");
    EXPECT_EQ(s[1], std::string(column, ' ') + "1*b");
}

TEST_P(JobListTest, WideHostListJoinedByColons) {
    job.status = JOB_STAT_RUN;
    hosts({"a", "b", "c"});
    EXPECT_NE(show(0, DISP_WIDE).find(" a:b:c "), std::string::npos);
    setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
    hosts({"a", "a", "b"});
    EXPECT_NE(show(0, DISP_WIDE).find(" 2*a:1*b "), std::string::npos);

    // A pending job shows a dash.
    job.status = JOB_STAT_PEND;
    EXPECT_NE(show(0, DISP_WIDE).find(" subhost        -        sleep "), std::string::npos);
}

TEST_P(JobListTest, WideHostListOfManyHostsIsWhole) {
    // Far past the first 512 bytes of the buffer, and built again shorter.
    std::vector<std::string> names;
    std::string want;
    for (int i = 0; i < 3000; ++i) {
        names.push_back("node" + std::to_string(i) + ".example.cluster");
        want += (i ? ":" : "") + names.back();
    }
    std::vector<char *> ptrs;
    for (auto &n : names) ptrs.push_back(n.data());
    job.exHosts = ptrs.data();
    job.numExHosts = static_cast<int>(ptrs.size());
    EXPECT_EQ(std::string(getExecHostWideFormat(&job, ptrs[0], nullptr)), want);
    job.numExHosts = 2;
    EXPECT_STREQ(getExecHostWideFormat(&job, ptrs[0], nullptr),
                 "node0.example.cluster:node1.example.cluster");
    job.numExHosts = 0;
    EXPECT_STREQ(getExecHostWideFormat(&job, "", nullptr), "   -   ");

    char s1[] = "s1", s2[] = "s2";
    char *slots[] = {s1, s2};
    job.allocSlots = slots;
    job.numAllocSlots = 2;
    EXPECT_STREQ(getToHost4SlotsWideFormat(&job, "s1", nullptr), "s1:s2");
}

// A row goes out from a buffer of some kilobytes when it fits there, else
// as it is built: host lines under the short row, counted or not, and the
// wide row's host list, on both sides of that room, are the same text.
TEST_P(JobListTest, RowsPastTheRowBufferAreWhole) {
    job.status = JOB_STAT_RUN;
    const size_t column = std::string(kShortHeader).find("EXEC_HOST");
    for (int count : {2, 60, 61, 62, 200}) {
        SCOPED_TRACE(count);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i)
            names.push_back("node" + std::to_string(i) + ".cluster.example.org");
        hostPtrs.clear();
        for (auto &n : names) hostPtrs.push_back(n.data());
        job.exHosts = hostPtrs.data();
        job.numExHosts = count;

        std::string wantShort = "1234    zqvnosu RUN   normal     subhost     " +
                                names[0].substr(0, 11) + " sleep      Dec 15 10:00\n";
        std::string wantWide = "1234    zqvnosuchuser RUN   normal     subhost     ";
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                wantShort += std::string(column, ' ') + names[i] + "\n";
            wantWide += (i > 0 ? ":" : "") + names[i];
        }
        wantWide += " sleep      Dec 15 10:00\n";
        jobListRearmHeader(2);
        EXPECT_EQ(show(), kShortHeader + wantShort);
        EXPECT_EQ(show(0, DISP_WIDE), wantWide);

        // Counted: every second host twice.
        setParam(BT_ZJQ_SHORT_HOSTLIST, "1");
        for (int i = 1; i < count; i += 2) hostPtrs[i] = hostPtrs[i - 1];
        std::string wantCounted;
        for (int i = 0; i < count; i += 2) {
            const std::string item = (i + 1 < count ? "2*" : "1*") + names[i];
            wantCounted += i == 0 ? "1234    zqvnosu RUN   normal     subhost     " +
                                        item.substr(0, 11) + " sleep      Dec 15 10:00\n"
                                  : std::string(column, ' ') + item + "\n";
        }
        EXPECT_EQ(show(), wantCounted);
        setParam(BT_ZJQ_SHORT_HOSTLIST, nullptr);
    }
}

TEST_P(JobListTest, HeaderRearmedOnceByEachEligibilityHeader) {
    EXPECT_EQ(lines(show()).size(), 2u);
    jobListRearmHeader(0);
    EXPECT_EQ(lines(show()).size(), 2u);
    jobListRearmHeader(0);  // once only
    EXPECT_EQ(lines(show()).size(), 1u);
    jobListRearmHeader(1);
    EXPECT_EQ(lines(show())[0] + "\n", kShortHeader);
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    jobListRearmHeader(2);
    EXPECT_EQ(lines(show()).size(), 1u);
}

TEST_P(JobListTest, OtherLayouts) {
    const struct {
        int qo, qo2;
        std::string header;
    } cases[] = {
        {QO_APS, 0,
         "JOBID   USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME   APS"
         "        \n"},
        {0, QO2_PRIO, "JOBID   APS      APS_DETAIL\n"},
        {QO_FORWARDED, 0,
         "JOBID   USER    STAT  QUEUE      EXEC_HOST   JOB_NAME   CLUSTER   FORWARD_TIME\n"},
        {QO_SPROW, 0, "JOBID   OWNER    JOB_NAME   NTASKS PEND DONE  RUN EXIT\n"},
    };
    char detail[] = "prio detail";
    job.apsDetail = detail;
    job.apsValue = 12.5f;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.header);
        jobListRearmHeader(2);
        const std::vector<std::string> l = lines(show(c.qo, DISP_SHORT, c.qo2));
        ASSERT_GE(l.size(), 2u);
        EXPECT_EQ(l[0] + "\n", c.header);
    }
    jobListRearmHeader(2);
    const std::vector<std::string> aps = lines(show(QO_APS));
    EXPECT_EQ(aps[1].substr(aps[1].size() - 13), "12.50        ");
    jobListRearmHeader(2);
    EXPECT_EQ(lines(show(0, DISP_SHORT, QO2_PRIO))[1], "1234    12.50     prio detail ");
}

// The rows of -plan, -fwd, -aps and -prio in both tables: the short table
// cuts and pads each cell, the wide one only pads; further hosts go on
// lines of their own under EXEC_HOST in the short table (at W + 26 with
// -fwd, W + 38 otherwise) and join the host list in the wide one.  A
// running job has no absolute-priority value: " - " in its place.
TEST_P(JobListTest, PlanForwardedAndPriorityRows) {
    job.status = JOB_STAT_RUN;
    hosts({"hostA", "hostB"});
    job.ext.futureAlloc.allocStartTime = T0;
    job.forwardTime = T0;
    job.fwdCluster = text("clusterB");
    char detail[] = "prio detail";
    job.apsDetail = detail;
    job.apsValue = 12.5f;
    const std::string ids = "1234    ";
    const std::string rowStart = ids + "zqvnosu RUN   normal     ";
    const std::string wideStart = ids + "zqvnosuchuser RUN   normal     ";
    const struct {
        const char *name;
        int qo, mode, qo2;
        std::string rows;  // the lines after the header
    } cases[] = {
        {"plan short", 0, DISP_SHORT, QO2_PLAN,
         rowStart + "subhost     hostA       sleep      Dec 15 10:00  Dec 15 10:00       -" +
             std::string(12, ' ') + "\n" + std::string(45, ' ') + "hostB\n"},
        {"plan wide", 0, DISP_WIDE, QO2_PLAN,
         wideStart + "subhost     hostA:hostB sleep      Dec 15 10:00  Dec 15 10:00       -" +
             std::string(12, ' ') + "\n"},
        {"fwd short", QO_FORWARDED, DISP_SHORT, 0,
         rowStart + "hostA       sleep      clusterB  Dec 15 10:00\n" + std::string(33, ' ') +
             "hostB\n"},
        {"fwd wide", QO_FORWARDED, DISP_WIDE, 0,
         wideStart + "hostA:hostB sleep      clusterB  Dec 15 10:00\n"},
        {"aps wide", QO_APS, DISP_WIDE, 0,
         wideStart + "subhost     hostA:hostB sleep      Dec 15 10:00   -           \n"},
        {"prio wide", 0, DISP_WIDE, QO2_PRIO, ids + " -        -      \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        jobListRearmHeader(2);
        const std::string out = show(c.qo, c.mode, c.qo2);
        const std::size_t headerEnd = out.find('\n');
        ASSERT_NE(headerEnd, std::string::npos);
        EXPECT_EQ(out.substr(headerEnd + 1), c.rows);
    }
    // A pending job's value; a job ID wider than its column: "*" and its
    // tail in the short -prio row, cut at the column in the wide one.
    job.status = JOB_STAT_PEND;
    job.jobId = 12345678;
    jobListRearmHeader(2);
    EXPECT_EQ(lines(show(0, DISP_SHORT, QO2_PRIO))[1], "*345678 12.50     prio detail ");
    jobListRearmHeader(2);
    EXPECT_EQ(lines(show(0, DISP_WIDE, QO2_PRIO))[1], "1234567 12.50     prio detail ");
}

TEST_P(JobListTest, ArraySummaryRow) {
    job.recordType = JOB_RECORD_ARRAY;
    job.submit.jobName = text("arr[1-10]");
    const int counters[8] = {10, 2, 1, 3,
                             1,  1, 0, 2};  // total pend psusp run ssusp ususp exit done
    std::memcpy(job.counters, counters, sizeof counters);
    const std::vector<std::string> l = lines(show());
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "JOBID    ARRAY_SPEC  OWNER   NJOBS PEND DONE  RUN EXIT SSUSP USUSP PSUSP");
    EXPECT_EQ(l[1], "1234     arr[1-10 zqvnosuc      10    2    2    3    0     1     1     1");
}

TEST_P(JobListTest, WideColumnsOfDashW) {
    setDisplay(&DisplayOptions::wGivenFlag, 1);
    job.status = JOB_STAT_RUN;
    hosts({"h1"});
    job.submit.projectName = text("proj");
    job.cpuTime = 3725.5f;
    job.runRusage.mem = 2048;
    job.runRusage.swap = -5;
    pidInfoEnt pids[2] = {{101, 1, 1, 0}, {102, 1, 1, 0}};
    job.runRusage.pidInfo = pids;
    job.runRusage.npids = 2;
    job.startTime = T0;
    const std::vector<std::string> l = lines(show(0, DISP_WIDE));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_NE(l[0].find("  PROJ_NAME CPU_USED MEM SWAP PIDS START_TIME FINISH_TIME"),
              std::string::npos);
    EXPECT_NE(l[1].find(" proj       001:02:05.50 2048   0      101,102 12/15-10:00:00 - "),
              std::string::npos);
}

TEST_P(JobListTest, ArrayElementName) {
    // The index is longer than the submitted one: shown whole, the record's
    // text is not written past its end.
    job.jobId = (static_cast<std::int64_t>(100) << 32) | 1234;
    char *name = static_cast<char *>(std::malloc(5));
    std::memcpy(name, "a[1]", 5);
    job.submit.jobName = name;
    EXPECT_NE(show().find(" a[100] "), std::string::npos);
    EXPECT_STREQ(name, "a[1]");
    // Shorter: rewritten in place.
    std::free(name);
    job.submit.jobName = text("sim[1-100]");
    job.jobId = (static_cast<std::int64_t>(7) << 32) | 1234;
    EXPECT_NE(show().find(" sim[7] "), std::string::npos);
    EXPECT_STREQ(job.submit.jobName, "sim[7]");
}

TEST_P(JobListTest, ReasonsUnderTheRow) {
    int reasons[] = {24, 1};
    job.pendReasons = reasons;
    job.numPendReasons = 2;
    const struct {
        int qo, qo2;
        bool shown;
    } cases[] = {
        {0, 0, false},
        {QO_PEND_JOBS, 0, true},
        {QO_PEND_JOBS, QO2_ELIGIBLE, false},  // -p with -pe, tracking off
        {QO_PEND_JOBS, QO2_ELIGIBLE | QO2_TRACK_PEND, true},
        {QO_PEND_JOBS, QO2_INELIGIBLE | QO2_TRACK_PEND, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.qo) + " " + std::to_string(c.qo2));
        setDisplay(&DisplayOptions::noHeaderFlag, 1);
        const std::vector<std::string> l = lines(show(c.qo, DISP_SHORT, c.qo2));
        if (!c.shown) {
            EXPECT_EQ(l.size(), 1u);
            continue;
        }
        ASSERT_GE(l.size(), 3u);
        EXPECT_EQ(l.back(), " Next time event <none>");
    }
    // The suspended-while-pending job gets its pending reasons with -s.
    job.status = JOB_STAT_PSUSP;
    EXPECT_GE(lines(show(QO_SUSP_JOBS)).size(), 2u);
    EXPECT_EQ(lines(show(QO_SUSP_JOBS | QO_PEND_JOBS)).back(), " Next time event <none>");
}

TEST_P(JobListTest, DataFlagEndsTheRowWithAnEmptyLine) {
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    setDisplay(&DisplayOptions::dataFlag, 1);
    const std::string out = show();
    EXPECT_EQ(out.substr(out.size() - 2), "\n\n");
    setDisplay(&DisplayOptions::dataFlag, 0);
}

TEST_P(JobListTest, MapReduceProgressLines) {
    char text1[] =
        "MRJobs: ID=mr1 MAPPEND=1 MAPRUN=2 MAPDONE=3 REDUCERUN=1 MAPPROGRESS=40% "
        "REDUCEPROGRESS=5% ID=mr2 MAPDONE=1234567";
    extMsgEnt msg{};
    msg.msgId = 0;
    msg.desc = text1;
    extMsgEnt *msgs[] = {&msg};
    job.externalMsg = msgs;
    job.numExternalMsg = 1;
    job.status = JOB_STAT_RUN;
    const std::vector<std::string> l = lines(show(0, DISP_SHORT, QO2_MAPREDUCE));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0],
              "JOBID   OWNER    JOB_NAME   MR_JOBID   TOTAL(M/R) PEND(M/R) RUN(M/R) "
              "FINISHED(M/R) PROGRESS(M/R)");
    const std::string lead = "1234    zqvnosuc sleep     ";
    EXPECT_EQ(l[1], lead + " mr1            6/1       1/0       2/1        3/0         40%/5%");
    EXPECT_EQ(l[2], std::string(lead.size(), ' ') +
                        " mr2        1234*/0       0/0       0/0   12345*/0          0%/0%");
    // A job without MapReduce messages is listed in the plain layout.
    job.numExternalMsg = 0;
    setDisplay(&DisplayOptions::noHeaderFlag, 1);
    EXPECT_EQ(lines(show(0, DISP_SHORT, QO2_MAPREDUCE)).size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Streams, JobListTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return info.param ? "OwnBlock" : "Stream";
                         });

// The joined host text in every room from none to more than enough: the
// room holds the text's first bytes, and the whole text's length comes back
// whatever the room.
TEST(JoinHostNames, EveryRoomHoldsTheTextsStart) {
    char a[] = "alpha", b[] = "b", c[] = "gamma";
    char *list[] = {a, nullptr, b, c};
    const struct {
        const char *first;
        int count;
        std::string whole;
    } cases[] = {
        {"2*alpha", 4, "2*alpha::b:gamma"}, {a, 1, "alpha"}, {nullptr, 2, ":"}, {"", 0, ""}};
    for (const auto &k : cases) {
        for (std::size_t room = 0; room <= k.whole.size() + 2; ++room) {
            SCOPED_TRACE(k.whole + " in " + std::to_string(room));
            std::string out(room + 1, '#');
            EXPECT_EQ(joinHostNames(room > 0 ? out.data() : nullptr, room, k.first, list, k.count),
                      k.whole.size());
            const std::size_t n = std::min(room, k.whole.size());
            EXPECT_EQ(out.substr(0, n), k.whole.substr(0, n));
            EXPECT_EQ(out.substr(n), std::string(room + 1 - n, '#'));  // nothing past it
        }
    }
}

TEST(FitNumberToWidth, Cases) {
    const struct {
        int value, width, right;
        const char *want;
    } cases[] = {
        {123456, 4, 0, "123*"}, {12, 4, 1, "  12"}, {12, 4, 0, "12  "},  {1234, 4, 1, "1234"},
        {-1, 4, 1, nullptr},    {5, 0, 0, nullptr}, {5, 73, 0, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.width));
        char buf[128];
        char *got = fitNumberToWidth(c.value, c.width, buf, c.right);
        if (c.want == nullptr)
            EXPECT_EQ(got, nullptr);
        else
            EXPECT_STREQ(got, c.want);
    }
    char buf[80];
    ASSERT_NE(fitNumberToWidth(5, 72, buf, 1), nullptr);  // 71 blanks still fit
    EXPECT_EQ(std::string(buf), std::string(71, ' ') + "5");
    EXPECT_EQ(fitNumberToWidth(5, 4, nullptr, 0), nullptr);
}

TEST(TextServices, ReplaceAndTrim) {
    const struct {
        const char *text, *oldText, *newText;
        int result;
        const char *after;
    } cases[] = {
        {"a%Jb%J", "%J", "12", 1, "a12b12"},
        {"%J%J%J", "%J", "JJ", 1, "JJJJJJ"},  // found again after each replacement
        {"abc", "b", "xy", 0, "abc"},
        {"abc", "", "", 0, "abc"},
        {"abc", "b", "b", 1, "abc"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        std::string t = c.text;
        EXPECT_EQ(replaceSameLength(t.data(), c.oldText, c.newText), c.result);
        EXPECT_STREQ(t.c_str(), c.after);
    }
    EXPECT_EQ(replaceSameLength(nullptr, "a", "b"), 0);

    char both[] = " \t\r\n text \v\f\n";
    char lead[] = "\n\n lead ";
    char trail[] = " trail\t\t";
    char blank[] = " \t ";
    trimSpace(both);
    trimLeadingSpace(lead);
    trimTrailingSpace(trail);
    trimSpace(blank);
    EXPECT_STREQ(both, "text");
    EXPECT_STREQ(lead, "lead ");
    EXPECT_STREQ(trail, " trail");
    EXPECT_STREQ(blank, "");
}

TEST(TextServices, CompareMsgNoIsAConsistentOrder) {
    EXPECT_EQ(compareMsgNo(2, 1), 1);
    EXPECT_EQ(compareMsgNo(1, 2), -1);
    EXPECT_EQ(compareMsgNo(3, 3), 0);
    // Many equal numbers: a strict ordering sorts them without fault.
    std::vector<int> numbers;
    for (int i = 0; i < 200; ++i) numbers.push_back(i % 3);
    std::sort(numbers.begin(), numbers.end(), [](int a, int b) { return compareMsgNo(a, b) < 0; });
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
    std::vector<int> q = {5, 3, 3, 9, -1};
    std::qsort(q.data(), q.size(), sizeof(int), [](const void *a, const void *b) {
        return compareMsgNo(*static_cast<const int *>(a), *static_cast<const int *>(b));
    });
    EXPECT_EQ(q, (std::vector<int>{-1, 3, 3, 5, 9}));
}

TEST(MrProgressBounds, KeysAndValuesAtAndPastTheLimit) {
    const std::string at(111, '9'), past(112, '9');
    const std::string longKey(112, 'K');
    const struct {
        std::string text;
        int mapRun;
        const char *id;
    } cases[] = {
        {"MAPRUN=" + at.substr(0, 3) + " ID=" + std::string(111, 'i'), 999, nullptr},
        {"ID=x MAPRUN=" + past, 0, "x"},
        {"ID=y " + longKey + "=5 MAPRUN=4", 4, "y"},
        {"ID=z MAPRUN=2 " + longKey + std::string(500, 'v'), 2, "z"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        std::string text = c.text;
        mrProgressRec rec{};
        EXPECT_EQ(parseMrProgressText(text.data(), &rec), 0);
        EXPECT_EQ(rec.MAPRUN, c.mapRun);
        if (c.id != nullptr)
            EXPECT_STREQ(rec.ID, c.id);
        else
            EXPECT_EQ(std::strlen(rec.ID), 111u);
        std::free(rec.ID);
    }
}

TEST(CountMatchingNames, ClusterSuffixesAreLeftOutOnlyWhenStripped) {
    std::string first = "hostA@c2";
    char *list[] = {first.data(), const_cast<char *>("hosta"), const_cast<char *>("hostB")};
    EXPECT_EQ(countMatchingNames("hostA", list, 3, 1), 2);
    EXPECT_EQ(countMatchingNames("hostA", list, 3, 0), 1);
    EXPECT_EQ(countNameInList("hostA", list, 3, 1), 2);
    EXPECT_EQ(first, "hostA@c2");                           // the list is left as it was
    EXPECT_EQ(countMatchingNames("hostA", list, 1, 1), 1);  // only the first count entries
    EXPECT_EQ(countMatchingNames("hostA", nullptr, 3, 1), 0);
}

}  // namespace

namespace {

// The account name of a user unknown to the system is the name itself: the
// names of the listing, tried in turns that overflow the recent users and
// alike in their first eight bytes or in all but their last, each get their
// own, whatever name came before.
TEST(AccountName, EachNameGetsItsOwnThroughTheRecentUsers) {
    const std::vector<std::string> names = {
        "zqvnouser1", "zqvnouser2", "zqvnouse",   "zqvnous",   "zqvnouserA", "zqvnouser12",
        "z",          "zq",         "",           "zqvnouser", "zqvnouserB", "zqvnouserC",
        "zqvnouserD", "zqvnouserE", "zqvnouserF", "zqvnouserG"};
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Forwards, backwards and by a stride, so that each name follows
            // others that start like it.
            const std::size_t at = round == 0   ? i
                                   : round == 1 ? names.size() - 1 - i
                                                : (i * 5) % names.size();
            EXPECT_EQ(accountName(names[at].c_str()), names[at]) << round;
        }
    EXPECT_EQ(accountName(nullptr), "");
}

// A name is its bytes up to its terminator, wherever it lies and whatever
// follows it: names against a page's end, names with bytes above 0x7f or
// of value 1 (which a word's zero test must not take for a terminator),
// and the same name with other bytes behind its terminator.
TEST(AccountName, ANameIsItsBytesUpToItsTerminator) {
    PageEndTexts page;
    ASSERT_TRUE(page.ok());
    const std::vector<std::string> names = {"zqv\x80",
                                            "zqv\x01\x80x",
                                            "\xff\xff\xff\xff\xff\xff\xff",
                                            "\xff\xff\xff\xff\xff\xff\xff\xff",
                                            "\xff\xff\xff\xff\xff\xff\xff\xffz",
                                            "zqv\x01",
                                            "zqvnouse",
                                            "zqvnouser"};
    for (int round = 0; round < 2; ++round)
        for (const std::string &n : names)
            for (std::size_t gap : {0, 1, 3, 8, 20}) {
                SCOPED_TRACE(std::to_string(round) + " " + n + " " + std::to_string(gap));
                EXPECT_EQ(accountName(page.put(n, gap)), n);
            }
    // The same name, then a longer one it starts, then the same again,
    // each with other bytes behind the terminator in its word.
    char buffer[3][16] = {"zqvab\0XYZ", "zqvab\0\x01\x01", "zqvab\0\0\0"};
    for (char *b : buffer) EXPECT_EQ(accountName(b), "zqvab");
    EXPECT_EQ(accountName("zqvab\x01"), "zqvab\x01");
    for (char *b : buffer) EXPECT_EQ(accountName(b), "zqvab");
}

}  // namespace
