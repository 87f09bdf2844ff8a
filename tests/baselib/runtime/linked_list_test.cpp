// Tests of the intrusive linked list, its observers and iterators.
#include "baselib/runtime/linked_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"

namespace {

// The links sit first, so an entry and its item share one address. V() relies on that to cast
// back, and so does each free() of a listEntry pointer, which releases the whole item. A member
// placed before links would make V() read the wrong bytes and free() receive a pointer that calloc
// never returned.
struct item {
    listEntry links;
    int value;
};

// Entries come from calloc because the tests and freeItem release them with free(), which must not
// be paired with new. The zeroed memory also leaves both links null until the entry is inserted.
item *newItem(int value) {
    auto *it = static_cast<item *>(calloc(1, sizeof(item)));
    it->value = value;
    return it;
}

listEntry *E(item *it) {
    return &it->links;
}
// Meant for entries made by newItem or embedded in an item. The list header must not be passed,
// since no item lies around it and the value read would be something else.
int V(listEntry *e) {
    return reinterpret_cast<item *>(e)->value;
}

// Walks forward from the first entry until it is back at the header. The list is a ring in which
// the header takes the place of an entry, so the end test compares with the list's own address and
// not with null.
std::vector<int> values(linkedList *list) {
    std::vector<int> out;
    for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list); e = e->forw) {
        out.push_back(V(e));
    }
    return out;
}

// Events an observer saw: 'I' or 'R' followed by the entry's value, or '*' for
// a whole-list event.
struct eventLog {
    // Each event adds one token and a space, so inserting 1 and then removing it gives "I1 R1 ".
    // The expected strings need that trailing space.
    std::string seen;
};

// The user pointer is the eventLog given to listObserverCreate. Any type other than
// LIST_EVENT_INSERT is written as 'R', so the handler suits just the insert and remove events it
// is registered for.
int onEvent(linkedList *, void *user, listEvent *ev) {
    auto *log = static_cast<eventLog *>(user);
    log->seen += ev->type == LIST_EVENT_INSERT ? 'I' : 'R';
    // The null test must come before V(), because the event for a whole appended list carries no
    // entry to read a value from.
    log->seen += ev->entry != nullptr ? std::to_string(V(ev->entry)) : "*";
    log->seen += ' ';
    return 0;
}

// As a filter, 0 means that the event is not wanted, so an observer created with this one records
// nothing even though its handlers are registered.
int rejectAll(void *, listEvent *) {
    return 0;
}

// A list of the values, and the log lines of the test on standard error.
class LinkedListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        list = listCreate("test list");
        ASSERT_NE(list, nullptr);
        // The log state and mask are globals shared by the whole test program, so they are saved
        // here and put back in TearDown.
        savedState = logState;
        savedMask = logMask;
        // State 2 writes log lines to standard error, where CaptureStderr can pick them up. The
        // full mask keeps any level from being dropped before it gets there.
        logState = 2;
        logMask = 0xffffffffu;
        // A failing call leaves its code in this global, so a value from an earlier test could
        // otherwise satisfy a check here.
        listErrno = 0;
    }
    void TearDown() override {
        // Runs while the fixture's eventLog members still exist, because observers that are still
        // attached may write to them. The log settings are restored afterwards, so lines logged
        // during the destruction still follow the test's settings.
        listDestroy(list, nullptr);
        logState = savedState;
        logMask = savedMask;
    }
    // Appends in the order given. A failed ASSERT leaves this helper but not the test that called
    // it, which goes on with a shorter list.
    void fill(std::initializer_list<int> vals) {
        for (int v : vals) {
            ASSERT_EQ(listInsertEntryAtBack(list, E(newItem(v))), 0);
        }
    }
    listObserver *watch(eventLog *log, listEventFilterFn filter = nullptr, bool withRemove = true) {
        // Must precede the attach, which fails with -1 on a list that does not accept observers.
        // Repeating it for the same list keeps the observers already there, as the test with three
        // watchers shows.
        EXPECT_EQ(listAllowObservers(list), 0);
        // The event types and handlers are passed as pairs in a variable argument list that
        // carries no count. LIST_EVENT_NULL ends it, and without that the callee would read past
        // the last argument.
        listObserver *obs =
            withRemove ? listObserverCreate("watcher", log, filter, LIST_EVENT_INSERT, onEvent,
                                            LIST_EVENT_REMOVE, onEvent, LIST_EVENT_NULL)
                       : listObserverCreate("watcher", log, filter, LIST_EVENT_INSERT, onEvent,
                                            LIST_EVENT_NULL);
        EXPECT_NE(obs, nullptr);
        EXPECT_EQ(listObserverAttach(obs, list), 0);
        return obs;
    }

    // Observers' records outlive the list, which notifies them as it is destroyed.
    eventLog all, filtered, insertsOnly;
    linkedList *list = nullptr;
    int savedState = 0;
    std::uint32_t savedMask = 0;
};

