// Intrusive doubly linked ring list, its observers, iterators and error texts.
#include "baselib/runtime/linked_list.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"

// Keeps caller-owned entries in a ring whose sentinel is the list structure itself, viewed as an
// entry, so an empty list is one whose links point back at it. Insertions and removals of single
// entries pass through listInsertEntryBefore and listRemoveEntry, which relink, then notify
// observers, then adjust numEnts; handlers therefore see the old count. Whole-list splices relink
// in one step and send a single event without an entry. Observers sit in a second list of the same
// kind, created by listAllowObservers before the first attach. Failures are mostly logged and left
// in listErrno, which success does not reset.
int listErrno = LIST_ERR_NOERR;
// Head of a chain linked through next; freeIntNodePool gives its nodes to free, so they must come
// from the malloc family.
intNode *intNodePool = nullptr;

namespace {

listEntry *head(linkedList *list) {
    // Relies on the list structure beginning with the same two links as an entry. The result
    // serves as the end mark of every walk and must not be handed out as an entry.
    return reinterpret_cast<listEntry *>(list);
}

// Logs the null-argument message and sets listErrno to "bad arguments".
void badArg(const char *func, const char *role, bool setErrno = true) {
    logMessage(LOG_ERR, "%s: expected a non-null %s but got a null one", func, role);
    // listDestroy and listRemoveEntry pass false, so a null argument there is logged but leaves
    // the earlier error number standing.
    if (setErrno) {
        listErrno = LIST_ERR_BADARG;
    }
}

// Logs the first missing argument of a call (in the order given) and sets
// the list error; true when one is missing.
struct ArgGiven {
    // The converting constructor takes a pointer of any type and keeps only whether it was null,
    // so one braced list can mix lists, entries and callbacks.
    template <class T>
    ArgGiven(T *ptr, const char *name) : given(ptr != nullptr), role(name) {}
    bool given;
    const char *role;
};

bool nullArg(const char *func, std::initializer_list<ArgGiven> args) {
    // Stops at the first null argument, so a call with several of them logs one message, for the
    // one listed first.
    for (const ArgGiven &arg : args) {
        if (!arg.given) {
            badArg(func, arg.role);
            return true;
        }
    }
    return false;
}

void allocFailed(const char *func) {
    // %m stands for the text of errno, so this should run before another call can change errno.
    logMessage(LOG_ERR, "%s: %s() failed, %m.", func, "calloc");
    listErrno = LIST_ERR_NOMEM;
}

char *copyName(const char *name) {
    // A null name becomes an empty string, so lists made by listCreate have a name. Those set up
    // by listInit have none, which is why the log calls test for null.
    return strdup(name != nullptr ? name : "");
}

bool hasObservers(const linkedList *list) {
    // The list that holds the observers was zeroed at creation and has allowObservers off, so
    // attaching or detaching an observer raises no event of its own.
    return list->allowObservers && list->observers != nullptr && list->observers->numEnts > 0;
}

void notify(linkedList *list, int type, listEntry *entry) {
    if (hasObservers(list)) {
        listEvent event{type, entry};
        listNotifyObservers(list, &event);
    }
}

// The walk of list2Vector, listDisplay and listCat: the first entry and the
// step direction from the flags.  False (logged) when the walk is empty
// because of an empty list with FROM_LAST.
bool walkStart(linkedList *list, int flags, listEntry **first, bool *forward) {
    *forward = flags == 0 || (flags & LIST_TRAVERSE_FORWARD) != 0;
    // The start and the direction are independent. On A, B, C the from-last flag alone visits C,
    // B, A; together with the forward flag it visits C and then meets the sentinel.
    if (flags & LIST_TRAVERSE_FROM_LAST) {
        if (list->numEnts == 0 || head(list)->back == head(list)) {
            badArg("listIteratorSetCurEntry", "entry");
            return false;
        }
        *first = head(list)->back;
    } else {
        *first = head(list)->forw;
    }
    return true;
}

template <class Visit>
void walk(linkedList *list, int flags, Visit visit) {
    listEntry *ent = nullptr;
    bool forward = true;
    if (!walkStart(list, flags, &ent, &forward)) {
        return;
    }
    for (int i = 0; ent != head(list); ++i) {
        // The neighbour is read before the visit, so the visitor may unlink or free the entry it
        // is given.
        listEntry *next = forward ? ent->forw : ent->back;
        if (!visit(ent, i)) {
            return;
        }
        ent = next;
    }
}

// Moves the whole ring of `from` (not empty) before `successor`.
void spliceBefore(listEntry *successor, linkedList *from) {
    // All four outer links are read or used before the source ring is closed on itself. The counts
    // are not touched here; the callers adjust numEnts. The successor may be the sentinel, which
    // makes this an append.
    listEntry *first = head(from)->forw;
    listEntry *last = head(from)->back;
    listEntry *pred = successor->back;
    pred->forw = first;
    first->back = pred;
    last->forw = successor;
    successor->back = last;
    head(from)->forw = head(from);
    head(from)->back = head(from);
}

void freeEntry(listEntry *ent, listFreeFn freeFn) {
    if (freeFn != nullptr) {
        freeFn(ent);
    } else {
        free(ent);
    }
}

// Removes every entry of the list and frees it.
void drainAndFree(linkedList *list, listFreeFn freeFn) {
    while (head(list)->forw != head(list)) {
        listEntry *ent = head(list)->forw;
        // Going through listRemoveEntry lets observers see each entry while its memory is still
        // valid; it is freed only afterwards.
        listRemoveEntry(list, ent);
        freeEntry(ent, freeFn);
    }
}

// A zeroed record of type T with its own copy of the name; null (logged as
// a failed allocation of func) when memory runs out.
template <class T>
T *createNamed(const char *func, const char *name) {
    // Zeroed memory is part of the contract: counts start at 0, and observers, handlers and
    // iterator positions start as null.
    auto *rec = static_cast<T *>(calloc(1, sizeof(T)));
    if (rec == nullptr) {
        allocFailed(func);
        return nullptr;
    }
    rec->name = copyName(name);
    if (rec->name == nullptr) {
        free(rec);
        allocFailed(func);
        return nullptr;
    }
    return rec;
}

// False (logged) when the list to duplicate is null.
bool dupSource(const linkedList *list, const char *func) {
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: expect a non-NULL list but get a NULL one", func);
        listErrno = LIST_ERR_BADARG;
        return false;
    }
    return true;
}

