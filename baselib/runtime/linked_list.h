// Intrusive doubly linked ring list with observers and named iterators, and
// small helpers of singly linked integer-node lists.
//
// Every element begins with the two listEntry links and belongs to the
// caller; the list only links it (listDestroy and listDestroyAllEntries free
// the elements).  The list record is the ring's sentinel.  No lock is taken.
#pragma once

#include <cstddef>
#include <cstdint>

struct listEntry {
    listEntry *forw;  // next entry, or the list after the last
    listEntry *back;  // previous entry, or the list before the first
};

struct linkedList {
    listEntry *forw;
    listEntry *back;
    char *name;            // heap copy, "" for a null name
    std::int32_t numEnts;  // entries in the list
    std::int32_t allowObservers;
    linkedList *observers;  // "Observer list"; its entries are listObservers
};

// Event types (also the IDs of listObserverCreate's handler pairs; 2 ends them).
enum listEventType { LIST_EVENT_INSERT = 0, LIST_EVENT_REMOVE = 1, LIST_EVENT_NULL = 2 };

struct listEvent {
    std::int32_t type;  // LIST_EVENT_INSERT or LIST_EVENT_REMOVE
    listEntry *entry;   // null when a whole list was moved
};

using listEventFilterFn = int (*)(void *userData, listEvent *event);
using listEventHandlerFn = int (*)(linkedList *list, void *userData, listEvent *event);

struct listObserver {
    listObserver *forw;
    listObserver *back;
    char *name;
    linkedList *list;  // observed list, null when detached
    void *userData;
    listEventFilterFn select;
    listEventHandlerFn enter;   // insert handler
    listEventHandlerFn remove;  // remove handler
};

struct listIterator {
    char *name;
    linkedList *list;
    listEntry *curEnt;  // the list itself: past the end
};

// Error numbers of the list library, in listErrno.
enum listErrorNumber {
    LIST_ERR_NOERR = 0,
    LIST_ERR_BADARG = 1,
    LIST_ERR_NOMEM = 2,
    LIST_ERR_NOPERM = 3,
    LIST_ERR_LAST = 4,
};
extern int listErrno;

// Walk flags of list2Vector, listDisplay and listCat: 0 or FORWARD walks
// forward; any other value walks backward; FROM_LAST starts at the last entry.
constexpr int LIST_TRAVERSE_FORWARD = 0x1;
constexpr int LIST_TRAVERSE_FROM_LAST = 0x2;
constexpr int LIST_TRAVERSE_BACKWARD = LIST_TRAVERSE_FROM_LAST;

using listFreeFn = void (*)(listEntry *entry);
using listProcFn = int (*)(listEntry *entry);
using listEqualFn = int (*)(listEntry *entry, void *subject, int arg);
using listCompareFn = int (*)(const void *a, const void *b);
using listDisplayFn = void (*)(listEntry *entry, void *userData);
using listCatFn = char *(*)(listEntry *entry, void *userData);
using listVectorFn = void (*)(void **vector, int index, listEntry *entry);
using listCopyFn = listEntry *(*)(listEntry *entry);

