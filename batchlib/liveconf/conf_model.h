// The textual image of the configuration files that live reconfiguration
// edits: every line of a file in order, every object definition ("item")
// cut into tokens that reproduce its text character for character, and the
// item table that finds an object's item by name.  Edits change the image
// and the files are rewritten from it, so comments, blank lines,
// continuation lines, column alignment and inactive #if lines survive.
//
// All state is process-wide and used from one thread at a time.
#pragma once

#include <cstdio>

#include "baselib/conf/conf_cond.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/linked_list.h"

// Size of the name buffers of the model (names, keys, item keys).
constexpr int LIC_NAME_SIZE = 4352;

// Kinds of a line entry.
enum LiC_lineKind {
    LIC_LINE_COMMENT = 0,  // also any line kept as plain text
    LIC_LINE_EMPTY = 1,
    LIC_LINE_SECTION = 2,  // data is a LiC_sectionEntry
    LIC_LINE_BEGIN = 3,
    LIC_LINE_TITLE = 4,
    LIC_LINE_ITEM = 5,  // data is the item key
    LIC_LINE_END = 6,
    LIC_LINE_INACTIVE = 7,  // a classification result only
};

// Types of a value entry.
enum LiC_tokenType {
    LIC_TOK_NONE = 0,
    LIC_TOK_BLANKS = 1,
    LIC_TOK_TABS = 2,
    LIC_TOK_CONTINUATION = 3,
    LIC_TOK_COMMENT = 4,
    LIC_TOK_BRACKET = 5,
    LIC_TOK_NEWLINE = 6,
    LIC_TOK_EQUAL = 8,
    LIC_TOK_WORD = 9,
    LIC_TOK_KEY = 10,
    LIC_TOK_VALUE = 11,
};

// One registered configuration file.
struct LiC_lineListRec {
    listEntry *forw;
    listEntry *back;
    int fileIdentity;
    linkedList *lineList;  // LiC_lineEntry, created by the daemon
    int hasOutOfTimeLines;
};

// One object type of the configuration.
struct LiC_objectConf {
    listEntry *forw;
    listEntry *back;
    int objectType;
    char *sectionName;
    int fileIdentity;
    char *fileName;
};

// One logical line (a line with its continuation lines).
struct LiC_lineEntry {
    listEntry *forw;
    listEntry *back;
    int kind;    // LiC_lineKind
    void *data;  // the text, the item key or the section
};

// One block from a Begin line to its End line.
struct LiC_sectionEntry {
    char *name;
    char format;  // 'H', 'V' ('T' while a title line is cut)
    linkedList *titleList;
    linkedList *lineList;
    unsigned itemCount;
    int titleCount;
    linkedList *fileLineList;
    LiC_lineEntry *sectionLine;
};

// One object definition.
struct LiC_itemEntry {
    LiC_sectionEntry *section;
    LiC_lineEntry *line;
    linkedList *valueList;  // LiC_itemInfoEntry
};

// One token of a value list, title list or sub-list.
struct LiC_itemInfoEntry {
    listEntry *forw;
    listEntry *back;
    int type;  // LiC_tokenType
    char *title;
    void *data;  // text, or a sub-list when isList is 1
    int isList;
};

// The root of the model.
struct LiC_confMapping {
    hTab *itemTable;                   // item key -> LiC_itemEntry
    linkedList *listOfLineList;        // LiC_lineListRec
    linkedList *listOfOperationTable;  // LiC_objectConf
};

// Compares two value texts: 1 when they denote the same member.
using LiC_attrCmpFn = int (*)(const char *a, const char *b);

struct LiC_attrCmpFuncEnt {
    listEntry *forw;
    listEntry *back;
    char *keyPrefix;
    LiC_attrCmpFn compare;
};

// ---- List walking ----

template <typename T>
inline T *LiC_first(linkedList *list) {
    return list != nullptr && list->forw != reinterpret_cast<listEntry *>(list)
               ? reinterpret_cast<T *>(list->forw)
               : nullptr;
}
template <typename T>
inline T *LiC_last(linkedList *list) {
    return list != nullptr && list->back != reinterpret_cast<listEntry *>(list)
               ? reinterpret_cast<T *>(list->back)
               : nullptr;
}
template <typename T>
inline T *LiC_next(linkedList *list, T *entry) {
    return entry != nullptr && entry->forw != reinterpret_cast<listEntry *>(list)
               ? reinterpret_cast<T *>(entry->forw)
               : nullptr;
}
template <typename T>
inline T *LiC_prev(linkedList *list, T *entry) {
    return entry != nullptr && entry->back != reinterpret_cast<listEntry *>(list)
               ? reinterpret_cast<T *>(entry->back)
               : nullptr;
}
inline listEntry *LiC_link(void *entry) {
    return static_cast<listEntry *>(entry);
}

