// Release routines of the host-attribute records.
#include "batchlib/codec/host_attr_free.h"

#include <cstdlib>

namespace {

// Frees the heap memory that host-attribute records own, working from the outside in: a reply
// releases its attributes, an attribute its user entries, and an entry its texts and host names.
// The element routines free what hangs off a record but not the record itself, so they serve array
// elements and single records alike. The routines ending in Rec_ pass the matching element routine
// to freeAttrHeapRec, which then frees the record as well.
void freeAttrText(char **text) {
    std::free(*text);
    *text = nullptr;
}

// Frees count texts of the array, then the array.
void freeAttrTextArray(char ***array, int *count) {
    // The count is used as a bound only while the array exists; with a null array a leftover count
    // is just reset to 0.
    if (*array != nullptr) {
        for (int i = 0; i < *count; ++i) std::free((*array)[i]);
        std::free(*array);
        *array = nullptr;
    }
    *count = 0;
}

// Releases the parts of a heap record, then the record, and clears the pointer.
template <typename Rec>
void freeAttrHeapRec(Rec **rec, void (*freeParts)(Rec *)) {
    if (rec == nullptr || *rec == nullptr)
        return;
    // The parts go first because their pointers are stored inside the record that the next line
    // frees.
    freeParts(*rec);
    std::free(*rec);
    *rec = nullptr;
}

}  // namespace

void freeUHostInfo(uHostInfo *rec) {
    if (rec == nullptr)
        return;
    freeAttrText(&rec->creator);
    freeAttrText(&rec->desc);
    freeAttrTextArray(&rec->hosts, &rec->hostNum);
}

void freeUHostInfoRec_(uHostInfo **rec) {
    freeAttrHeapRec(rec, freeUHostInfo);
}

void freeAttrInfo(attrInfo *rec) {
    if (rec == nullptr)
        return;
    freeAttrText(&rec->attrName);
    if (rec->uHostInfos != nullptr) {
        // The entries lie in one block, so only their parts are freed one by one. uNum must still
        // hold the count here and is zeroed after the loop.
        for (int i = 0; i < rec->uNum; ++i) freeUHostInfo(&rec->uHostInfos[i]);
        std::free(rec->uHostInfos);
        rec->uHostInfos = nullptr;
    }
    rec->ttl = 0;
    rec->uNum = 0;
}

void freeAttrInfoRec_(attrInfo **rec) {
    freeAttrHeapRec(rec, freeAttrInfo);
}

void freeAttrInfoReply(attrInfoReply *rec) {
    if (rec == nullptr)
        return;
    if (rec->attrInfos != nullptr) {
        for (int i = 0; i < rec->attrNum; ++i) freeAttrInfo(&rec->attrInfos[i]);
        std::free(rec->attrInfos);
        rec->attrInfos = nullptr;
    }
    rec->attrNum = 0;
}

void freeAttrInfoReplyRec_(attrInfoReply **rec) {
    freeAttrHeapRec(rec, freeAttrInfoReply);
}

void freeAttrInfoReq(attrInfoReq *rec) {
    if (rec == nullptr)
        return;
    freeAttrTextArray(&rec->attrs, &rec->attrNum);
    freeAttrTextArray(&rec->hosts, &rec->hostNum);
    freeAttrText(&rec->user);
    freeAttrText(&rec->desc);
    rec->action = 0;
}

void freeAttrInfoReqRec_(attrInfoReq **rec) {
    freeAttrHeapRec(rec, freeAttrInfoReq);
}

void freeAttrErrReply(attrErrReply *rec) {
    if (rec == nullptr)
        return;
    freeAttrText(&rec->attrName);
    freeAttrText(&rec->hostName);
}

void freeAttrErrReplyRec_(attrErrReply **rec) {
    freeAttrHeapRec(rec, freeAttrErrReply);
}
