// Request codes of the load-information daemon and the wire records of its
// smaller requests and replies, with their XDR routines.
//
// Every record routine has the form (stream, record, header), returns TRUE or
// FALSE and encodes, decodes or frees as the stream's operation says.  The
// header is the request's when encoding and the reply's when decoding; a
// routine leaves out fields that an older peer's version does not carry.
// Decoders allocate what they return; the same routine on a free stream
// releases it and clears pointers and counts.  A string decoded into a fixed
// field of N bytes keeps its terminator there, so N bytes or more fail.
#pragma once

#include <rpc/xdr.h>

#include <cstdint>

#include "baselib/cluster/record_xdr.h"
#include "baselib/cluster/shared_res.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"

// Request codes.
enum hxdReqCode {
    HXD_LOAD_REQ = 2,
    HXD_LOAD_ADJ = 3,
    HXD_GET_CLUSNAME = 4,
    HXD_GET_MASTINFO = 5,
    HXD_GET_HOSTINFO = 6,
    HXD_GET_CPUF = 7,
    HXD_INFO_REQ = 8,
    HXD_CLUSTER_INFO = 9,
    HXD_NOTIFY_HOST = 10,
    HXD_HOST_CHECK = 11,
    HXD_CLUSTER_NAMES = 12,
    HXD_GET_SHARED_RES = 14,
    HXD_GET_ISVMODE = 18,
    HXD_CONF_FETCH = 19,
    HXD_SETUP_PAIRS = 20,
    HXD_SETUP_NAMES = 21,
    HXD_SETUP_NAMED_PAIRS = 22,
    HXD_SETUP_TEXT = 23,
    HXD_WIN_HOSTS = 24,
    HXD_HOST_TEXT = 25,
    HXD_GET_HOST_MASTER = 26,
    HXD_PASSWD_FETCH = 27,
    HXD_PASSWD_CHECK = 28,
    HXD_PASSWD_REMOVE = 29,
    HXD_PASSWD_UPDATE = 31,
    HXD_HOST_TOPOLOGY = 41,
    HXD_INT_LISTS = 42,
    HXD_CONTAINER_IMAGES = 44,
    HXD_GPU_INFO = 210,
};

// Reply codes that steer the exchanges.
constexpr int HXDE_OK = 1;
constexpr int HXDE_WRONG_MASTER = 2;
constexpr int HXDE_MASTER_UNKNOWN = 8;
constexpr int HXDE_ISV_MODE = 27;
constexpr int HXDE_CONF_NOT_READY = 26;

// Values of decisionReq.ofWhat.
constexpr int DECISION_BY_RESREQ = 0;
constexpr int DECISION_LISTED_HOSTS = 1;
// numHosts asking for every host.
constexpr int DECISION_ALL_HOSTS = 99999;

// Request of the load, host-information and GPU queries.
struct decisionReq {
    std::int32_t ofWhat;   // DECISION_BY_RESREQ or DECISION_LISTED_HOSTS
    std::int32_t options;  // option bits
    char hostName[40];     // at most 39 characters
    std::int32_t numHosts;
    char *resReq;  // owned; null travels as ""
    std::int32_t numPrefs;
    char **preferredHosts;  // numPrefs owned strings of at most 64 bytes
};
bool_t xdr_decisionReq(XDR *xdrs, decisionReq *req, ZQVHeader *hdr);
// Encoded size of the body: 56 plus the string sizes of the requirement and
// of each preferred host.
int xdrsize_decisionReq(const decisionReq *req);

// The master daemon's identity: replies of codes 5 and 26 and the body of a
// wrong-master reply.  addr and portno are in network order.
struct masterIdentityRec {
    char hostName[64];
    std::uint32_t addr;
    std::uint16_t portno;
};
bool_t xdr_masterIdentityRec(XDR *xdrs, masterIdentityRec *rec, ZQVHeader *hdr);

// Reply of code 12: cluster names of at most 40 bytes.
struct clusterNameList {
    std::int32_t count;
    char **names;  // count owned names
};
bool_t xdr_clusterNameList(XDR *xdrs, clusterNameList *list, ZQVHeader *hdr);

// A name and a value.
struct strPair {
    char *name;   // owned
    char *value;  // owned
};
bool_t xdr_strPair(XDR *xdrs, strPair *pair, ZQVHeader *hdr);

