// The advance-reservation requests: add (opcode 45), remove (opcode 46) and
// modify (opcode 125), and the reservation command record, with their size
// estimates.
#pragma once

#include <rpc/xdr.h>

#include "baselib/conf/pkvps.h"
#include "baselib/xdr/header.h"
#include "baselib/xdr/xdr_engine.h"
#include "batchlib/records/rsv_records.h"

// The slot (or host) count of a reservation; the add call sends the minimum
// as the maximum too.
struct rsvProcRange {
    int min;
    int max;
};

// The add request, also the body of the modify request.  Every text and the
// parameter list are owned.
struct rsvAddReq {
    int options;  // reservation option bits; 0x80000: rsvName is given
    char *name;   // users or groups; null only for a system reservation
    rsvProcRange procRange;
    int numAskedHosts;
    char **askedHosts;
    char *resReq;
    char *timeWindow;
    rsvExecCmd *execCmd;  // not sent with the request; left to its owner
    char *desc;
    char *rsvName;
    char *rsvUnit;
    PKVPs *kvs;  // named parameters; the modify call looks for "queues"
};

// The options of a remove request, a descriptor-described record.
struct rsvDelOptions {
    int options;
};
extern const STRUCTINFO rsvDelOptionsInfo[];

struct rsvDelReq {
    char *rsvId;             // owned
    rsvDelOptions *options;  // owned, or null when the peer sent none
};

// The modify request: the reservation, the new values and the text the
// modify call uses with option 0x1000.
struct rsvModReq {
    char *rsvId;  // owned
    rsvAddReq addReq;
    char *modText;  // owned
};

// Options, user name ("" for null), the two counts, the hosts, the resource
// requirement and the time window; from version 20 the description and the
// reservation name, from 30 the unit (older peers: "" on decode); the
// parameters from 35, or at 34 with bit 0x1 of reserved0, which the encoder
// sets (without them decode stores an empty list).  Encoding fails when the
// parameters travel and there are none.  Decode leaves execCmd as it was; a
// failed decode releases what it took.  Free releases every member but
// execCmd.
bool_t xdr_rsvAddReq(XDR *xdrs, rsvAddReq *req, ZQVHeader *hdr);

// The reservation ID, then the options record from 35, or at 34 with bit
// 0x2 of reserved0, which the encoder sets; encoding needs the record then.
// Decode allocates the record when it travels.  Free releases both.
bool_t xdr_rsvDelReq(XDR *xdrs, rsvDelReq *req, ZQVHeader *hdr);

// Two length-prefixed elements: the modification text and the reservation
// ID (xdr_rsvModPart), then the add request.  0 for a null stream or
// request.
bool_t xdr_rsvModReq(XDR *xdrs, rsvModReq *req, ZQVHeader *hdr);

// The event count (0 for a null record or event array, and then nothing
// else), the command, and each event's type, shift flag and, with the flag,
// the shift; a shifted event must be of type 1 or 2.  Decode allocates the
// record (null for a count of 0); a failed decode releases it.  Free is
// freeRsvExecCmd.
bool_t xdr_rsvExecCmd(XDR *xdrs, rsvExecCmd **cmd, ZQVHeader *hdr);

// The parameter list of the reservation records: from version 35, or at 34
// with bit 0x1 of reserved0, which the encoder sets, the list (decode
// allocates it, releasing a list *kvs held; encoding needs one); otherwise
// nothing travels and decode stores an empty list (count 0, text "").
bool rsvParamsXdr_(XDR *xdrs, PKVPs **kvs, ZQVHeader *hdr);

// Releases the options record.  Null is ignored.
void freeRsvOptions(rsvDelOptions *options);

// Upper bounds of the encoded lengths.
int xdrsize_rsvAddReq(const rsvAddReq *req);
int xdrsize_rsvDelReq(const rsvDelReq *req);
int xdrsize_rsvModReq(const rsvModReq *req);
int xdrsize_rsvExecCmd(const rsvExecCmd *cmd);
