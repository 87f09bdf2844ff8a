// Building the configuration model from the lines of the configuration
// files: initialisation and registrations, the line listener that joins
// continuation lines, classifies them and collects the lines of each
// Begin/End block, section and item construction, and teardown.
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/liveconf/conf_files.h"
#include "batchlib/liveconf/conf_model.h"
#include "batchlib/liveconf/model_log.h"
#include "batchlib/liveconf/persist_state.h"

namespace {

// Builds the configuration model in memory from lines fed one at a time. LiC_confMappingInit
// creates modelRoot with its lists and item table, and the line lists of the files are registered
// there. LiC_feedConfLines then walks the condition tree and hands each line to
// LiC_lineListenerFunc, which joins and classifies lines and collects those of an open section in
// the shared listener state. At the End line LiC_createSectionEntry turns the collected lines into
// a section, whose items go into the item table while their lines keep just the key.
// LiC_confMappingFree takes the model down again.
LiC_confMapping *modelRoot = nullptr;
char *modelWorkingDir = nullptr;
// 1 for "hxd", 2 for "qhb". Any other name leaves the value as it was.
int modelDaemonKind = 0;
// Set by LiC_confMappingInit and handed to the first call of the name function, which then clears
// it.
int modelFirstCall = 0;
// Supplies a name for a table row that has none. Until it is registered, such rows are kept as
// plain lines.
LiC_getName4LimitVFn LiC_Psis_getName4LimitV = nullptr;
LiC_lockFn modelLock = nullptr;
LiC_lockFn modelUnlock = nullptr;

// Listener state: the pending logical line, the open section with its
// collected lines, the title candidate flag.
struct LiC_listenerState {
    // Every physical line is added with a newline behind it, so the original line breaks survive
    // the joining.
    std::string pending;
    bool havePending = false;
    // Taken from the first physical line of a logical line; the flags of its continuation lines do
    // not change it.
    int pendingActive = 1;
    bool sectionOpen = false;
    // The text after "Begin ", used to complete a bare "End".
    std::string sectionName;
    linkedList *orgLines = nullptr;
    // Set by a Begin line and cleared by the next line that is neither comment, empty, Begin nor
    // End. Only that line can be the title line.
    bool titleCandidate = false;
    // While a horizontal section is built: the collected line that starts
    // its item.
    LiC_orgLine *itemStart = nullptr;
};
LiC_listenerState listener;

// Backslash and newline count as leading characters, so a logical line made of nothing but
// continuations is seen as empty.
bool buildIsLead(char c) {
    return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == ' ' || c == '\\';
}

// The range from tab to carriage return also covers newline, vertical tab and form feed. A
// terminator does not end the word, which works because the listener's logical lines end in a
// newline. "Beginning" is thus no Begin line.
bool buildWordEnds(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Can be called with no section open. sectionName keeps its old text, which is not read while
// sectionOpen is false.
void buildDropOrgLines() {
    if (listener.orgLines != nullptr)
        listDestroy(listener.orgLines, LiC_freeOrgLine);
    listener.orgLines = nullptr;
    listener.sectionOpen = false;
}

// The lines of a section that another Begin abandoned stay in the file as
// plain text, so that a write-back keeps them.
int buildKeepAbandoned(int fileIdentity) {
    int rc = 0;
    linkedList *lines = LiC_getLineList(fileIdentity);
    for (auto *o = LiC_first<LiC_orgLine>(listener.orgLines); o != nullptr;
         o = LiC_next(listener.orgLines, o))
        if (lines != nullptr && LiC_putLineEntry(lines, LIC_LINE_COMMENT, o->text) != 0)
            rc = -1;
    buildDropOrgLines();
    return rc;
}

// With a null text, data stays null for the caller to fill: a section entry for a section line, a
// table key for an item line.
LiC_lineEntry *buildNewLine(int kind, const char *text) {
    auto *line = static_cast<LiC_lineEntry *>(std::calloc(1, sizeof(LiC_lineEntry)));
    if (line == nullptr)
        return nullptr;
    line->kind = kind;
    if (text != nullptr) {
        line->data = putstr_(text);
        if (line->data == nullptr) {
            std::free(line);
            return nullptr;
        }
    }
    return line;
}

// Turns an item line back into a plain line holding text.
LiC_lineEntry *buildPlainLine(LiC_lineEntry *line, const char *text) {
    std::free(line->data);
    line->kind = LIC_LINE_COMMENT;
    line->data = putstr_(text);
    if (line->data == nullptr) {
        std::free(line);
        return nullptr;
    }
    return line;
}

// Adds a text without its final newline as one unparsed entry, then the
// newline.
int buildAddRawLine(linkedList *list, const char *text) {
    std::string body = text;
    if (!body.empty() && body.back() == '\n')
        body.pop_back();
    if (!body.empty() && LiC_putTempItemEntry(LIC_TOK_COMMENT, body.c_str(), list) == nullptr)
        return -1;
    return LiC_putTempItemEntry(LIC_TOK_NEWLINE, "\n", list) != nullptr ? 0 : -1;
}

// The value list of a horizontal item from the collected lines of its
// section, from the line that started the item.
int buildItemElementH(LiC_itemEntry *item, linkedList *orgLines, char *nameBuf) {
    static const char fn[] = "LiC_createItemElementH";
    bool started = false;
    bool named = false;
    nameBuf[0] = '\0';
    for (auto *o = LiC_first<LiC_orgLine>(orgLines); o != nullptr; o = LiC_next(orgLines, o)) {
        if (!started) {
            // Lines before the item, such as Begin and leading comments, already have their own
            // entries in the section. If no start is set, the first item line serves as the start.
            if (o != listener.itemStart &&
                !(listener.itemStart == nullptr && o->kind == LIC_LINE_ITEM))
                continue;
            started = true;
        }
        if (o->kind == LIC_LINE_COMMENT) {
            if (buildAddRawLine(item->valueList, o->text) != 0)
                return -1;
        } else if (o->kind == LIC_LINE_EMPTY) {
            // A line of blanks is no bare newline and goes in as raw text, so that its blanks are
            // kept.
            const bool bare = std::strcmp(o->text, "\n") == 0;
            if (bare ? LiC_putTempItemEntry(LIC_TOK_NEWLINE, "\n", item->valueList) == nullptr
                     : buildAddRawLine(item->valueList, o->text) != 0)
                return -1;
        } else if (o->kind == LIC_LINE_ITEM) {
            // Remembers the end of the list before the line is cut, so that a failure can remove
            // exactly the entries this line added.
            auto *lastBefore = LiC_last<LiC_itemInfoEntry>(item->valueList);
            char lineName[LIC_NAME_SIZE];
            // Once a name has been found, null is passed so that later lines cannot replace it.
            const int rc = LiC_fillListWithOneItem(o->text, item->valueList, item->section, 0,
                                                   named ? nullptr : lineName);
            if (rc != 0) {
                LiC_logDebug("%s: %s() failed.", fn, "LiC_fillListWithOneItem");
                // The tokens cut from this line give way to the line as a whole.
                for (auto *e = lastBefore != nullptr
                                   ? LiC_next(item->valueList, lastBefore)
                                   : LiC_first<LiC_itemInfoEntry>(item->valueList);
                     e != nullptr;) {
                    // The next entry is fetched first, because the current one is freed two steps
                    // later.
                    auto *next = LiC_next(item->valueList, e);
                    listRemoveEntry(item->valueList, LiC_link(e));
                    LiC_freeItemInfoEntry(LiC_link(e));
                    e = next;
                }
                if (LiC_putTempItemEntry(LIC_TOK_COMMENT, o->text, item->valueList) == nullptr)
                    return -1;
            } else if (!named && lineName[0] != '\0') {
                named = true;
                std::strcpy(nameBuf, lineName);
            }
        }
    }
    return started ? 0 : 1;
}

}  // namespace

LiC_confMapping *LiC_getConfMapping() {
    return modelRoot;
}

int LiC_getDaemonKind() {
    return modelDaemonKind;
}

const char *LiC_getWorkingDir() {
    return modelWorkingDir;
}

// Does nothing until LiC_registerLockFuncs has stored both functions, and the same holds for
// LiC_unlock.
void LiC_lock() {
    if (modelLock != nullptr)
        modelLock();
}

void LiC_unlock() {
    if (modelUnlock != nullptr)
        modelUnlock();
}

// A result of -1 does not always mean that nothing was built: for daemon kind 1, or when the
// directory check fails, the model and the stored directory exist all the same. Calling it again
// first frees the earlier model.
int LiC_confMappingInit(const char *workingDir, int, const char *daemonName) {
    static const char fn[] = "LiC_confMappingInit";
    if (daemonName != nullptr && std::strcmp(daemonName, "hxd") == 0)
        modelDaemonKind = 1;
    else if (daemonName != nullptr && std::strcmp(daemonName, "qhb") == 0)
        modelDaemonKind = 2;
    if (modelRoot != nullptr)
        LiC_confMappingFree();
    // Must follow LiC_confMappingFree, which clears the control sums.
    const bool sums = LiC_initControlSums() == 0;
    modelRoot = static_cast<LiC_confMapping *>(std::calloc(1, sizeof(LiC_confMapping)));
    if (!sums || modelRoot == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        LiC_setInternalFailure();
        return -1;
    }
    modelRoot->listOfLineList = listCreate("listOfLineList");
    modelRoot->listOfOperationTable = listCreate("listOfOperationTable");
    modelRoot->itemTable = static_cast<hTab *>(std::calloc(1, sizeof(hTab)));
    if (modelRoot->listOfLineList == nullptr || modelRoot->listOfOperationTable == nullptr ||
        modelRoot->itemTable == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "listCreate");
        LiC_setInternalFailure();
        return -1;
    }
    h_initTab(modelRoot->itemTable, 10949);
    // This list hangs outside modelRoot. Teardown fetches it through LiC_getAttrCmpFuncList and
    // frees it separately.
    linkedList *cmp = listCreate("attrCmpFunc list");
    if (cmp == nullptr)
        return -1;
    LiC_setAttrCmpFuncList(cmp);
    // A missing directory also sets a disable code. The lists created above stay in place.
    if (workingDir == nullptr || workingDir[0] == '\0') {
        LiC_setDisableCode(LIC_DIS_NO_CONFDIR, nullptr);
        LiC_logDebug("%s: %s", fn, LiC_getDisableMessage());
        return -1;
    }
    int rc = 0;
    // Daemon kind 1 gets -1 without its directory being checked.
    if (modelDaemonKind == 1)
        rc = -1;
    else if (LiC_checkWorkingDir(workingDir) < 0)
        rc = -1;
    std::free(modelWorkingDir);
    modelWorkingDir = putstr_(workingDir);
    if (modelWorkingDir == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        LiC_setInternalFailure();
        return -1;
    }
    modelFirstCall = 1;
    return rc;
}

