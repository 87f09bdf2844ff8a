// Share lists: the fair-share USER_SHARES lists of user groups, host
// partitions and queues, "[owner, shares] [owner, shares] ...", parsed into
// owner names and share counts, and a user group's list stored in its record.
#pragma once

struct group;
struct groupInfoRec;

// Option bits of zjq_parseShares.  Any non-zero value classifies the owners
// (unknown names are reported, operating-system groups looked up).
constexpr int SHARES_ADD_UNIX_GROUPS = 0x02;  // OS groups become user groups; "grp@" expands
constexpr int SHARES_STRICT = 0x20;           // the first fault fails the parse, unlogged
constexpr int SHARES_CHECK_ONLY = 0x40;       // entries are checked, none produced
constexpr int SHARES_ALLOW_LONE_OTHERS = 0x80;
constexpr int SHARES_EMPTY_IS_MISSING = 0x100;  // an empty list is a missing value
constexpr int SHARES_EMPTY_QUIET = 0x200;       // an empty list is not logged
constexpr int SHARES_REPEAT_CATCH_ALL = 0x400;  // others/default repeatable; '@' kept
constexpr int SHARES_UNKNOWN_QUIET = 0x800;     // unknown owners are not reported

// The largest share count an entry may give.
constexpr int MAX_USER_SHARES = 2147483646;

// Set to 1 when an empty list produced the default entry; the queues reader
// clears it before parsing a queue's list.
extern int defaultSharesUsed;

// Parses a share list into *names and *shares, two new parallel arrays of the
// returned count (null when the count is 0), both owned by the caller, who
// frees each name and both arrays.  An empty or null text gives the single
// entry default with 1 share.  fileName, *lineNo and fileSuffix (printed
// right after the file name, e.g. " UserGroup") place the log lines.  When
// messageBuffer is not null, *messageBuffer is a heap text (null at first)
// that check-mode messages are appended to, one per line; the caller frees it.
// Returns the count (faulty entries are dropped and logged, zjqerrno 98), or
// -1 with zjqerrno 55 when memory runs out or, in strict mode, at the first
// fault; nothing is returned then.
int zjq_parseShares(const char *text, const char *fileName, const int *lineNo, char ***names,
                    int **shares, const char *fileSuffix, char **messageBuffer, int options);

// Parses text as the USER_SHARES of group and stores the entries as its share
// count and array (replacing any it had).  1 when stored (possibly none); 0
// on failure: zjqerrno 55 when memory runs out or the parse fails, 98 when
// the group names itself, which drops all its share entries.
int doUserGroupShares(groupInfoRec *group, const char *text, const char *fileName,
                      const int *lineNo, int options);
// The same for callers without a file name.
int doUserGroupSharesNoFile(groupInfoRec *group, const char *text, const int *lineNo, int options);

// The operating-system group that a share owner denotes, or null for a user,
// "default", "others" and unknown names.  A name ending in '/' is always
// looked up as a group, without the '/'.
group *lookupShareOwnerGroup(const char *name);
