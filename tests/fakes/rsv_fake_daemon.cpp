#include "tests/fakes/rsv_fake_daemon.h"

#include <cstdlib>
#include <cstring>

#include "batchlib/records/rsv_entry.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ent.h"

namespace fakes {

namespace {
RsvFakeDaemon *rsvFakeCurrent = nullptr;
std::time_t rsvFakeNow = 0;
}  // namespace

RsvFakeDaemon::RsvFakeDaemon() {
    rsvFakeCurrent = this;
    h_initTab(&nameTable, 37);
    RsvHooks hooks{};
    hooks.alloc = alloc;
    hooks.strDup = strDup;
    hooks.getJob = getJob;
    hooks.getHostData = getHost;
    hooks.officialName = official;
    hooks.nameTable = names;
    hooks.rsvLimit = rsvLimitOf;
    hooks.queueExists = queueExists;
    Rsv_setHooks(&hooks);
    savedClock_ = reinterpret_cast<void *>(calSetClock(clock));
    setNow(1735732800);  // Wed 1 Jan 2025 12:00 UTC
}

RsvFakeDaemon::~RsvFakeDaemon() {
    hWalk walk{};
    for (hEnt *e = h_iterFirst_(&nameTable, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        RsvEnt *ent = static_cast<RsvEnt *>(e->data);
        RsvEnt_destroy(ent);
        std::free(ent);
        e->data = nullptr;
    }
    h_releaseTabKeepData_(&nameTable);
    Rsv_setHooks(nullptr);
    calSetClock(reinterpret_cast<calClockFn>(savedClock_));
    rsvFakeCurrent = nullptr;
}

RsvHostData &RsvFakeDaemon::addHost(const std::string &name, int maxJobs, int numCPUs) {
    RsvHostData &hd = hosts[name];
    hd = RsvHostData{maxJobs, numCPUs, 0, 0, 0};
    return hd;
}

void RsvFakeDaemon::removeHost(const std::string &name) {
    hosts.erase(name);
}

void RsvFakeDaemon::addAlias(const std::string &alias, const std::string &officialName) {
    aliases[alias] = officialName;
}

RsvJobData &RsvFakeDaemon::addJob(std::int64_t id, int status) {
    RsvJobData &job = jobs[id];
    job = RsvJobData{status, 0, nullptr, 0};
    return job;
}

void RsvFakeDaemon::failAllocation(int nth, const std::string &tag) {
    failAllocAt_ = nth;
    failTag_ = tag;
    tagCalls_ = 0;
}

void RsvFakeDaemon::failStrDup(int nth) {
    failDupAt_ = nth;
    dupCalls_ = 0;
}

void RsvFakeDaemon::setNow(std::time_t t) {
    rsvFakeNow = t;
}

void *RsvFakeDaemon::alloc(std::size_t count, std::size_t size, const char *tag) {
    RsvFakeDaemon *d = rsvFakeCurrent;
    d->allocs_++;
    if (d->failAllocAt_ > 0 &&
        (d->failTag_.empty() || d->failTag_ == (tag != nullptr ? tag : ""))) {
        if (++d->tagCalls_ >= d->failAllocAt_)
            return nullptr;
    }
    return std::calloc(count, size);
}

char *RsvFakeDaemon::strDup(const char *text) {
    RsvFakeDaemon *d = rsvFakeCurrent;
    if (d->failDupAt_ > 0 && ++d->dupCalls_ >= d->failDupAt_)
        return nullptr;
    if (!d->failDupText_.empty() && d->failDupText_ == text)
        return nullptr;
    return strdup(text);
}

RsvJobData *RsvFakeDaemon::getJob(std::int64_t key) {
    auto it = rsvFakeCurrent->jobs.find(key);
    return it != rsvFakeCurrent->jobs.end() ? &it->second : nullptr;
}

RsvHostData *RsvFakeDaemon::getHost(const char *name) {
    auto it = rsvFakeCurrent->hosts.find(name);
    return it != rsvFakeCurrent->hosts.end() ? &it->second : nullptr;
}

char *RsvFakeDaemon::official(const char *name) {
    auto a = rsvFakeCurrent->aliases.find(name);
    if (a != rsvFakeCurrent->aliases.end())
        return strdup(a->second.c_str());
    if (rsvFakeCurrent->hosts.count(name) != 0)
        return strdup(name);
    return nullptr;
}

hTab *RsvFakeDaemon::names() {
    return &rsvFakeCurrent->nameTable;
}

int RsvFakeDaemon::rsvLimitOf() {
    return rsvFakeCurrent->limit;
}

int RsvFakeDaemon::queueExists(const char *queue) {
    return rsvFakeCurrent->queues.count(queue) != 0;
}

std::time_t RsvFakeDaemon::clock() {
    return rsvFakeNow;
}

}  // namespace fakes