// A new list of the same name holding copyOne(entry) of each entry; when a
// copy fails, failed(copy) disposes of the partial list and null is returned.
template <class CopyOne, class Failed>
linkedList *dupEntries(linkedList *list, const char *func, CopyOne copyOne, Failed failed) {
    linkedList *copy = listCreate(list->name);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", func, "listCreate", listErrorText(listErrno));
        return nullptr;
    }
    // Appending keeps the source order and overwrites the links of each copy, so a byte copy that
    // still carries the source's links does no harm. Observers are not carried over.
    for (listEntry *ent = head(list)->forw; ent != head(list); ent = ent->forw) {
        listEntry *dup = copyOne(ent);
        if (dup == nullptr) {
            failed(copy);
            return nullptr;
        }
        listInsertEntryAtBack(copy, dup);
    }
    return copy;
}

}  // namespace

linkedList *listCreate(const char *name) {
    auto *list = createNamed<linkedList>("listCreate", name);
    if (list == nullptr) {
        return nullptr;
    }
    // The links must point at the list itself before any insertion, since zeroed links do not form
    // a ring.
    head(list)->forw = head(list);
    head(list)->back = head(list);
    return list;
}

void listDestroy(linkedList *list, listFreeFn freeFn) {
    if (list == nullptr) {
        badArg("listDestroy", "list", false);
        return;
    }
    // Entries go first, while the observers are still attached, so each entry still raises its
    // remove event.
    drainAndFree(list, freeFn);
    if (list->allowObservers && list->observers != nullptr) {
        linkedList *obs = list->observers;
        while (head(obs)->forw != head(obs)) {
            // The list owns the observers attached to it and destroys them here. A caller that
            // wants to keep one must detach it before destroying the list.
            auto *observer = reinterpret_cast<listObserver *>(head(obs)->forw);
            listUnlinkEntry(head(obs)->forw);
            observer->list = nullptr;
            listObserverDestroy(observer);
        }
        free(obs->name);
        free(obs);
        list->observers = nullptr;
    }
    free(list->name);
    free(list);
}

