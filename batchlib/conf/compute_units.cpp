// Compute-unit types, names and queue exclusivity.
#include "batchlib/conf/compute_units.h"

#include <strings.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Keeps the compute unit types, members and names in one file-wide set of tables and judges the
// EXCLUSIVE value of queues against them. parseCU_types numbers the types from 1 in the order
// written and builds both a lookup table and an ordered list. initCU_tables starts empty member
// and name tables, which addCU_name and users of the getters then fill. The types must be read
// before a queue's EXCLUSIVE=CU can be accepted, and the getters for members and names return null
// until there are types. Each flag tells whether its table is initialised and may be used or
// released.
struct CuTables {
    // Type name to an allocated int with its position, from 1.
    hTab types{};
    bool typesExist = false;
    hTab members{};
    bool membersExist = false;
    // Compute unit name to an allocated int with the cuType of its group record.
    hTab names{};
    bool namesExist = false;
    int typeCount = 0;
    char **typeList = nullptr;  // typeCount names and a null entry
    int typeListRoom = 0;
    // Position of the type a plain EXCLUSIVE=CU stands for: the one marked with '!', or the first
    // when none is marked.
    int exclusiveLevel = 1;
    // This mark and the next are only cleared here; others reach them through the pointers
    // returned at the end.
    int allSeen = 0;
    int allRemoteSeen = 0;
};

CuTables cu;

const char cuWhite[] = " \t\n\v\f\r";
// Characters refused in type names; compute unit names may hold the '-'.
const char cuTypeRefused[] = "@%()[],'\";:#*-";
const char cuNameRefused[] = "@%()[],'\";:#*";

// Clearing the flag makes a second release harmless and keeps the getters from handing out a
// released table.
void releaseTable(hTab &tab, bool &exists) {
    if (exists)
        h_releaseTab_(&tab);
    exists = false;
}

// Stops at the null entry that ends the list. The array and its room are kept for the next parse.
void emptyTypeList() {
    for (int i = 0; cu.typeList != nullptr && cu.typeList[i] != nullptr; i++) {
        std::free(cu.typeList[i]);
        cu.typeList[i] = nullptr;
    }
}

// A blank COMPUTE_UNIT_TYPES leaves an initialised but empty table, which counts as no types.
bool hasTypes() {
    return cu.typesExist && cu.typeCount > 0;
}

// The type names in position order; false when memory runs out.
bool rebuildTypeList() {
    emptyTypeList();
    if (cu.typeListRoom < cu.typeCount + 1) {
        void *grown = std::realloc(cu.typeList, (cu.typeCount + 1) * sizeof(char *));
        // The old array stays valid and owned by cu when realloc fails.
        if (grown == nullptr)
            return false;
        cu.typeList = static_cast<char **>(grown);
        cu.typeListRoom = cu.typeCount + 1;
    }
    for (int i = 0; i <= cu.typeCount; i++) cu.typeList[i] = nullptr;
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&cu.types, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        // Table order is arbitrary, so the stored position picks the slot. Positions run from 1 to
        // typeCount without repeats: for "enclosure rack", rack has 2 and goes to slot 1, and slot
        // 2 stays null as the end.
        const int position = *static_cast<int *>(e->data);
        cu.typeList[position - 1] = strdup(e->key);
        if (cu.typeList[position - 1] == nullptr)
            return false;
    }
    return true;
}