TEST_F(LinkedListTest, EmptyAndInsertions) {
    EXPECT_EQ(list->numEnts, 0);
    EXPECT_EQ(listGetFrontEntry(list), nullptr);
    EXPECT_EQ(listGetBackEntry(list), nullptr);
    EXPECT_STREQ(list->name, "test list");

    item *one = newItem(1);
    listInsertEntryAtBack(list, E(one));
    EXPECT_EQ(listGetFrontEntry(list), E(one));
    EXPECT_EQ(listGetBackEntry(list), E(one));

    fill({2, 3});
    EXPECT_EQ(list->numEnts, 3);
    EXPECT_EQ(V(listGetFrontEntry(list)), 1);
    listInsertEntryAtFront(list, E(newItem(0)));
    listInsertEntryAfter(list, E(one), E(newItem(15)));
    listInsertEntryBefore(list, E(one), E(newItem(5)));
    // Starting from 1 2 3, the front insert gives 0 1 2 3, placing 15 after 1 gives 0 1 15 2 3,
    // and placing 5 before 1 gives 0 5 1 15 2 3.
    EXPECT_EQ(values(list), (std::vector<int>{0, 5, 1, 15, 2, 3}));
    EXPECT_EQ(list->numEnts, 6);

    // A null name is stored as an empty string, so code that prints the name needs no null test.
    linkedList *unnamed = listCreate(nullptr);
    EXPECT_STREQ(unnamed->name, "");
    listDestroy(unnamed, nullptr);
}

// The first case calls listInsertEntryAtBack but expects a message from listInsertEntryBefore,
// which does the checking for it. The second passes three nulls and expects the complaint about
// the list, so the list is checked ahead of the other two arguments.
TEST_F(LinkedListTest, NullArgumentsAreReported) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas can't capture anything and receive the
        // fixture's list as an argument.
        int (*call)(linkedList *);
        const char *message;
    } cases[] = {
        {"null entry", [](linkedList *l) { return listInsertEntryAtBack(l, nullptr); },
         "listInsertEntryBefore: expected a non-null entry but got a null one"},
        {"null list", [](linkedList *) { return listInsertEntryBefore(nullptr, nullptr, nullptr); },
         "listInsertEntryBefore: expected a non-null list but got a null one"},
        {"null successor",
         [](linkedList *l) {
             item it{};
             return listInsertEntryBefore(l, nullptr, E(&it));
         },
         "listInsertEntryBefore: expected a non-null successor but got a null one"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so the code checked below was set by this call and not left over
        // from the case before.
        listErrno = 0;
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.call(list), -1) << c.what;
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(listErrno, LIST_ERR_BADARG) << c.what;
    }
    // A refused insert must leave the list alone. The successor case uses an item on the stack,
    // and linking it would leave the list pointing at dead memory.
    EXPECT_EQ(list->numEnts, 0);
}

TEST_F(LinkedListTest, RemoveUnlinksAndIgnoresClearedEntries) {
    fill({1, 2, 3});
    listEntry *mid = list->forw->forw;
    // Removal only unlinks. The entry stays valid, which lets the test change its links and hand
    // it in a second time.
    listRemoveEntry(list, mid);
    EXPECT_EQ(values(list), (std::vector<int>{1, 3}));
    EXPECT_EQ(list->numEnts, 2);
    // Null links mark an entry as being in no list. The second removal must notice this before it
    // follows them or lowers the count, which stays at 2.
    mid->forw = mid->back = nullptr;
    listRemoveEntry(list, mid);  // links cleared: nothing happens
    EXPECT_EQ(list->numEnts, 2);
    // The list no longer reaches this entry, so TearDown can't release it and the test has to.
    free(mid);
    // Both pointers are taken before the list is emptied, since afterwards nothing in it leads to
    // the entries 1 and 3.
    listEntry *first = list->forw;
    listEntry *last = list->back;
    listRemoveAllEntries(list);  // unlinked, not freed
    EXPECT_EQ(list->numEnts, 0);
    EXPECT_EQ(listGetFrontEntry(list), nullptr);
    EXPECT_EQ(V(first) + V(last), 4);  // still the caller's to read and free
    free(first);
    free(last);
}