int listInit(linkedList *list) {
    // Sets up memory the caller provides, without allocating. Entries or a name already held there
    // are forgotten and not freed.
    head(list)->forw = head(list);
    head(list)->back = head(list);
    list->name = nullptr;
    list->numEnts = 0;
    list->allowObservers = 0;
    list->observers = nullptr;
    return 0;
}

linkedList *listHeadCreate() {
    auto *list = static_cast<linkedList *>(calloc(1, sizeof(linkedList)));
    if (list != nullptr) {
        listInit(list);
    }
    return list;
}

int listAllowObservers(linkedList *list) {
    if (list == nullptr) {
        badArg("listAllowObservers", "list");
        return -1;
    }
    if (list->allowObservers) {
        return 0;
    }
    list->observers = listCreate("Observer list");
    if (list->observers == nullptr) {
        return -1;
    }
    // Switched on only once the observer list exists, so after a failure the list still refuses
    // observers and the call can be repeated.
    list->allowObservers = 1;
    return 0;
}

listEntry *listGetFrontEntry(linkedList *list) {
    if (list == nullptr) {
        badArg("listGetFrontEntry", "list");
        return nullptr;
    }
    // An empty list yields null, so the sentinel never reaches the caller.
    return head(list)->forw == head(list) ? nullptr : head(list)->forw;
}

listEntry *listGetBackEntry(linkedList *list) {
    if (list == nullptr) {
        badArg("listGetBackEntry", "list");
        return nullptr;
    }
    return head(list)->back == head(list) ? nullptr : head(list)->back;
}

int listInsertEntryBefore(linkedList *list, listEntry *successor, listEntry *entry) {
    static const char func[] = "listInsertEntryBefore";
    if (nullArg(func, {{list, "list"}, {entry, "entry"}, {successor, "successor"}}))
        return -1;
    // The successor may be the sentinel, which appends. The entry must not be in a list already,
    // and the successor is not checked to belong to this list, though this list's count and
    // observers are the ones used.
    listLinkBefore(successor, entry);
    notify(list, LIST_EVENT_INSERT, entry);
    list->numEnts += 1;
    return 0;
}

int listInsertEntryAfter(linkedList *list, listEntry *predecessor, listEntry *entry) {
    if (predecessor == nullptr) {
        badArg("listInsertEntryAfter", "entry");
        return -1;
    }
    // After the last entry, forw is the sentinel, so this becomes an append. A null list is caught
    // by the call.
    return listInsertEntryBefore(list, predecessor->forw, entry);
}

int listInsertEntryAtFront(linkedList *list, listEntry *entry) {
    if (list == nullptr) {
        badArg("listInsertEntryAtFront", "list");
        return -1;
    }
    return listInsertEntryBefore(list, head(list)->forw, entry);
}

int listInsertEntryAtBack(linkedList *list, listEntry *entry) {
    if (list == nullptr) {
        badArg("listInsertEntryAtBack", "list");
        return -1;
    }
    return listInsertEntryBefore(list, head(list), entry);
}

void listRemoveEntry(linkedList *list, listEntry *entry) {
    if (list == nullptr) {
        badArg("listRemoveEntry", "list", false);
        return;
    }
    if (entry == nullptr) {
        badArg("listRemoveEntry", "entry", false);
        return;
    }
    // Null links mark a zeroed entry that was never linked. Unlinking does not clear the links, so
    // an entry removed earlier is not recognised here; remove it once per insertion.
    if (entry->forw == nullptr || entry->back == nullptr) {
        return;
    }
    listUnlinkEntry(entry);
    // The entry is already out of the ring, but numEnts still includes it: removing one of three
    // shows handlers a count of 3.
    notify(list, LIST_EVENT_REMOVE, entry);
    list->numEnts -= 1;
}

void listUnlinkEntry(listEntry *entry) {
    // The entry's own links stay as they were, unlike ringUnlink_ in the hash table, and neither
    // the count nor the observers are involved.
    entry->back->forw = entry->forw;
    entry->forw->back = entry->back;
}

