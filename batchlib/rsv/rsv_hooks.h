// The hook table through which the reservation tables reach the daemon that
// hosts them: memory, string copies, jobs, host data, official host names,
// the reservation name table, the reservation limit and the queue check.
#pragma once

#include <cstddef>
#include <cstdint>

struct hTab;
struct RsvEnt;
struct rsvAddReq;

// What the library reads of the daemon's host data.
struct RsvHostData {
    int maxJobs;  // slot limit (MXJ); 2147483647: the processor count serves
    int numCPUs;
    int hStatus;  // bit 0x10000: unavailable
    int flags;    // bit 0x40: unavailable; bit 0x80000000 clear: a local host
    int flags2;   // bit 0x20: a remote host
};

// What the library reads of a daemon job record.
struct RsvJobData {
    int jStatus;  // job status bits (0x1 PEND ... 0x40 DONE)
    int numExecHosts;
    RsvHostData **execHosts;
    int rsvMark;  // reservation mark word
};

// The ten slots, in order; slots 1 and 3 are the daemon's own and never
// called by the library.
struct RsvHooks {
    void (*reserved1)();
    void *(*alloc)(std::size_t count, std::size_t size, const char *tag);  // zero-filled
    void (*reserved3)();
    char *(*strDup)(const char *text);
    RsvJobData *(*getJob)(std::int64_t jobKey);
    RsvHostData *(*getHostData)(const char *host);
    char *(*officialName)(const char *host);  // new copy, or null for an unknown host
    hTab *(*nameTable)();
    int (*rsvLimit)();
    int (*queueExists)(const char *queue);
};

// Copies the slots into the library's table.
void Rsv_setHooks(const RsvHooks *hooks);
// The library's table.
RsvHooks *Rsv_getHooks();

// ---- Helpers shared by the reservation tables ----

// A zero-filled block of count elements through the allocation hook (calloc
// when the daemon set none); blocks are released with free.
void *rsvAlloc(std::size_t count, std::size_t size, const char *tag);
// A copy through the string copy hook (strdup when none); null for null.
char *rsvStrDup(const char *text);
// The daemon's host data, or null (also when the daemon set no lookup).
RsvHostData *rsvHostData(const char *host);
// The daemon's job record, or null.
RsvJobData *rsvJobData(std::int64_t jobKey);
// A new official name of the host, or null when it is not a known host.
char *rsvOfficialName(const char *host);
// The host's slot limit: MXJ, or the processor count when MXJ is the
// largest int.
int rsvHostSlots(const RsvHostData *hd);
// The configured reservation limit; below 1 or above 10000 counts as 100.
int rsvLimit();
// Whether the reservation (or, for a new one, the request) books whole
// hosts: not a system reservation and its unit "host" in any case.
bool rsvIsHostRsv(const RsvEnt *ent);
bool rsvReqIsHostRsv(const rsvAddReq *req);
// Whether the id contains "@" (a reservation the daemon keeps for another
// cluster: never written to the reservation file).
bool rsvIdIsRemote(const char *rsvId);
// Replaces *text by a copy of value (null stays null); false when the copy
// fails (*text then unchanged).
bool rsvSetText(char **text, const char *value);
// Whether the LC_ADVRSV (or, with trace, also LC_TRACE) log class is on.
bool rsvDebugOn(bool trace = false);