// One word of COMPUTE_UNIT_TYPES; 0 or the code of the word.
int enterTypeWord(std::string &word, int number, int *marks) {
    // One '!' is allowed in the whole value, at the end of its word, so marks carries the count
    // from word to word. "enclosure rack!" sets the level to 2; "enclosure! rack!" is refused at
    // the second word, "ra!ck" at once.
    const std::size_t bangs = static_cast<std::size_t>(std::count(word.begin(), word.end(), '!'));
    if (bangs > 0) {
        cu.exclusiveLevel = number;
        const bool firstAtEnd = *marks == 0 && bangs == 1 && word.back() == '!';
        *marks += static_cast<int>(bangs);
        if (!firstAtEnd)
            return CU_TYPES_BAD_MARK;
        // The mark is not part of the name, so it must go before the length check and the lookup.
        // The caller sees the shortened word as well and reports it that way.
        word.pop_back();
    }
    if (word.size() > CU_TYPE_NAME_MAX)
        return CU_TYPES_TOO_LONG;
    if (word.find_first_of(cuTypeRefused) != std::string::npos)
        return CU_TYPES_BAD_CHAR;
    int isNew = 0;
    hEnt *e = h_addEnt_(&cu.types, word.c_str(), &isNew);
    if (e == nullptr)
        return CU_TYPES_NO_MEMORY;
    // The repeat is not given a second position; the caller then drops all types.
    if (!isNew)
        return CU_TYPES_REPEATED;
    auto *position = static_cast<int *>(std::malloc(sizeof(int)));
    if (position == nullptr) {
        // Without its position the entry would break rebuildTypeList, which reads the data of each
        // entry.
        h_removeEnt_(&cu.types, e);
        return CU_TYPES_NO_MEMORY;
    }
    *position = number;
    e->data = position;
    return 0;
}

std::string cuTrimmed(const std::string &text) {
    const std::size_t first = text.find_first_not_of(cuWhite);
    // Text of blanks only would otherwise pass npos to substr, which throws. For "  rack " first
    // is 2, the last is 5 and the length is 4.
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(cuWhite) - first + 1);
}

bool equalsNoCase(const std::string &text, const char *word) {
    return strcasecmp(text.c_str(), word) == 0;
}

}  // namespace

// Drops everything but the exclusive level, which parseCU_types sets back to 1 when it next reads
// a value.
void clearCU_tables() {
    releaseTable(cu.types, cu.typesExist);
    releaseTable(cu.members, cu.membersExist);
    releaseTable(cu.names, cu.namesExist);
    cu.typeCount = 0;
    emptyTypeList();
    cu.allSeen = 0;
    cu.allRemoteSeen = 0;
}

// Leaves the types alone, so it may run after parseCU_types. Units entered earlier are lost.
void initCU_tables() {
    cu.allSeen = 0;
    cu.allRemoteSeen = 0;
    releaseTable(cu.members, cu.membersExist);
    releaseTable(cu.names, cu.namesExist);
    h_initTab(&cu.members, 4095);
    cu.membersExist = true;
    h_initTab(&cu.names, 4096);
    cu.namesExist = true;
}

// On a refused word, name receives that word and must have room for 512 bytes; otherwise it is not
// written. A null value returns before the old types are released, so they stay in force.
int parseCU_types(const char *value, char *name) {
    if (value == nullptr)
        return CU_TYPES_NO_VALUE;
    std::string text = value;
    releaseTable(cu.types, cu.typesExist);
    cu.typeCount = 0;
    h_initTab(&cu.types, 5);
    cu.typesExist = true;
    cu.exclusiveLevel = 1;
    int marks = 0;
    int number = 0;
    int code = 0;
    for (std::size_t at = text.find_first_not_of(cuWhite); at != std::string::npos && code == 0;
         at = text.find_first_not_of(cuWhite, at)) {
        const std::size_t end = std::min(text.find_first_of(cuWhite, at), text.size());
        std::string word = text.substr(at, end - at);
        at = end;
        code = enterTypeWord(word, ++number, &marks);
        if (code != 0 && name != nullptr)
            std::snprintf(name, 512, "%s", word.c_str());
    }
    if (code == 0) {
        // Must precede rebuildTypeList, which sizes and ends the list by this count.
        cu.typeCount = number;
        if (!rebuildTypeList())
            code = CU_TYPES_NO_MEMORY;
    }
    // All or nothing: one bad word leaves no types at all, and the previous ones are already gone.
    if (code != 0) {
        releaseTable(cu.types, cu.typesExist);
        cu.typeCount = 0;
        emptyTypeList();
    }
    return code;
}

