// The load-information daemon's datagram and stream exchanges: the master
// search, wrong-master redirection, the server-host fallback, and the cluster
// name and master name calls built on them.
//
// All three exchanges work on the call layer's address slots and channels
// (baselib/cluster/hxd_chan.h) and return 0 with the reply in place, or -1
// with qwzerrno set.  They interpret only the reply codes that steer them (2
// wrong master, 8 master not known, 26 configuration not ready).
#pragma once

#include "baselib/cluster/hxd_request.h"
#include "baselib/xdr/header.h"

// The most wrong-master replies one datagram exchange follows; a further one
// ends the exchange with qwzerrno 12 (two daemons naming each other).
constexpr int HXD_MAX_REDIRECTS = 4;

// Sends the request of reqLen bytes in sbuf as one datagram to the master,
// the named host or the local daemon and waits for the reply with the
// request's reference code from the address the request went to; the reply
// lands in rbuf (rsize bytes).  0 or -1.
int callHxdUdp_(char *sbuf, char *rbuf, int reqLen, int rsize, ZQVHeader *reqHdr, const char *host,
                int options);

// Sends the request to each host of ZQV_SERVER_HOSTS in turn until one
// answers; 0 with the reply in rbuf, or -1.
int callHxdServerHosts(char *sbuf, char *rbuf, int reqLen, int rsize, ZQVHeader *reqHdr,
                       int options);

// Sends the request over a stream connection (finding the master over streams
// when needed) and reads the reply header into replyHdr and the body into
// *replyBody, which the caller frees (null for an empty body).  0 or -1.
int callHxdTcp_(char *sbuf, char **replyBody, int reqLen, ZQVHeader *replyHdr, int options,
                const char *host);

// The cluster name (library-owned, kept for the process), or null.  Asks the
// daemon until a call succeeds.
const char *qwz_getclustername();

// Request 4 (the cluster name into buf) or 5 (the master's identity, its
// name into buf) through the primary socket; 0 or -1.
int getname_(int reqCode, char *buf, int len);

// The master host name in a library-owned 64-byte buffer that the next call
// overwrites, or null.  Asks the daemon at every call.  This is the body of
// qwz_getmastername (baselib/cluster/cluster_info.h) is to forward to it.
const char *hxdMasterName_();

// The master identity last learnt (by getname_ or a wrong-master reply).
const masterIdentityRec *getHxdMasterIdentity_();
// The process-wide identity record itself, for callers that decode a master
// identity into it (the Windows host list); valid for the process.
masterIdentityRec *hxdMasterIdentityRec_();

// Forgets the exchanges' process state (for tests; the library never calls
// it).
void resetHxdExchangeState_();