// The record keeps the caller's pointer, not a copy of the list. A file identity registered twice
// gets two records, as no search is made.
int LiC_registerLineList(int fileIdentity, linkedList *lineList) {
    if (lineList == nullptr || modelRoot == nullptr)
        return -1;
    auto *rec = static_cast<LiC_lineListRec *>(std::calloc(1, sizeof(LiC_lineListRec)));
    if (rec == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", "LiC_registerLineList", "calloc");
        return -1;
    }
    rec->fileIdentity = fileIdentity;
    rec->lineList = lineList;
    listInsertEntryAtBack(modelRoot->listOfLineList, LiC_link(rec));
    return 0;
}

// The object itself is linked into the list, so it must stay allocated and must not be registered
// twice. Teardown releases it through LiC_freeObjectConf.
int LiC_registerObjectConf(LiC_objectConf *conf) {
    if (conf == nullptr || modelRoot == nullptr)
        return -1;
    listInsertEntryAtBack(modelRoot->listOfOperationTable, LiC_link(conf));
    return 0;
}

int LiC_registerGetName4LimitV(LiC_getName4LimitVFn fn) {
    if (fn == nullptr)
        return -1;
    LiC_Psis_getName4LimitV = fn;
    return 0;
}

int LiC_registerLockFuncs(LiC_lockFn lock, LiC_lockFn unlock) {
    if (lock == nullptr || unlock == nullptr)
        return -1;
    modelLock = lock;
    modelUnlock = unlock;
    return 0;
}

