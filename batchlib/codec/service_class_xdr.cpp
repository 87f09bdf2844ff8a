// Service-class entries, the reply extension, the pool allocations and the
// reply decoder.
#include "batchlib/codec/service_class_xdr.h"

#include <cstdlib>
#include <cstring>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Least wire bytes: an entry element (length word, name, goal count), a
// goal element, and one class of the extension (two texts, three values, a
// text, the second record's length word).
constexpr unsigned SC_ENTRY_MIN = 4 + 4 + 4;
constexpr unsigned SC_GOAL_MIN = 4 + 4;
constexpr unsigned SC_EXT_CLASS_MIN = 4 + 4 + 3 * 4 + 4 + 4;

// The entries of the last decoded reply.
serviceClassEnt *scStEnts = nullptr;
int scStCount = 0;

// Run before a decode, after a failed one and by free mode. Clearing both variables makes a second
// call do nothing.
void releaseScKept() {
    for (int i = 0; scStEnts != nullptr && i < scStCount; i++) freeServiceClassEnt(&scStEnts[i]);
    std::free(scStEnts);
    scStEnts = nullptr;
    scStCount = 0;
}

// Frees extText too, so a caller whose entry shares that string clears the pointer first, as
// releaseExt does.
void freeExtRecAlone(serviceClassExtRec *rec) {
    std::free(rec->className);
    std::free(rec->extText);
    std::free(rec->extText2);
    std::free(rec);
}

// The entry's extension text and record; the text they share is freed once.
void releaseExt(serviceClassEnt *ent) {
    if (ent->extRec != nullptr) {
        // Compares pointers, not characters: a record with a different string of its own still has
        // it freed with the record.
        if (ent->extRec->extText == ent->extText)
            ent->extRec->extText = nullptr;
        freeExtRecAlone(ent->extRec);
        ent->extRec = nullptr;
    }
    codecFreeText_(&ent->extText);
}

void freeExtRec2(serviceClassExtRec2 *rec) {
    if (rec == nullptr)
        return;
    std::free(rec->ext2Text);
    std::free(rec);
}

void releaseGuarAllocs(serviceClassEnt *ent) {
    for (int i = 0; ent->guarAllocs != nullptr && i < ent->numGuarAllocs; i++) {
        guarAllocEnt &a = ent->guarAllocs[i];
        std::free(a.poolName);
        std::free(a.poolText2);
        std::free(a.allocHosts);
    }
    codecFreeArray_(&ent->guarAllocs);
    ent->numGuarAllocs = 0;
}

// The first match wins, so of two entries with the same name the second gets no extension. Entries
// without a name are passed over.
serviceClassEnt *findClass(serviceClassEnt *entries, int numEntries, const char *name) {
    for (int i = 0; entries != nullptr && i < numEntries; i++)
        if (entries[i].name != nullptr && std::strcmp(entries[i].name, name) == 0)
            return &entries[i];
    return nullptr;
}

char *dupOrNull(const char *text) {
    return text != nullptr ? strdup(text) : nullptr;
}

// One allocation record for a matching consumer; false when the array
// cannot grow.
bool appendGuarAlloc(serviceClassEnt *ent, const guarPoolEnt &pool, const guarConsumer &con) {
    // Grown by one per match, into a separate pointer, so that on failure ent still holds the old
    // array. A growth may move the array, so a pointer into guarAllocs must not be kept across
    // calls.
    void *grown = std::realloc(ent->guarAllocs, sizeof(guarAllocEnt) * (ent->numGuarAllocs + 1u));
    if (grown == nullptr)
        return false;
    ent->guarAllocs = static_cast<guarAllocEnt *>(grown);
    guarAllocEnt &a = ent->guarAllocs[ent->numGuarAllocs];
    // realloc leaves the new slot unset; the loop below frees allocHosts before storing it and so
    // needs it null.
    a = guarAllocEnt{};
    a.poolName = dupOrNull(pool.poolName);
    a.poolType = pool.poolType;
    a.poolText2 = dupOrNull(pool.poolText2);
    // The numbers in the member names count from 1, the array from 0: consumerValue5 is
    // consumerValues[4].
    a.consumerValue3 = con.consumerValues[2];
    a.consumerValue5 = con.consumerValues[4];
    a.consumerValue4 = con.consumerValues[3];
    for (int k = 0; con.kvs != nullptr && k < con.numkvs; k++) {
        const keyVal &kv = con.kvs[k];
        if (kv.key != nullptr && kv.value != nullptr && std::strcmp(kv.key, "allochosts") == 0) {
            std::free(a.allocHosts);  // a later pair replaces the earlier copy
            a.allocHosts = strdup(kv.value);
        }
    }
    ent->numGuarAllocs++;
    return true;
}

