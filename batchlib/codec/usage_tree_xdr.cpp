// Usage-statistics trees, named (name, int) lists and value-series lists on
// the wire.
#include "batchlib/codec/usage_tree_xdr.h"

#include <cstdlib>
#include <initializer_list>

#include "baselib/runtime/block_pool.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"

namespace {

// Least wire bytes of one element, its length word included.
constexpr unsigned STATS_BYTES = 4 + 6 * 4;
// Length word, an empty name's length word, then the statistics element: 4 + 4 + 28 = 36 bytes.
// These minimums are handed to the count checks, so each must stay at or below the real least
// size; one set too high would refuse valid messages.
constexpr unsigned LEAF_MIN = 4 + 4 + STATS_BYTES;
// A leaf's 36 bytes plus the sub-item count word, 40 in all.
constexpr unsigned ITEM_MIN = LEAF_MIN + 4;
// Length word, empty name, item count and kind: 16 bytes for a group without items.
constexpr unsigned BRANCH_MIN = 4 + 4 + 4 + 4;
constexpr unsigned NAMED_LIST_MIN = 4 + 4 + 4;
constexpr unsigned PAIR_MIN = 4 + 4 + 4;
// Length word, four empty texts, value and item count: 28 bytes for an entry without items.
constexpr unsigned SERIES_ENT_MIN = 4 + 4 * 4 + 4 + 4;
// One item of a series: two ints and three doubles.
constexpr unsigned SERIES_ITEM_BYTES = 2 * 4 + 3 * 8;

void freeLeaf(rsrcUsageLeaf *leaf) {
    codecFreeText_(&leaf->name);
}

// Releases the name and the sub-items but not the item itself, which sits in its group's array.
// The null header is enough because the leaf codec does not look at it in free mode.
void freeItem(rsrcUsageItem *item) {
    codecFreeText_(&item->name);
    codecFreeElems_(&item->numSubItems, &item->subItems, xdr_rsrcUsageLeaf, nullptr);
}

void freeBranch(rsrcUsageBranch *group) {
    codecFreeText_(&group->name);
    // The array may exist with no items.
    codecFreeElems_(&group->numItems, &group->items, xdr_rsrcUsageItem, nullptr);
}

void freeNamedStrIntList(namedStrIntList *list) {
    codecFreeText_(&list->name);
    codecFreeElems_(&list->numPairs, &list->pairs, xdr_strIntPairC, nullptr);
}

void freeTwoStrNamedLists(twoStrNamedLists *rec) {
    codecFreeText_(&rec->text1);
    codecFreeText_(&rec->text2);
    codecFreeElems_(&rec->numLists, &rec->lists, xdr_namedStrIntList, nullptr);
}

// The five arrays share one count, so each goes back without it, and numItems is cleared last to
// keep the record from claiming items it no longer has.
void freeSeriesEnt(fourStrSeriesEnt *ent) {
    for (char **t : {&ent->text1, &ent->text2, &ent->text3, &ent->text4}) codecFreeText_(t);
    codecFreeArray_(&ent->itemInt1);
    codecFreeArray_(&ent->itemDouble1);
    codecFreeArray_(&ent->itemDouble2);
    codecFreeArray_(&ent->itemInt2);
    codecFreeArray_(&ent->itemDouble3);
    ent->numItems = 0;
}

// A decode's array of n elements, also for n 0 (one zeroed element then).
template <class T>
bool allocAlways(XDR *xdrs, int n, unsigned minBytes, T **array, int *count) {
    // A negative count is turned away before the byte check and before the cast to size_t below,
    // where it would become a huge number.
    if (n < 0 || !codecCountOk_(xdrs, n, minBytes))
        return false;
    *array = static_cast<T *>(poolCalloc(n > 0 ? static_cast<std::size_t>(n) : 1, sizeof(T)));
    // The count is stored only once the array exists, so after a failure here the record still
    // says 0 items and the release has no elements to walk.
    if (*array == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    *count = n;
    return true;
}

}  // namespace

// The statistics are plain numbers held in place, so free mode has nothing to give back. The order
// of the six words is the wire format; STATS_BYTES counts them plus the element's length word.
bool_t xdr_rsrcUsageStats(XDR *xdrs, rsrcUsageStats *s, ZQVHeader *) {
    if (xdrs == nullptr || s == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdr_int(xdrs, &s->stat1) && xdr_int(xdrs, &s->stat2) && xdr_int(xdrs, &s->stat3) &&
           xdr_int(xdrs, &s->stat4) && xdr_float(xdrs, &s->stat5) && xdr_float(xdrs, &s->stat6);
}

bool_t xdr_rsrcUsageLeaf(XDR *xdrs, rsrcUsageLeaf *leaf, ZQVHeader *hdr) {
    if (xdrs == nullptr || leaf == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeLeaf(leaf);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Clearing drops whatever the record held without releasing it, so a caller reusing a record
    // must run free mode first. It also lets the failure path below release just what this decode
    // took.
    if (decoding)
        *leaf = rsrcUsageLeaf{};
    bool ok = xdr_dynString(xdrs, &leaf->name) &&
              xdr_arrayElement(xdrs, &leaf->stats, hdr, xdr_rsrcUsageStats);
    // Only a decode cleans up after a failure; while encoding, the name belongs to the caller and
    // must survive.
    if (!ok && decoding)
        freeLeaf(leaf);
    return ok ? TRUE : FALSE;
}

bool_t xdr_rsrcUsageItem(XDR *xdrs, rsrcUsageItem *item, ZQVHeader *hdr) {
    if (xdrs == nullptr || item == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeItem(item);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *item = rsrcUsageItem{};
    // The chain stops at the first step that fails. The sub-item count and array have to come
    // before the elements, since the element step works on the numSubItems and subItems that the
    // step before it filled in.
    bool ok = xdr_dynString(xdrs, &item->name) &&
              xdr_arrayElement(xdrs, &item->stats, hdr, xdr_rsrcUsageStats) &&
              codecCountedArray_(xdrs, &item->numSubItems, &item->subItems, LEAF_MIN) &&
              codecElems_(xdrs, hdr, item->numSubItems, item->subItems, xdr_rsrcUsageLeaf);
    if (!ok && decoding)
        freeItem(item);
    return ok ? TRUE : FALSE;
}

bool_t xdr_rsrcUsageBranch(XDR *xdrs, rsrcUsageBranch *group, ZQVHeader *hdr) {
    if (xdrs == nullptr || group == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeBranch(group);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *group = rsrcUsageBranch{};
    // The count goes through a local so that a decode does not put an unchecked number into
    // numItems. Were the name, count or kind to fail, freeBranch would still see 0 items and a
    // null array.
    int n = group->numItems;
    bool ok = xdr_dynString(xdrs, &group->name) && xdr_int(xdrs, &n) && xdr_int(xdrs, &group->kind);
    // kind travels between the count and the items, so the counted-array helper used by the other
    // lists does not fit here. allocAlways checks and allocates once both words are read: with 80
    // bytes left, a count of 2 (2 * 40) passes and 3 does not.
    if (ok && decoding)
        ok = allocAlways(xdrs, n, ITEM_MIN, &group->items, &group->numItems);
    else if (ok)
        ok = n <= 0 || group->items != nullptr;
    ok = ok && codecElems_(xdrs, hdr, n, group->items, xdr_rsrcUsageItem);
    // The item array came zeroed, so items that decoding did not reach hold null members when
    // freeBranch walks all of them.
    if (!ok && decoding)
        freeBranch(group);
    return ok ? TRUE : FALSE;
}

bool_t xdr_rsrcUsageTree(XDR *xdrs, rsrcUsageTree *tree, ZQVHeader *hdr) {
    if (xdrs == nullptr || tree == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Each group is released through the free mode of xdr_rsrcUsageBranch, which in turn
        // releases items and leaves, so one call takes down the whole tree. treeValue is left as
        // it is.
        codecFreeElems_(&tree->numGroups, &tree->groups, xdr_rsrcUsageBranch, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *tree = rsrcUsageTree{};
    bool ok = xdr_int(xdrs, &tree->treeValue) &&
              codecCountedArray_(xdrs, &tree->numGroups, &tree->groups, BRANCH_MIN) &&
              codecElems_(xdrs, hdr, tree->numGroups, tree->groups, xdr_rsrcUsageBranch);
    if (!ok && decoding)
        codecFreeElems_(&tree->numGroups, &tree->groups, xdr_rsrcUsageBranch, hdr);
    return ok ? TRUE : FALSE;
}

bool_t xdr_namedStrIntList(XDR *xdrs, namedStrIntList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeNamedStrIntList(list);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *list = namedStrIntList{};
    // Pairs are checked at 12 bytes each, so a count of 5 needs at least 60 bytes left in the
    // stream.
    bool ok = xdr_dynString(xdrs, &list->name) &&
              codecCountedArray_(xdrs, &list->numPairs, &list->pairs, PAIR_MIN) &&
              codecElems_(xdrs, hdr, list->numPairs, list->pairs, xdr_strIntPairC);
    if (!ok && decoding)
        freeNamedStrIntList(list);
    return ok ? TRUE : FALSE;
}

bool_t xdr_twoStrNamedLists(XDR *xdrs, twoStrNamedLists *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeTwoStrNamedLists(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = twoStrNamedLists{};
    // Both texts come before the lists on the wire. A failure inside a list is cleaned up by that
    // list's own codec first, and then freeTwoStrNamedLists releases the texts and the lists
    // already read.
    bool ok = xdr_dynString(xdrs, &rec->text1) && xdr_dynString(xdrs, &rec->text2) &&
              codecCountedArray_(xdrs, &rec->numLists, &rec->lists, NAMED_LIST_MIN) &&
              codecElems_(xdrs, hdr, rec->numLists, rec->lists, xdr_namedStrIntList);
    if (!ok && decoding)
        freeTwoStrNamedLists(rec);
    return ok ? TRUE : FALSE;
}

bool_t xdr_selNamedLists(XDR *xdrs, selNamedLists *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The holder is a separate allocation: its members go first, then the holder itself, which
        // clears the pointer so that a second free finds nothing.
        if (rec->rec != nullptr) {
            freeTwoStrNamedLists(rec->rec);
            codecFreeArray_(&rec->rec);
        }
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        // -1 tells the reader that a record follows, so it is sent only when there is one. With a
        // record, a stored 3 goes out as -1; without one, a stored -1 goes out as 0 and a stored 3
        // stays 3. The local copy leaves the caller's selector unchanged.
        int selector = rec->rec != nullptr ? -1 : (rec->selector == -1 ? 0 : rec->selector);
        if (!xdr_int(xdrs, &selector))
            return FALSE;
        return rec->rec == nullptr || xdr_twoStrNamedLists(xdrs, rec->rec, hdr);
    }
    *rec = selNamedLists{};
    if (!xdr_int(xdrs, &rec->selector))
        return FALSE;
    // Any other selector ends the message here, with rec left null.
    if (rec->selector != -1)
        return TRUE;
    rec->rec = static_cast<twoStrNamedLists *>(poolCalloc(1, sizeof(twoStrNamedLists)));
    if (rec->rec == nullptr)
        return FALSE;
    // The nested decode has already released its own members on failure, so just the holder is
    // left to give back.
    if (!xdr_twoStrNamedLists(xdrs, rec->rec, hdr)) {
        codecFreeArray_(&rec->rec);
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_fourStrSeriesEnt(XDR *xdrs, fourStrSeriesEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeSeriesEnt(ent);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *ent = fourStrSeriesEnt{};
    // As in the group codec, a local keeps the unchecked count out of the record until the arrays
    // are there.
    int n = ent->numItems;
    bool ok = xdr_dynString(xdrs, &ent->text1) && xdr_dynString(xdrs, &ent->text2) &&
              xdr_dynString(xdrs, &ent->text3) && xdr_dynString(xdrs, &ent->text4) &&
              xdr_int(xdrs, &ent->value) && xdr_int(xdrs, &n);
    if (ok && decoding) {
        // Each call checks the count against the full 32 bytes of an item, not the size of its own
        // array's element; no item has been read yet, so all five see the same bytes left. With
        // 100 bytes left, 3 items pass (96) and 4 do not. The first four calls put the count in a
        // throwaway, and numItems is set by the last one, when all arrays exist.
        int stored = 0;
        ok = codecArrayFor_(xdrs, n, SERIES_ITEM_BYTES, &ent->itemInt1, &stored) &&
             codecArrayFor_(xdrs, n, SERIES_ITEM_BYTES, &ent->itemDouble1, &stored) &&
             codecArrayFor_(xdrs, n, SERIES_ITEM_BYTES, &ent->itemDouble2, &stored) &&
             codecArrayFor_(xdrs, n, SERIES_ITEM_BYTES, &ent->itemInt2, &stored) &&
             codecArrayFor_(xdrs, n, SERIES_ITEM_BYTES, &ent->itemDouble3, &ent->numItems);
    } else if (ok && n > 0) {
        // An encoder with items needs all five arrays, since the loop below reads each of them at
        // every index. With no items, null arrays are fine.
        ok = ent->itemInt1 != nullptr && ent->itemDouble1 != nullptr &&
             ent->itemDouble2 != nullptr && ent->itemInt2 != nullptr && ent->itemDouble3 != nullptr;
    }
    // Values go item by item although memory holds them array by array; changing the order inside
    // the loop changes the wire format.
    for (int i = 0; ok && i < n; i++)
        ok = xdr_int(xdrs, &ent->itemInt1[i]) && xdr_double(xdrs, &ent->itemDouble1[i]) &&
             xdr_double(xdrs, &ent->itemDouble2[i]) && xdr_int(xdrs, &ent->itemInt2[i]) &&
             xdr_double(xdrs, &ent->itemDouble3[i]);
    if (!ok && decoding)
        freeSeriesEnt(ent);
    return ok ? TRUE : FALSE;
}

bool_t xdr_seriesList(XDR *xdrs, seriesList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        codecFreeElems_(&list->numEnts, &list->ents, xdr_fourStrSeriesEnt, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *list = seriesList{};
    bool ok = codecCountedArray_(xdrs, &list->numEnts, &list->ents, SERIES_ENT_MIN) &&
              codecElems_(xdrs, hdr, list->numEnts, list->ents, xdr_fourStrSeriesEnt);
    if (!ok && decoding)
        codecFreeElems_(&list->numEnts, &list->ents, xdr_fourStrSeriesEnt, hdr);
    return ok ? TRUE : FALSE;
}

int xdrsize_rsrcUsageBranch(const rsrcUsageBranch *group) {
    if (group == nullptr)
        return 0;
    // Every item adds 4 for its length word. The return rounds down to a multiple of 4 and adds 4,
    // so the result is above the sum: 45 gives 48, and 44 gives 48 too.
    int sum = xdrsize_string(group->name) + 24;
    for (int i = 0; group->items != nullptr && i < group->numItems; i++)
        sum += xdrsize_nameStrListEnt(&group->items[i]) + 4;
    return (sum & ~3) + 4;
}

int xdrsize_rsrcUsageTree(const rsrcUsageTree *tree) {
    if (tree == nullptr)
        return 0;
    // A tree without groups comes to 20: 16 is already a multiple of 4, and 4 is added.
    int sum = 16;
    for (int i = 0; tree->groups != nullptr && i < tree->numGroups; i++)
        sum += xdrsize_rsrcUsageBranch(&tree->groups[i]) + 4;
    return (sum & ~3) + 4;
}

int xdrsize_selNamedLists(const selNamedLists *rec) {
    if (rec == nullptr)
        return 0;
    // Rounding down may drop up to 3 bytes; the 24 added covers them and the selector word. A
    // nested size of 50 gives 48 + 24 = 72.
    return (xdrsize_nestedNameList(rec->rec) & ~3) + 24;
}

int xdrsize_fourStrSeriesEnt(const fourStrSeriesEnt *ent) {
    if (ent == nullptr)
        return 0;
    // 32 is the wire size of one item, the same as SERIES_ITEM_BYTES, so the two must change
    // together. Three items give 80 + 96 = 176 before the texts; a negative count adds nothing.
    int sum = 80 + 32 * (ent->numItems > 0 ? ent->numItems : 0);
    for (const char *t : {ent->text1, ent->text2, ent->text3, ent->text4}) sum += codecStrCost_(t);
    return sum;
}

int xdrsize_seriesList(const seriesList *list) {
    if (list == nullptr)
        return 0;
    // The count word, then 4 more per entry for its length word.
    int sum = 4;
    for (int i = 0; list->ents != nullptr && i < list->numEnts; i++)
        sum += xdrsize_fourStrSeriesEnt(&list->ents[i]) + 4;
    return sum;
}