// Cuts the comment from cond in place, so the caller's text changes. The first condition with
// equal text decides, and one that is not listed counts as false.
int LiC_isConditionTrue(parsedConf *conf, char *cond) {
    if (conf == nullptr || cond == nullptr)
        return 0;
    LiC_cutComment(cond);
    for (int i = 0; i < conf->numConds; ++i)
        if (conf->conds[i] != nullptr && std::strcmp(conf->conds[i], cond) == 0)
            return conf->values[i] != 0 ? 1 : 0;
    return 0;
}

// Feeds the then branch, the else branch, the node's own lines and then the following nodes. The
// first result other than 0 ends the walk. Lines of a branch that does not apply are fed too, with
// active 0, so that the model still holds them.
int LiC_feedConfLines(int fileIdentity, parsedConf *conf, confNode *node, int active) {
    if (conf == nullptr || node == nullptr)
        return -1;
    if (!LiC_isPersistOn())
        return 0;
    // Stays -1 for a last node that has neither branches nor lines.
    int rc = -1;
    if (node->thenBranch != nullptr) {
        // Without a condition text both branches are fed as inactive, since the else branch makes
        // the same null test before negating.
        const int on = node->cond != nullptr && LiC_isConditionTrue(conf, node->cond);
        rc = LiC_feedConfLines(fileIdentity, conf, node->thenBranch, on);
        if (rc != 0)
            return rc;
    }
    if (node->elseBranch != nullptr) {
        const int on = node->cond != nullptr && !LiC_isConditionTrue(conf, node->cond);
        rc = LiC_feedConfLines(fileIdentity, conf, node->elseBranch, on);
        if (rc != 0)
            return rc;
    }
    for (int i = 0; i < node->numLines; ++i) {
        rc = LiC_lineListenerFunc(fileIdentity, node->lines[i], active);
        if (rc != 0)
            return rc;
    }
    if (node->next != nullptr)
        return LiC_feedConfLines(fileIdentity, conf, node->next, 1);
    return rc;
}