// Step one of the extension: per class its name, text, values and further
// text.  table[i] receives the entry the class went to, or null.
int readExtClasses(XDR *xdrs, int numClasses, serviceClassEnt **table, int numEntries,
                   serviceClassEnt *entries) {
    for (int i = 0; i < numClasses; i++) {
        char *className = nullptr, *extText = nullptr;
        if (!xdr_dynString(xdrs, &className) || !xdr_dynString(xdrs, &extText)) {
            std::free(className);
            return -1;
        }
        auto *rec = static_cast<serviceClassExtRec *>(std::calloc(1, sizeof(serviceClassExtRec)));
        if (rec == nullptr) {
            std::free(className);
            std::free(extText);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        rec->className = className;
        rec->extText = extText;
        serviceClassEnt *ent = findClass(entries, numEntries, className);
        // Attached before the remaining values are read, so a failure below leaves the record to
        // the entry's release. Entry and record now share extText.
        if (ent != nullptr) {
            releaseExt(ent);  // a class named twice: the later one wins
            ent->extText = extText;
            ent->extRec = rec;
        }
        // Step two finds the entry through this slot, not by name.
        table[i] = ent;
        bool ok = xdr_int(xdrs, &rec->extValue1) && xdr_int(xdrs, &rec->extValue2) &&
                  xdr_int(xdrs, &rec->extValue3) && xdr_dynString(xdrs, &rec->extText2);
        // Comes before the result is tested, so that a dropped record is freed on a failed read
        // too.
        if (ent == nullptr)
            freeExtRecAlone(rec);  // no entry takes it: read and dropped
        if (!ok)
            return -1;
    }
    return 0;
}

// Step two: per class one second record as a length-prefixed element.
int readExtRecs2(XDR *xdrs, ZQVHeader *hdr, int numClasses, serviceClassEnt **table) {
    // A class without an entry still gets a record to read into, because its bytes have to be
    // consumed to reach the next one. With an entry for A alone, classes A, X, A give the slots A,
    // null, A: the first record is freed when the third arrives.
    for (int i = 0; i < numClasses; i++) {
        auto *rec = static_cast<serviceClassExtRec2 *>(std::calloc(1, sizeof(serviceClassExtRec2)));
        if (rec == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        if (table[i] != nullptr) {
            freeExtRec2(table[i]->extRec2);
            table[i]->extRec2 = rec;
        }
        bool ok = xdr_arrayElement(xdrs, rec, hdr, xdr_serviceClassExtRec2);
        if (table[i] == nullptr)
            freeExtRec2(rec);
        if (!ok)
            return -1;
    }
    return 0;
}

}  // namespace

bool_t xdr_serviceClassGoal(XDR *xdrs, serviceClassGoal *goal, ZQVHeader *) {
    if (xdrs == nullptr || goal == nullptr)
        return FALSE;
    return xdrs->x_op == XDR_FREE || xdr_int(xdrs, &goal->goalType);
}

bool_t xdr_serviceClassEnt(XDR *xdrs, serviceClassEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeServiceClassEnt(ent);
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        if (ent->numGoals > 0 && ent->goals == nullptr)
            return FALSE;
        return xdr_nullableString(xdrs, &ent->name) && xdr_int(xdrs, &ent->numGoals) &&
               codecElems_(xdrs, hdr, ent->numGoals, ent->goals, xdr_serviceClassGoal);
    }
    *ent = serviceClassEnt{};
    // The reset above nulls the entry's pointers, which lets the full release run on an entry that
    // stopped halfway.
    if (!xdr_dynString(xdrs, &ent->name) ||
        !codecCountedArray_(xdrs, &ent->numGoals, &ent->goals, SC_GOAL_MIN) ||
        !codecElems_(xdrs, hdr, ent->numGoals, ent->goals, xdr_serviceClassGoal)) {
        freeServiceClassEnt(ent);
        return FALSE;
    }
    return TRUE;
}

// The entry itself is not freed, as the decoder's entries live inside one array. Pointers and
// counts are cleared, so a second call finds nothing.
void freeServiceClassEnt(serviceClassEnt *ent) {
    if (ent == nullptr)
        return;
    codecFreeText_(&ent->name);
    codecFreeArray_(&ent->goals);
    ent->numGoals = 0;
    releaseGuarAllocs(ent);
    releaseExt(ent);
    freeExtRec2(ent->extRec2);
    ent->extRec2 = nullptr;
}

