// Test tool: a fake hosting daemon behind the reservation hook table, with
// hosts, jobs, official names, the name table, the reservation limit, the
// queues, an allocation hook that can be told to fail, and a fixed clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include "baselib/runtime/hash_table.h"
#include "batchlib/rsv/rsv_hooks.h"

namespace fakes {

class RsvFakeDaemon {
  public:
    RsvFakeDaemon();
    ~RsvFakeDaemon();
    RsvFakeDaemon(const RsvFakeDaemon &) = delete;
    RsvFakeDaemon &operator=(const RsvFakeDaemon &) = delete;

    // A host known by its name (and any aliases given later).
    RsvHostData &addHost(const std::string &name, int maxJobs, int numCPUs = 8);
    void removeHost(const std::string &name);
    void addAlias(const std::string &alias, const std::string &official);
    RsvJobData &addJob(std::int64_t id, int status);

    // The allocation hook fails from the nth call (1 = the next) on whose
    // tag equals tag (any tag when empty); 0 stops failing.
    void failAllocation(int nth, const std::string &tag = "");
    // String copies fail from the nth call on; 0 stops failing.
    void failStrDup(int nth);
    // Copies of this text fail ("" stops failing).
    void failStrDupOf(const std::string &text) { failDupText_ = text; }
    long allocations() const { return allocs_; }

    // Fixes the clock of the calendar and reservation code (each daemon
    // starts at Wed 1 Jan 2025 12:00 UTC).
    static void setNow(std::time_t t);

    int limit = 0;
    std::set<std::string> queues;
    hTab nameTable{};
    std::map<std::string, RsvHostData> hosts;
    std::map<std::string, std::string> aliases;
    std::map<std::int64_t, RsvJobData> jobs;

  private:
    static void *alloc(std::size_t count, std::size_t size, const char *tag);
    static char *strDup(const char *text);
    static RsvJobData *getJob(std::int64_t key);
    static RsvHostData *getHost(const char *name);
    static char *official(const char *name);
    static hTab *names();
    static int rsvLimitOf();
    static int queueExists(const char *queue);
    static std::time_t clock();

    int failAllocAt_ = 0;
    std::string failTag_;
    int tagCalls_ = 0;
    int failDupAt_ = 0;
    int dupCalls_ = 0;
    std::string failDupText_;
    long allocs_ = 0;
    void *savedClock_ = nullptr;
};

}  // namespace fakes