void listLinkBefore(listEntry *successor, listEntry *entry) {
    entry->forw = successor;
    // The old predecessor must be read from successor->back before the last line overwrites it.
    entry->back = successor->back;
    successor->back->forw = entry;
    successor->back = entry;
}

void listRemoveAllEntries(linkedList *list) {
    if (list == nullptr) {
        badArg("listRemoveAllEntries", "list");
        return;
    }
    while (head(list)->forw != head(list)) {
        // The entries are only unlinked, each with its own event; their memory stays with the
        // caller.
        listRemoveEntry(list, head(list)->forw);
    }
}

void listDestroyAllEntries(linkedList *list, listFreeFn freeFn) {
    if (list == nullptr) {
        badArg("listDestroyAllEntries", "list");
        return;
    }
    // The list itself, its name and its observers remain, so it can be filled again.
    drainAndFree(list, freeFn);
}

void listProcessAllEntries(linkedList *list, listProcFn proc) {
    static const char func[] = "listProcessAllEntries";
    if (list == nullptr) {
        badArg(func, "list");
        return;
    }
    if (proc == nullptr) {
        logMessage(LOG_WARNING, "%s: proc is NULL for list %s", func,
                   list->name != nullptr ? list->name : "<NULL>");
        return;
    }
    const char *name = list->name != nullptr ? list->name : "<NULL>";
    if (head(list)->forw == head(list)) {
        if (logClassOn(LC_TRACE)) {
            logMessage(LOG_DEBUG, "%s: list %s has nothing.", func, name);
        }
        return;
    }
    int processed = 0;
    for (listEntry *ent = head(list)->forw; ent != head(list);) {
        // Taken before the call, so proc may remove or free its entry. It must not free the
        // following one.
        listEntry *next = ent->forw;
        // A nonzero result stops the walk, and that entry is not counted: a stop at the third of
        // five entries logs 2.
        if (proc(ent) != 0) {
            break;
        }
        processed += 1;
        ent = next;
    }
    if (logClassOn(LC_TRACE)) {
        logMessage(LOG_DEBUG, "%s: processed %d entries for list %s", func, processed, name);
    }
}

listEntry *listSearchEntry(linkedList *list, void *subject, listEqualFn equal, int arg) {
    static const char func[] = "listSearchEntry";
    if (nullArg(func, {{list, "list"}, {subject, "subject"}, {equal, "equal-op"}}))
        return nullptr;
    for (listEntry *ent = head(list)->forw; ent != head(list); ent = ent->forw) {
        // Only the value 1 counts as a match. A comparison that returns another nonzero number for
        // equality finds nothing.
        if (equal(ent, subject, arg) == 1) {
            return ent;
        }
    }
    return nullptr;
}

void listAppendList(linkedList *list1, linkedList *list2) {
    if (nullArg("listInsertEntryBefore", {{list1, "list1"}, {list2, "list2"}}))
        return;
    // A list spliced into itself would lose its ring, so that case leaves it unchanged, as does an
    // empty list2.
    if (head(list2)->forw == head(list2) || list1 == list2) {
        return;
    }
    spliceBefore(head(list1), list2);
    // One event stands for the whole splice and carries a null entry, so insert handlers must cope
    // with that.
    notify(list1, LIST_EVENT_INSERT, nullptr);
    list1->numEnts += list2->numEnts;
    list2->numEnts = 0;
}

void listInsertListAfter(linkedList *list1, listEntry *predecessor, linkedList *list2) {
    static const char func[] = "listInsertListAfter";
    if (nullArg(func, {{list1, "list1"}, {list2, "list2"}, {predecessor, "entry"}}))
        return;
    if (head(list2)->forw == head(list2) || list1 == list2) {
        return;
    }
    // No entry of an empty list1 can be the predecessor. The refusal is only logged; listErrno and
    // the caller see nothing of it.
    if (head(list1)->forw == head(list1)) {
        logMessage(LOG_ERR, "%s: list1 empty", func);
        return;
    }
    // The predecessor must lie in list1. Lists of 3 and 2 entries end with counts of 5 and 0, and
    // both sets of observers get one event with a null entry.
    spliceBefore(predecessor->forw, list2);
    notify(list1, LIST_EVENT_INSERT, nullptr);
    notify(list2, LIST_EVENT_REMOVE, nullptr);
    list1->numEnts += list2->numEnts;
    list2->numEnts = 0;
}