int LiC_lineContinues(const char *text) {
    if (text == nullptr || text[0] == '\0' || std::strchr(text, '#') != nullptr)
        return 0;
    const char *slash = std::strrchr(text, '\\');
    if (slash == nullptr)
        return 0;
    const char *last = text + std::strlen(text) - 1;
    for (const char *p = slash + 1; p < last; ++p)
        if (*p != '\b' && *p != '\t' && *p != '\f' && *p != ' ')
            return 0;
    return 1;
}

// Changes listener.titleCandidate, so the order of calls matters and a line must be classified
// once: the same text can give a title the first time and an item the second.
int LiC_classifyLine(const char *text) {
    if (text == nullptr || text[0] == '#')
        return LIC_LINE_COMMENT;
    const char *p = text;
    while (*p != '\0' && buildIsLead(*p)) ++p;
    if (*p == '#')
        return LIC_LINE_COMMENT;
    if (*p == '\0')
        return LIC_LINE_EMPTY;
    // Begin and End are matched in any case, but only as whole words at the start of the line.
    if (strncasecmp(p, "begin", 5) == 0 && buildWordEnds(p[5])) {
        listener.titleCandidate = true;
        return LIC_LINE_BEGIN;
    }
    if (strncasecmp(p, "end", 3) == 0 && buildWordEnds(p[3]))
        return LIC_LINE_END;
    if (!listener.titleCandidate)
        return LIC_LINE_ITEM;
    // Cleared whatever the result, because only the first such line after Begin can hold the
    // titles.
    listener.titleCandidate = false;
    // A title line has no '=' on any of its physical lines before a '#'.
    for (const char *line = text; *line != '\0';) {
        const char *nl = std::strchr(line, '\n');
        const char *end = nl != nullptr ? nl : line + std::strlen(line);
        const char *hash = static_cast<const char *>(std::memchr(line, '#', end - line));
        // Only the part before "#" is searched. "NAME LIMIT # a=b" is a title line, "NAME = q1" an
        // item.
        const char *stop = hash != nullptr ? hash : end;
        if (std::memchr(line, '=', stop - line) != nullptr)
            return LIC_LINE_ITEM;
        line = nl != nullptr ? nl + 1 : end;
    }
    return LIC_LINE_TITLE;
}

// The text is copied, so the caller keeps its own. This is also true of the comment and empty
// entries below.
LiC_lineEntry *LiC_createSectionLineEntry(int kind, const char *text) {
    LiC_lineEntry *line = buildNewLine(kind, text);
    if (line == nullptr)
        LiC_logError(LOG_ERR, "%s: %s() failed.", "LiC_createSectionLineEntry", "calloc");
    return line;
}

LiC_lineEntry *LiC_createCommentsEntry(const char *text) {
    LiC_lineEntry *line = buildNewLine(LIC_LINE_COMMENT, text);
    if (line == nullptr)
        LiC_logError(LOG_ERR, "%s: %s() failed.", "LiC_createCommentsEntry", "calloc");
    return line;
}

LiC_lineEntry *LiC_createEmptyEntry(const char *text) {
    LiC_lineEntry *line = buildNewLine(LIC_LINE_EMPTY, text);
    if (line == nullptr)
        LiC_logError(LOG_ERR, "%s: %s() failed.", "LiC_createEmptyEntry", "calloc");
    return line;
}

