// Set-up and administrative requests to the load-information daemon: the
// set-up requests handed to the master (20 to 23), a host's text (25), the
// cluster's Windows hosts (24), integer lists (42) and container images (44).
//
// The set-up calls take the daemon port as text; it replaces the ZAN_HXD_PORT
// setting for the rest of the process.  Each returns 0 or -1 with qwzerrno
// set by the call layer where a daemon call failed.
#pragma once

#include <rpc/xdr.h>

#include "baselib/cluster/record_xdr.h"
#include "baselib/conf/image_list.h"
#include "baselib/xdr/header.h"

// Request 20: count name/value pairs, sent to the master found through host.
int hxdSetPairs_(const char *host, const char *port, int count, char **names, char **values);
// Request 21: count names.
int hxdSetNames_(const char *host, const char *port, int count, char **names);
// Request 22: a name with count name/value pairs.
int hxdSetNamedPairs_(const char *host, const char *port, const char *name, int count, char **names,
                      char **values);
// Request 23: one text.
int hxdSetText_(const char *host, const char *port, const char *text);
// Request 25 to host itself: a text of at most len - 1 characters into buf.
int hxdGetHostText_(const char *host, const char *port, char *buf, int len);
// Request 24 to the master over a stream: the blank-separated names of the
// cluster's Windows hosts into buf (len bytes).  -1 when a name does not fit
// (buf keeps the names appended so far).
int hxdListWindowsHosts_(const char *host, const char *port, char *buf, int len);
// Request 42 with value to the local daemon; the reply decoded into reply
// (the caller releases it with xdr_intListEntries in free mode).  The number
// of entries, or -1.
int hxdGetIntLists_(int value, intListReply *reply);
// Request 44 (host passed on only when ZQV_CALL_HXD_WITH_TCP is "y"): a new
// record the caller releases with xdr_clsDockerImgs in free mode and free,
// or null.
clsDockerImgs *qwz_getDockerImgs(const char *host);

// An authenticated pair list: an authentication record of the local user
// (filled for the local host, its data released after coding), then the
// caller's coded pair list.  Fails at once without stream, record, header or
// a known local host name.
bool_t xdr_authStrPairList(XDR *xdrs, codedStrPairList *list, ZQVHeader *hdr);