int listSort(linkedList *list, listCompareFn compare) {
    if (nullArg("listSort", {{list, "list"}, {compare, "equal-op"}}))
        return -1;
    int n = 0;
    // Counted from the ring and not taken from numEnts, so the array is sure to fit what the
    // second walk stores in it.
    for (listEntry *ent = head(list)->forw; ent != head(list); ent = ent->forw) {
        n += 1;
    }
    if (n == 0) {
        return 0;
    }
    auto **vec =
        static_cast<listEntry **>(calloc(static_cast<std::size_t>(n), sizeof(listEntry *)));
    if (vec == nullptr) {
        allocFailed("listSort");
        return -1;
    }
    int i = 0;
    for (listEntry *ent = head(list)->forw; ent != head(list); ent = ent->forw) {
        vec[i++] = ent;
    }
    // qsort hands compare the addresses of array slots, so it receives pointers to listEntry
    // pointers. Entries that compare equal may come out in either order.
    qsort(vec, static_cast<std::size_t>(n), sizeof(listEntry *), compare);
    // The list is emptied and refilled through the normal calls, so sorting three entries raises
    // three remove and three insert events. The entries themselves do not move in memory.
    listRemoveAllEntries(list);
    for (i = 0; i < n; ++i) {
        listInsertEntryAtBack(list, vec[i]);
    }
    free(vec);
    return 0;
}

void list2Vector(linkedList *list, int flags, void **vector, listVectorFn fn) {
    if (list == nullptr) {
        badArg("list2Vector", "list");
        return;
    }
    walk(list, flags, [&](listEntry *ent, int i) {
        // A callback replaces the plain store altogether. Without one, the vector needs a slot for
        // each visited entry, since its size is not known here.
        if (fn != nullptr) {
            fn(vector, i, ent);
        } else if (vector != nullptr) {
            vector[i] = ent;
        }
        return true;
    });
}

void listDisplay(linkedList *list, int flags, listDisplayFn display, void *userData) {
    if (nullArg("listDisplay", {{list, "list"}, {display, "displayFunc"}}))
        return;
    walk(list, flags, [&](listEntry *ent, int) {
        display(ent, userData);
        return true;
    });
}

void listCat(linkedList *list, int flags, char *buffer, std::size_t size, listCatFn textOf,
             void *userData) {
    static const char func[] = "listCat";
    if (nullArg(func, {{list, "list"}, {textOf, "catFunc"}}))
        return;
    if (buffer == nullptr || size == 0) {
        badArg(func, "buffer");
        return;
    }
    // Leaves a valid empty string when the walk visits nothing.
    buffer[0] = '\0';
    std::size_t used = 0;  // kept so that each text is measured once
    walk(list, flags, [&](listEntry *ent, int) {
        const char *text = textOf(ent, userData);
        if (text == nullptr) {
            logMessage(LOG_ERR, "%s: catFunc returned NULL string", func);
            return true;
        }
        std::size_t len = strlen(text);
        // One byte is kept for the terminator. With size 5, "ab" and "cd" fill 4 bytes and a
        // further "e" ends the walk; texts are added whole or not at all.
        if (used + len > size - 1) {
            logMessage(LOG_ERR, "%s: the provided buffer is not big enough", func);
            return false;
        }
        // The extra byte copies the terminator, so the buffer is a complete string after each
        // step.
        memcpy(buffer + used, text, len + 1);
        used += len;
        return true;
    });
}

linkedList *listDup(linkedList *list, std::size_t entrySize) {
    static const char func[] = "listDup";
    if (!dupSource(list, func)) {
        return nullptr;
    }
    return dupEntries(
        list, func,
        [&](listEntry *ent) {
            // Never smaller than the two links, which the insertion writes even when entrySize is
            // less.
            auto *dup = static_cast<listEntry *>(
                malloc(entrySize < sizeof(listEntry) ? sizeof(listEntry) : entrySize));
            if (dup != nullptr) {
                // A shallow copy: pointers inside an entry are shared with the original. entrySize
                // must not exceed the real size of any entry in the list.
                memcpy(dup, ent, entrySize);
            }
            return dup;
        },
        [&](linkedList *copy) {
            allocFailed(func);
            // The copies came from malloc, so the default free disposes of them.
            listDestroy(copy, nullptr);
        });
}

