// The value checker of live change requests: every value is scanned and
// parsed against the grammar of the values that the configuration files
// accept, the value kinds it used are tested against the kinds its key
// allows, and the names it lists are collected so that duplicates, reserved
// words and forbidden prefixes can be refused with precise messages.
//
// One value is checked at a time, in one thread: the scanner, the parser and
// the checker state are single instances of the library.
#pragma once

struct sectKey;
struct liveConfReq;

// Value kinds: the key table holds the allowed set in a key's column, the
// parser collects the used set.
constexpr int LIC_KIND_QSHARES = 0x1;       // 'USER_SHARES[ ... ]' share list
constexpr int LIC_KIND_ENCAP_LIST = 0x2;    // list of bracketed entries (also "[]")
constexpr int LIC_KIND_ENTRY_INT = 0x4;     // entry '[name, integer]'
constexpr int LIC_KIND_ENTRY_PERC = 0x8;    // entry '[name, percentage]'
constexpr int LIC_KIND_NUMBER = 0x10;       // a number, or "-" or "!"
constexpr int LIC_KIND_PERCENTAGE = 0x20;   // an item "n%"
constexpr int LIC_KIND_GROUP_ADMIN = 0x40;  // 'name[full]'
constexpr int LIC_KIND_NO_ZERO = 0x80;      // allowed set only: shares must not be "0"
constexpr int LIC_KIND_PLAIN = 0x8000;      // allowed set only: plain values allowed

// Checks the value of keyTable[row] for req.  1 when it passes, 0 when it
// was refused (messages added to *replyText), -1 when the value or the
// request is absent.
int LiC_checkValue(sectKey *keyTable, int row, liveConfReq *req, char **replyText);

// Checks of the items the parse of the current value collected, run by
// LiC_checkValue: the member actions' reserved words and prefixes, and the
// rules of the key and the object type.  Each sets the checker's error flag
// on a refusal; 0 when they refused nothing, else -1.
int LiC_checkValueForActions(liveConfReq *req, sectKey *keyTable, int row, char **replyText);
int LiC_checkValue4KeyObj(liveConfReq *req, sectKey *keyTable, int row, char **replyText);

// The number of states of the value grammar's parser (built on first use;
// 0 when memory ran out).  For the tests.
int LiC_valueGrammarStates();
