// Bounded strings, string arrays, key/value lists and memory helpers.
#include "baselib/runtime/str_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A null source still gives an allocated empty string, so the result can be freed in either case.
// Appending may move the text, which is why s is assigned again from the result.
TEST(Copies, PutstrAndAppend) {
    char *s = putstr_(nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s, "");
    free(s);
    s = putstr_("abc");
    EXPECT_STREQ(s, "abc");
    s = appendStr(s, "def");
    EXPECT_STREQ(s, "abcdef");
    // Appending null hands back the same pointer, so s is still the one block to free.
    EXPECT_EQ(appendStr(s, nullptr), s);
    free(s);
    s = appendStr(nullptr, "x");
    EXPECT_STREQ(s, "x");
    free(s);
    EXPECT_EQ(appendStr(nullptr, nullptr), nullptr);
}

// A count of zero allocates nothing and gives null; otherwise the memory is zeroed, which the last
// element p[3] shows.
TEST(Copies, SmallMemoryHelpers) {
    EXPECT_EQ(callocIfAny(0, 8), nullptr);
    int *p = static_cast<int *>(callocIfAny(4, sizeof(int)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3], 0);
    p = static_cast<int *>(myrealloc(p, 8 * sizeof(int)));
    free(p);
    // With a null pointer the call acts as a plain allocation.
    void *m = myrealloc(nullptr, 16);
    EXPECT_NE(m, nullptr);
    free(m);

    char buf[8];
    memset(buf, 'x', sizeof buf);
    // The size counts the terminator: 4 leaves room for "abc" and the zero byte. This variant cuts
    // silently and returns the destination, unlike copyBounded, which reports -1.
    EXPECT_EQ(copyBounded_(buf, "abcdefghij", 4), buf);
    EXPECT_STREQ(buf, "abc");
    memset(buf, 'x', sizeof buf);
    // Both ends are inclusive, so 2 to 4 clears three bytes.
    zeroRange_(2, 4, buf);
    // The explicit length of 8 makes the comparison run past the zero bytes; a C string comparison
    // would stop at index 2.
    EXPECT_EQ(std::string(buf, 8), std::string("xx\0\0\0xxx", 8));
    zeroRange_(5, 4, buf);  // last below first: nothing
    EXPECT_EQ(buf[5], 'x');
}