linkedList *listDup_Custom(linkedList *list, listCopyFn copyFn, listFreeFn freeFn) {
    static const char func[] = "listDup_Custom";
    if (!dupSource(list, func)) {
        return nullptr;
    }
    if (copyFn == nullptr) {
        badArg(func, "equal-op");
        return nullptr;
    }
    return dupEntries(list, func, copyFn, [&](linkedList *copy) {
        // Copies made so far go through the caller's freeFn, or through free when it is null, so
        // freeFn must match the way copyFn allocates.
        listDestroy(copy, freeFn);
        logMessage(LOG_ERR, "No enough memory.\n");
    });
}

void listDump(linkedList *list) {
    static const char func[] = "listDump";
    if (list == nullptr) {
        badArg(func, "list");
        return;
    }
    if (!logClassOn(LC_TRACE)) {
        return;
    }
    logMessage(LOG_DEBUG, "%s: Attaching iterator to the list <%s> numEnts=%d", func,
               list->name != nullptr ? list->name : "", list->numEnts);
    for (listEntry *ent = head(list)->forw; ent != head(list); ent = ent->forw) {
        logMessage(LOG_DEBUG, "%s: Entry=<%p> is in list=<%s>", func, static_cast<void *>(ent),
                   list->name != nullptr ? list->name : "");
    }
}

const char *listErrorText(int errnum) {
    // Texts of the error numbers 0 to 4; catalogue numbers start at 6510.
    static const char *const texts[] = {
        "No Error",
        "Bad arguments",
        "Memory allocation failed",
        "Permission denied for attaching observers",
        "Last Error (no error)",
    };
    constexpr int kCatalogueBase = 6510;
    // One buffer is shared by all calls, so the text for an unknown number lasts only until the
    // next unknown number is asked for.
    static char unknown[64];
    if (errnum >= 0 && errnum <= LIST_ERR_LAST) {
        return texts[errnum];
    }
    // The wording depends on the shifted number: -7000 gives "Unknown error ID -490", while 9
    // gives "Unknown error number 9".
    if (errnum + kCatalogueBase < 0) {
        snprintf(unknown, sizeof(unknown), "Unknown error ID %d", errnum + kCatalogueBase);
    } else {
        snprintf(unknown, sizeof(unknown), "Unknown error number %d", errnum);
    }
    return unknown;
}

void listPrintError(const char *prefix) {
    if (prefix != nullptr) {
        fprintf(stderr, "%s: %s\n", prefix, listErrorText(listErrno));
    } else {
        fprintf(stderr, "%s\n", listErrorText(listErrno));
    }
}

listObserver *listObserverCreate(const char *name, void *userData, listEventFilterFn select, ...) {
    static const char func[] = "listObserverCreate";
    auto *observer = createNamed<listObserver>(func, name);
    if (observer == nullptr) {
        return nullptr;
    }
    observer->userData = userData;
    observer->select = select;
    va_list ap;
    va_start(ap, select);
    for (;;) {
        // The arguments are pairs of event id and handler, closed by LIST_EVENT_NULL. Without that
        // end mark the loop would read past the arguments.
        int id = va_arg(ap, int);
        if (id == LIST_EVENT_NULL) {
            break;
        }
        // The handler is fetched with exactly this type, so a bare null constant needs a cast at
        // the call. When an id is repeated, the last handler stays.
        listEventHandlerFn fn = va_arg(ap, listEventHandlerFn);
        if (id == LIST_EVENT_INSERT) {
            observer->enter = fn;
        } else if (id == LIST_EVENT_REMOVE) {
            observer->remove = fn;
        } else {
            va_end(ap);
            logMessage(LOG_ERR, "%s: invalid event ID (%d) from the invoker", func, id);
            listErrno = LIST_ERR_BADARG;
            free(observer->name);
            free(observer);
            return nullptr;
        }
    }
    va_end(ap);
    return observer;
}

void listObserverDestroy(listObserver *observer) {
    if (observer == nullptr) {
        badArg("listObserverDestroy", "observer");
        return;
    }
    // Does not unlink the observer, so an attached one must be detached first or the list keeps a
    // pointer to freed memory.
    free(observer->name);
    free(observer);
}

