// Queue user, host, administrator and remote-queue lists.
#pragma once

struct qwzInfo;
struct queueInfoEnt;

// Longest queue@cluster word of a remote-queue list.
constexpr int REMOTE_QUEUE_WORD_MAX = 511;

// 1 when the word names hosts of remote clusters: "allremote" (exact case),
// or name@cluster naming a cluster of the shared configuration other than
// the local cluster of the cluster configuration (known only when that has
// a name); else 0.
int isRemoteMember(const char *word);

// 1 when one of the blank-separated words of list is remote (isRemoteMember),
// else 0 (also for a null list).
int hasRemoteMember(const char *list);

// Splits a queue user list at its first '~': included receives the text
// before it, excluded a blank and the name of every "~name" word after it.
// "~all" and words without '~' after the first exclusion are reported and
// dropped.  Both buffers hold twice the text's length plus two bytes.
void extractUserList(const char *text, char *included, char *excluded);

// The queue user list of text: the member text of the included names (empty
// when they hold the word all or yield nothing), one blank, then the member
// text of the excluded names with '~' before each word.  A new text the
// caller frees, or null with zjqerrno 55 when memory runs out.
char *parseUConfig(const char *text, const char *fileName, int *lineNum, int options);

// The remote-queue list of a SNDJOBS_TO (sendFlag 1) or RCVJOBS_FROM
// (sendFlag 0) value: queue@cluster words, each followed by a blank, for the
// remote clusters of the shared configuration it names (a word without '@'
// names a cluster for the queue q).  A new text the caller frees; null when
// no word was accepted, or with zjqerrno 55 when memory runs out.
char *parseRemoteQ(queueInfoEnt *q, const char *text, const char *fileName, int lineNum,
                   const char *sectionText, int options, int sendFlag);

// Appends name and one blank to the blank-separated list (capacity bytes,
// doubled as needed) and returns the list.  A missing name leaves the list
// as it is; a name already a word of it is logged as repeated ("what"
// completes the message) and not added.  Null for a missing list, or after
// an allocation failure (the list freed, zjqerrno 55).
char *putIntoList(char *list, int *capacity, const char *name, const char *what);

// The CPU factor of a host model of the shared information (exact name), or
// of a configured host of the hosts configuration last read (by its official
// name); null when the name is unknown.  The factor is the record's own.
float *getModelFactor(const char *name, qwzInfo *info);
float *getHostFactor(const char *name);
