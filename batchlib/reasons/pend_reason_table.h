// The pending-reason message table, its index and level/type lookups, and the
// text of one pending reason number with the site's custom messages first.
#pragma once

#include <cstdint>

#include "baselib/runtime/hash_table.h"

// One row of the pending-reason message table.
struct pendReasonMsgEnt {
    std::int32_t reason;  // reason number as the master daemon sends it
    const char *message;  // static text, never freed
    std::int32_t level;   // -2, 0, 1, 2, 3 or 4
    std::int32_t type;    // 0 to 4
};

// Rows of the table, the terminating row (null message) included.
constexpr int PEND_REASON_ROWS = 481;

// Size of the static text buffer of getPendReasonText and of the objects
// buffer of getCustomReasonMsg.
constexpr int PEND_REASON_TEXT_MAX = 4096;

// Stores the address of the first row (static, never freed) in *out and
// returns 481, the row count with the terminating row; -1 for a null out.
int getPendingReasonMsg(const pendReasonMsgEnt **out);

// The index from "%d" of a reason number to its first row, built on the first
// call and kept for the life of the process; null when it cannot be allocated
// (the next call tries again).
hTab *getPendingReasonMsgTab();

// The first row of a reason number, or null (negative or unknown number, or
// no index).
const pendReasonMsgEnt *getPendReasonCategory(int reason);

// The row's level, or -1 without a row.
int getPendReasonLevel(int reason);
// The row's type, or 0 without a row.
int getPendReasonType(int reason);
// 0 for a positive reason when always is 0; otherwise 1 when the reason has a
// row of level 3 or more, else 0.
int isPendReasonLevelHigh(int reason, int always);

// The text of one pending reason number: the site's custom message, the
// customised-number text, the first row of `rows` (the built-in table when
// null) or the unknown-code text.  The result is either a row's static text
// or a static buffer that the next call overwrites.
const char *getPendReasonText(const pendReasonMsgEnt *rows, int reason);

// The site's custom message for a reason from the tables of the last
// job-information reply, or null.  The message belongs to that reply.
// objects, when given, points to the caller's text buffer of
// PEND_REASON_TEXT_MAX bytes; with a resource name and no buffer yet one is
// allocated (zeroed) and stored there, and the caller frees it.  With a
// resource name the buffer ends up empty or holding "Resource: <name>".
// Null with zjqerrno 55 when the buffer cannot be allocated.
const char *getCustomReasonMsg(int reason, const char *resourceName, char **objects);