TEST_F(LinkedListTest, ObserversSeeInsertsRemovesAndRespectFilter) {
    listObserver *a = watch(&all);
    listObserver *f = watch(&filtered, rejectAll);
    listObserver *i = watch(&insertsOnly, nullptr, false);
    // The observers are kept in a linked list of their own, so its entry count is the number
    // attached.
    EXPECT_EQ(list->observers->numEnts, 3);
    fill({1, 2});
    listEntry *first = list->forw;
    listRemoveEntry(list, first);
    // Freed only after the removal has returned, because onEvent reads the entry's value while the
    // observers are being notified.
    free(first);
    EXPECT_EQ(all.seen, "I1 I2 R1 ");
    EXPECT_EQ(filtered.seen, "");
    EXPECT_EQ(insertsOnly.seen, "I1 I2 ");

    // Detaching clears the observer's pointer to the list and takes it out of the observer list.
    // The two other observers and the remaining entry are untouched.
    listObserverDetach(f, list);
    EXPECT_EQ(f->list, nullptr);
    EXPECT_EQ(list->observers->numEnts, 2);
    EXPECT_EQ(list->numEnts, 1);
    // Destroyed by the test because it is detached. The other two stay attached until TearDown
    // destroys the list.
    listObserverDestroy(f);
    (void)a;
    (void)i;
}

TEST_F(LinkedListTest, ObserverErrors) {
    eventLog log;
    listObserver *obs =
        listObserverCreate("o", &log, nullptr, LIST_EVENT_INSERT, onEvent, LIST_EVENT_NULL);
    ASSERT_NE(obs, nullptr);
    testing::internal::CaptureStderr();
    EXPECT_EQ(listObserverAttach(obs, list), -1);  // observers not allowed yet
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("listObserverAttach: list does not accept observers: \"test list\""),
              std::string::npos)
        << err;
    EXPECT_EQ(listErrno, LIST_ERR_NOPERM);
    listObserverDestroy(obs);

    testing::internal::CaptureStderr();
    // Event ID 7 is refused while the arguments are being read, and the result is null, so there
    // is no observer to destroy.
    EXPECT_EQ(listObserverCreate("bad", nullptr, nullptr, 7, onEvent, LIST_EVENT_NULL), nullptr);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("listObserverCreate: invalid event ID (7) from the invoker"),
              std::string::npos)
        << err;
    EXPECT_EQ(listErrno, LIST_ERR_BADARG);

    listEvent ev{LIST_EVENT_INSERT, nullptr};
    // The event itself is valid here. The call fails because listAllowObservers has not yet been
    // called for this list.
    EXPECT_EQ(listNotifyObservers(list, &ev), -1);  // no observer list
    ASSERT_EQ(listAllowObservers(list), 0);
    // Uses the fixture's log and not the local one, because this observer is still attached when
    // TearDown destroys the list, after the local has gone. It has no handlers, since the
    // terminator comes first.
    listObserver *w = listObserverCreate("w", &all, nullptr, LIST_EVENT_NULL);
    listObserverAttach(w, list);
    listEvent bad{5, nullptr};
    testing::internal::CaptureStderr();
    // The list now has observers, so this -1 comes from the check of the event type, and the
    // message with the 5 confirms it.
    EXPECT_EQ(listNotifyObservers(list, &bad), -1);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("invalide event type (5)"), std::string::npos) << err;
}