// Yields an item line, whose data is a key into the item table, or a plain line when the text
// cannot be parsed, so that the text is not lost. Null means bad arguments, no memory or a failed
// table insert. In format 'V' text is one row; otherwise the values come from orgLines, and text
// serves just as the fallback.
LiC_lineEntry *LiC_createItemEntry(const char *text, int kind, LiC_sectionEntry *section,
                                   linkedList *orgLines, int fileIdentity) {
    static const char fn[] = "LiC_createItemEntry";
    if (text == nullptr || section == nullptr)
        return nullptr;
    LiC_lineEntry *line = buildNewLine(LIC_LINE_ITEM, nullptr);
    auto *item = static_cast<LiC_itemEntry *>(std::calloc(1, sizeof(LiC_itemEntry)));
    linkedList *values = listCreate("itemInfoList");
    if (line == nullptr || item == nullptr || values == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        std::free(line);
        std::free(item);
        if (values != nullptr)
            listDestroy(values, nullptr);
        return nullptr;
    }
    item->section = section;
    item->line = line;
    // From here on the item owns the list, so freeing the item is enough on the paths below. The
    // line is not part of that and is reused or freed on its own.
    item->valueList = values;
    char name[LIC_NAME_SIZE];
    name[0] = '\0';
    if (section->format == 'V') {
        if (LiC_fillListWithOneItem(text, values, section, 0, name) != 0) {
            LiC_logDebug("%s: format error: <%s>", fn, text);
            LiC_freeItemEntry(item);
            return buildPlainLine(line, text);
        }
        // Inactive rows share a fixed name, so they neither ask for a generated one nor use up the
        // first-call flag.
        if (kind == LIC_LINE_INACTIVE) {
            std::strcpy(name, "#NO_NAME_OUTOFTIME");
        } else if (name[0] == '\0' || std::strcmp(name, "-") == 0) {
            if (LiC_Psis_getName4LimitV == nullptr) {
                LiC_logDebug("%s: LiC_Psis_getName4LimitV is not registered.", fn);
                LiC_freeItemEntry(item);
                return buildPlainLine(line, text);
            }
            LiC_Psis_getName4LimitV(section->name, modelFirstCall, name);
            modelFirstCall = 0;
        }
    } else {
        const int rc = buildItemElementH(item, orgLines, name);
        // Both outcomes fall back to a plain line; a warning is logged here just for the case
        // where no start was found.
        if (rc != 0) {
            if (rc > 0)
                LiC_logError(LOG_WARNING, "%s: Create item failed.", fn);
            LiC_freeItemEntry(item);
            return buildPlainLine(line, text);
        }
    }
    char *key =
        LiC_putItemToTable(name, section->name != nullptr ? section->name : "", item, fileIdentity);
    if (key == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "LiC_putItemToTable");
        LiC_freeItemEntry(item);
        std::free(line);
        return nullptr;
    }
    line->data = key;
    return line;
}

