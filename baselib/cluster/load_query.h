// Load queries to the load-information daemon (request 2), the load-adjust
// request (request 3) and the lookups of the GPU load-index names.
//
// The host entries and index names a query returns are library-owned and
// stay valid until the next load query decodes its reply.  Single-threaded,
// process-wide state.
#pragma once

#include "baselib/cluster/hxd_request.h"
#include "baselib/cluster/record_xdr.h"

// Option bits the load queries act on themselves; the others travel to the
// daemon unchanged.
constexpr int LOAD_OPT_EXACT = 0x1;             // exactly the wanted number of hosts
constexpr int LOAD_OPT_LOCAL_ONLY = 0x40000;    // the local host alone, from the local daemon
constexpr int LOAD_OPT_SKIP_UNKNOWN = 0x80000;  // report and skip unknown host names

// Load of the hosts that satisfy resReq (null: any) or of the hosts and
// clusters of hostList (listSize names).  *numHosts (null counts as 1) is the
// number wanted, 0 for all, and returns the number of entries.  *indxList is
// required: a null-terminated list of the load indices to report, or null
// for all; it returns the reply's index names.  The entries, or null with
// qwzerrno set.
hostLoadEnt *qwz_loadinfo(const char *resReq, int *numHosts, int options, const char *fromHost,
                          char **hostList, int listSize, char ***indxList);
// qwz_loadinfo without host list and without index names.
hostLoadEnt *qwz_loadquery(const char *resReq, int *numHosts, int options, const char *fromHost);
// qwz_loadinfo without index names.
hostLoadEnt *qwz_loadofhosts(const char *resReq, int *numHosts, int options, const char *fromHost,
                             char **hostList, int listSize);

// Sends the prepared request as request 2 (slot 0 of preferredHosts is
// filled here and the array released afterwards).  The entries with the
// count in *numHosts and the index names in *indxList, or null.
hostLoadEnt *loadinfo_(const char *resReq, decisionReq *req, const char *fromHost, int *numHosts,
                       char ***indxList);

// Tells the daemon about tasks placed on hosts.  Host names are replaced in
// place by their official names and negative task counts by 0.  0 or -1.
int qwz_loadadj(const char *resReq, placeEnt *placeInfo, int listSize);

// The load-over-stream switch: every load query goes by stream once set.
void setHxdLoadOverTcp_();
int isHxdLoadOverTcp_();

// The names joined, each followed by ':', in a library-owned buffer replaced
// by the next call; null with qwzerrno 23 (or 3 for a null list).
const char *joinIndexNames_(char **names);

// The row of the GPU load-index name table the name matches, or -1.
int findGpuIndexName_(const char *name);
// 1 when the name is a GPU load index (*perGpu, when given, set to 1 for a
// per-GPU index and 0 otherwise), else 0.
int isGpuLoadIndex_(const char *name, int *perGpu);
// 2 when the matched row is a per-GPU index, 0 otherwise or without match.
int gpuLoadIndexKind_(const char *name);

// Forgets the switch and the joined-name buffer (for tests).
void resetLoadQueryState_();
