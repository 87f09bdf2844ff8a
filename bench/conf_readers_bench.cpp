// The users and hosts file readers over generated files: zjq_readuser on a
// User section of N users and a UserGroup section of 4,096 groups (three
// users each), zjq_readhost on a Host section of N hosts, a HostGroup
// section of 4,095 groups (three hosts each) and a HostPartition, for N
// from 1,000 to 50,000, with the name indexes on and off; and each file
// again without its group sections, which shows the User and Host rows
// alone.  Beside each, the floor: the same file's lines pulled through
// getNextLineConf alone.  Medians of three runs, printed per row (users or
// hosts plus groups); with the indexes the time per User or Host row should
// stay near flat as N grows, without them the lookups are linear and the
// time per row grows with N.  The group sections cost the same at every N:
// each group's name is looked for among the member words of every group
// before it.  Names are taken as given (no name-service lookups) and the
// options word is 0, so the accounts and hosts of the machine are never
// consulted.
//
// Usage: bench_conf_readers [N ...]   (default: 1000 5000 10000 20000 50000)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/conf/conf_cond.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "bench/bench_timing.h"
#include "tests/fakes/conf_driver.h"
#include "tests/fakes/log_capture.h"

namespace {

constexpr int USER_GROUPS = 4096;
constexpr int HOST_GROUPS = 4095;  // with the partition: the 4,096 the reader allows

std::string usersText(int n, int groups) {
    std::string t = "Begin User\nUSER_NAME MAX_JOBS\n";
    for (int i = 0; i < n; i++) t += "user" + std::to_string(i) + " 5\n";
    t += "End User\n";
    if (groups == 0)
        return t;
    t += "Begin UserGroup\nGROUP_NAME GROUP_MEMBER\n";
    for (int g = 0; g < groups; g++) {
        t += "ug" + std::to_string(g) + " (";
        for (int k = 0; k < 3; k++) t += " user" + std::to_string((g * 3 + k) % n);
        t += ")\n";
    }
    return t + "End UserGroup\n";
}

std::string hostsText(int n, int groups) {
    std::string t = "Begin Host\nHOST_NAME MXJ r1m\n";
    for (int i = 0; i < n; i++) t += "host" + std::to_string(i) + " 4 0.7/0.9\n";
    t += "End Host\n";
    if (groups == 0)
        return t;
    t += "Begin HostGroup\nGROUP_NAME GROUP_MEMBER\n";
    for (int g = 0; g < groups; g++) {
        t += "hg" + std::to_string(g) + " (";
        for (int k = 0; k < 3; k++) t += " host" + std::to_string((g * 3 + k) % n);
        t += ")\n";
    }
    return t + "End HostGroup\nBegin HostPartition\nHPART_NAME = p1\nHOSTS = hg0 hg1\n" +
           "USER_SHARES = [default, 1]\nEnd HostPartition\n";
}

void pullLines(parsedConf *conf) {
    conf->confhandle->curNode = conf->confhandle->rootNode;
    conf->confhandle->lineCount = 0;
    int lineNum = 0;
    while (getNextLineConf(conf, &lineNum, 1) != nullptr) {
    }
}

struct readerTimes {
    double indexed, linear, floor;
    int records;  // what the last read returned: users or hosts, plus groups
    int messages;
};

template <class Read>
readerTimes timeReader(parsedConf *conf, Read read) {
    std::vector<double> indexed, linear, floor;
    int records = -1;
    int messages = 0;
    for (int run = 0; run < 3; run++) {
        LogCapture capture;
        enableNameIndexes(1);
        indexed.push_back(bench::seconds([&] { records = read(); }));
        disableNameIndexes();
        messages = static_cast<int>(LogCapture::lines().size());
        if (run == 0)
            for (const auto &line : LogCapture::lines())
                std::fprintf(stderr, "  %s\n", line.second.c_str());
        LogCapture::lines().clear();
        linear.push_back(bench::seconds([&] { records = read(); }));
        LogCapture::lines().clear();
        floor.push_back(bench::seconds([&] { pullLines(conf); }));
    }
    return {bench::median(indexed), bench::median(linear), bench::median(floor), records, messages};
}

void printRow(const char *what, int n, int rows, const readerTimes &t) {
    const double per = 1e9 / rows;
    std::printf("%-6s %7d %8d %8d %9d %14.1f %14.1f %12.1f %9.2f %9.2f\n", what, n, rows, t.records,
                t.messages, t.indexed * per, t.linear * per, t.floor * per, t.indexed / t.floor,
                t.linear / t.indexed);
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 5000, 10000, 20000, 50000};
    ns_setNoLookup_();
    FakeCluster cluster;
    std::printf("%-6s %7s %8s %8s %9s %14s %14s %12s %9s %9s\n", "file", "N", "rows", "records",
                "messages", "indexed ns/row", "linear ns/row", "floor ns/row", "idx/floor",
                "lin/idx");
    for (int n : sizes) {
        if (n < 3)
            continue;
        for (bool withGroups : {true, false}) {
            const int ug = withGroups ? USER_GROUPS : 0;
            const int hg = withGroups ? HOST_GROUPS : 0;
            ConfText users(usersText(n, ug), "zjq.users");
            ConfText hosts(hostsText(n, hg), "zjq.hosts");
            if (users.conf() == nullptr || hosts.conf() == nullptr) {
                std::fprintf(stderr, "bench_conf_readers: cannot read the generated files\n");
                return 1;
            }
            const readerTimes u = timeReader(users.conf(), [&] {
                usersFileConf *r = zjq_readuser(users.conf(), 0, cluster.cluster());
                return r != nullptr ? r->numUsers + r->numUgroups : -1;
            });
            const readerTimes h = timeReader(hosts.conf(), [&] {
                hostsFileConf *r = zjq_readhost(hosts.conf(), cluster.info(), 0, cluster.cluster());
                return r != nullptr ? r->numHosts + r->numHgroups + r->numHparts : -1;
            });
            printRow(withGroups ? "users" : "U-only", n, n + ug, u);
            printRow(withGroups ? "hosts" : "H-only", n, n + (withGroups ? hg + 1 : 0), h);
            std::fflush(stdout);
        }
    }
    return 0;
}
