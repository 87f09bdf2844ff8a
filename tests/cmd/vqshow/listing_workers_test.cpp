// The listing's worker processes, over packets made in memory: every row
// comes out once and in the reply's order, whichever process printed it;
// a record that fails, logs, writes on stderr, crashes its worker or prints
// too much is done again here, and a read that fails ends the listing after
// the rows before it.
#include "cmd/vqshow/listing_workers.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/xdr/header.h"
#include "batchlib/transport/server_conn.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/log_capture.h"

namespace {

// What a record does when its step runs in a worker (or anywhere).
enum class Odd { None, Fail, Log, Stderr, Crash, Huge, FailInWorker };

struct Source {
    long count = 0;
    long next = 0;
    long readFailsAt = -1;  // the read of this packet fails
    long bigAt = -1;        // this packet's body is longer than a slot
    long oddAt = -1;
    Odd odd = Odd::None;
    pid_t parent = 0;
    std::string body;
    long stepsWithFailedRead = 0;
    bool runs = false;  // packets also come in runs, as they came on the wire
    long runCalls = 0;
    long inRuns = 0;  // packets given in runs
};

Source source;

// Header words vary every 700 packets, so the chunks carry them anew.
std::uint32_t checkWordOf(long i) {
    return static_cast<std::uint32_t>(i / 700 + 1);
}

int readPacket(char **packet, ZQVHeader *hdr) {
    Source &s = source;
    if (s.next == s.readFailsAt || s.next >= s.count)
        return -1;
    const long i = s.next++;
    s.body = "record " + std::to_string(i);
    if (i == s.bigAt)
        s.body.resize(3 * 1024 * 1024, 'x');
    *hdr = ZQVHeader{};
    hdr->opcode = 91;
    hdr->version = 34;
    hdr->length = static_cast<std::uint32_t>(s.body.size());
    hdr->checkSum = checkWordOf(i);
    hdr->checkBlock[0] = static_cast<unsigned char>(i / 1000);
    const long remaining = s.count - 1 - i;
    hdr->reserved1 = static_cast<std::uint32_t>(remaining);
    *packet = s.body.data();
    return static_cast<int>(remaining);
}

// A packet as the wire has it: the header's four words big-endian, then
// the body.
void putWord(char *at, std::uint32_t w) {
    for (int k = 0; k < 4; k++) at[k] = static_cast<char>(w >> (24 - 8 * k));
}

// Runs of the packets readPacket would give next, as the reply's bytes
// hold them.  A run never starts a group of packets whose header's other
// words change (those come from the one-by-one read, as they would when
// the run's take leaves such a packet to the general read), and every
// third call gives none, so runs and single reads take turns.
int readRun(char *into, int maxBytes, int *count, int *lastAt) {
    Source &s = source;
    *count = 0;
    if (++s.runCalls % 3 == 0)
        return 0;
    int bytes = 0;
    while (s.next < s.count && s.next != s.readFailsAt && s.next != s.bigAt && s.next % 700 != 0 &&
           s.next % 1000 != 0 && *count < 37) {
        const long i = s.next;
        const std::string body = "record " + std::to_string(i);
        const int size = 16 + static_cast<int>(body.size());
        if (bytes + size > maxBytes)
            break;
        char *at = into + bytes;
        putWord(at, 91u << 16);
        putWord(at + 4, 34u << 24);
        putWord(at + 8, static_cast<std::uint32_t>(body.size()));
        // The codec's mark, which the read takes off the count.
        putWord(at + 12, ZQV_HDR_CURRENT | static_cast<std::uint32_t>(s.count - 1 - i));
        std::memcpy(at + 16, body.data(), body.size());
        *lastAt = bytes;
        bytes += size;
        ++*count;
        s.next++;
        s.inRuns++;
    }
    return bytes;
}

int stepRecord(void *, int remaining, char *packet, const ZQVHeader &hdr, int *more) {
    Source &s = source;
    *more = 0;
    if (remaining < 0) {
        s.stepsWithFailedRead++;
        return -1;
    }
    const long i = std::strtol(std::string(packet, hdr.length).c_str() + 7, nullptr, 10);
    const bool inWorker = getpid() != s.parent;
    if (hdr.checkSum != checkWordOf(i) || hdr.checkBlock[0] != i / 1000 || hdr.opcode != 91 ||
        static_cast<long>(hdr.reserved1) != remaining) {
        std::printf("bad header at %ld\n", i);
        return 1;
    }
    if (i == s.oddAt) {
        switch (s.odd) {
            case Odd::Fail:
                return -1;
            case Odd::FailInWorker:
                if (inWorker)
                    return -1;
                break;
            case Odd::Log:
                logMessage(LOG_ERR, "%s: record %ld", "stepRecord", i);
                break;
            case Odd::Stderr:
                std::fputs("a note\n", stderr);
                break;
            case Odd::Crash:
                if (inWorker)
                    std::abort();
                break;
            case Odd::Huge:
                for (int k = 0; k < 18 * 1024; k++)
                    std::fputs(std::string(1023, 'h').append("\n").c_str(), stdout);
                break;
            case Odd::None:
                break;
        }
    }
    *more = remaining;
    std::printf("row %ld %c\n", i, inWorker ? 'w' : 'p');
    return i % 5 == 4 ? 0 : 1;  // every fifth record is passed over
}

struct Listed {
    int rc = 0;
    long printed = 0;
    std::vector<std::string> rows;  // "row N" lines without the marker
    std::string markers;            // the process of each: w or p
    long byWorkers = 0;
    long huge = 0;
    std::string others;  // any other line
    long lastByWorker = -1;
};

// Lists the source with the workers, then (as the command does when told
// to) the rest alone, with stdout in a file.  A file opened to append takes
// no bytes passed on from another file: the workers' rows then go through
// stdout's buffer.
Listed listAll(int workers, bool appending = false) {
    TempDir dir;
    const std::string path = dir.path() + "/out";
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    FILE *f = std::fopen(path.c_str(), appending ? "a+" : "w+");
    dup2(fileno(f), STDOUT_FILENO);
    Listed l;
    int more = 1;
    const qpath::RecordListing listing{stepRecord,
                                       nullptr,
                                       readPacket,
                                       nullptr,
                                       source.runs ? readRun : nullptr,
                                       source.runs ? keptRunPacket : nullptr};
    l.rc = qpath::listInWorkers(workers, listing, &l.printed, &more);
    while (l.rc == 0 && more > 0) {
        char *packet = nullptr;
        ZQVHeader hdr{};
        const int remaining = readPacket(&packet, &hdr);
        const int rc = stepRecord(nullptr, remaining, packet, hdr, &more);
        if (rc < 0) {
            l.rc = -1;
            break;
        }
        l.printed += rc;
    }
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::rewind(f);
    char line[2048];
    while (std::fgets(line, sizeof line, f) != nullptr) {
        std::string text(line);
        if (text.rfind("row ", 0) == 0 && text.size() > 3) {
            const bool w = text[text.size() - 2] == 'w';
            l.rows.push_back(text.substr(0, text.size() - 3));
            l.markers += text[text.size() - 2];
            if (w) {
                l.byWorkers++;
                l.lastByWorker = static_cast<long>(l.rows.size()) - 1;
            }
        } else if (text.size() == 1024 && text[0] == 'h') {
            l.huge++;
        } else {
            l.others += text;
        }
    }
    std::fclose(f);
    return l;
}

std::vector<std::string> rowsUpTo(long end) {
    std::vector<std::string> rows;
    for (long i = 0; i < end; i++) rows.push_back("row " + std::to_string(i));
    return rows;
}

long printedUpTo(long end) {
    return end - end / 5;
}

// How the tests' packets come: one by one, or also in runs.
constexpr bool kReadings[] = {false, true};

void reset(long count, bool runs) {
    // A write to a worker that has ended must not end this process.
    signal(SIGPIPE, SIG_DFL);
    source = Source{};
    source.count = count;
    source.parent = getpid();
    source.runs = runs;
}

bool twoProcessors() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) >= 2;
}