TEST_F(LinkedListTest, AppendAndInsertListMoveEntries) {
    fill({1, 2});
    linkedList *other = listCreate("other");
    eventLog &log = all;
    // Attached after the fill, so the inserts of 1 and 2 are not in the log.
    watch(&log);
    listAppendList(list, other);  // empty: nothing, no event
    EXPECT_EQ(log.seen, "");
    EXPECT_EQ(list->numEnts, 2);

    for (int v : {3, 4}) {
        listInsertEntryAtBack(other, E(newItem(v)));
    }
    // The entries themselves are moved, which leaves the source list empty but usable. Observers
    // get one event without an entry, logged as "I*", and not one event for 3 and another for 4.
    listAppendList(list, other);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(list->numEnts, 4);
    EXPECT_EQ(other->numEnts, 0);
    EXPECT_EQ(listGetFrontEntry(other), nullptr);
    EXPECT_EQ(log.seen, "I* ");

    for (int v : {8, 9}) {
        listInsertEntryAtBack(other, E(newItem(v)));
    }
    // The whole of the second list goes in behind the given entry and keeps its order, so 8 9
    // lands between 1 and 2.
    listInsertListAfter(list, list->forw, other);  // after 1
    EXPECT_EQ(values(list), (std::vector<int>{1, 8, 9, 2, 3, 4}));
    EXPECT_EQ(list->numEnts, 6);
    EXPECT_EQ(other->numEnts, 0);

    linkedList *empty = listCreate("empty");
    listInsertEntryAtBack(other, E(newItem(7)));
    testing::internal::CaptureStderr();
    // An empty list has no entry to insert after, so the header is passed in its place. The call
    // is refused with a message, and 7 stays in the source list.
    listInsertListAfter(empty, reinterpret_cast<listEntry *>(empty), other);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("list1 empty"), std::string::npos) << err;
    EXPECT_EQ(other->numEnts, 1);
    listDestroy(empty, nullptr);
    listDestroy(other, nullptr);
}

// Has the form of a qsort comparison. The arguments point at array elements that are themselves
// entry pointers, hence the extra dereference. Subtracting is fine for the small values used here
// but could overflow for ints far apart.
int byValue(const void *a, const void *b) {
    return V(*static_cast<listEntry *const *>(a)) - V(*static_cast<listEntry *const *>(b));
}

TEST_F(LinkedListTest, SortReordersWithOneRemoveAndInsertEach) {
    EXPECT_EQ(listSort(list, byValue), 0);  // empty
    fill({3, 1, 2});
    eventLog &log = all;
    watch(&log);
    EXPECT_EQ(listSort(list, byValue), 0);
    EXPECT_EQ(values(list), (std::vector<int>{1, 2, 3}));
    // Sorting takes each entry out in the old order, 3 1 2, and then puts them back in sorted
    // order, 1 2 3. An observer therefore sees every entry leave and return, even one that ends up
    // where it was.
    EXPECT_EQ(log.seen, "R3 R1 R2 I1 I2 I3 ");
    EXPECT_EQ(list->numEnts, 3);
}

// A non-zero result ends the search at this entry. The subject is passed through as a plain
// pointer and must point to an int.
int equalValue(listEntry *e, void *subject, int) {
    return V(e) == *static_cast<int *>(subject);
}

// A non-zero result ends the walk, so with 1 2 3 4 it stops at 3.
int stopAtThree(listEntry *e) {
    return V(e) == 3 ? 1 : 0;
}

// Global because the callback of listProcessAllEntries gets the entry and no user pointer. It
// keeps its contents between calls, so it is cleared before use.
std::vector<int> processed;
// Records the value and leaves the list as it is, for odd and even values alike. Returning 0 lets
// the walk go on to the next entry.
int removeEven(listEntry *e) {
    processed.push_back(V(e));
    return 0;
}

TEST_F(LinkedListTest, SearchAndProcess) {
    fill({1, 2, 3, 4});
    int want = 3;
    EXPECT_EQ(V(listSearchEntry(list, &want, equalValue, 0)), 3);
    want = 9;
    EXPECT_EQ(listSearchEntry(list, &want, equalValue, 0), nullptr);

    processed.clear();
    listProcessAllEntries(list, removeEven);
    EXPECT_EQ(processed, (std::vector<int>{1, 2, 3, 4}));
    listProcessAllEntries(list, stopAtThree);  // stops without harm
    testing::internal::CaptureStderr();
    // A null callback is reported with the name of the list instead of being called.
    listProcessAllEntries(list, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("listProcessAllEntries: proc is NULL for list test list"), std::string::npos)
        << err;
}

// The value is the index, so only entries with values 0 to 3 may be passed. The strings are static
// so that the returned pointer stays valid after the call.
char *textOf(listEntry *e, void *) {
    static std::string texts[] = {"", "abcd", "efghij", "xy"};
    return texts[V(e)].data();
}

void collect(listEntry *e, void *user) {
    static_cast<std::vector<int> *>(user)->push_back(V(e));
}

