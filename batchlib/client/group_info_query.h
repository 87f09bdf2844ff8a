// The host group and user group information queries (opcode 7), plain and
// with the text the master sends in front of the groups, and the release of
// their replies.  Returned entries live in library storage until the next
// group call.
#pragma once

#include "batchlib/codec/group_info_str_xdr.h"
#include "batchlib/records/group_info.h"

// Request option bits of the group queries.
constexpr int GRP_QUERY_USER = 0x1;
constexpr int GRP_QUERY_HOST = 0x2;
constexpr int GRP_QUERY_ALL = 0x10;
constexpr int GRP_QUERY_WITH_TEXT = 0x1000;
constexpr int GRP_QUERY_ALL_REMOTE = 0x4000;
constexpr int GRP_QUERY_NOT_INTERACTIVE = 0x8000;
// The most names a group query takes.
constexpr int GRP_QUERY_MAX_NAMES = 4096;

// The named groups (all for no names; a name that is a known cluster asks
// that cluster's master for all its host groups).  *count: in the number of
// names (0 to 4096), out the number of entries.  Null with zjqerrno set;
// reply code 28 still returns the groups that exist.
groupInfoRec *zjq_hostgroupinfo(char **groups, int *count, int options);
groupInfoRec *zjq_usergroupinfo(char **groups, int *count, int options);
// Host groups; with GRP_QUERY_WITH_TEXT the reply's text is handed back as a
// new copy in *text (the caller frees it), and a reply without a text gives
// null and count 0.
groupInfoRec *zjq_hostgroupinfo_ext(char **groups, int *count, int options, char **text);

// Each entry's texts, share array and text list, then the entry array;
// count 0.  Null is ignored.
void freeGrpInfoReply(groupInfoReply *reply);
// freeGrpInfoReply on the groups, then the text.
void freeGrpInfoStrReply(groupInfoStrReply *reply);