constexpr long kRecords = 20000;

TEST(ListingInWorkers, EveryRowOnceInOrderFromTheWorkers) {
    for (const bool runs : kReadings)
        for (int workers : {1, 3})
            for (const bool appending : {false, true}) {
                SCOPED_TRACE(std::to_string(workers) + (runs ? " workers, runs" : " workers") +
                             (appending ? ", appending" : ""));
                reset(kRecords, runs);
                const Listed l = listAll(workers, appending);
                EXPECT_EQ(l.rc, 1);
                EXPECT_EQ(l.rows, rowsUpTo(kRecords));
                EXPECT_EQ(l.printed, printedUpTo(kRecords));
                EXPECT_EQ(l.others, "");
                // Past the first chunk, the workers print.
                EXPECT_GT(l.byWorkers, kRecords / 2);
            }
}

TEST(ListingInWorkers, ARecordThatDoesMoreThanPrintIsDoneHereAndTheRestAlone) {
    struct Case {
        const char *name;
        Odd odd;
    };
    const Case cases[] = {
        {"a line logged", Odd::Log},
        {"a note on stderr", Odd::Stderr},
        {"the worker crashed", Odd::Crash},
        {"rows too long for the chunk's room", Odd::Huge},
        {"a failure in the worker only", Odd::FailInWorker},
    };
    // Long enough that chunks remain to be handed out after the odd one.
    constexpr long kMany = 100000;
    for (const bool runs : kReadings)
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name + std::string(runs ? ", runs" : ""));
            reset(kMany, runs);
            source.odd = c.odd;
            source.oddAt = 9001;
            LogCapture log;
            const Listed l = listAll(3);
            long logged = 0;
            for (const auto &line : LogCapture::lines())
                logged += line.second.find("stepRecord: record 9001") != std::string::npos;
            // Once, from here: the worker's line was held back.
            EXPECT_EQ(logged, c.odd == Odd::Log ? 1 : 0);
            EXPECT_EQ(l.rc, 0);
            EXPECT_EQ(l.rows, rowsUpTo(kMany));
            EXPECT_EQ(l.printed, printedUpTo(kMany));
            EXPECT_EQ(l.others, "");
            EXPECT_EQ(l.huge, c.odd == Odd::Huge ? 18 * 1024 : 0);
            // The odd record, and the records not yet handed out when it came
            // back, came from this process.
            EXPECT_EQ(l.markers.at(9001), 'p');
            EXPECT_EQ(l.markers.back(), 'p');
            EXPECT_GT(l.byWorkers, 0);
        }
}

