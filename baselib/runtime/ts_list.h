// Locked list: a circular doubly linked list of data pointers with one
// recursive lock per list, so that several threads can append, take and
// search entries.  Data pointers are not copied: a caller must not free data
// another thread may still reach.
#pragma once

#include "baselib/runtime/thread.h"

struct tsListEntry {
    tsListEntry *next;
    tsListEntry *prev;
    void *data;     // the caller's pointer
    critSec *lock;  // the list's lock while linked in, else null
};

// Match form (search value, entry's data, argument): 0 for a match.
// Sort form (entry, entry, argument): above 0 when the first belongs after
// the second.
using tsListCallback = int (*)(void *a, void *b, void *arg);
using tsListDestructor = void (*)(void *data);

struct tsList {
    tsListEntry *head;  // ring head; points to itself when empty
    tsListCallback callback;
    tsListDestructor destructor;
};

// Makes a list in *list; 0, or -1 with qwzerrno 23 (*list null).  A null
// destructor becomes free (tsListCreate) or stays null (tsListCreateRaw).
int tsListCreate(tsList **list, tsListCallback callback, tsListDestructor destructor);
int tsListCreateRaw(tsList **list, tsListCallback callback, tsListDestructor destructor);
// Link a caller's entry first or last; 0, or -1 with qwzerrno 2 when the list
// has no head.
int tsListPushFrontEntry(tsListEntry *entry, tsList *list);
int tsListPushBackEntry(tsListEntry *entry, tsList *list);
// Link new entries holding data; 0, or -1 (qwzerrno 23 without memory).
int tsListPushFront(void *data, tsList *list);
int tsListPushBack(void *data, tsList *list);
// Unlinks the entry under its lock; its links and lock become null.
void tsListUnlink(tsListEntry *entry);
// Unlinks (when linked), destroys the data with the list's destructor (when
// both exist) and frees the entry.
void tsListFreeEntry(tsListEntry *entry, tsList *list);
// The first entry, unlinked (the caller frees it), or null.
tsListEntry *tsListPopFrontEntry(tsList *list);
// 1 with the first entry's data in *data (the entry freed), 0 when empty.
int tsListPop(tsList *list, void **data);
// The first entry whose data the callback matches, or null.
tsListEntry *tsListFind(void *value, tsList *list, void *arg);
// The first matching entry, unlinked (the caller frees it), or null.
tsListEntry *tsListRemoveMatch(void *value, tsList *list);
// The data of entry n (0 first), or null.
void *tsListNth(int n, tsList *list);
// Calls routine(data, user) for every entry in order.
void tsListForEach(tsList *list, void (*routine)(void *data, void *user), void *user);
// Empties src: each entry is unlinked and given with dest to routine; when it
// answers 0 the entry is appended to dest, otherwise it is the routine's.
void tsListMoveTo(tsList *dest, tsList *src, int (*routine)(tsListEntry *entry, tsList *dest));
// Sorts by the callback (stable); 0, or -1 without a callback or memory.
int tsListSort(tsList *list, void *arg);
// Frees every entry as tsListFreeEntry; the list stays, empty.
void tsListClear(tsList *list);
// Frees every entry, the lock, the head and the list record.
void tsListDestroy(tsList *list);
