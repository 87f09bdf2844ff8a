// Queue and partition member lists: the user or host list of a queue or a
// host partition checked word by word.
#pragma once

// The list kinds.
enum GroupListKind {
    GROUP_LIST_QUEUE_USERS = 1,
    GROUP_LIST_QUEUE_HOSTS = 2,
    GROUP_LIST_PARTITION_HOSTS = 4,
};

// Checks each word of text and returns the surviving list, newly allocated
// (the caller frees it): the queue host list as written (or "none") for
// kind 2, the member list otherwise.  textAsWritten (may be null) is the
// caller's copy of the list as written, edited in place.  Null when no word
// survived, or after a failure (zjqerrno 55 for memory, 23 for an over-long
// queue host word).
char *parseGroups(const char *text, const char *fileName, int lineNo, const char *fileSuffix,
                  int kind, int options, char **textAsWritten);
