// Compute-unit types, names and the EXCLUSIVE value of queues.
//
// Process-wide tables: the type table (type name -> position from 1, made by
// parseCU_types), the compute-unit name table (name -> type position) and
// the member table (member name -> its compute unit's name), both made by
// initCU_tables.  The type table lives from one parameters file read to the
// next, the other two from one hosts file read to the next.
#pragma once

#include "baselib/runtime/hash_table.h"

struct groupInfoRec;
struct sectKey;

// Codes of parseCU_types.
constexpr int CU_TYPES_NO_MEMORY = -1;
constexpr int CU_TYPES_REPEATED = -2;
constexpr int CU_TYPES_BAD_CHAR = -3;
constexpr int CU_TYPES_TOO_LONG = -4;
constexpr int CU_TYPES_BAD_MARK = -5;
constexpr int CU_TYPES_NO_VALUE = -28;
// Longest type name.
constexpr int CU_TYPE_NAME_MAX = 59;
// Results of checkCU_name.
constexpr int CU_NAME_BAD = -9;
constexpr int CU_NAME_IS_PARTITION = -10;
// Result of checkCU_exclusive for a value that is none of its forms.
constexpr int CU_EXCLUSIVE_BAD_VALUE = -30;

// Releases the three tables, sets the type count to 0 and clears the all
// and allremote marks.
void clearCU_tables();
// Clears the two marks and makes the member and name tables afresh.
void initCU_tables();

// Reads COMPUTE_UNIT_TYPES (names from the lowest level up; a trailing '!'
// marks the exclusive level).  0, or a code above with the offending word
// copied into name (512 bytes, may be null); on a code no types are defined.
int parseCU_types(const char *value, char *name);

// 1 for a valid compute unit name, CU_NAME_BAD for an empty one or one with
// a refused character, CU_NAME_IS_PARTITION for a host partition's name.
int checkCU_name(const char *name, const char *fileName, int *lineNum, int options);

// 1 with *position when the type (blanks around it ignored) is known; 0
// otherwise, without a type table, or for a null text, file name or line.
int checkCU_type(const char *type, const char *fileName, int *lineNum, int options, int *position);

// Reads a queue's EXCLUSIVE value into the queue's attribute word (the bit
// given), its exclusive compute-unit level and type name (a new text or
// left alone): "CU", "CU[type]", y/yes, n/no.  0, or a negative result with
// the bit cleared, the level 0 and zjqerrno 98 (logged).
int checkCU_exclusive(const char *fileName, int *lineNum, unsigned *attributes, int *cuLevel,
                      char **cuType, const sectKey *entry, unsigned bit, const char *keyName);

// Enters the group's name with its compute-unit type position (a known name
// keeps its first entry).  0, or -1 with zjqerrno 55.
int addCU_name(const groupInfoRec *unit);
// 1 when the name is a compute unit's.
int isCuName(const char *name);

// The tables, null when absent (the member and name tables also when no
// types are defined).
hTab *getCuTypeTable();
hTab *getCuMemberTable();
hTab *getCuNameTable();
int getCuExclusiveLevel();
int getCuTypeCount();
// The type names in position order, ended by a null entry.
char **getCuTypeList();
// The all and allremote marks of the member table.
int *cuAllSeenMark();
int *cuAllRemoteSeenMark();