// Copies what it needs, so the caller still owns orgLines and may free them afterwards. Format 'H'
// joins everything from the first row up to End into one item; a title line switches to 'V', where
// each row becomes an item of its own. Some line kinds are changed in orgLines on the way.
LiC_lineEntry *LiC_createSectionEntry(linkedList *orgLines, LiC_lineListRec *file) {
    static const char fn[] = "LiC_createSectionEntry";
    if (orgLines == nullptr || file == nullptr)
        return nullptr;
    auto *section = static_cast<LiC_sectionEntry *>(std::calloc(1, sizeof(LiC_sectionEntry)));
    LiC_lineEntry *sectionLine = buildNewLine(LIC_LINE_SECTION, nullptr);
    if (section == nullptr || sectionLine == nullptr ||
        (section->lineList = listCreate("section->lineList")) == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
        std::free(section);
        std::free(sectionLine);
        return nullptr;
    }
    section->format = 'H';
    // Set early, so that freeing the section line in fail also reaches the section.
    sectionLine->data = section;
    section->fileLineList = file->lineList;
    section->sectionLine = sectionLine;
    auto fail = [&]() -> LiC_lineEntry * {
        LiC_freeLineEntry(LiC_link(sectionLine));
        listener.itemStart = nullptr;
        return nullptr;
    };
    std::string accumulated;
    bool accumulating = false;
    int kindBefore = LIC_LINE_ITEM;
    listener.itemStart = nullptr;
    for (auto *o = LiC_first<LiC_orgLine>(orgLines); o != nullptr; o = LiC_next(orgLines, o)) {
        const int original = o->kind;
        bool row = original == LIC_LINE_ITEM;
        if (original == LIC_LINE_INACTIVE) {
            // buildItemElementH must see the inactive line as a comment and store it unparsed. The
            // old kind lives on in original, which LiC_createItemEntry needs for its naming.
            o->kind = LIC_LINE_COMMENT;
            row = true;
        }
        if (section->format == 'V' && row) {
            LiC_lineEntry *line =
                LiC_createItemEntry(o->text, original, section, orgLines, file->fileIdentity);
            // A row that gave no line at all is skipped and the section goes on. Rows kept as
            // plain text are in the list but not in itemCount.
            if (line != nullptr) {
                listInsertEntryAtBack(section->lineList, LiC_link(line));
                if (line->kind == LIC_LINE_ITEM)
                    ++section->itemCount;
            }
            continue;
        }
        // Comments and empty lines before the first row fall through and become lines of their
        // own. After it they belong to the item. For Begin, a comment, "A = 1", "B = 2" and End,
        // the section gets four lines: Begin, comment, one item, End.
        if (section->format != 'V' && (row || accumulating) && original != LIC_LINE_END) {
            if (!accumulating)
                listener.itemStart = o;
            accumulating = true;
            accumulated += o->text;
            kindBefore = original;
            continue;
        }
        // The joined item is added before the End line, which is stored further down, so the
        // section keeps its order.
        if (original == LIC_LINE_END && accumulating) {
            LiC_lineEntry *line = LiC_createItemEntry(accumulated.c_str(), kindBefore, section,
                                                      orgLines, file->fileIdentity);
            if (line != nullptr) {
                listInsertEntryAtBack(section->lineList, LiC_link(line));
                if (line->kind == LIC_LINE_ITEM)
                    ++section->itemCount;
            }
            accumulating = false;
            accumulated.clear();
        }
        if (original == LIC_LINE_BEGIN) {
            // The words are cut from a copy, because the full line text is still stored below. The
            // first word is Begin itself, the second the section name; "Begin Queue" gives "Queue"
            // and a missing name gives an empty one.
            std::string copy = o->text;
            char *cursor = copy.data();
            getNextWord(&cursor);
            const char *word = getNextWord(&cursor);
            std::free(section->name);
            section->name = putstr_(word != nullptr ? word : "");
            if (section->name == nullptr)
                return fail();
        } else if (original == LIC_LINE_TITLE) {
            // A later title line (after an inactive Begin line, say) replaces
            // the titles.
            LiC_destroyValueList(section->titleList);
            // The format is 'T' only while the title line is parsed with this section. 'V' follows
            // once the titles are in place, so later rows find them.
            section->format = 'T';
            section->titleList = listCreate("titleList");
            if (section->titleList == nullptr ||
                LiC_fillListWithOneItem(o->text, section->titleList, section, 0, nullptr) != 0) {
                LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "LiC_createSectionTitleList");
                return fail();
            }
            section->format = 'V';
            LiC_countTitles(section);
        }
        // Begin, End and title lines, and the comments and empty lines outside items, are stored
        // here with their original text.
        LiC_lineEntry *line = LiC_createSectionLineEntry(original, o->text);
        if (line == nullptr)
            return fail();
        listInsertEntryAtBack(section->lineList, LiC_link(line));
    }
    // The caller frees orgLines next, and the pointer would then refer to a freed line.
    listener.itemStart = nullptr;
    return sectionLine;
}

int LiC_putSectionEntry(LiC_lineListRec *file, linkedList *orgLines) {
    static const char fn[] = "LiC_putSectionEntry";
    if (file == nullptr || file->lineList == nullptr) {
        // With the configuration disabled a missing list is expected and counts as success;
        // otherwise it is an error.
        if (LiC_isConfigDisabled())
            return 0;
        LiC_logError(LOG_ERR, "%s: destination line list is NULL.", fn);
        return -1;
    }
    LiC_lineEntry *line = LiC_createSectionEntry(orgLines, file);
    if (line == nullptr) {
        LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "LiC_createSectionEntry");
        return -1;
    }
    listInsertEntryAtBack(file->lineList, LiC_link(line));
    return 0;
}

int LiC_putLineEntry(linkedList *lineList, int kind, const char *text) {
    static const char fn[] = "LiC_putLineEntry";
    if (lineList == nullptr) {
        if (LiC_isConfigDisabled())
            return 0;
        LiC_logError(LOG_ERR, "%s: destination line list is NULL.", fn);
        return -1;
    }
    LiC_lineEntry *line = nullptr;
    // Inactive lines are stored as comments. Kinds other than these and the empty line give no
    // entry and end in -1.
    if (kind == LIC_LINE_COMMENT || kind == LIC_LINE_INACTIVE)
        line = LiC_createCommentsEntry(text);
    else if (kind == LIC_LINE_EMPTY)
        line = LiC_createEmptyEntry(text);
    if (line == nullptr) {
        LiC_logError(LOG_ERR,
                     "%s: lineEntry by LiC_createCommentsEntry or LiC_createEmptyEntry or is NULL.",
                     fn);
        return -1;
    }
    listInsertEntryAtBack(lineList, LiC_link(line));
    return 0;
}

