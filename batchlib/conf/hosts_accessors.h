// Small exported calls beside the hosts reader: state the reader left
// behind, sharing and overwriting host-group records of the reader's table
// for a daemon, the release of one network entry of a host, and the check
// of a bracketed script option text.
#pragma once

struct groupInfoRec;
struct hostsFileConf;
struct networkInfo;

// 1 when a HostGroup or ComputeUnit row of the last hosts file gave CONDENSE
// as Y, else 0.
int hasCondensedGroups();

// The number of user groups in the reader's user-group table.
int getUserGroupCount();

// isRemoteMember of the word; options is not used.
int isRemoteMemberWord(const char *word, int options);

// Points the member list of each record of the reader's host-group table at
// the member list of conf's host group of the same place (as far as both
// go); no text is copied.  The reader's records take the pointers over: from
// then on they are released with the reader's tables and results, and the
// caller must not free them.  1.
int shareHostGroupMemberTexts(hostsFileConf *conf);

// Overwrites every host group of the reader's table, and of the hosts result
// it returned, whose name equals group's name with a flat copy of group.
// The records take group's pointers over as above: the caller must not free
// them.  0.
int copyHostGroupRec(const groupInfoRec *group);

// Frees the entry's name and sets it to null; a null entry is ignored.
void freeNetworkInfo(networkInfo *entry);

// Reads "key[value] key[value] ..." with the keys script (a text), init and
// period (decimal integers of at least 30), in any case; a key given twice
// keeps its last value.  0 with the outputs set (*script a new text the
// caller frees; an output whose key is absent is left alone), or -1 with
// the outputs untouched: an empty or unknown key, a key without a bracketed
// value, or a number that is not an integer or below 30.  The text is read
// up to its first 511 characters.
int parseScriptInitPeriod(const char *text, char **script, int *init, int *period);