TEST(ListingInWorkers, AFailedStepOrReadEndsTheListingAfterTheRowsBefore) {
    for (const bool runs : kReadings) {
        SCOPED_TRACE(runs ? "runs" : "one by one");
        reset(kRecords, runs);
        source.odd = Odd::Fail;
        source.oddAt = 12345;
        Listed l = listAll(3);
        EXPECT_EQ(l.rc, -1);
        EXPECT_EQ(l.rows, rowsUpTo(12345));
        EXPECT_EQ(l.printed, printedUpTo(12345));

        reset(kRecords, runs);
        source.readFailsAt = 15000;
        l = listAll(3);
        EXPECT_EQ(l.rc, -1);
        EXPECT_EQ(l.rows, rowsUpTo(15000));
        // The failed read went to the step, as the plain loop's fetch takes it.
        EXPECT_EQ(source.stepsWithFailedRead, 1);
    }
}

TEST(ListingInWorkers, APacketLongerThanASlotIsListedHereInItsPlace) {
    for (const bool runs : kReadings) {
        SCOPED_TRACE(runs ? "runs" : "one by one");
        reset(kRecords, runs);
        source.bigAt = 7000;
        const Listed l = listAll(2);
        EXPECT_EQ(l.rc, 1);
        EXPECT_EQ(l.rows, rowsUpTo(kRecords));
        EXPECT_GT(l.byWorkers, kRecords / 2);
    }
}

TEST(ListingInWorkers, OneProcessorOrAShortReplyListsAlone) {
    EXPECT_EQ(qpath::listingWorkerCount(100), 0);
    if (!twoProcessors())
        GTEST_SKIP() << "one processor";
    EXPECT_GE(qpath::listingWorkerCount(1000000), 1);
    cpu_set_t saved, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; cpu++) {
        if (CPU_ISSET(cpu, &saved)) {
            CPU_SET(cpu, &one);
            break;
        }
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(qpath::listingWorkerCount(1000000), 0);
    sched_setaffinity(0, sizeof saved, &saved);
}

}  // namespace
