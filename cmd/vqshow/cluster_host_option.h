// A cluster named in vqshow's -m host list.
#pragma once

// When a word of the host list expands to a known cluster, each of the
// count entries of *clusters (one heap name per job ID) is replaced by a copy of that cluster's
// name and clusterNamedInHostList is raised.  Nothing happens without clusters or a host list; an
// expansion failure leaves everything as it was, with zjqerrno set.
void applyClusterHostOption(char ***clusters, int count, const char *hostList);

// 1 once applyClusterHostOption found a cluster in the host list.
extern int clusterNamedInHostList;
