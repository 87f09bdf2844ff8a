// Questions the section readers ask of a member list before they expand it:
// whether it names every member ("all"), holds only exclusions ('~'), or
// reaches the hosts of remote clusters ("allremote") through host groups.
// Every test reads the list without changing it; a null list gives 0.
#pragma once

struct groupInfoRec;

// 1 when a word equals "all" exactly (with case), else 0.
int hasAllWord(const char *list);

// 1 when every word begins with '~', 0 when one does not; an empty list is
// 0, a list of blanks only 1.
int allWordsExcluded(const char *list);

// 1 when a word names a host group of the reader's table whose member list
// holds "allremote", directly or through host groups it names; the words of
// the list itself are not compared with "allremote".  A group met again on
// the way (a membership cycle) does not match.
int hasGroupWithAllRemote(const char *list);

// For host groups (kind 2) only: 1 when a word equals "allremote" or names a
// host group whose member list passes the same test; 0 for any other kind.
// A group met again on the way does not match.
int groupHasAllRemote(const char *list, int kind);

// The host group of that name (exact) among the host groups of the hosts
// configuration last read, or null.
groupInfoRec *findHostGroupInConf(const char *name);
