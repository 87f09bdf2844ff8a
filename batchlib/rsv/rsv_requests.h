// The reservation and pool requests to the master batch daemon: add (45),
// remove (46), list (47), list policies (48), modify (125) and list
// guaranteed resource pools (135), with the checks made before sending and
// the small helpers kept with them.
#pragma once

#include "batchlib/codec/guar_pool_xdr.h"
#include "batchlib/codec/rsv_info_xdr.h"
#include "batchlib/codec/rsv_request_xdr.h"

struct xtree_t;

// Request codes.
constexpr int RSV_REQ_ADD = 45;
constexpr int RSV_REQ_REMOVE = 46;
constexpr int RSV_REQ_INFO = 47;
constexpr int RSV_REQ_POLICY_INFO = 48;
constexpr int RSV_REQ_MODIFY = 125;
constexpr int RSV_REQ_GUAR_POOL_INFO = 135;

// Batch error numbers of the reservation calls.
constexpr int ZJQE_RSV_BAD_ID = 191;     // "Reservation ID is not valid"
constexpr int ZJQE_RSV_NO_POLICY = 208;  // "The specified reservation policy does not exist"
constexpr int ZJQE_RSV_EXEC_SYNTAX =
    306;                                  // "Bad syntax in Advance Reservation -exec option string"
constexpr int ZJQE_RSV_EVENT_TYPE = 307;  // "Unknown Advance Reservation event type"
constexpr int ZJQE_RSV_ADD_RESREQ = 316;  // -R without -n when adding resources
constexpr int ZJQE_RSV_BAD_NAME = 322;    // "The specified reservation name is not valid"

// The size of the caller's buffer for a new reservation id; an id the
// daemon sends that does not fit is refused as a bad reply.
constexpr int RSV_ID_BUF_SIZE = 256;

// Longest description sent; a longer one is cut in the caller's request.
constexpr int RSV_DESC_MAX = 512;

// Creates a reservation.  On success the new id is copied into rsvId
// (RSV_ID_BUF_SIZE bytes).  The request is checked first: 35, 23 (a host
// name), 322 (the name) or the window check's number; the maximum of the
// slot range is set to its minimum and a long description cut.  0, or -1
// with zjqerrno.
int zjq_addReservation(rsvAddReq *req, char *rsvId);

// Removes a reservation.  0, or -1 with zjqerrno (35 without an id, else
// the reply code, such as 191).
int zjq_removeReservation(rsvDelReq *req);

// The reservations (rsvId null: all of them; else only that one), a new
// array of *numEnts entries for the caller to release with
// freeRsvInfoEnts, or null with *numEnts 0 (zjqerrno 191 when the asked id
// is not there).
rsvInfoEnt *zjq_reservationInfo(const char *rsvId, int *numEnts);

// Releases the entries of zjq_reservationInfo and the array.
void freeRsvInfoEnts(rsvInfoEnt *ents, int numEnts);

// Modifies a reservation.  The request is checked first (35, 316 or the
// window check's number); missing texts are filled with "" and a long
// description cut.  0, or -1 with zjqerrno.
int zjq_modReservation(rsvModReq *req);

// The reservation policies named (option 0x1: all of them; *numNames then
// holds 0).  A new entry array of *numEnts for the caller (each entry
// released with freeRsvPolicyInfoEnt, then the array), or null with
// zjqerrno; with 208 *numNames is the position of the name no policy has.
rsvPolicyInfoEnt *zjq_rsvPolicyInfo(int *numNames, char **names, int *numEnts, int options);

// The guaranteed resource pools of the request: *ents (null for none,
// released with freeGuarPoolEntArray) and *numEnts.  0, or -1 with zjqerrno.
int zjq_guaranteedResourcePoolInfo(guarPoolInfoReq *req, guarPoolEnt **ents, int *numEnts);

// 0 when name is 1 to 40 letters, digits, "_" and "-" beginning with a
// letter; else -1.
int isValidRsvName(const char *name);

// A debug text of the add request, in a static buffer the next call
// overwrites.
const char *Rsv_addReqToString(const rsvAddReq *req);

// Replaces a null *text by a new "".  0, or -1 with zjqerrno 55 (35 for a
// null address).
int initEmptyString(char **text);

// The integer (type 1) attribute of a host-level node (level type 2), or 0.
int xtreeGetIntAttr(const xtree_t *node, int attrId);
// Sets the integer attribute of a host-level node, adding it when missing;
// other nodes are left alone.  0, or the attribute store's negative result.
int xtreeSetIntAttr(xtree_t *node, int attrId, int value);