TEST_F(LinkedListTest, WalkDirectionsAndCat) {
    fill({1, 2, 3});
    // Flags of 0 behave like a forward walk. Starting from the last entry and going forward visits
    // that one alone, as there is nothing behind it.
    struct Case {
        int flags;
        std::vector<int> order;
    } cases[] = {
        {0, {1, 2, 3}},
        {LIST_TRAVERSE_FORWARD, {1, 2, 3}},
        {LIST_TRAVERSE_BACKWARD, {3, 2, 1}},
        {LIST_TRAVERSE_FORWARD | LIST_TRAVERSE_FROM_LAST, {3}},
    };
    for (const Case &c : cases) {
        std::vector<int> seen;
        listDisplay(list, c.flags, collect, &seen);
        EXPECT_EQ(seen, c.order) << "flags " << c.flags;
        // Three slots are enough for the whole list. In the last case a single slot is filled, so
        // the loop below goes by the expected order and not by the size of the array.
        void *vec[3] = {};
        list2Vector(list, c.flags, vec, nullptr);
        for (std::size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(V(static_cast<listEntry *>(vec[i])), c.order[i]) << "flags " << c.flags;
        }
    }

    char buf[10];
    testing::internal::CaptureStderr();
    // The texts are joined until one doesn't fit. After "abcd" the next needs 4 + 6 characters and
    // the terminator, 11 in all, so it is left out whole. The walk also ends there, because "xy"
    // would still have fitted.
    listCat(list, 0, buf, sizeof(buf), textOf, nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buf, "abcd");  // "efghij" would need 11 bytes
    EXPECT_NE(err.find("listCat: the provided buffer is not big enough"), std::string::npos) << err;
    char big[32];
    // Backwards the texts have lengths 2, 6 and 4, which with the terminator makes 13 bytes, well
    // inside 32.
    listCat(list, LIST_TRAVERSE_BACKWARD, big, sizeof(big), textOf, nullptr);
    EXPECT_STREQ(big, "xyefghijabcd");

    linkedList *empty = listCreate("e");
    std::vector<int> none;
    testing::internal::CaptureStderr();
    // An empty list has no last entry to start from. The walk is reported as a bad argument by the
    // iterator underneath, and the callback isn't run.
    listDisplay(empty, LIST_TRAVERSE_BACKWARD, collect, &none);
    err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(listErrno, LIST_ERR_BADARG);
    EXPECT_NE(err.find("listIteratorSetCurEntry: expected a non-null entry"), std::string::npos);
    listDestroy(empty, nullptr);
}

TEST_F(LinkedListTest, IteratorWalksBothWays) {
    listIterator *it = listIteratorCreate("it");
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(listIteratorIsEndOfList(it), 1);  // detached
    listIteratorAttach(it, list);
    EXPECT_EQ(listIteratorIsEndOfList(it), 1);  // empty list
    EXPECT_EQ(listIteratorGetCurEntry(it), nullptr);
    testing::internal::CaptureStderr();
    item stray{};
    // The stray item was never linked, so looking it up in the attached list fails. The list is
    // still empty at this point.
    EXPECT_EQ(listIteratorSetCurEntry(it, E(&stray), 1), -1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("failed to find the entry in list: test list"), std::string::npos) << err;

    fill({1, 2});
    // Attached again after the fill, which puts the position on the first entry. The earlier
    // attach found an empty list and had no entry to stand on.
    listIteratorAttach(it, list);
    EXPECT_EQ(V(listIteratorGetCurEntry(it)), 1);
    EXPECT_EQ(listIteratorGetSubjectList(it), list);
    listEntry *e = nullptr;
    // Moves first and then hands back the new position, so the first call gives 2 and not 1.
    listIteratorNext(it, &e);
    EXPECT_EQ(V(e), 2);
    listIteratorNext(it, &e);
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(listIteratorIsEndOfList(it), 1);
    // From beyond the end, a step back lands on the last entry, so an iterator that has run off
    // the list can still be used.
    listIteratorPrev(it, &e);
    EXPECT_EQ(V(e), 2);
    EXPECT_EQ(listIteratorSetCurEntry(it, list->forw, 1), 0);
    EXPECT_EQ(V(listIteratorGetCurEntry(it)), 1);
    EXPECT_EQ(listIteratorSetCurEntry(it, E(&stray), 1), -1);
    EXPECT_EQ(V(listIteratorGetCurEntry(it)), 1);  // position unchanged
    listIteratorDetach(it);
    EXPECT_EQ(listIteratorGetSubjectList(it), nullptr);
    listIteratorDestroy(it);
}