// Text that does not fit is refused, not cut: "abcd" needs 5 bytes, so the buffer of 4 ends up
// empty and the result is -1. formatBounded follows the same rule with 1234.
TEST(Bounded, CopyAndFormat) {
    char buf[4];
    EXPECT_EQ(copyBounded(buf, "abc", sizeof buf), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(copyBounded(buf, "abcd", sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(copyBounded(buf, nullptr, sizeof buf), -1);
    // With a size of 0 there is no room even for a terminator, so the call fails.
    EXPECT_EQ(copyBounded(buf, "a", 0), -1);

    EXPECT_EQ(formatBounded(buf, sizeof buf, "%d", 123), 0);
    EXPECT_STREQ(buf, "123");
    EXPECT_EQ(formatBounded(buf, sizeof buf, "%d", 1234), -1);
    EXPECT_STREQ(buf, "");
}

TEST(Bounded, AppendFormat) {
    char buf[8] = "ab";
    EXPECT_EQ(appendFormatBounded(buf, sizeof buf, "%s", "cd"), 0);
    EXPECT_STREQ(buf, "abcd");
    // "abcd" and "efgh" need 9 bytes with the terminator, one more than the buffer has.
    EXPECT_EQ(appendFormatBounded(buf, sizeof buf, "%s", "efgh"), -1);
    EXPECT_STREQ(buf, "abcd");            // old content kept, terminated
    char full[4] = {'a', 'b', 'c', 'd'};  // no terminator within size
    EXPECT_EQ(appendFormatBounded(full, sizeof full, "x"), -1);
    // The array has no terminator, so it is compared by length to show that no byte was changed.
    EXPECT_EQ(std::string(full, 4), "abcd");
}

// The terminator must lie inside the given size: in "abc" it is at index 3, so a size of 4 finds
// it and a size of 3 gives -1.
TEST(Bounded, LengthAndCat) {
    EXPECT_EQ(boundedStrLen("abc", 4), 3);
    EXPECT_EQ(boundedStrLen("abc", 3), -1);
    EXPECT_EQ(boundedStrLen(nullptr, 3), -1);

    char buf[6] = "ab";
    EXPECT_EQ(strCatBounded(buf, sizeof buf, "cd"), 0);
    EXPECT_STREQ(buf, "abcd");
    // Four characters are in use and one byte is kept for the terminator, so only "e" fits. The
    // cut text stays although the result is -1, whereas appendFormatBounded restores the old
    // content.
    EXPECT_EQ(strCatBounded(buf, sizeof buf, "efg"), -1);
    EXPECT_STREQ(buf, "abcde");  // cut, terminator at the last byte
    EXPECT_EQ(strCatBounded(buf, sizeof buf, nullptr), -1);
    char full[3] = {'a', 'b', 'c'};
    EXPECT_EQ(strCatBounded(full, sizeof full, "x"), -1);
    EXPECT_EQ(std::string(full, 3), "abc");
}

TEST(Texts, CaseAndLists) {
    char t[] = "MiXeD 1";
    strToLower(t);
    EXPECT_STREQ(t, "mixed 1");
    char up[16];
    strToUpper("abc-d", up);
    EXPECT_STREQ(up, "ABC-D");

    char a[] = "a", b[] = "b", c[] = "c";
    // The null entry in the middle separates the two searches: isStrInArray ends there, while
    // indexInList_ passes over it but still counts it, so "b" has index 2.
    char *arr[] = {a, nullptr, b, c};
    EXPECT_EQ(isStrInArray("a", arr, 4), 1);
    EXPECT_EQ(isStrInArray("b", arr, 4), 0);  // after the first null entry
    EXPECT_EQ(indexInList_(arr, 4, "b"), 2);  // null entries skipped
    EXPECT_EQ(indexInList_(arr, 4, "z"), -1);
    EXPECT_EQ(indexInList_(arr, 0, "a"), -1);
    char *set[] = {a, b, c};
    EXPECT_EQ(isInList_("c", set, 3), 1);
    // The count limits the search: "c" sits at index 2 and is not reached with a count of 2.
    EXPECT_EQ(isInList_("c", set, 2), 0);
    EXPECT_EQ(isInList_("c", nullptr, 3), 0);

    EXPECT_EQ(startsWith_("abcdef", "abc"), 1);
    EXPECT_EQ(startsWith_("ab", "abc"), 0);
    EXPECT_EQ(endsWith_("abcdef", "def"), 1);
    EXPECT_EQ(endsWith_("ef", "def"), 0);
    EXPECT_EQ(endsWith_("abc", ""), 1);
    // A null argument gives -1, which is non-zero like a match, so the result has to be compared
    // with 1 and not just tested for truth.
    EXPECT_EQ(startsWith_(nullptr, "a"), -1);
    EXPECT_EQ(endsWith_("a", nullptr), -1);
}

TEST(Texts, UpperCaseDomainPart) {
    const struct {
        const char *setting;
        const char *in;
        const char *out;
    } cases[] = {
        {"y", "dom\\user", "DOM\\user"}, {"YES", "dom\\user\\x", "DOM\\user\\x"},
        {"n", "dom\\user", "dom\\user"}, {nullptr, "dom\\user", "dom\\user"},
        {"y", "user", "user"},
    };
    for (const auto &c : cases) {
        if (c.setting) {
            setenv("ZJQ_UPPERCASE_DOMAIN_NAME", c.setting, 1);
        } else {
            // A null setting in the table stands for an absent variable. It must be removed here
            // because the row before has set it.
            unsetenv("ZJQ_UPPERCASE_DOMAIN_NAME");
        }
        std::string name(c.in);
        // The name is changed in place and keeps its length, so the string object stays valid for
        // the comparison below.
        EXPECT_EQ(upperCaseDomainPart(name.data()), 0);
        EXPECT_EQ(name, c.out);
    }
    unsetenv("ZJQ_UPPERCASE_DOMAIN_NAME");
}

// Counts the calls of freeRec. It is a global because the callback receives nothing but the
// record, and a test must reset it before use.
int freedCount = 0;
struct Rec {
    char *text;
};
// Frees only what the record owns. The record itself is an element of one allocated block and must
// not be freed on its own.
void freeRec(void *p) {
    free(static_cast<Rec *>(p)->text);
    freedCount++;
}

TEST(Arrays, FreeStrAndRecordArrays) {
    int n = 2;
    char **arr = static_cast<char **>(malloc(2 * sizeof(char *)));
    arr[0] = strdup("a");
    arr[1] = strdup("b");
    // Pointer and count are both passed by address, so that they can be reset to null and 0 and no
    // stale array is left with the caller.
    freeStrArray(&arr, &n);
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(n, 0);

    Rec *recs = static_cast<Rec *>(malloc(3 * sizeof(Rec)));
    for (int i = 0; i < 3; i++) recs[i].text = strdup("x");
    // The function needs the address of a void pointer, so a copy is passed. Only p is reset
    // afterwards; recs keeps the old address and must not be used again.
    void *p = recs;
    freedCount = 0;
    freeRecordArray(3, &p, sizeof(Rec), freeRec);
    EXPECT_EQ(freedCount, 3);
    EXPECT_EQ(p, nullptr);
}

// A small fixture: a list that is always freed.
class Kvs : public ::testing::Test {
  protected:
    kvsList list{0, nullptr};
    // Runs after a failed ASSERT too, so a test that stops early does not leak its pairs.
    void TearDown() override { kvsFree(&list); }
};

// An empty key or a null value is dropped without an error, but equal keys are kept side by side.
// The five calls leave three pairs: a=1, b=2, a=3.
TEST_F(Kvs, AddIgnoresEmptyAndRemoveShifts) {
    kvsAdd(&list, "a", "1");
    kvsAdd(&list, "", "x");
    kvsAdd(&list, "k", nullptr);
    kvsAdd(&list, "b", "2");
    kvsAdd(&list, "a", "3");
    ASSERT_EQ(list.numkvs, 3);
    // Removing a=1 moves the others down one place, so b is at index 0 and a=3 at index 1.
    kvsRemove(&list, "a");  // the first pair with that key
    ASSERT_EQ(list.numkvs, 2);
    EXPECT_STREQ(list.kvs[0].key, "b");
    EXPECT_STREQ(list.kvs[1].value, "3");
    kvsRemove(&list, "zz");
    EXPECT_EQ(list.numkvs, 2);
    kvsRemove(&list, "b");
    kvsRemove(&list, "a");
    EXPECT_EQ(list.numkvs, 0);
    // Removing the last pair also resets the array pointer, which brings the list back to its
    // initial state.
    EXPECT_EQ(list.kvs, nullptr);
}

TEST_F(Kvs, CopyIsDeepAndEmptySourceLeavesDestination) {
    kvsList src{0, nullptr};
    kvsAdd(&list, "old", "x");
    // Copying from an empty list is no way to clear the destination: the pair "old" stays.
    kvsCopy(&list, &src);
    EXPECT_EQ(list.numkvs, 1);
    kvsAdd(&src, "k1", "v1");
    kvsAdd(&src, "k2", "v2");
    kvsCopy(&list, &src);
    // A source with pairs replaces the old content instead of adding to it, so the count is 2 and
    // not 3.
    ASSERT_EQ(list.numkvs, 2);
    EXPECT_STREQ(list.kvs[1].key, "k2");
    EXPECT_NE(list.kvs[1].key, src.kvs[1].key);
    // Freeing the source before the next check shows that the copy has its own texts.
    kvsFree(&src);
    EXPECT_STREQ(list.kvs[0].value, "v1");
}

}  // namespace
