// The vocabulary of live reconfiguration: object types, actions, the
// support matrix of which action each object type takes, the request checks
// that need nothing but that vocabulary, and small request helpers.
//
// Texts returned as const char * are static.  Everything here is
// process-wide state used from one thread at a time.
#pragma once

#include "batchlib/codec/live_conf_xdr.h"

// Object types of a change request.
enum LiC_objectType {
    LIC_OBJ_USER = 0,
    LIC_OBJ_USERGROUP = 1,
    LIC_OBJ_HOST = 2,
    LIC_OBJ_HOSTGROUP = 3,
    LIC_OBJ_HOSTPARTITION = 4,
    LIC_OBJ_QUEUE = 5,
    LIC_OBJ_LIMIT = 6,
    LIC_OBJ_APPLICATION = 7,
    LIC_OBJ_COMPUTEUNIT = 8,
    LIC_OBJ_GPOOL = 9,
    LIC_OBJ_SERVICECLASS = 10,
    LIC_OBJ_ADVRSV = 11,
    LIC_OBJ_RESOURCEMAP = 12,
    LIC_OBJ_RESOURCERSV = 13,
    LIC_OBJ_HOST2 = 14,  // the second host type, with member actions
};
constexpr int LIC_OBJ_COUNT = 15;

// Actions of a change request.  DELETE2 is checked as DELETE and sent as it is.
enum LiC_action {
    LIC_ACT_ADDMEMBER = 0,
    LIC_ACT_RMMEMBER = 1,
    LIC_ACT_UPDATE = 2,
    LIC_ACT_CREATE = 3,
    LIC_ACT_DELETE = 4,
    LIC_ACT_DELETE2 = 5,
    LIC_ACT_DISABLE = 6,
    LIC_ACT_SET = 7,
};

// The columns of the support matrix and of the per-key action tables.
enum LiC_actionColumn {
    LIC_COL_ADDMEMBER = 0,
    LIC_COL_RMMEMBER = 1,
    LIC_COL_UPDATE = 2,
    LIC_COL_CREATE = 3,
    LIC_COL_DELETE = 4,
    LIC_COL_SET = 5,
};
constexpr int LIC_COL_COUNT = 6;

// The column an action reads (5 the delete column, 7 the set column), or -1
// for disable and codes outside 0 to 7.
int LiC_actionColumn(int action);

// "user", "usergroup", ... ; "unknown" outside 0 to 14.
const char *LiC_objectTypeName(int objectType);
// "addmember", ..., "create" ("add" for object type 2), ...; "unknown"
// outside 0 to 7.
const char *LiC_actionName(int action, int objectType);

// Non-zero when the support matrix lets the object type take the action;
// disable and unknown codes give 0.
int LiC_isActionAllowed(int objectType, int action);

// The support matrix as text, each line beginning with prefix (null counts
// as empty): a header, the rows of user, usergroup, hostgroup, queue,
// limit, gpool and serviceclass, an empty line, a second header in which
// "create" reads "add", and the row of the host type.  The caller frees it;
// null when memory runs out.
char *LiC_supportMatrixText(const char *prefix);

// -1 with the message "<%s> is not a vaild value for object <%s>" and
// zjqerrno 431 when the identity is "-"; -1 when an argument is missing;
// else 0.
int LiC_checkIdentity(liveConfReq *req, char **replyText);

// Non-zero when the request's action is allowed for its object type; 0
// with a message in the reply text otherwise.
int LiC_checkObjectActions(liveConfReq *req, char **replyText);

// The delete (code 4) of a user group, a host (type 2) or a service class.
int LiC_isDeleteUserGroup(const liveConfReq *req);
int LiC_isDeleteHost(const liveConfReq *req);
int LiC_isDeleteServiceClass(const liveConfReq *req);
// True when any of the three is.
int LiC_isSpecialDelete(const liveConfReq *req);

// Removes, in place, every leading ';' and white-space character (null is
// left alone).
void LiC_stripLeadingSeparators(char *text);

// Logs the request at LOG_DEBUG when the LC2_LIVECONF debug class is on.
void dump_liveconfigReq(const liveConfReq *req);

// The library-wide result mode (initially 0); LiC_requestOutcome reads it.
void LiC_setResultMode(int mode);
int LiC_getResultMode();

// A live-configuration reply: a leading code that the free leaves alone,
// a text, and count key/value text pairs.
struct zqvLiveConfReply {
    int code;
    char *text;  // owned
    int count;
    char **keys;    // owned, count texts
    char **values;  // owned, count texts
};

// Frees the text, and with a positive count and both arrays every key and
// value and the arrays (logging an error when an array is missing).  The
// record itself is the caller's.
void freeupZqvLiveConf(zqvLiveConfReply *reply);