// ---- Cutting text into tokens ----

// The class of the character at position (LiC_tokenType; 0 for an
// unterminated comment or bracket); *runLength is the run of a comment or
// bracket and 1 otherwise.
int LiC_charClass(const char *text, int position, int *runLength, char format);
// Appends the tokens of text to list.  0, 1 when the text is not an item of
// the section (wrong number of columns), -1 on failure.  nameBuf
// (LIC_NAME_SIZE, optional) receives the object's name.
int LiC_fillListWithOneItem(const char *text, linkedList *list, LiC_sectionEntry *section,
                            int listMode, char *nameBuf);
// The i-th column title of a title list (from 0), or null.
const char *LiC_getTitleByIndex(linkedList *titleList, int index);

// ---- Item keys and lookups ----

int LiC_getKeyID4Section(const char *name, const char *sectionName, char *outBuf);
// The item key (the caller frees it, normally as the item's line text), or
// null.
char *LiC_putItemToTable(const char *name, const char *sectionName, LiC_itemEntry *item,
                         int fileIdentity);
hEnt *LiC_findEntryFromHashTbl(int objectType, const char *name);
LiC_itemEntry *LiC_findItemByName(int objectType, const char *name);
// "%s@%s" in a buffer that the next call overwrites, or null.
char *LiC_getItemKey(int objectType, const char *name);
int LiC_getObjectType4Section(const char *sectionName);
const char *LiC_getSectionName4Type(int objectType);
LiC_confMapping *LiC_getConfMapping();

// ---- Text output ----

int LiC_writeLineList(const char *path, linkedList *lineList);
// Writes one line entry by its kind (also the trace dump's walk when fp is
// null); 0, or -1 when a write came short.
int LiC_writeLineEntry(LiC_lineEntry *line, FILE *fp);
int LiC_writeCommentLine(LiC_lineEntry *line, FILE *fp);
int LiC_writeEmptyLine(LiC_lineEntry *line, FILE *fp);
int LiC_writeSectionLine(LiC_lineEntry *line, FILE *fp);
int LiC_writeItemLine(LiC_lineEntry *line, FILE *fp);
int LiC_writeCommonLine(LiC_lineEntry *line, FILE *fp);
// Writes the texts of a value list in order, descending into sub-lists.
int LiC_writeValueList(linkedList *list, FILE *fp);

// ---- Value comparison ----

linkedList *LiC_getAttrCmpFuncList();
// Initialisation makes the list and the teardown frees it.
void LiC_setAttrCmpFuncList(linkedList *list);
LiC_attrCmpFn LiC_getAttrCmpFunc(const char *key);
int LiC_cmpAttrValue(const char *key, const char *a, const char *b);
int LiC_strEqual(const char *a, const char *b);

// ---- Text helpers ----

int LiC_toUpper(char *text);
char *LiC_trimBlank(char *text);
void LiC_cutComment(char *text);
// Start of the text without leading blanks and '(' and trailing blanks and
// ')', with its length in *length; null when nothing is left.
const char *LiC_trimName(const char *text, int *length);
int LiC_isSpace(int c);
void LiC_replaceChar(char *text, char c);
void LiC_sleep(double seconds);
void LiC_noop();
void LiC_noop2();

// ---- Freeing ----

void LiC_freeItemInfoEntry(listEntry *entry);
void LiC_freeItemEntry(LiC_itemEntry *item);
void LiC_freeLineEntry(listEntry *entry);
void LiC_freeSectionOfLine(LiC_lineEntry *line);
void LiC_freeSectionLine(listEntry *entry);
void LiC_freeLineText(LiC_lineEntry *line);
void LiC_freeSectionEntry(LiC_sectionEntry *section);
void LiC_freeLineListRec(listEntry *entry);
void LiC_freeObjectConf(listEntry *entry);
void LiC_freeAttrCmpFuncEnt(listEntry *entry);
void LiC_clearItemTable();
void LiC_destroyValueList(linkedList *list);

// ---- Building the model from configuration lines ----

// A collected line of an open section.
struct LiC_orgLine {
    listEntry *forw;
    listEntry *back;
    char *text;
    int active;
    int kind;
};

