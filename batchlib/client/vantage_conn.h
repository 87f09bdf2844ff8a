// The connection settings of the analytics service: which figures are wanted
// (ZQV_QUERY_VTG_FUNCTIONS), its server list (ZQV_QUERY_VTG_SERVERS), and
// the connection to the first server that answers.
#pragma once

#include "baselib/runtime/linked_list.h"

// One server of the "vantageInfo" list.
struct vantageInfo {
    listEntry *forw;
    listEntry *back;
    char host[1025];
    int port;
    char serverText[4096];  // the word from "https://" on, else the whole word
};

// A length-prefixed buffer of writeLenPrefixed.
struct lenPrefixedBuf {
    int length;
    char *data;
};

// 1 when ZQV_QUERY_VTG_FUNCTIONS is set and one of its blank-separated words
// equals word without regard to case, else 0.
int hasQueryVtgFunction(const char *word);

// The servers of a blank-separated "[https://]host:port[text]" list, in
// order; words without ':' or with a host longer than 1024 characters are
// skipped.  A new list (possibly empty) the caller frees with listDestroy,
// or null for a null text or when memory runs out.
linkedList *parseVantageServers(const char *servers);

// Connects to the first server of ZQV_QUERY_VTG_SERVERS that accepts.  After
// each attempt host (at least 1025 bytes), *port and url (at least 4096
// bytes) hold the entry tried.  The channel, or -1 when the list is empty or
// cannot be built, or no server accepts.
int connectVantageServer(char *host, int *port, char *url);

// A stream channel connected to host:port (10 s to connect), or -1.
int connectChannelTo(const char *host, int port);

// A plain stream socket connected to host:port, or -1 with qwzerrno 46 (the
// host does not resolve), 7 (no socket) or 70 (the connect failed).
int connectSocketTo(const char *host, int port);

// Writes buf->length as a 4-byte big-endian number, then the data.  0, or -1
// with zjqerrno 54 when a write is short.
int writeLenPrefixed(int sock, const lenPrefixedBuf *buf);
