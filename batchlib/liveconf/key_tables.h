// The key tables of live change requests: per object type the keys that a
// request may carry, the value kinds each accepts and the actions that may
// change it; the check table that ties each object type to its tables and
// its own check; and the split of a 'KEY=value; KEY=value' string into a
// table.
//
// A key table is a sectKey array ending with a row without a key: the
// name, the value (owned; null until set, "" for a value given as "-") and
// in column the value kinds it accepts (LIC_KIND_* of value_check.h; 0
// accepts any value the grammar accepts).  Each request works on its own copy
// (copyKeyList), freed after the check.
#pragma once

#include "baselib/conf/section.h"
#include "batchlib/codec/live_conf_xdr.h"

// One row of a per-key action table: a cell for each action column
// (addmember, rmmember, update, create, delete, set); non-zero allows it.
struct LiC_keyActions {
    int cell[6];
};

// One row of the check table.  keyTable returns a fresh copy of the object
// type's key table (null when memory runs out); actions returns its action
// table with the number of rows; check is the object type's own check of a
// filled table (0 or -1).  Object types without tables have null members.
struct LiC_objectCheckRow {
    sectKey *(*keyTable)();
    const LiC_keyActions *(*actions)(int *rowCount);
    int (*check)(liveConfReq *req, sectKey *keyTable, char **replyText, int clientFlag);
};

// The row of the object type, or null outside 0 to 14.  The table is filled
// on first use and never changes.
const LiC_objectCheckRow *LiC_objectCheckTable(int objectType);

// The key tables and their action tables, by object type.
sectKey *LiC_userKeyTable();
sectKey *LiC_userGroupKeyTable();
sectKey *LiC_hostKeyTable();
sectKey *LiC_hostGroupKeyTable();
sectKey *LiC_queueKeyTable();
sectKey *LiC_limitKeyTable();
sectKey *LiC_guarPoolKeyTable();
sectKey *LiC_serviceClassKeyTable();
const LiC_keyActions *LiC_userKeyActions(int *rowCount);
const LiC_keyActions *LiC_userGroupKeyActions(int *rowCount);
const LiC_keyActions *LiC_hostKeyActions(int *rowCount);
const LiC_keyActions *LiC_hostGroupKeyActions(int *rowCount);
const LiC_keyActions *LiC_queueKeyActions(int *rowCount);
const LiC_keyActions *LiC_limitKeyActions(int *rowCount);
const LiC_keyActions *LiC_guarPoolKeyActions(int *rowCount);
const LiC_keyActions *LiC_serviceClassKeyActions(int *rowCount);
// The five further tables, which no object type checks with: {NAME,
// ACCESS_CONTROL, AUTO_ATTACH, USER_GROUP}; {NAME, "-g"}; {HPART_NAME,
// USER_SHARES}; {NAME, USERS, HOSTS, TIME_WINDOW}; {GROUP_NAME,
// GROUP_MEMBER, CONDENSE, GROUP_TYPE, ADMIN}.
sectKey *LiC_serviceClassAttachKeyTable();
sectKey *LiC_groupOptionKeyTable();
sectKey *LiC_hostPartitionKeyTable();
sectKey *LiC_reservationKeyTable();
sectKey *LiC_computeUnitKeyTable();

// A fresh copy of count keys of table (names, values and kinds) with the
// ending row, or null when memory runs out (logged).  The caller frees it
// with LiC_freeKeyTable.
sectKey *copyKeyList(const sectKey *table, int count);
// Frees every name and value and the table (null is fine).
void LiC_freeKeyTable(sectKey *table);
// Frees every value and leaves them null.
void LiC_freeKeyValues(sectKey *table);
// Frees the value of row and leaves it null.
void LiC_clearKeyValue(sectKey *table, int row);
// 1 when the key (case-insensitive) is in the table and holds a value.
int LiC_keyHasValue(sectKey *table, const char *key);
// The number of rows before the ending one (0 for null).
int LiC_keyCount(const sectKey *table);

// Splits keyValues (';'-separated 'KEY=value' segments) into the table.
// 0 with zjqerrno 0, or -1 with zjqerrno 35 and one message in the reply
// text at the first refusal.
int LiC_readKeyValueString(sectKey *keyTable, const char *keyValues, char **replyText);

// 1 when every key that holds a value may be carried by the request's
// action (a DELETE2 request is turned into DELETE), else 0 with a message
// for each key refused.
int LiC_checkKeywordsActions(const LiC_keyActions *actionTable, int rowCount, sectKey *keyTable,
                             liveConfReq *req, char **replyText);

// Checks the request's key-value string against its object type: split,
// keys against the action, every value through the value checker, then the
// object type's own check.  0 when the request passes, else -1 with
// zjqerrno 431 and messages in the reply text.  The key table made (or
// null) is left in *keyTable for the caller to settle.  Object types that
// have no key tables are passed on unchecked.
int LiC_parseCheckKeyValues(liveConfReq *req, sectKey **keyTable, int clientFlag, char **replyText);