int listObserverAttach(listObserver *observer, linkedList *list) {
    static const char func[] = "listObserverAttach";
    if (nullArg(func, {{observer, "observer"}, {list, "list"}}))
        return -1;
    if (!list->allowObservers || list->observers == nullptr) {
        logMessage(LOG_ERR, "%s: list does not accept observers: \"%s\"", func,
                   list->name != nullptr ? list->name : "");
        listErrno = LIST_ERR_NOPERM;
        return -1;
    }
    // The observer starts with its ring links and has one pair of them, so it can be attached to
    // one list at a time. From here listDestroy frees it with the list.
    listInsertEntryAtBack(list->observers, reinterpret_cast<listEntry *>(observer));
    observer->list = list;
    return 0;
}

int listObserverDetach(listObserver *observer, linkedList *list) {
    static const char func[] = "listObserverDetach";
    if (nullArg(func, {{observer, "observer"}, {list, "list"}}))
        return -1;
    // The list recorded at attach time decides where the observer is taken out; the argument is
    // only tested for null. An observer that is not attached also returns 0, and afterwards the
    // caller owns it.
    linkedList *observed = observer->list;
    if (observed != nullptr && observed->observers != nullptr) {
        listRemoveEntry(observed->observers, reinterpret_cast<listEntry *>(observer));
    }
    observer->list = nullptr;
    return 0;
}

int listNotifyObservers(linkedList *list, listEvent *event) {
    static const char func[] = "listNotifyObservers";
    if (nullArg(func, {{list, "list"}, {event, "event"}}))
        return -1;
    if (list->observers == nullptr) {
        listErrno = LIST_ERR_BADARG;
        return -1;
    }
    linkedList *obs = list->observers;
    for (listEntry *node = head(obs)->forw; node != head(obs);) {
        listEntry *next = node->forw;  // a handler may detach its observer
        auto *observer = reinterpret_cast<listObserver *>(node);
        if (logClassOn(LC_TRACE)) {
            logMessage(LOG_DEBUG3, "%s: Notifying observer \"%s\" of the event <%d>", func,
                       observer->name, event->type);
        }
        // Without a filter an observer gets every event; with one, a nonzero answer lets the event
        // through.
        if (observer->select == nullptr || observer->select(observer->userData, event) != 0) {
            if (event->type == LIST_EVENT_INSERT) {
                if (observer->enter != nullptr) {
                    observer->enter(list, observer->userData, event);
                }
            } else if (event->type == LIST_EVENT_REMOVE) {
                if (observer->remove != nullptr) {
                    observer->remove(list, observer->userData, event);
                }
            } else {
                logMessage(LOG_ERR, "%s: invalide event type (%d)", func, event->type);
                listErrno = LIST_ERR_BADARG;
                // An unknown event type ends the round at the first observer that accepts it, so
                // later observers are not asked.
                return -1;
            }
        }
        node = next;
    }
    return 0;
}

listIterator *listIteratorCreate(const char *name) {
    return createNamed<listIterator>("listIteratorCreate", name);
}

void listIteratorDestroy(listIterator *iter) {
    if (iter == nullptr) {
        badArg("listIteratorDestroy", "iterator");
        return;
    }
    free(iter->name);
    free(iter);
}

int listIteratorAttach(listIterator *iter, linkedList *list) {
    if (nullArg("listIteratorAttach", {{iter, "iterator"}, {list, "list"}}))
        return -1;
    iter->list = list;
    // The position starts on the first entry, so a loop reads the current entry before it calls
    // listIteratorNext. For an empty list this is the sentinel and the iterator is at its end at
    // once.
    iter->curEnt = head(list)->forw;
    return 0;
}

void listIteratorDetach(listIterator *iter) {
    if (iter == nullptr) {
        badArg("listIteratorDetach", "iterator");
        return;
    }
    iter->list = nullptr;
    iter->curEnt = nullptr;
}

listEntry *listIteratorGetCurEntry(listIterator *iter) {
    if (iter == nullptr) {
        badArg("listIteratorGetCurEntry", "iterator");
        return nullptr;
    }
    // Null means either no list or the end of it; listIteratorGetSubjectList tells the two apart.
    if (iter->list == nullptr || iter->curEnt == head(iter->list)) {
        return nullptr;
    }
    return iter->curEnt;
}