// Set-up records of codes 20 to 23.
struct strPairList {
    std::int32_t count;
    strPair *pairs;  // count owned pairs
};
struct strList {
    std::int32_t count;
    char **texts;  // count owned texts
};
struct namedStrPairList {
    char *name;  // owned
    std::int32_t count;
    strPair *pairs;
};
struct strArg {
    char *text;  // owned
};
// Decoding allocates zero-filled arrays (qwzerrno 23 when memory runs out).
bool_t xdr_strPairList(XDR *xdrs, strPairList *list, ZQVHeader *hdr);
bool_t xdr_strList(XDR *xdrs, strList *list, ZQVHeader *hdr);
bool_t xdr_namedStrPairList(XDR *xdrs, namedStrPairList *list, ZQVHeader *hdr);
bool_t xdr_strArg(XDR *xdrs, strArg *arg, ZQVHeader *hdr);

// One integer.
struct intArg {
    std::int32_t value;
};
bool_t xdr_intArg(XDR *xdrs, intArg *arg, ZQVHeader *hdr);

// Password records of codes 27 to 31: a user name and two opaque blocks that
// the password client fills.  The encoder always sends 64 bytes per block.
constexpr int HXD_PASSWD_BLOCK = 64;
struct passwdReq {
    char *userName;  // owned
    unsigned char block1[HXD_PASSWD_BLOCK];
    unsigned char block2[HXD_PASSWD_BLOCK];
};
struct passwdAuthReq {
    char *userName;  // owned
    unsigned char block1[HXD_PASSWD_BLOCK];
    unsigned char block2[HXD_PASSWD_BLOCK];
    zqvAuth auth;
};
bool_t xdr_passwdReq(XDR *xdrs, passwdReq *req, ZQVHeader *hdr);
bool_t xdr_passwdAuthReq(XDR *xdrs, passwdAuthReq *req, ZQVHeader *hdr);

// A user's time stamp: an int, a time, a user ID and the user name (not on
// the wire before version 9, then taken from the ID).
struct userTimeRec {
    std::int32_t kind;
    time_t time;
    std::int32_t uid;
    char userName[41];  // at most 40 characters
};
bool_t xdr_userTimeRec(XDR *xdrs, userTimeRec *rec, ZQVHeader *hdr);

// Reply of code 2.  Decoding fills library-owned storage (index names, host
// entries with their names, status words and load values) that the next
// decode replaces; free mode releases it.
struct hostLoadReply {
    std::int32_t nHosts;
    std::int32_t nIdx;
    char **indicies;          // nIdx names of at most 39 characters, then null
    hostLoadEnt *loadMatrix;  // nHosts entries
    std::int32_t flags;       // 0 from a peer older than version 5
    std::uint32_t extra;      // 0 from a peer older than version 13
};
bool_t xdr_hostLoadReply(XDR *xdrs, hostLoadReply *reply, ZQVHeader *hdr);

// Request of code 3: placements with a resource requirement.  Decoded
// entries live in library-owned storage until the next decode.
struct loadAdjReq {
    std::int32_t count;
    char *resReq;         // owned on decode; null travels as ""
    placeEnt *placeInfo;  // count entries
};
bool_t xdr_loadAdjReq(XDR *xdrs, loadAdjReq *req, ZQVHeader *hdr);
// The requirement's string size plus 4 plus 68 per entry.
int xdrsize_loadAdjReq(const loadAdjReq *req);

// A placement list; decoded entries live in library-owned storage.
struct placeInfoList {
    std::int32_t count;
    placeEnt *entries;
};
bool_t xdr_placeInfoList(XDR *xdrs, placeInfoList *list, ZQVHeader *hdr);

// Request and reply of code 14.
struct sharedRsrcReq {
    std::int32_t count;
    std::int32_t options;
    char **resources;  // count owned names
    char *hostName;    // owned
};
struct sharedRsrcReply {
    std::int32_t count;
    std::int32_t value;
    sharedRsrcEnt *entries;  // count owned entries
};
bool_t xdr_sharedRsrcReq(XDR *xdrs, sharedRsrcReq *req, ZQVHeader *hdr);
bool_t xdr_sharedRsrcReply(XDR *xdrs, sharedRsrcReply *reply, ZQVHeader *hdr);

// Load vectors with three groups of three ints and three texts.
struct loadVectorRec {
    loadVectors vectors;
    std::int32_t groups[3][3];
    char text1[64];  // at most 63 characters
    char text2[64];
    char text3[256];  // at most 255 characters
};
bool_t xdr_loadVectorRec(XDR *xdrs, loadVectorRec *rec, ZQVHeader *hdr);
