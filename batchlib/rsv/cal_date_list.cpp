// Ascending lists of date numbers over one pool of nodes.
#include "batchlib/rsv/cal_date_list.h"

#include <cstdlib>

#include "baselib/runtime/expr_scan.h"

// Head of a last-in, first-out free list linked through the nodes' own next fields. The routines
// below take nodes from it and return them without locking, so a node must be on one list or on
// the pool, not both.
dateList *datePool = nullptr;

dateList *dateNodeNew() {
    dateList *node = datePool;
    if (node != nullptr) {
        datePool = node->next;
        // A recycled node still carries its old date and pool link; clearing them makes it equal
        // to a fresh one from calloc.
        node->date = 0;
        node->next = nullptr;
        return node;
    }
    return static_cast<dateList *>(std::calloc(1, sizeof(dateList)));
}

void dateListFree(dateList *list) {
    while (list != nullptr) {
        // The successor is read before next is redirected to the pool. The nodes end up on the
        // pool in reverse order: freeing 1, 2, 3 leaves 3 on top.
        dateList *next = list->next;
        list->next = datePool;
        datePool = list;
        list = next;
    }
}

namespace {

// Puts one node back on the pool.
void datePoolPut(dateList *node) {
    node->next = datePool;
    datePool = node;
}

}  // namespace

// Merges by relinking, with no allocation. For {3, 5} and {5, 9} it takes 3, then a's 5 while b's
// 5 goes to the pool, then 9. Both inputs must be ascending, free of duplicates and without shared
// nodes.
dateList *dateListUnion(dateList *a, dateList *b) {
    dateList head{0, nullptr};
    dateList *tail = &head;
    while (a != nullptr && b != nullptr) {
        dateList *take;
        if (a->date < b->date) {
            take = a;
            a = a->next;
        } else if (b->date < a->date) {
            take = b;
            b = b->next;
        } else {
            take = a;
            a = a->next;
            dateList *dup = b;
            b = b->next;
            datePoolPut(dup);
        }
        tail->next = take;
        tail = take;
    }
    // At most one list has nodes left; they are already ordered and terminated, so the remainder
    // is attached whole.
    tail->next = a != nullptr ? a : b;
    return head.next;
}

dateList *dateListIntersect(dateList *a, dateList *b) {
    dateList head{0, nullptr};
    dateList *tail = &head;
    // The cursor q only moves forward, so one pass over both lists is enough; this relies on both
    // being ascending. b is returned to the pool after the loop, because q still reads its nodes
    // until then.
    const dateList *q = b;
    while (a != nullptr) {
        dateList *node = a;
        a = a->next;
        while (q != nullptr && q->date < node->date) q = q->next;
        if (q != nullptr && q->date == node->date) {
            tail->next = node;
            tail = node;
        } else {
            datePoolPut(node);
        }
    }
    // The last kept node may still point to a removed one that is now on the pool; without this
    // the result would run into the free nodes.
    tail->next = nullptr;
    dateListFree(b);
    return head.next;
}

// The same walk as dateListIntersect with the outcome reversed: {1, 2, 3} less {2} keeps 1 and 3.
// Once b is exhausted, the rest of a is kept.
dateList *dateListDiff(dateList *a, dateList *b) {
    dateList head{0, nullptr};
    dateList *tail = &head;
    const dateList *q = b;
    while (a != nullptr) {
        dateList *node = a;
        a = a->next;
        while (q != nullptr && q->date < node->date) q = q->next;
        if (q != nullptr && q->date == node->date) {
            datePoolPut(node);
        } else {
            tail->next = node;
            tail = node;
        }
    }
    tail->next = nullptr;
    dateListFree(b);
    return head.next;
}

dateList *dateListInsert(int date, dateList *list) {
    // Walking the address of each link lets an insertion before the first node work like any
    // other: it changes the local list, which is then returned as the new head.
    dateList **at = &list;
    while (*at != nullptr && (*at)->date < date) at = &(*at)->next;
    if (*at != nullptr && (*at)->date == date)
        return list;
    dateList *node = dateNodeNew();
    // Nothing has been linked yet, so the list is intact. A caller that assigns the result
    // straight to its only pointer would lose the list here.
    if (node == nullptr)
        return nullptr;
    node->date = date;
    node->next = *at;
    *at = node;
    return list;
}

dateList *dateListRemove(int date, dateList *list) {
    for (dateList **at = &list; *at != nullptr; at = &(*at)->next) {
        if ((*at)->date == date) {
            dateList *gone = *at;
            *at = gone->next;
            datePoolPut(gone);
            break;
        }
        // The list is ascending, so a larger date proves that the one sought is absent.
        if ((*at)->date > date)
            break;
    }
    return list;
}

dateList *dateListClip(int first, int last, dateList *list) {
    if (last < first) {
        dateListFree(list);
        return nullptr;
    }
    // Clipping {1, 4, 6, 9} to [3, 7] drops 1 here, then keeps 4 as the head, stops with tail at
    // 6, and returns 9 to the pool.
    while (list != nullptr && list->date < first) {
        dateList *gone = list;
        list = list->next;
        datePoolPut(gone);
    }
    dateList *keep = list;
    dateList *tail = nullptr;
    while (list != nullptr && list->date <= last) {
        tail = list;
        list = list->next;
    }
    // No date lies in the range, so whatever remains is later than last and goes back as a whole.
    if (tail == nullptr) {
        dateListFree(list);
        return nullptr;
    }
    tail->next = nullptr;
    dateListFree(list);
    return keep;
}

dateList *dateListCopy(const dateList *list) {
    dateList head{0, nullptr};
    dateList *tail = &head;
    for (; list != nullptr; list = list->next) {
        dateList *node = dateNodeNew();
        if (node == nullptr) {
            // An empty list also returns null but leaves calParseErrno alone, so the code is what
            // tells the two cases apart.
            calParseErrno = 7;
            // The partial copy is properly terminated at every step, because dateNodeNew clears
            // next.
            dateListFree(head.next);
            return nullptr;
        }
        node->date = list->date;
        tail->next = node;
        tail = node;
    }
    return head.next;
}

int dateListCount(const dateList *list) {
    int n = 0;
    for (; list != nullptr; list = list->next) ++n;
    return n;
}

int dateListNth(const dateList *list, int n) {
    if (n < 1)
        return 0;
    for (int i = 1; list != nullptr; list = list->next, ++i)
        if (i == n)
            return list->date;
    return 0;
}

int dateListEqual(const dateList *a, const dateList *b) {
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next)
        if (a->date != b->date)
            return 0;
    // Lists of different length leave one pointer non-null here, so a mere prefix does not count
    // as equal.
    return a == nullptr && b == nullptr;
}
