// The reservation table of a daemon with 10,000 reservations over 1,000
// hosts (the fake hosting daemon of the tests): the text form written and
// read per entry, the restore of every entry at start, one rewrite of the
// reservation file, the reservable slots of every host over four weeks,
// and the calendar evaluation of *:*:mon over its four-year window.  Each
// figure is printed beside a floor measured in the same run; then the peak
// memory.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/rsv/cal_eval.h"
#include "batchlib/rsv/cal_expr.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_planner.h"
#include "batchlib/rsv/rsv_time_table.h"
#include "bench/bench_timing.h"
#include "bench/process_memory.h"
#include "tests/fakes/rsv_fake_daemon.h"

namespace {

constexpr int kHosts = 1000;
constexpr int kRsvs = 10000;
constexpr long kStart = 1735732800;  // Wed 1 Jan 2025 12:00 UTC, the fake's clock
constexpr long kWeek = 604800;

// Reservation i: two hosts, a two-hour window somewhere in the next four
// weeks; every tenth recurs every week instead.
std::string rsvLine(int i) {
    char line[512];
    const int h1 = (i * 7) % kHosts, h2 = (i * 13 + 1) % kHosts;
    const long b = kStart + 3600 + (static_cast<long>(i) * 2437) % (4 * kWeek - 3 * 3600);
    char window[64];
    if (i % 10 == 0)
        std::snprintf(window, sizeof window, "%d:%d:0-%d:%d:0", i % 7 + 1, i % 20, i % 7 + 1,
                      i % 20 + 2);
    else
        std::snprintf(window, sizeof window, "%ld-%ld", b, b + 7200);
    std::snprintf(line, sizeof line,
                  "10.108 1735689600 %d user%d#%d user%d %s 2 %d host%04d 1 host%04d 1 user%d "
                  "\"bench reservation %d\" 0 0 \"\" \"user%d\" 1 queues \"normal\"",
                  i % 10 == 0 ? 0x9 : 0x1, i % 500, i, i % 500, window, 1000 + i % 500, h1, h2,
                  i % 500, i, i % 500);
    return line;
}

}  // namespace