// Takes one physical line without its newline. It returns 0 at once while the logical line goes
// on, so a line's effect can show only at a later call. Collected lines reach the file's list when
// End arrives, not before.
int LiC_lineListenerFunc(int fileIdentity, const char *text, int active) {
    static const char fn[] = "LiC_lineListenerFunc";
    LiC_logTrace("%s: Flag:<%d> Line:<%s>", fn, active, text != nullptr ? text : "");
    if (text == nullptr)
        return -1;
    // Done before any joining or classification, so an inactive comment marks the file too.
    if (active == 0)
        LiC_markOutOfTime(fileIdentity);
    std::string physical = text;
    // Just the exact text "End" is completed: after "Begin Queue" it becomes "End Queue". Outside
    // a section it is dropped.
    if (physical == "End") {
        if (!listener.sectionOpen)
            return 0;
        physical = "End " + listener.sectionName;
    }
    if (!listener.havePending) {
        listener.havePending = true;
        listener.pendingActive = active;
        listener.pending.clear();
    }
    listener.pending += physical;
    listener.pending += "\n";
    // The newest physical line alone decides, not the text joined so far.
    if (LiC_lineContinues(physical.c_str()))
        return 0;
    int kind = LiC_classifyLine(listener.pending.c_str());
    // An inactive Begin or End thus neither opens nor closes a section. Inside an open section it
    // is collected like any other line.
    if (listener.pendingActive == 0 && kind != LIC_LINE_COMMENT)
        kind = LIC_LINE_INACTIVE;
    int rc = 0;
    if (kind == LIC_LINE_BEGIN) {
        if (listener.sectionOpen)
            rc = buildKeepAbandoned(fileIdentity);
        listener.orgLines = listCreate("sectionOrgLineList");
        if (listener.orgLines == nullptr) {
            LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            listener.havePending = false;
            return -1;
        }
        listener.sectionOpen = true;
        // Six is the length of "Begin ", so "Begin Queue" gives "Queue".
        listener.sectionName = physical.size() > 6 ? physical.substr(6) : "";
    }
    // Tested after the Begin handling above, so the Begin line becomes the first collected line of
    // its own section.
    if (listener.sectionOpen) {
        auto *o = static_cast<LiC_orgLine *>(std::calloc(1, sizeof(LiC_orgLine)));
        if (o == nullptr || (o->text = putstr_(listener.pending.c_str())) == nullptr) {
            std::free(o);
            LiC_logError(LOG_ERR, "%s: %s() failed.", fn, "calloc");
            listener.havePending = false;
            return -1;
        }
        o->active = listener.pendingActive;
        o->kind = kind;
        listInsertEntryAtBack(listener.orgLines, LiC_link(o));
    } else if (kind == LIC_LINE_COMMENT || kind == LIC_LINE_INACTIVE || kind == LIC_LINE_EMPTY) {
        // A failure counts only if the file has a line list; without one there is nowhere to store
        // the line.
        if (LiC_putLineEntry(LiC_getLineList(fileIdentity), kind, listener.pending.c_str()) != 0 &&
            LiC_getLineList(fileIdentity) != nullptr)
            rc = -1;
    }
    if (kind == LIC_LINE_END && listener.sectionOpen) {
        // Its failure is logged there and does not change rc. The collected lines are dropped
        // either way, since the section holds copies.
        LiC_putSectionEntry(LiC_getLineListRec(fileIdentity), listener.orgLines);
        buildDropOrgLines();
    }
    listener.havePending = false;
    listener.pending.clear();
    return rc;
}

// The cast works because the list link stands at the start of LiC_orgLine; it has to remain the
// first member.
void LiC_freeOrgLine(listEntry *entry) {
    auto *o = reinterpret_cast<LiC_orgLine *>(entry);
    if (o == nullptr)
        return;
    std::free(o->text);
    std::free(o);
}

void LiC_markOutOfTime(int fileIdentity) {
    if (LiC_lineListRec *rec = LiC_getLineListRec(fileIdentity); rec != nullptr)
        rec->hasOutOfTimeLines = 1;
}

// A file without a record reads as having none.
int LiC_hasOutOfTimeLines(int fileIdentity) {
    const LiC_lineListRec *rec = LiC_getLineListRec(fileIdentity);
    return rec != nullptr ? rec->hasOutOfTimeLines : 0;
}