int listIteratorIsEndOfList(listIterator *iter) {
    if (iter == nullptr || iter->list == nullptr) {
        // A null or detached iterator counts as finished, so a loop on this test ends instead of
        // running on nothing.
        return 1;
    }
    return iter->curEnt == head(iter->list) ? 1 : 0;
}

linkedList *listIteratorGetSubjectList(listIterator *iter) {
    if (iter == nullptr) {
        badArg("listIteratorGetSubjectList", "iterator");
        return nullptr;
    }
    return iter->list;
}

namespace {

int iteratorMove(listIterator *iter, listEntry **entry, bool forward, const char *func) {
    if (iter == nullptr) {
        badArg(func, "iterator");
        return -1;
    }
    if (iter->list == nullptr || iter->curEnt == nullptr) {
        badArg(func, "list");
        return -1;
    }
    // The list does not know its iterators, so move off an entry before freeing it. Stepping onto
    // the sentinel still returns 0 with a null entry, and a further step wraps round: on A, B,
    // going forward from B gives the end, then A.
    iter->curEnt = forward ? iter->curEnt->forw : iter->curEnt->back;
    if (entry != nullptr) {
        *entry = iter->curEnt == head(iter->list) ? nullptr : iter->curEnt;
    }
    return 0;
}

}  // namespace

int listIteratorNext(listIterator *iter, listEntry **entry) {
    return iteratorMove(iter, entry, true, "listIteratorNext");
}

int listIteratorPrev(listIterator *iter, listEntry **entry) {
    return iteratorMove(iter, entry, false, "listIteratorPrev");
}

int listIteratorSetCurEntry(listIterator *iter, listEntry *entry, int checkFlag) {
    static const char func[] = "listIteratorSetCurEntry";
    if (nullArg(func, {{iter, "iterator"}, {entry, "entry"}}))
        return -1;
    // The check walks the list from the front, so its cost grows with the length. With checkFlag 0
    // the entry is taken on trust and must belong to the iterator's list.
    if (checkFlag) {
        linkedList *list = iter->list;
        listEntry *ent = nullptr;
        if (list != nullptr) {
            for (ent = head(list)->forw; ent != head(list) && ent != entry; ent = ent->forw) {
            }
        }
        if (list == nullptr || ent != entry) {
            logMessage(LOG_ERR, "%s: failed to find the entry in list: %s", func,
                       list != nullptr && list->name != nullptr ? list->name : "");
            listErrno = LIST_ERR_BADARG;
            return -1;
        }
    }
    iter->curEnt = entry;
    return 0;
}

void freeIntNodePool() {
    while (intNodePool != nullptr) {
        // Read before the node is freed. The head ends as null, so a second call does nothing.
        intNode *next = intNodePool->next;
        free(intNodePool);
        intNodePool = next;
    }
}

int intListHas(int value, const intNode *list) {
    for (const intNode *node = list; node != nullptr; node = node->next) {
        if (node->value == value) {
            return 1;
        }
    }
    return 0;
}

intNode **intCursorCreate() {
    // A cursor is a heap cell that holds one node pointer, starting at null. It owns the cell and
    // not the nodes, and is itself null when memory runs out.
    return static_cast<intNode **>(calloc(1, sizeof(intNode *)));
}

void intCursorSet(intNode **cursor, intNode *node) {
    *cursor = node;
}

void intCursorNext(intNode **cursor) {
    // A cursor at the end stays there. The cell itself must exist; intCursorNextIfAny is the form
    // that accepts a null cursor.
    if (*cursor != nullptr) {
        *cursor = (*cursor)->next;
    }
}

void intCursorNextIfAny(intNode **cursor) {
    if (cursor != nullptr) {
        intCursorNext(cursor);
    }
}

void intCursorClear(intNode **cursor) {
    *cursor = nullptr;
}

void intCursorDestroy(intNode **cursor) {
    if (cursor != nullptr) {
        *cursor = nullptr;
        // Only the cell is released; the nodes it pointed to stay with their list.
        free(cursor);
    }
}
