// Defaults, copies and release of the reader's records.  Only the host
// record's calls that the host-type tables need are here so far; the rest
// is completed later.
#pragma once

#include "batchlib/codec/host_info_xdr.h"

// Sets the host record's defaults: no name, limits and marks INT_MAX, the
// CPU factor and EXIT_RATE 2147483648.0, no thresholds.  Null is ignored.
void initHostInfoEnt(hostInfoEnt *host);

// Makes target a copy of source with its own name (a null name becomes
// ""), thresholds, window, text figure and AFFINITY texts; the network
// entries, marks, figures, topology and GPU data are not copied.  0, or -1
// with zjqerrno 55 (target then holds nothing of its own).
int copyHostInfo(hostInfoEnt *target, const hostInfoEnt *source);

// Frees what copyHostInfo gave a record and nulls each member.
void freeHostInfoEnt(hostInfoEnt *host);

struct userInfoEnt;
struct usersFileConf;
struct hostsFileConf;

// Frees a user record's members and the record block.
void freeUserInfoEntPtr(userInfoEnt *user);

// Keeps (mode non-zero; a null record forgets it) or applies (mode 0) the
// "default" host record.  0, or -1.
int assignHostDefaultValue(hostInfoEnt *host, int mode);

// Substitutes the "default" user for a users file that was never read.
// 0, or -1.
int setDefaultUser();

// Prepare the users or hosts result record for a read (allocated once,
// emptied with its members later) and empty the reader's tables.  0, or -1
// with zjqerrno 97.
int handleUserMem();
int handleHostMem();

// Free the result arrays (the records' members too with withMembers) and
// set the counts to 0.
void freeUsersFileConf(usersFileConf *conf, int withMembers);
void freeHostsFileConf(hostsFileConf *conf, int withMembers);

// Empty the reader's tables, freeing each record block (its members too
// with withMembers).
void freeUserTables(int withMembers);
void freeHostTables(int withMembers);