int main() {
    setenv("TZ", "UTC", 1);
    fakes::RsvFakeDaemon daemon;
    for (int h = 0; h < kHosts; h++) {
        char name[16];
        std::snprintf(name, sizeof name, "host%04d", h);
        daemon.addHost(name, 16);
    }
    std::vector<std::string> lines;
    for (int i = 0; i < kRsvs; i++) lines.push_back(rsvLine(i));

    // Text form: read every line, write every entry; floor: copying each line.
    std::vector<RsvEnt *> ents(kRsvs, nullptr);
    std::vector<double> readRuns;
    for (int r = 0; r < 3; r++) {
        for (RsvEnt *&e : ents) {
            if (e != nullptr) {
                RsvEnt_destroy(e);
                std::free(e);
            }
            e = nullptr;
        }
        readRuns.push_back(bench::seconds([&] {
            for (int i = 0; i < kRsvs; i++) ents[i] = RsvEnt_newByString(lines[i].c_str());
        }));
    }
    const double readTime = bench::median(readRuns);
    std::size_t bytes = 0;
    const double writeTime = bench::seconds([&] {
        for (RsvEnt *e : ents) {
            char *text = RsvEnt_ToString(e);
            bytes += std::strlen(text);
            std::free(text);
        }
    });
    const double copyFloor = bench::seconds([&] {
        for (const std::string &l : lines) {
            char *copy = strdup(l.c_str());
            bytes += std::strlen(copy);
            std::free(copy);
        }
    });
    std::printf(
        "text form: read %.2f us, write %.2f us per reservation (floor, a copy of the "
        "line: %.3f us; read %.0fx, write %.0fx)\n",
        readTime / kRsvs * 1e6, writeTime / kRsvs * 1e6, copyFloor / kRsvs * 1e6,
        readTime / copyFloor, writeTime / copyFloor);

    char dirTemplate[] = "/tmp/rsvbenchXXXXXX";
    if (mkdtemp(dirTemplate) == nullptr)
        return 1;
    const std::string dir = dirTemplate;
    RsvTimeTbl *tbl = RsvTimeTbl_new((dir + "/bench.rsv").c_str());
    const double restoreTime = bench::seconds([&] {
        for (RsvEnt *e : ents) RsvTimeTbl_restoreEntry(tbl, e);
    });
    std::printf("restore: %.2f us per reservation, %d reservations kept\n",
                restoreTime / kRsvs * 1e6, tbl->rsvTab.count);

    // One rewrite of the reservation and id files; floor: the same lines
    // written with fputs.
    const double logTime = bench::seconds([&] { RsvTimeTbl_logStat(tbl); });
    const double fputsFloor = bench::seconds([&] {
        FILE *fp = std::fopen((dir + "/floor.rsv").c_str(), "w");
        for (const std::string &l : lines) {
            std::fputs(l.c_str(), fp);
            std::fputc('\n', fp);
        }
        std::fclose(fp);
    });
    std::printf(
        "reservation file: %.1f ms for %d lines (floor, fputs of the lines: %.1f ms; "
        "%.1fx)\n",
        logTime * 1e3, kRsvs, fputsFloor * 1e3, logTime / fputsFloor);

    // The reservable slots of every host over four weeks.
    std::vector<std::string> hostNames;
    std::vector<char *> hostPtrs;
    for (int h = 0; h < kHosts; h++) {
        char name[16];
        std::snprintf(name, sizeof name, "host%04d", h);
        hostNames.push_back(name);
    }
    for (std::string &h : hostNames) hostPtrs.push_back(h.data());
    char window[64];
    std::snprintf(window, sizeof window, "%ld-%ld", kStart + 600, kStart + 4 * kWeek - 600);
    char unit[] = "";
    rsvAddReq req{};
    req.options = 0x1;
    req.procRange = {1, 1};
    req.numAskedHosts = kHosts;
    req.askedHosts = hostPtrs.data();
    req.timeWindow = window;
    req.rsvUnit = unit;
    int total = 0, n = 0;
    std::vector<double> runs;
    for (int r = 0; r < 3; r++)
        runs.push_back(bench::seconds([&] {
            ResAlloc *items = nullptr;
            total = RsvTimeTbl_getReservableAlloc(tbl, &req, &n, &items, nullptr);
            RsvAlloc_freeVector(&items, n);
        }));
    // The window touches five Sunday-to-Saturday weeks.
    int weeks = 0;
    std::free(RsvTimeWindow_getWeeks(window, &weeks));
    const double perHostWeek = bench::median(runs) / (kHosts * static_cast<double>(weeks));
    // Floor: one pass over the 1008 slots of each planner walked.
    std::vector<ResSlot> week(7 * RSV_SLOTS_PER_DAY);
    const double slotFloor = bench::seconds([&] {
        volatile int most = 0;
        for (int i = 0; i < kHosts * weeks; i++)
            for (const ResSlot &s : week) most = s.count > most ? s.count : most;
    });
    const double floorPer = slotFloor / (kHosts * static_cast<double>(weeks));
    std::printf(
        "reservable slots over 4 weeks (%d planner weeks): %.2f us per host-week, %d "
        "hosts, %d slots (floor, a scan of a week of slots: %.2f us; %.1fx)\n",
        weeks, perHostWeek * 1e6, n, total, floorPer * 1e6, perHostWeek / floorPer);

    calEntry entry{};
    entry.tree = calParse("*:*:mon", nullptr);
    int first = 0, last = 0, days = 0;
    constexpr int rounds = 100;
    const double evalTime = bench::seconds([&] {
        for (int i = 0; i < rounds; i++) {
            dateList *list = calEvalWindow(&entry, &first, &last);
            days = dateListCount(list);
            dateListFree(list);
        }
    });
    calExprFree(entry.tree);
    std::printf("calendar *:*:mon over %d-%d: %d days, %.1f us per evaluation\n", first, last, days,
                evalTime / rounds * 1e6);

    RsvTimeTbl_destroy(tbl);
    freeRsvIdTbl();
    std::system(("rm -rf " + dir).c_str());
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    std::printf("peak memory %ld KB (now %ld KB)\n", use.ru_maxrss, selfRssKb());
    return bytes > 0 ? 0 : 1;
}