// Returns 1 for a usable name. A name already entered is not refused here; addCU_name ignores the
// repeat.
int checkCU_name(const char *name, const char *, int *, int) {
    if (name == nullptr || *name == '\0' || std::strpbrk(name, cuNameRefused) != nullptr)
        return CU_NAME_BAD;
    if (lookupHpart(name) != nullptr)
        return CU_NAME_IS_PARTITION;
    return 1;
}

// Returns 1 for a defined type and 0 otherwise, also when the file name or line pointer is null.
// *position is written only on success, so a caller may preset it.
int checkCU_type(const char *type, const char *fileName, int *lineNum, int, int *position) {
    if (type == nullptr || fileName == nullptr || lineNum == nullptr || !hasTypes())
        return 0;
    char *copy = strdup(type);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "checkCU_type", "strdup");
        zjqerrno = ZJQE_ERROR_97;
        return 0;
    }
    const std::string name = cuTrimmed(copy);
    std::free(copy);
    hEnt *e = h_getEnt_(&cu.types, name.c_str());
    if (e == nullptr || e->data == nullptr)
        return 0;
    if (position != nullptr)
        *position = *static_cast<int *>(e->data);
    return 1;
}

// A CU form sets the bit and a level from 1, y or yes the bit with level 0, n or no neither.
// *cuType changes only when a type is written in brackets; it must be null or come from malloc,
// because the old one is freed.
int checkCU_exclusive(const char *fileName, int *lineNum, unsigned *attributes, int *cuLevel,
                      char **cuType, const sectKey *entry, unsigned bit, const char *keyName) {
    static const char fn[] = "checkCU_exclusive";
    // An absent or empty value leaves all the outputs untouched.
    if (entry == nullptr || entry->value == nullptr || entry->value[0] == '\0')
        return -1;
    const char *file = fileName != nullptr ? fileName : "";
    const int line = lineNum != nullptr ? *lineNum : 0;
    const std::string value = entry->value;
    // Withdraws the exclusive setting along with the refusal, so an earlier value does not survive
    // a bad line. *cuType is left as it is.
    auto fail = [&](int result) {
        *attributes &= ~bit;
        *cuLevel = 0;
        zjqerrno = ZJQE_ERROR_98;
        return result;
    };
    // Only the first two letters count, in either case. plainForm means the value is to be judged
    // as yes or no.
    bool plainForm = strncasecmp(value.c_str(), "CU", 2) != 0;
    if (!plainForm) {
        // The default for a CU without brackets. With the types "enclosure rack!", "CU" gives
        // level 2 while "CU[enclosure]" gives 1.
        int level = cu.exclusiveLevel;
        std::string rest = value.substr(2);
        rest.erase(0, std::min(rest.find_first_not_of(cuWhite), rest.size()));
        std::string typeName;
        bool typeWritten = false;
        if (!rest.empty()) {
            // For "CU[rack]" rest is "[rack]" and close is 5, so the four characters from 1 on are
            // the type.
            const std::size_t close = rest.find(']');
            if (rest[0] != '[' || close == std::string::npos) {
                if (hasTypes()) {
                    logMessage(LOG_WARNING,
                               "%s: File %s in section Queue ending at line %d: Error near \"%s\", "
                               "Expected \"[compute unit type]\". Ignoring line.",
                               fn, file, line, rest.c_str());
                    return fail(-1);
                }
                // Without types the bracket error is not reported. The value falls through to the
                // yes and no tests, which it cannot match, and ends as CU_EXCLUSIVE_BAD_VALUE.
                plainForm = true;
            } else if (const std::string after = cuTrimmed(rest.substr(close + 1));
                       !after.empty()) {
                if (hasTypes()) {
                    logMessage(LOG_WARNING,
                               "%s: File %s in section Queue ending at line %d: Error near \"%s\", "
                               "no value expected after ']'. Ignoring line.",
                               fn, file, line, after.c_str());
                    return fail(-1);
                }
                plainForm = true;
            } else {
                typeName = cuTrimmed(rest.substr(1, close - 1));
                if (typeName.empty())
                    return fail(-1);
                typeWritten = true;
            }
        }
        if (!plainForm) {
            if (!hasTypes()) {
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: You cannot set a queue to EXCLUSIVE=CU until "
                           "you have specified COMPUTE_UNIT_TYPES in zjq.params. Ignoring the "
                           "exclusive setting.",
                           fn, file, line);
                return fail(-1);
            }
            if (typeWritten) {
                // checkCU_type insists on a line pointer, while lineNum may be null here.
                int typeLine = line;
                if (checkCU_type(typeName.c_str(), file, &typeLine, 0, &level) != 1) {
                    logMessage(LOG_WARNING,
                               "%s: File %s in section Queue ending at line %d: The type <%s> is "
                               "not defined in COMPUTE_UNIT_TYPES in zjq.params. Ignoring line.",
                               fn, file, line, typeName.c_str());
                    return fail(-1);
                }
                // Copied before the old type is freed, so a failure leaves *cuType valid.
                char *copy = strdup(typeName.c_str());
                if (copy == nullptr) {
                    logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "calloc");
                    zjqerrno = ZJQE_NO_MEM;
                    return -1;
                }
                std::free(*cuType);
                *cuType = copy;
            }
            *attributes |= bit;
            *cuLevel = level;
            return 0;
        }
    }
    // The whole value is compared without trimming, so a trailing blank makes it invalid.
    if (equalsNoCase(value, "y") || equalsNoCase(value, "yes")) {
        *attributes |= bit;
        *cuLevel = 0;
        return 0;
    }
    if (equalsNoCase(value, "n") || equalsNoCase(value, "no")) {
        *attributes &= ~bit;
        *cuLevel = 0;
        return 0;
    }
    logMessage(LOG_ERR,
               "%s: File %s in section Queue ending at line %d: %s value <%s> is not valid; line "
               "ignored",
               fn, file, line, keyName != nullptr ? keyName : "", value.c_str());
    return fail(CU_EXCLUSIVE_BAD_VALUE);
}

