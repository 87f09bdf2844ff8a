// The reader's user table: addUser of N distinct users followed by
// findUserEnt of each, for N from 1,000 to 50,000, with the name indexes on
// and off.  Beside it, the floor: the same names copied into blocks of the
// user record's size and freed, the allocation every addUser pays.  Medians
// of three runs each, printed per user; with the indexes the time per user
// stays flat as N grows, without them it grows with N (the lookups are
// linear, the whole run quadratic).
//
// The horizontal section reader over sections of up to 100,000 lines is
// bench_hvalues.
//
// Usage: bench_conf_tables [USERS ...]   (default: 1000 5000 10000 20000 50000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "bench/bench_timing.h"

namespace {

// Adds every user, then finds each; false when one is missed.
bool addAndFind(const std::vector<std::string> &names) {
    for (const std::string &n : names)
        if (!addUser(n.c_str(), 10, 1.0f, 20, 30, nullptr, 0, 0))
            return false;
    for (const std::string &n : names)
        if (findUserEnt(n.c_str()) == nullptr)
            return false;
    return true;
}

void floorRun(const std::vector<std::string> &names) {
    std::vector<void *> blocks;
    blocks.reserve(names.size() * 2);
    for (const std::string &n : names) {
        blocks.push_back(std::malloc(sizeof(userInfoEnt)));
        blocks.push_back(strdup(n.c_str()));
    }
    for (void *b : blocks) std::free(b);
}

}  // namespace

int main(int argc, char **argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; i++) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty())
        sizes = {1000, 5000, 10000, 20000, 50000};
    std::printf("%8s %16s %16s %14s %10s\n", "users", "indexed ns/user", "linear ns/user",
                "floor ns/user", "idx/floor");
    for (int n : sizes) {
        std::vector<std::string> names;
        for (int i = 0; i < n; i++) names.push_back("user" + std::to_string(i * 7919 % n));
        std::vector<double> indexed, linear, floor;
        for (int run = 0; run < 3; run++) {
            bool ok = true;
            enableNameIndexes(0);
            indexed.push_back(bench::seconds([&] { ok = addAndFind(names) && ok; }));
            freeUserTables(1);
            disableNameIndexes();
            linear.push_back(bench::seconds([&] { ok = addAndFind(names) && ok; }));
            freeUserTables(1);
            floor.push_back(bench::seconds([&] { floorRun(names); }));
            if (!ok) {
                std::fprintf(stderr, "bench_conf_tables: a user was not stored or found\n");
                return 1;
            }
        }
        const double i = bench::median(indexed) * 1e9 / n;
        const double l = bench::median(linear) * 1e9 / n;
        const double f = bench::median(floor) * 1e9 / n;
        std::printf("%8d %16.1f %16.1f %14.1f %10.2f\n", n, i, l, f, i / f);
    }
    return 0;
}