// Lists.  listCreate: a new empty list with a copy of the name (null: "").
// Null without memory (listErrno 2).
linkedList *listCreate(const char *name);
// Removes every entry (with removal notices), frees each with freeFn or free,
// the observer list, the name and the list.
void listDestroy(linkedList *list, listFreeFn freeFn);
// Initialises a caller-owned list record: empty, no name, no observers; 0.
int listInit(linkedList *list);
// A bare heap list head (empty, no name), or null.
linkedList *listHeadCreate();
// Lets the list accept observers; 0, or -1 without memory.
int listAllowObservers(linkedList *list);
listEntry *listGetFrontEntry(linkedList *list);
listEntry *listGetBackEntry(linkedList *list);
// Link entry before successor (an entry of the list, or the list to append),
// after predecessor, first or last; notify observers; 0 or -1.
int listInsertEntryBefore(linkedList *list, listEntry *successor, listEntry *entry);
int listInsertEntryAfter(linkedList *list, listEntry *predecessor, listEntry *entry);
int listInsertEntryAtFront(linkedList *list, listEntry *entry);
int listInsertEntryAtBack(linkedList *list, listEntry *entry);
// Unlinks the entry (not freed) and notifies observers; an entry with a null
// link is left alone.
void listRemoveEntry(linkedList *list, listEntry *entry);
// Bare link operations: no checks, counts or events.
void listUnlinkEntry(listEntry *entry);
void listLinkBefore(listEntry *successor, listEntry *entry);
void listRemoveAllEntries(linkedList *list);
void listDestroyAllEntries(linkedList *list, listFreeFn freeFn);
// Calls proc with each entry from the front until it answers non-zero; proc
// may remove or free the entry it is given.
void listProcessAllEntries(linkedList *list, listProcFn proc);
// The first entry for which equal(entry, subject, arg) answers 1, or null.
listEntry *listSearchEntry(linkedList *list, void *subject, listEqualFn equal, int arg);
// Moves all entries of list2 to the end of list1 / after predecessor.
void listAppendList(linkedList *list1, linkedList *list2);
void listInsertListAfter(linkedList *list1, listEntry *predecessor, linkedList *list2);
// Sorts with a qsort comparison over pointers to entry pointers; 0 or -1.
int listSort(linkedList *list, listCompareFn compare);
void list2Vector(linkedList *list, int flags, void **vector, listVectorFn fn);
void listDisplay(linkedList *list, int flags, listDisplayFn display, void *userData);
// Concatenates the entries' texts into buffer (size bytes with the end zero).
void listCat(linkedList *list, int flags, char *buffer, std::size_t size, listCatFn textOf,
             void *userData);
// A new list of byte copies of the entries (entrySize bytes each), or null.
linkedList *listDup(linkedList *list, std::size_t entrySize);
// A new list of copies made by copy; null (the copy destroyed with freeFn)
// when a copy fails.
linkedList *listDup_Custom(linkedList *list, listCopyFn copy, listFreeFn freeFn);
void listDump(linkedList *list);
// The text of a list error number; a static buffer for unknown numbers,
// overwritten by the next such call.
const char *listErrorText(int errnum);
// Writes "<prefix>: <text of listErrno>\n" on standard error.
void listPrintError(const char *prefix);

// Observers.  listObserverCreate takes (event ID, handler) pairs ended by
// LIST_EVENT_NULL.
listObserver *listObserverCreate(const char *name, void *userData, listEventFilterFn select, ...);
void listObserverDestroy(listObserver *observer);
int listObserverAttach(listObserver *observer, linkedList *list);
int listObserverDetach(listObserver *observer, linkedList *list);
int listNotifyObservers(linkedList *list, listEvent *event);

// Iterators.
listIterator *listIteratorCreate(const char *name);
void listIteratorDestroy(listIterator *iter);
int listIteratorAttach(listIterator *iter, linkedList *list);
void listIteratorDetach(listIterator *iter);
listEntry *listIteratorGetCurEntry(listIterator *iter);
int listIteratorIsEndOfList(listIterator *iter);
linkedList *listIteratorGetSubjectList(listIterator *iter);
// Move and store the new entry in *entry (null when the move reaches the list).
int listIteratorNext(listIterator *iter, listEntry **entry);
int listIteratorPrev(listIterator *iter, listEntry **entry);
int listIteratorSetCurEntry(listIterator *iter, listEntry *entry, int checkFlag);

// Integer-node lists: the process-wide pool of free nodes that the calendar
// expressions take from and return to, and one-pointer cursor cells.
struct intNode {
    std::int32_t value;
    intNode *next;
};
extern intNode *intNodePool;
void freeIntNodePool();
int intListHas(int value, const intNode *list);
intNode **intCursorCreate();
void intCursorSet(intNode **cursor, intNode *node);
void intCursorNext(intNode **cursor);
void intCursorNextIfAny(intNode **cursor);
void intCursorClear(intNode **cursor);
void intCursorDestroy(intNode **cursor);