// Multiplying by 10 tells a copy from its original. A value of 99 gives null, which listDup_Custom
// has to treat as a failed copy.
listEntry *copyItem(listEntry *e) {
    static int calls = 0;
    if (V(e) == 99 && ++calls > 0) {
        return nullptr;
    }
    return E(newItem(V(e) * 10));
}

std::vector<int> freed;
// The value is recorded before the entry is released, since it can't be read afterwards. The order
// of the records shows the order of destruction.
void freeItem(listEntry *e) {
    freed.push_back(V(e));
    free(e);
}

TEST_F(LinkedListTest, DuplicationAndDestroy) {
    fill({1, 2});
    // The size is that of the whole item and not of listEntry, otherwise the value behind the
    // links would not be copied.
    linkedList *dup = listDup(list, sizeof(item));
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup->name, "test list");
    EXPECT_EQ(values(dup), (std::vector<int>{1, 2}));
    EXPECT_NE(dup->forw, list->forw);  // copies, not the same entries

    linkedList *custom = listDup_Custom(list, copyItem, freeItem);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(values(custom), (std::vector<int>{10, 20}));
    freed.clear();
    listDestroy(custom, freeItem);
    EXPECT_EQ(freed, (std::vector<int>{10, 20}));

    fill({99});  // its copy fails: the partial copy is destroyed
    freed.clear();
    testing::internal::CaptureStderr();
    // The list is now 1 2 99. The copies 10 and 20 are made, the third fails, and both are passed
    // to freeItem before null is returned, so the caller has nothing to clean up.
    EXPECT_EQ(listDup_Custom(list, copyItem, freeItem), nullptr);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(freed, (std::vector<int>{10, 20}));
    EXPECT_NE(err.find("No enough memory."), std::string::npos) << err;

    testing::internal::CaptureStderr();
    EXPECT_EQ(listDup(nullptr, sizeof(item)), nullptr);
    err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("listDup: expect a non-NULL list but get a NULL one"), std::string::npos);
    listDestroy(dup, nullptr);
}

TEST(ListErrors, Texts) {
    struct Case {
        int n;
        const char *text;
    } cases[] = {
        {0, "No Error"},
        {1, "Bad arguments"},
        {2, "Memory allocation failed"},
        {3, "Permission denied for attaching observers"},
        {4, "Last Error (no error)"},
        {5, "Unknown error number 5"},
        {-1, "Unknown error number -1"},
    };
    // Numbers 0 to 4 have fixed texts. On either side of that range, as with 5 and -1, the text
    // contains the number itself.
    for (const Case &c : cases) {
        EXPECT_STREQ(listErrorText(c.n), c.text);
    }
    listErrno = 2;
    testing::internal::CaptureStderr();
    // Takes the number from listErrno and writes the given prefix, the text and a newline straight
    // to standard error, with no log prefix.
    listPrintError("prog");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "prog: Memory allocation failed\n");
}

TEST(IntNodes, PoolAndCursor) {
    intNode *c = static_cast<intNode *>(calloc(1, sizeof(intNode)));
    intNode *b = static_cast<intNode *>(calloc(1, sizeof(intNode)));
    b->value = 2;
    c->value = 3;
    // The chain is 2 then 3. It ends at the second node because calloc left its next pointer null.
    b->next = c;
    EXPECT_EQ(intListHas(3, b), 1);
    EXPECT_EQ(intListHas(4, b), 0);
    EXPECT_EQ(intListHas(1, nullptr), 0);

    // The cursor is a separately allocated slot holding a node pointer. It doesn't own the nodes,
    // so clearing or destroying it leaves them alive for the pool below.
    intNode **cur = intCursorCreate();
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(*cur, nullptr);
    intCursorSet(cur, b);
    intCursorNext(cur);
    EXPECT_EQ(*cur, c);
    intCursorNextIfAny(cur);
    EXPECT_EQ(*cur, nullptr);
    intCursorNextIfAny(cur);  // at the end: stays
    EXPECT_EQ(*cur, nullptr);
    intCursorSet(cur, b);
    intCursorClear(cur);
    EXPECT_EQ(*cur, nullptr);
    intCursorDestroy(cur);

    // Must come after the last use of either node, since freeing the pool follows the chain from
    // the first node and releases both.
    intNodePool = b;  // the pool takes the nodes
    freeIntNodePool();
    EXPECT_EQ(intNodePool, nullptr);
}

}  // namespace
