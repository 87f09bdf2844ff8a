// Group member lists: the member words of user groups, host groups, compute
// units, host partitions and queue lists checked and joined into a group's
// member list, groups expanded back into the names they stand for,
// operating-system groups turned into user groups, and the membership
// questions the other group code asks.
//
// A member word is a user or host name, a group or partition name, "all",
// "allremote", name@cluster, "others" (queue host lists), "~name" (an
// exclusion), "name/" (an operating-system group) or a host-name pattern.
// Word sets are hash tables (baselib/runtime/hash_table.h) holding each
// distinct word once, data null; members are appended in the table's
// iteration order, so a member list does not keep the order as written.
#pragma once

struct group;
struct groupInfoRec;
struct hTab;
struct hostPartitionRec;

// The list kinds.
constexpr int MEMBER_LIST_USERS = 1;
constexpr int MEMBER_LIST_HOSTS = 2;
constexpr int MEMBER_LIST_PARTITION = 4;

// Option bits read here (any non-zero value turns on the user and host
// checks).
constexpr int MEMBER_ADD_UNIX_GROUPS = 0x02;   // OS groups named as members become user groups
constexpr int MEMBER_KEEP_EXCLUSIONS = 0x08;   // "~w" is checked as w, stored as written
constexpr int MEMBER_CU_ROW = 0x10;            // a ComputeUnit row
constexpr int MEMBER_NO_HOST_CHECKS = 0x2000;  // no host checks, no duplicate test

// Bits of a group's option word.
constexpr int GROUP_HAS_PATTERNS = 0x4;  // host-name pattern members, directly or inherited
constexpr int GROUP_IS_CU = 0x10;

// ---- Building member lists ----

// The group member step of the group sections: the words of memberText
// enter a word set and go to addMember with the record's member text as
// written.  allRemoteOnly makes "allremote" the only member; resolveResult
// is the result of the "~" resolution (-3: everything was excluded, so only
// "all" and "allremote" words count).  0, or -1 after an allocation failure
// (zjqerrno 55).
int addGroupMembers(groupInfoRec *group, const char *memberText, const char *fileName, int lineNo,
                    int kind, int options, int allRemoteOnly, int resolveResult);

// Appends the accepted words of wordSet to the group's member list (one
// blank between words).  fileSuffix is printed right after the file name in
// the messages that have one.  allCovers 1 makes a list of exactly "all"
// cover every further word.  textAsWritten (may be null) is the heap text of
// the list as written: kinds 2 and 4 rewrite it at the end as its words each
// followed by one blank.  Refused words are logged with zjqerrno 98; an
// unknown user is kept with its warning (it may be an account of another
// domain).  1 when every word was handled, 0 after an allocation failure
// (zjqerrno 55; the failing word is taken out of textAsWritten).
int addMember(groupInfoRec *group, hTab *wordSet, int kind, const char *fileName, int lineNo,
              const char *fileSuffix, int options, int allCovers, char **textAsWritten);

// A new array of the names the group of that name stands for (kind 1 a
// user group, 2 a host group or partition), each string and the array owned
// by the caller, *count their number: member groups expanded in place,
// repeated names kept, and the one name "all" when any part expands to all.
// A name that is no group gives a one-element array holding a copy of it.
// Null, *count untouched, when the group has no member list or the
// partition an empty host list; also after an allocation failure (zjqerrno
// 55).  A group met again inside its own expansion adds nothing.
char **expandGrp(const char *name, int *count, int kind);

// The operating-system group osGroup (from confGetgrnam) made a user group
// named name (null: the group's own name): its members that the user lookup
// knows become the member list.  With insertBeforeLast the record goes
// before the last group of the table.  Outside a users file read the group
// is also appended to the users configuration that read returned.  The new
// record, or null: with 4096 user groups already, when no member is a known
// user (the table is left as it was), or when memory runs out (zjqerrno 55).
groupInfoRec *addUnixGrp(group *osGroup, const char *name, const char *fileName, int lineNo,
                         const char *fileSuffix, int insertBeforeLast);

// The operating-system group of that name (name, ID and a null-ended member
// list), or null; the lookup is tried a second time when the first fails.
// The record is static, overwritten by the next call.
struct group *confGetgrnam(const char *name);

// The switch that makes user lists skip the duplicate test (0 at start).
void setSkipUserDupCheck(int value);
int getSkipUserDupCheck();

// ---- Membership tests ----
//
// Pure queries of the reader's tables.  Walks through member groups enter
// each group once, so a membership cycle ends.

// 1 when word is a member of group (kind 1 user, 2 host), directly or
// through member groups of that kind; 2 for a remote member of a host list
// that holds "allremote"; else 0.  A null group, no member list, an empty
// word or one beginning with '~' is 0.  A list of exactly "all" with
// allCovers 1 covers every word (for user lists, every word that is not
// itself a user group).  Host names compare with equalHostName_.
int isGroupMember(const char *word, const groupInfoRec *group, int kind, int allCovers);
// The same without following member groups.
int isListedMember(const char *word, const groupInfoRec *group, int kind, int allCovers);
// 1 when name is a configured user group or an operating-system group.
int isUserGroupName(const char *name);
// 1 when word (a host, host group or partition) shares a host with the
// partition's host list, else 0.
int hostInPartition(const char *word, const hostPartitionRec *partition);
// 1 when the expansion of the group (kind 2) holds a name that isSameHost_
// matches with host, else 0.
int groupHasHost(const char *host, const char *groupName);
// 1 when name equals the name part (before '[') of one of the entries of
// the group's administrator list, else 0.
int isAdminListed(const char *name, const groupInfoRec *group);
// 1 when a word of text is "all" or names a group of that kind that holds
// "all" at any depth (a membership cycle also answers 1); '~' words are
// passed over.
int groupHasAll(const char *text, int kind);
// 1 when text holds the word "*" or only '~' words, or a word names a group
// of that kind with, at any depth, a member "*" or a member beginning with
// '~' (a membership cycle also answers 1).
int groupHasStarOrExcl(const char *text, int kind);
// 1 when name is a member word of one of the first count groups of table,
// or is in memberIndex (the table's member-name index; may be null).  While
// the index holds the members of exactly those count groups (see
// indexGroupMembers) its answer is taken without searching the table.
int isMemberOfEarlier(const char *name, groupInfoRec *const *table, int count,
                      const hTab *memberIndex);

// The member-name index of a group table (the group reader's tables of the
// name indexes): emptied when a read starts filling the table, then given
// the member words of each group in slot order.  The index remembers how
// many leading slots it holds; any other change to it or to the table makes
// isMemberOfEarlier search the table again until the next reset.
void resetMemberIndex(hTab *memberIndex);
void indexGroupMembers(hTab *memberIndex, groupInfoRec *const *table, int slot);
// 1 when name equals an administrator word of one of the first count groups.
int isAdminOfEarlier(const char *name, groupInfoRec *const *table, int count);