using LiC_getName4LimitVFn = int (*)(const char *sectionName, int firstCall, char *nameBuf);
using LiC_lockFn = void (*)();

int LiC_confMappingInit(const char *workingDir, int option, const char *daemonName);
int LiC_registerLineList(int fileIdentity, linkedList *lineList);
int LiC_registerObjectConf(LiC_objectConf *conf);
int LiC_registerGetName4LimitV(LiC_getName4LimitVFn fn);
int LiC_registerLockFuncs(LiC_lockFn lock, LiC_lockFn unlock);
// Takes and releases the registered lock (nothing when none is registered).
void LiC_lock();
void LiC_unlock();
int LiC_feedConfLines(int fileIdentity, parsedConf *conf, confNode *node, int active);
int LiC_isConditionTrue(parsedConf *conf, char *cond);
int LiC_lineListenerFunc(int fileIdentity, const char *text, int active);
int LiC_lineContinues(const char *text);
int LiC_classifyLine(const char *text);
LiC_lineEntry *LiC_createSectionEntry(linkedList *orgLines, LiC_lineListRec *file);
LiC_lineEntry *LiC_createItemEntry(const char *text, int kind, LiC_sectionEntry *section,
                                   linkedList *orgLines, int fileIdentity);
int LiC_putSectionEntry(LiC_lineListRec *file, linkedList *orgLines);
int LiC_putLineEntry(linkedList *lineList, int kind, const char *text);
LiC_lineEntry *LiC_createSectionLineEntry(int kind, const char *text);
LiC_lineEntry *LiC_createCommentsEntry(const char *text);
LiC_lineEntry *LiC_createEmptyEntry(const char *text);
void LiC_markOutOfTime(int fileIdentity);
int LiC_hasOutOfTimeLines(int fileIdentity);
void LiC_confMappingFree();
void LiC_dumpLineList(int fileIdentity);
void LiC_dumpItemTable();
void LiC_freeOrgLine(listEntry *entry);
// The daemon kind of initialisation: 1 "hxd", 2 "qhb", else 0.
int LiC_getDaemonKind();
const char *LiC_getWorkingDir();

// ---- Lookups, references and temporary entries ----

struct LiC_refInfoEntry {
    listEntry *forw;
    listEntry *back;
    unsigned objectType;
    char *name;
    char *key;
    char *reference;
    char *shareText;
    char *keyValue;
};

LiC_objectConf *LiC_getObjectConf(int objectType);
LiC_lineListRec *LiC_getLineListRec(int fileIdentity);
linkedList *LiC_getLineList(int fileIdentity);
struct liveConfReq;
int LiC_objectExists(liveConfReq *req);
char LiC_getItemSectionFormat(const char *name, int objectType);
int LiC_keyExistInItem(liveConfReq *req, const char *key);
char *LiC_getStringFromItemInfoList(linkedList *list);
char *LiC_getStringFromItemInfoEntry(LiC_itemInfoEntry *begin, LiC_itemInfoEntry *end);
char **LiC_getKeyList4LinesOfObjectSection(int objectType, int *count, int withEnd);
linkedList *LiC_getReferenceInfo(const char *groupName);
LiC_refInfoEntry *LiC_createTempRefInfoEntry(unsigned objectType, const char *name, const char *key,
                                             const char *reference, const char *keyValue);
void LiC_freeRefInfoEntry(listEntry *entry);
int LiC_registerAttrCmpFunc(int objectType, const char *key, LiC_attrCmpFn compare);
int LiC_orderGroupBySection(void *sectionData, const char *group, char sectionLetter);
LiC_itemInfoEntry *LiC_putTempItemEntry(int type, const char *text, linkedList *list);
LiC_lineEntry *LiC_putTempLineEntry(int kind, const char *text, linkedList *list);
LiC_sectionEntry *LiC_createTempSection(const char *name, char format, linkedList *titleList,
                                        linkedList *lineList, unsigned itemCount,
                                        linkedList *fileLineList, LiC_lineEntry *sectionLine);
LiC_itemEntry *LiC_createTempItem(LiC_sectionEntry *section, LiC_lineEntry *line,
                                  linkedList *valueList);
int LiC_countTitles(LiC_sectionEntry *section);
int LiC_isWordOrValue(const LiC_itemInfoEntry *entry);
int LiC_countWordsBetween(linkedList *list, LiC_itemInfoEntry *begin, LiC_itemInfoEntry *end);
int LiC_needsParentheses(const char *text);
void LiC_cutCommentsInArray(char **texts, int count);