// The first unit of a name wins: a repeat returns 0 and keeps the stored cuType. A null unit or
// name, or a call before initCU_tables, also returns 0 and stores nothing.
int addCU_name(const groupInfoRec *unit) {
    if (unit == nullptr || unit->groupName == nullptr || !cu.namesExist)
        return 0;
    int isNew = 0;
    hEnt *e = h_addEnt_(&cu.names, unit->groupName, &isNew);
    if (e != nullptr && !isNew)
        return 0;
    // A failed table entry and a failed allocation share one exit; an entry already made is taken
    // out again.
    auto *position = e != nullptr ? static_cast<int *>(std::calloc(1, sizeof(int))) : nullptr;
    if (position == nullptr) {
        if (e != nullptr)
            h_removeEnt_(&cu.names, e);
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "addCU_name", "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    *position = unit->cuType;
    e->data = position;
    return 0;
}

// Needs only the name table, so unlike getCuNameTable it also answers when no types are defined.
int isCuName(const char *name) {
    return name != nullptr && cu.namesExist && h_getEnt_(&cu.names, name) != nullptr ? 1 : 0;
}

hTab *getCuTypeTable() {
    return cu.typesExist ? &cu.types : nullptr;
}
hTab *getCuMemberTable() {
    return cu.membersExist && hasTypes() ? &cu.members : nullptr;
}
hTab *getCuNameTable() {
    return cu.namesExist && hasTypes() ? &cu.names : nullptr;
}
int getCuExclusiveLevel() {
    return cu.exclusiveLevel;
}
int getCuTypeCount() {
    return cu.typeCount;
}
// The list ends with a null entry and stays owned here. It is null until a first parse builds it,
// and its names are freed by the next parse or by clearCU_tables.
char **getCuTypeList() {
    return cu.typeList;
}
int *cuAllSeenMark() {
    return &cu.allSeen;
}
int *cuAllRemoteSeenMark() {
    return &cu.allRemoteSeen;
}
