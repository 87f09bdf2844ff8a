// The resource table of the shared information: its rows, the built-in
// resources it starts with, lookup by name and the predefined external
// resources that ZAN_PREDEFINED_RESOURCES switches on.
#pragma once

// One row of the resource table.
struct resourceEntry {
    char name[40];          // NUL-terminated resource name
    char description[256];  // at most 255 characters
    int valueType;          // RES_BOOLEAN, RES_NUMERIC, RES_STRING or RES_EXCLAIM
    int orderType;          // 0 increasing, 1 decreasing, 2 not ordered
    int flags;              // RESF_* bits
    int interval;           // update interval (seconds) of a dynamic resource, else 0
};

// Value types.
constexpr int RES_BOOLEAN = 0;
constexpr int RES_NUMERIC = 1;
constexpr int RES_STRING = 2;
constexpr int RES_EXCLAIM = 4;  // the type written as "!"

// Order types.
constexpr int RES_INCR = 0;
constexpr int RES_DECR = 1;
constexpr int RES_NA = 2;

// Flag bits of resourceEntry::flags.
constexpr int RESF_BUILTIN = 0x1;           // defined by the system
constexpr int RESF_DYNAMIC = 0x2;           // a load index
constexpr int RESF_GLOBAL = 0x4;            // not located on particular hosts
constexpr int RESF_SHARED = 0x8;            // located by a resource map
constexpr int RESF_PRODUCT = 0x10;          // product-component rows of the built-ins
constexpr int RESF_RELEASE = 0x40;          // RELEASE is on
constexpr int RESF_NOT_CONSUMABLE = 0x100;  // not consumable
constexpr int RESF_MAP_ALLOWED = 0x200;     // built-in that may still be mapped

// A row of the static resource tables (texts instead of fixed arrays).
struct builtinResource {
    const char *name;
    const char *description;
    int valueType;
    int orderType;
    int flags;
    int interval;
};

// Number of built-in rows and of predefined external rows.
constexpr int NUM_BUILTIN_RESOURCES = 36;
constexpr int NUM_PREDEFINED_EXT_RESOURCES = 7;
// Built-in load indices (rows 0 to 10: r15s .. mem).
constexpr int NUM_BUILTIN_INDEX = 11;
// Capacity of a fresh resource table.
constexpr int RES_TABLE_INITIAL_SIZE = 1000;

// The built-in resources, ending with a row whose name is null.
extern const builtinResource builtinResources[NUM_BUILTIN_RESOURCES + 1];
// The predefined external resources, ending with a row whose name is null.
extern const builtinResource predefinedExtResources[NUM_PREDEFINED_EXT_RESOURCES + 1];

// One entry per row of predefinedExtResources, same order.
struct predefinedExtResMapEnt {
    const char *name;
    const char *location;  // built-in location, or null
    int enabled;           // only ever goes from 0 to 1
};
extern predefinedExtResMapEnt predefinedExtResMap[NUM_PREDEFINED_EXT_RESOURCES];

// 1 once setnprocs or setncores was enabled through ZAN_PREDEFINED_RESOURCES.
int isProcSettingEnabled();

// Replaces the process-wide table by a fresh one (capacity 1000) holding the
// 36 built-in rows; numIndx 11, numUsrIndx 0.  The caller frees the previous
// table first.  0, or -1 (logged) when memory runs out.
int initResTable();

// The index of the first row of the process-wide table named exactly name;
// -1 for a null name, an empty table or no match.
int findResource(const char *name);

// 1 when name is an enabled predefined external resource without
// RESF_MAP_ALLOWED, else 0.  The first call applies ZAN_PREDEFINED_RESOURCES.
int isPredefinedExtRes(const char *name);

// Appends the enabled predefined external resources that the table does not
// hold yet (a name already there is logged and kept).  Returns 1.
int qwz_addBuiltInExtRes();

// Applies ZAN_PREDEFINED_RESOURCES once per process: enables the rows it
// names (case ignored).
void loadPredefinedResSetting();

// Cuts text in place at blanks into at most limit words (leading blanks
// skipped); an empty text gives one empty word.  *words is a new array of
// pointers into text that the caller frees (null when memory runs out, with
// a count of 0).  Returns the number of words.
int splitBlankWords(char *text, int *count, char ***words, int limit);

struct qwzInfo;
// A new empty row at the end of info's resource table, growing it (doubling
// the process-wide table's capacity when full); the row count is not
// changed.  Null when memory runs out.
resourceEntry *nextResourceRow(qwzInfo *info);
// The capacity of the process-wide resource table.
int getResTableCapacity();
// Frees the process-wide table and empties the counts of resources and
// load indices.
void freeResTable();
