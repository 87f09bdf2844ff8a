// Helpers of the reservation table tests: a table over the fake daemon,
// requests, and the slots of a host's planners.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_planner.h"
#include "batchlib/rsv/rsv_time_table.h"
#include "tests/fakes/rsv_fake_daemon.h"

namespace rsvtest {

// Wed 1 Jan 2025 12:00 UTC, the clock of the fake daemon.
constexpr long kNow = 1735732800;
constexpr long kDay = 86400;

// An add request whose texts the holder owns.
struct AddReq {
    explicit AddReq(std::vector<std::string> hostList, const std::string &window, int min, int max,
                    int options = 0x1, const std::string &unit = "") {
        hosts = std::move(hostList);
        windowText = window;
        unitText = unit;
        for (std::string &h : hosts) hostPtrs.push_back(h.data());
        req.options = options;
        req.name = userText.data();
        req.procRange = {min, max};
        req.numAskedHosts = static_cast<int>(hostPtrs.size());
        req.askedHosts = hostPtrs.data();
        req.timeWindow = windowText.data();
        req.rsvUnit = unitText.data();
        req.desc = descText.data();
        req.kvs = &kvs;
    }
    std::vector<std::string> hosts;
    std::vector<char *> hostPtrs;
    std::string windowText, unitText, userText = "alice", descText = "the desc";
    PKVPs kvs{};
    rsvAddReq req{};
};

class RsvTableTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        freeRsvIdTbl();
        fakes::RsvFakeDaemon::setNow(kNow);
        char dirTemplate[] = "/tmp/rsvtblXXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        dir = dirTemplate;
        tbl = RsvTimeTbl_new((dir + "/r.rsv").c_str());
    }
    void TearDown() override {
        RsvTimeTbl_destroy(tbl);
        freeRsvIdTbl();
        std::system(("rm -rf " + dir).c_str());
    }
    // The most slots reserved on the host in the window.
    int most(const std::string &host, const std::string &window, int recurring = 0) {
        int m = 0;
        ResPlannerList_walk(RsvTimeTbl_getPlannerList(tbl, host.c_str()), tbl, host.c_str(),
                            window.c_str(), recurring, slotMax, reinterpret_cast<std::intptr_t>(&m),
                            0, nullptr);
        return m;
    }
    // Every slot count of every planner of the host, as one text.
    std::string slotsOf(const std::string &host) {
        std::string s;
        linkedList *list = RsvTimeTbl_getPlannerList(tbl, host.c_str());
        for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw) {
            const ResPlanner *p = reinterpret_cast<const ResPlanner *>(e);
            s += "[" + std::to_string(p->week.sunday.mday) + "]";
            for (int d = 0; d < 7; d++)
                for (int i = 0; i < RSV_SLOTS_PER_DAY; i++)
                    if (p->slots[d][i].count != 0 || p->slots[d][i].exclusive != 0)
                        s += " " + std::to_string(d) + "." + std::to_string(i) + "=" +
                             std::to_string(p->slots[d][i].count) +
                             (p->slots[d][i].exclusive ? "x" : "");
        }
        return s;
    }
    std::string planners(const std::vector<std::string> &hosts) {
        std::string s;
        for (const std::string &h : hosts) s += h + ":" + slotsOf(h) + "\n";
        return s;
    }
    fakes::RsvFakeDaemon daemon;
    std::string dir;
    RsvTimeTbl *tbl = nullptr;
};

}  // namespace rsvtest
