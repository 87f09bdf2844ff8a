// The host information query (opcode 5) and the remote-cluster information
// queries (opcode 24), with the copy and release helpers of their records.
// Returned records live in library storage until the next call of the same
// kind.
#pragma once

#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/remote_cluster_info_xdr.h"

// Request option bits of the host query.
constexpr int HOST_QUERY_LOCAL_NAME = 0x80;        // the local host name travels after the names
constexpr int HOST_QUERY_RES_REQ = 0x200;          // a resource requirement is given
constexpr int HOST_QUERY_NOT_INTERACTIVE = 0x800;  // the caller's: non-interactive authentication
// Longest host name sent to the master.
constexpr int HOST_QUERY_NAME_MAX = 62;

// What getHostInfoCore returns: the reply's entry array.  The caller frees
// the holder with free(); the entries stay the library's.
struct hostInfoHolder {
    hostInfoEnt *hostInfo;
};

// The batch view of the named hosts (condensed names are expanded; a name
// that is a known cluster asks that cluster's master for all its hosts), of
// all hosts for no names.  *numHosts: in the number of names, out the
// number of entries, or -1 after a bad name (the master's, or one that does
// not expand), or the index of a name too long to send.  Null with zjqerrno
// set on failure.
hostInfoEnt *zjq_hostinfo(char **hosts, int *numHosts, char *resReq, int options);
hostInfoHolder *getHostInfoCore(char **hosts, int *numHosts, char *resReq, int options);
// zjq_hostinfo without a resource requirement and with options 0.
hostInfoEnt *getHostInfoPlain(char **hosts, int *numHosts);

// The remote clusters the master knows (all for no names).  Null with the
// count 0 on a reply code other than 0; null with qwzerrno 3 for a count
// without names.
rmbCluInfoEnt *getRemoteClusterInfo(int *numClusters, char **clusters, int count);
// The same with the extension the reply carries from version 11: a new
// record (the caller frees it with free(); the entries stay the library's).
struct rmbCluInfoExtResult {
    rmbCluInfoEnt *clusters;
    rmbCluInfoExt ext;
};
rmbCluInfoExtResult *getRemoteClusterInfoExt(int *numClusters, char **clusters, int count,
                                             int options);
rmbCluInfoExtResult *getRemoteClusterInfoExtPlain(int *numClusters, char **clusters, int count);

// dst becomes src with its own copies of the name (name, or src's for
// null), of the thresholds and of the text figure (the last two when src
// has load indices).  0, or -1 with zjqerrno 55.
int copyHostInfo(hostInfoEnt *dst, const hostInfoEnt *src, const char *name);

// Releases what the reply decoder allocates per entry: the text figure, the
// network entries, the affinity text and the topology tree.
void freeHostInfoEntExtras(hostInfoEnt *ent);