// Does nothing while persistence is off. The daemon kind and the registered functions are kept, so
// a later LiC_confMappingInit can use them without new registration.
void LiC_confMappingFree() {
    if (!LiC_isPersistOn())
        return;
    buildDropOrgLines();
    listener.havePending = false;
    listener.pending.clear();
    // Otherwise a Begin from the old run could turn the first line of the next one into a title.
    listener.titleCandidate = false;
    if (modelRoot != nullptr) {
        // The entries go before the table that holds them, and both before modelRoot.
        LiC_clearItemTable();
        std::free(modelRoot->itemTable);
        if (modelRoot->listOfLineList != nullptr)
            listDestroy(modelRoot->listOfLineList, LiC_freeLineListRec);
        if (modelRoot->listOfOperationTable != nullptr)
            listDestroy(modelRoot->listOfOperationTable, LiC_freeObjectConf);
        std::free(modelRoot);
        modelRoot = nullptr;
    }
    std::free(modelWorkingDir);
    modelWorkingDir = nullptr;
    if (linkedList *cmp = LiC_getAttrCmpFuncList(); cmp != nullptr)
        listDestroy(cmp, LiC_freeAttrCmpFuncEnt);
    // Clears the stored pointer, as the list has just been destroyed.
    LiC_setAttrCmpFuncList(nullptr);
    LiC_clearControlSums();
    LiC_setDisableCode(LIC_DIS_NONE, nullptr);
    LiC_getConfPath(nullptr);
    LiC_setHistoryFailFlag(0);
}

// Without a model only the heading is printed.
void LiC_dumpItemTable() {
    hTab *tab = modelRoot != nullptr ? modelRoot->itemTable : nullptr;
    LiC_logTrace("Item Table:");
    if (tab == nullptr)
        return;
    hWalk walk;
    for (hEnt *ent = h_iterFirst_(tab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        LiC_logTrace("Item Entry:");
        LiC_logTrace("key:%s", ent->key);
    }
}

namespace {

void buildDumpValues(linkedList *list) {
    for (auto *e = LiC_first<LiC_itemInfoEntry>(list); e != nullptr; e = LiC_next(list, e)) {
        // The data of a list entry is another value list, so the dump descends into it; for other
        // entries it is text.
        if (e->isList) {
            buildDumpValues(static_cast<linkedList *>(e->data));
            continue;
        }
        LiC_logTrace("Item name:%d", e->type);
        LiC_logTrace("Item title name:%s", e->title != nullptr ? e->title : "");
        LiC_logTrace("Item data:%s", static_cast<char *>(e->data));
    }
}

void buildDumpLines(linkedList *lines) {
    // Indexed by the line kind, so the order must follow kinds 0 to 2. Higher kinds print as
    // "Common Entry:".
    static const char *const heads[] = {"Comments Entry:", "EmptyLine Entry:", "Section Entry:"};
    for (auto *l = LiC_first<LiC_lineEntry>(lines); l != nullptr; l = LiC_next(lines, l)) {
        LiC_logTrace("%s", l->kind >= 0 && l->kind <= 2 ? heads[l->kind] : "Common Entry:");
        LiC_logTrace("name:%d", l->kind);
        // Here data is a section record, not text, so it must not reach the %s below. The
        // section's own lines are dumped by recursion.
        if (l->kind == LIC_LINE_SECTION) {
            auto *s = static_cast<LiC_sectionEntry *>(l->data);
            LiC_logTrace("Section Name:%s", s != nullptr && s->name != nullptr ? s->name : "");
            LiC_logTrace("Section TitleList:");
            if (s != nullptr)
                buildDumpValues(s->titleList);
            LiC_logTrace("Section LineList:");
            if (s != nullptr)
                buildDumpLines(s->lineList);
            continue;
        }
        LiC_logTrace("data:%s", static_cast<char *>(l->data));
        if (l->kind == LIC_LINE_ITEM) {
            // The text of an item line is its key; the values are found through the table.
            // LiC_dumpLineList has already made sure that modelRoot exists.
            hEnt *ent = h_getEnt_(modelRoot->itemTable, static_cast<char *>(l->data));
            if (ent != nullptr && ent->data != nullptr) {
                LiC_logTrace("item name:%d", l->kind);
                LiC_logTrace("item data:%s", static_cast<char *>(l->data));
                buildDumpValues(static_cast<LiC_itemEntry *>(ent->data)->valueList);
            }
        }
    }
}

}  // namespace

// Walks the lists only when the log class is on.
void LiC_dumpLineList(int fileIdentity) {
    if (!logClassFlags[LC2_LIVECONF] || modelRoot == nullptr)
        return;
    buildDumpLines(LiC_getLineList(fileIdentity));
    LiC_dumpItemTable();
}
