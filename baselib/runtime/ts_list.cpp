// Locked list: one recursive lock per list guards every walk and change.
#include "baselib/runtime/ts_list.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "winlib/qwz_errno.h"

namespace {

// Links entry before pos; the caller holds the lock.
void linkBefore(tsListEntry *entry, tsListEntry *pos, critSec *lock) {
    // The ring needs no case for an empty list: before the head means last, and before head->next
    // means first. pos->prev must be read for both neighbours before it is overwritten.
    entry->next = pos;
    entry->prev = pos->prev;
    pos->prev->next = entry;
    pos->prev = entry;
    // A lock that is not null marks the entry as linked; tsListUnlink and tsListFreeEntry rely on
    // it.
    entry->lock = lock;
}

// Unlinks a linked entry; the caller holds the lock.
void unlinkLocked(tsListEntry *entry) {
    // The head is part of the ring, so both neighbours always exist, even for the only entry.
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    entry->next = nullptr;
    entry->prev = nullptr;
    entry->lock = nullptr;
}

// Allocates head, record and lock together and hands the list out only when all three are ready.
// The out pointer itself must not be null.
int create(tsList **out, tsListCallback callback, tsListDestructor destructor) {
    *out = nullptr;
    auto *head = static_cast<tsListEntry *>(calloc(1, sizeof(tsListEntry)));
    auto *list = static_cast<tsList *>(calloc(1, sizeof(tsList)));
    auto *lock = static_cast<critSec *>(calloc(1, sizeof(critSec)));
    // The lock is tested for null before it is initialised. Any failure, that of the
    // initialisation included, is reported as QWZE_MALLOC, and free accepts the blocks that are
    // null.
    if (head == nullptr || list == nullptr || lock == nullptr || initCritSecOnce_(lock) != 0) {
        free(head);
        free(list);
        free(lock);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    head->next = head;
    head->prev = head;
    // The lock is reached only through the head, so the head must outlive every use of the lock.
    head->lock = lock;
    list->head = head;
    list->callback = callback;
    list->destructor = destructor;
    *out = list;
    return 0;
}

// The entry must not be null or linked in any list: neither is checked, and linking it twice would
// break the ring it is in.
int pushEntry(tsListEntry *entry, tsList *list, bool front) {
    if (list == nullptr || list->head == nullptr || list->head->lock == nullptr) {
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    critSec *lock = list->head->lock;
    enterCritSec(lock);
    linkBefore(entry, front ? list->head->next : list->head, lock);
    leaveCritSec(lock);
    return 0;
}

int pushData(void *data, tsList *list, bool front) {
    if (list == nullptr) {
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    auto *entry = static_cast<tsListEntry *>(calloc(1, sizeof(tsListEntry)));
    if (entry == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    entry->data = data;  // set before the entry becomes visible
    // On failure only the new entry is freed; the data stays with the caller.
    if (pushEntry(entry, list, front) != 0) {
        free(entry);
        return -1;
    }
    return 0;
}

// Holds a list's lock for a scope.
class listLock {
  public:
    // Reads the lock through the head, so usable() must have accepted the list first.
    explicit listLock(tsList *list) : lock_(list->head->lock) { enterCritSec(lock_); }
    ~listLock() { leaveCritSec(lock_); }
    // A copy would leave the lock a second time.
    listLock(const listLock &) = delete;
    listLock &operator=(const listLock &) = delete;

  private:
    critSec *lock_;
};

bool usable(const tsList *list) {
    return list != nullptr && list->head != nullptr && list->head->lock != nullptr;
}

// The first entry matching value, or null; the caller holds the lock.
tsListEntry *findLocked(void *value, tsList *list, void *arg) {
    for (tsListEntry *e = list->head->next; e != list->head; e = e->next) {
        // The search value goes first and the entry's data second; a callback that treats its two
        // arguments differently depends on this order.
        if (list->callback(value, e->data, arg) == 0) {
            return e;
        }
    }
    return nullptr;
}

// Holds the lock over the whole walk. tsListFreeEntry enters it again through tsListUnlink, which
// works because the lock is recursive; the destructor therefore runs under the lock too.
void freeAll(tsList *list) {
    listLock hold(list);
    tsListEntry *e = list->head->next;
    while (e != list->head) {
        // The successor is read first because the entry is gone after the call.
        tsListEntry *next = e->next;
        tsListFreeEntry(e, list);
        e = next;
    }
}

}  // namespace

int tsListCreate(tsList **list, tsListCallback callback, tsListDestructor destructor) {
    // With the default, the data pushed must come from malloc or its relatives.
    return create(list, callback, destructor != nullptr ? destructor : free);
}

int tsListCreateRaw(tsList **list, tsListCallback callback, tsListDestructor destructor) {
    // With a null destructor, clearing or destroying the list frees the entries but leaves their
    // data to the caller.
    return create(list, callback, destructor);
}

int tsListPushFrontEntry(tsListEntry *entry, tsList *list) {
    return pushEntry(entry, list, true);
}

int tsListPushBackEntry(tsListEntry *entry, tsList *list) {
    return pushEntry(entry, list, false);
}

int tsListPushFront(void *data, tsList *list) {
    return pushData(data, list, true);
}

int tsListPushBack(void *data, tsList *list) {
    return pushData(data, list, false);
}

void tsListUnlink(tsListEntry *entry) {
    if (entry == nullptr) {
        return;
    }
    // The entry itself tells which lock to take, so no list is needed; null means it is not linked
    // and there is nothing to do.
    critSec *lock = entry->lock;
    if (lock == nullptr) {
        return;
    }
    enterCritSec(lock);
    // Another thread may have unlinked the entry while this one waited. The second look keeps
    // unlinkLocked from following links that are already null.
    if (entry->lock == lock) {
        unlinkLocked(entry);
    }
    leaveCritSec(lock);
}

void tsListFreeEntry(tsListEntry *entry, tsList *list) {
    if (entry == nullptr) {
        return;
    }
    // Unlinking comes before the destructor, so no walk over the list can reach data that is being
    // destroyed.
    if (entry->lock != nullptr) {
        tsListUnlink(entry);
    }
    if (list != nullptr && list->destructor != nullptr && entry->data != nullptr) {
        list->destructor(entry->data);
    }
    free(entry);
}

tsListEntry *tsListPopFrontEntry(tsList *list) {
    if (!usable(list)) {
        return nullptr;
    }
    listLock hold(list);
    tsListEntry *first = list->head->next;
    // An empty list and an unusable one both answer null.
    if (first == list->head) {
        return nullptr;
    }
    unlinkLocked(first);
    return first;
}

int tsListPop(tsList *list, void **data) {
    tsListEntry *first = tsListPopFrontEntry(list);
    if (first == nullptr) {
        return 0;
    }
    *data = first->data;
    // Only the entry is freed. The destructor is not called, so the data now belongs to the
    // caller.
    free(first);
    return 1;
}

tsListEntry *tsListFind(void *value, tsList *list, void *arg) {
    if (!usable(list) || list->callback == nullptr) {
        return nullptr;
    }
    listLock hold(list);
    // The entry is still linked when the lock is released, so the caller must know that no other
    // thread frees it while it is in use.
    return findLocked(value, list, arg);
}

tsListEntry *tsListRemoveMatch(void *value, tsList *list) {
    if (!usable(list) || list->callback == nullptr) {
        return nullptr;
    }
    listLock hold(list);
    // Search and unlinking share one hold of the lock, so two threads cannot take the same entry.
    tsListEntry *e = findLocked(value, list, nullptr);
    if (e != nullptr) {
        unlinkLocked(e);
    }
    return e;
}

void *tsListNth(int n, tsList *list) {
    if (n < 0 || !usable(list)) {
        return nullptr;
    }
    listLock hold(list);
    tsListEntry *e = list->head->next;
    // For n = 1 the loop steps once and stops on the second entry. An n beyond the end stops on
    // the head, which becomes null.
    for (; e != list->head && n > 0; e = e->next) {
        --n;
    }
    return e == list->head ? nullptr : e->data;
}

void tsListForEach(tsList *list, void (*routine)(void *data, void *user), void *user) {
    if (!usable(list) || routine == nullptr) {
        return;
    }
    listLock hold(list);
    for (tsListEntry *e = list->head->next; e != list->head;) {
        // Reading the successor first lets the routine remove the current entry, though not the
        // following one. The routine runs under the lock, so a slow one holds up other threads.
        tsListEntry *next = e->next;
        routine(e->data, user);
        e = next;
    }
}

void tsListMoveTo(tsList *dest, tsList *src, int (*routine)(tsListEntry *entry, tsList *dest)) {
    // A list cannot be moved to itself: entries appended behind the walk would be met again and
    // again.
    if (!usable(src) || !usable(dest) || src == dest || routine == nullptr) {
        return;
    }
    listLock hold(src);
    tsListEntry *e = src->head->next;
    while (e != src->head) {
        tsListEntry *next = e->next;
        // The entry is unlinked before the routine sees it, so the routine may free it or link it
        // elsewhere when it answers other than 0.
        unlinkLocked(e);
        if (routine(e, dest) == 0) {
            // The lock of dest is taken while that of src is held; the order is src, then dest.
            tsListPushBackEntry(e, dest);
        }
        e = next;
    }
}

int tsListSort(tsList *list, void *arg) {
    if (!usable(list) || list->callback == nullptr) {
        return -1;
    }
    listLock hold(list);
    try {
        // The order is worked out on an array of pointers while the ring stays as it was, so
        // running out of memory while the array grows leaves the list unchanged.
        std::vector<tsListEntry *> entries;
        for (tsListEntry *e = list->head->next; e != list->head; e = e->next) {
            entries.push_back(e);
        }
        tsListCallback cb = list->callback;
        // a comes first when b belongs after it; equal entries keep their order.
        std::stable_sort(entries.begin(), entries.end(),
                         [cb, arg](tsListEntry *a, tsListEntry *b) { return cb(b, a, arg) > 0; });
        tsListEntry *h = list->head;
        // The ring is emptied and each entry linked before the head, that is at the back, in
        // sorted order. Nothing from here on allocates, so the rebuild cannot stop halfway.
        h->next = h;
        h->prev = h;
        for (tsListEntry *e : entries) {
            linkBefore(e, h, h->lock);
        }
    } catch (const std::bad_alloc &) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    return 0;
}

void tsListClear(tsList *list) {
    if (!usable(list)) {
        return;
    }
    freeAll(list);
}

void tsListDestroy(tsList *list) {
    if (list == nullptr) {
        return;
    }
    // The entries go first, since freeing them needs the lock; freeAll has left it again before it
    // is deleted. No other thread may use the list by then.
    if (usable(list)) {
        freeAll(list);
        critSec *lock = list->head->lock;
        deleteCritSec_(lock);
        free(lock);
    }
    free(list->head);
    free(list);
}