int decodeServiceClassExt(XDR *xdrs, int numEntries, serviceClassEnt *entries, ZQVHeader *hdr) {
    if (xdrs == nullptr)
        return -1;
    if (codecVersion_(hdr) < 17)
        return 0;
    int numClasses = 0;
    if (!xdr_int(xdrs, &numClasses) || numClasses < 0 ||
        !codecCountOk_(xdrs, numClasses, SC_EXT_CLASS_MIN))
        return -1;
    if (numClasses == 0)
        return 0;
    bool noMem = false;
    // Borrowed pointers into entries, one per class; that array must not move until both steps are
    // done, and freeing the table frees no entry.
    serviceClassEnt **table =
        codecCallocArray_<serviceClassEnt *>(xdrs, numClasses, SC_EXT_CLASS_MIN, &noMem);
    if (table == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // The wire holds the first parts of all classes before any second record: for two classes,
    // class 1, class 2, record 1, record 2. Hence two passes and the table between them.
    int result = readExtClasses(xdrs, numClasses, table, numEntries, entries);
    if (result == 0)
        result = readExtRecs2(xdrs, hdr, numClasses, table);
    std::free(table);
    return result;
}

void attachGuarPoolAllocs(serviceClassEnt *entries, int numEntries, guarPoolEnt *pools,
                          int numPools) {
    if (entries == nullptr || pools == nullptr || numEntries <= 0 || numPools <= 0)
        return;
    // Records are appended without clearing earlier ones, so a second call with the same pools
    // would double them. If pool P1 names gold and silver and P2 names gold, a matching class gold
    // gets two records, P1's first.
    for (int e = 0; e < numEntries; e++) {
        serviceClassEnt &ent = entries[e];
        if (ent.numGoals != 1 || ent.goals == nullptr || ent.goals[0].goalType != 3 ||
            ent.name == nullptr)
            continue;
        for (int p = 0; p < numPools; p++) {
            const guarPoolEnt &pool = pools[p];
            for (int c = 0; pool.consumers != nullptr && c < pool.numConsumers; c++) {
                const guarConsumer &con = pool.consumers[c];
                if (con.name != nullptr && std::strcmp(con.name, ent.name) == 0)
                    appendGuarAlloc(&ent, pool, con);  // a failed growth skips the match
            }
        }
    }
}

bool_t xdr_serviceClassInfoReply(XDR *xdrs, serviceClassInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Entries from the decoder's storage go together with their array and its count. For
        // another array the entries are released and the array itself is left to its owner.
        if (reply->serviceClasses != nullptr && reply->serviceClasses == scStEnts) {
            releaseScKept();
        } else {
            for (int i = 0; reply->serviceClasses != nullptr && i < reply->numServiceClasses; i++)
                freeServiceClassEnt(&reply->serviceClasses[i]);
        }
        reply->serviceClasses = nullptr;
        reply->numServiceClasses = 0;
        return TRUE;
    }
    if (xdrs->x_op != XDR_DECODE)
        return FALSE;
    // reply may still point into the kept entries, so its members are cleared right after the
    // release.
    releaseScKept();
    reply->serviceClasses = nullptr;
    reply->numServiceClasses = 0;
    int count = 0;
    if (!xdr_int(xdrs, &count) || count < 0 || !codecCountOk_(xdrs, count, SC_ENTRY_MIN)) {
        zjqerrno = ZJQE_XDR;
        return FALSE;
    }
    bool noMem = false;
    scStEnts = codecCallocArray_<serviceClassEnt>(xdrs, count, SC_ENTRY_MIN, &noMem);
    if (noMem) {
        zjqerrno = ZJQE_NO_MEM;
        return FALSE;
    }
    // Set before the entries are read, so that a failure midway releases all of them; those not
    // reached are still zero.
    scStCount = count;
    // A failure is an XDR error unless the extension runs out of memory.
    const int before = zjqerrno;
    zjqerrno = ZJQE_XDR;
    // Entries first, because the extension is matched against their decoded names.
    if (!codecElems_(xdrs, hdr, count, scStEnts, xdr_serviceClassEnt) ||
        decodeServiceClassExt(xdrs, count, scStEnts, hdr) != 0) {
        releaseScKept();
        return FALSE;
    }
    // Undoes the preset, so that a successful read does not leave an XDR error behind.
    zjqerrno = before;
    // Names and goals have to be decoded by now, since they select the classes. The pools are
    // released after the callback, which is why the allocations hold copies.
    useTrailingGuarPools(xdrs, hdr, [&](guarPoolEnt *pools, int numPools) {
        attachGuarPoolAllocs(scStEnts, count, pools, numPools);
    });
    reply->serviceClasses = scStEnts;
    reply->numServiceClasses = count;
    return TRUE;
}
