// Group information reply, group entries and share entries on the wire.
#include "batchlib/codec/group_info_xdr.h"

#include <cstdlib>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

namespace {

// Releases what one entry owns but not the entry itself, which may be a slot of the reply's array.
// Pointers and counts are reset together, so a second call on the same entry finds nothing to
// free.
void freeGroupMembers(groupInfoRec *g) {
    std::free(g->groupName);
    g->groupName = nullptr;
    std::free(g->memberList);
    g->memberList = nullptr;
    std::free(g->groupAdmin);
    g->groupAdmin = nullptr;
    if (g->userShares != nullptr) {
        // The names hang off the array, so they go first; the count has to match the array that is
        // actually allocated.
        for (int i = 0; i < g->numUserShares; i++) {
            std::free(g->userShares[i].shareUser);
        }
        std::free(g->userShares);
        g->userShares = nullptr;
    }
    g->numUserShares = 0;
    if (g->fsPolicies != nullptr) {
        for (int i = 0; i < g->numFsPolicies; i++) {
            std::free(g->fsPolicies[i]);
        }
        std::free(g->fsPolicies);
        g->fsPolicies = nullptr;
    }
    g->numFsPolicies = 0;
}

}  // namespace

bool_t xdr_groupShareEnt(XDR *xdrs, groupShareEnt *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    // Cleared before the first read, so an entry whose name fails to decode holds no stale pointer
    // for the later release.
    if (xdrs->x_op == XDR_DECODE) {
        ent->shareUser = nullptr;
        ent->shares = 0;
    }
    if (!xdr_dynString(xdrs, &ent->shareUser))
        return FALSE;
    // Only the name owns memory, so free mode ends before the number.
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    return xdr_int(xdrs, &ent->shares);
}

bool_t xdr_groupInfoRec(XDR *xdrs, groupInfoRec *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    const int version = codecVersion_(hdr);
    if (xdrs->x_op == XDR_FREE) {
        freeGroupMembers(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Only the names and the share list are reset up front. groupAdmin and the policy list are
    // reset when their own section is reached, so a record that may be released after an early
    // failure has to arrive zeroed.
    if (decoding) {
        rec->groupName = nullptr;
        rec->memberList = nullptr;
        if (version >= 5) {
            rec->numUserShares = 0;
            rec->userShares = nullptr;
        }
    }
    if (!xdr_dynString(xdrs, &rec->groupName) || !xdr_dynString(xdrs, &rec->memberList))
        return FALSE;

    if (version >= 5) {
        // The count passes through a local copy: an encode sends the stored value, while a decode
        // leaves the record at 0 until the array exists.
        int count = rec->numUserShares;
        if (!xdr_int(xdrs, &count))
            return FALSE;
        if (decoding) {
            bool noMem = false;
            // A share entry takes at least its length word, a name and a number.
            rec->userShares = codecCallocArray_<groupShareEnt>(xdrs, count, 12, &noMem);
            // A null array is normal for a count of 0 and a failure for any other count.
            if (count != 0 && rec->userShares == nullptr)
                return FALSE;
            rec->numUserShares = count;
        }
        for (int i = 0; i < rec->numUserShares; i++) {
            if (!xdr_arrayElement(xdrs, &rec->userShares[i], hdr, xdr_groupShareEnt)) {
                // If entry 2 of 5 fails, the count becomes 3, so the release visits entries 0 to 2
                // and leaves the unread ones alone.
                if (decoding)
                    rec->numUserShares = i + 1;  // entry i is cleared or half-read
                return FALSE;
            }
        }
    } else if (decoding) {
        rec->numUserShares = 0;
        rec->userShares = nullptr;
    }

    // The options must be coded before the priority, because one of their bits decides whether a
    // priority follows.
    if (!xdr_int(xdrs, &rec->options))
        return FALSE;

    if (version >= 21) {
        if (decoding)
            rec->groupAdmin = nullptr;
        if (!xdr_var_string2(xdrs, &rec->groupAdmin))
            return FALSE;
    } else if (decoding) {
        // An older peer sends no administrators. The empty text is allocated rather than a literal
        // because freeGroupMembers passes this pointer to free.
        rec->groupAdmin = static_cast<char *>(std::calloc(1, 1));
        if (rec->groupAdmin == nullptr)
            return FALSE;
    }

    if (version >= 22) {
        if (!xdr_int(xdrs, &rec->cuType))
            return FALSE;
    } else if (decoding) {
        rec->cuType = 0;
    }

    if (version >= 27) {
        int count = rec->numFsPolicies;
        if (!xdr_int(xdrs, &count))
            return FALSE;
        if (decoding) {
            // Emptied before the allocation, so each failing return below leaves a count of 0 with
            // no array.
            rec->numFsPolicies = 0;
            rec->fsPolicies = nullptr;
            bool noMem = false;
            rec->fsPolicies = codecCallocArray_<char *>(xdrs, count, 4, &noMem);
            if (count > 0 && rec->fsPolicies == nullptr)
                return FALSE;
            // The test above catches only positive counts, so a negative one is refused here
            // before it can be stored.
            if (count < 0)
                return FALSE;
            rec->numFsPolicies = count;
        }
        for (int i = 0; i < rec->numFsPolicies; i++) {
            if (!xdr_dynString(xdrs, &rec->fsPolicies[i]))
                return FALSE;
        }
    } else if (decoding) {
        rec->numFsPolicies = 0;
        rec->fsPolicies = nullptr;
    }

    // Both sides test the options just coded, so they agree on whether the number is there.
    // Options 0x20010 contain 0x20000: at version 34 the priority travels, at version 33 it does
    // not and a decode sets it to 0.
    if (version >= 34 && (rec->options & GRP_OPT_PRIORITY) != 0) {
        if (!xdr_int(xdrs, &rec->priority))
            return FALSE;
    } else if (decoding) {
        rec->priority = 0;
    }
    return TRUE;
}

bool_t xdr_groupInfoReply(XDR *xdrs, groupInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (codecVersion_(hdr) < 15) {
        reply->numGroups = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_FREE) {
        if (reply->groupEntries != nullptr) {
            for (int i = 0; i < reply->numGroups; i++) {
                freeGroupMembers(&reply->groupEntries[i]);
            }
            std::free(reply->groupEntries);
            reply->groupEntries = nullptr;
        }
        reply->numGroups = 0;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    int count = reply->numGroups;
    // The old entries pointer is dropped, not freed, so a reply that still owns entries needs free
    // mode before it is decoded again.
    if (decoding) {
        reply->numGroups = 0;
        reply->groupEntries = nullptr;
    }
    if (!xdr_int(xdrs, &count))
        return FALSE;
    if (decoding) {
        bool noMem = false;
        // An entry takes at least its length word, two names and options.
        reply->groupEntries = codecCallocArray_<groupInfoRec>(xdrs, count, 16, &noMem);
        if (count != 0 && reply->groupEntries == nullptr)
            return FALSE;
        // Stored before the entries are read: a failure below returns without cleaning up, and the
        // caller's free mode needs this count to reach the entries already filled.
        reply->numGroups = count;
    }
    for (int i = 0; i < reply->numGroups; i++) {
        if (!xdr_arrayElement(xdrs, &reply->groupEntries[i], hdr, xdr_groupInfoRec))
            return FALSE;
    }
    return TRUE;
}

int xdrsize_groupInfoReply(const groupInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    auto req = [](const char *t) { return codecStrCost_(t) - 4; };
    // The fixed part alone makes 220 for two groups; the loop adds the texts, shares and policies.
    // A count without an array still costs its 100 per group.
    int size = 100 * reply->numGroups + 20;
    for (int i = 0; i < reply->numGroups && reply->groupEntries != nullptr; i++) {
        const groupInfoRec &g = reply->groupEntries[i];
        size += req(g.groupName) + req(g.memberList) + codecStrCost_(g.groupAdmin) + 12;
        for (int j = 0; j < g.numUserShares && g.userShares != nullptr; j++) {
            size += req(g.userShares[j].shareUser) + 24;
        }
        for (int j = 0; j < g.numFsPolicies && g.fsPolicies != nullptr; j++) {
            size += codecStrCost_(g.fsPolicies[j]);
        }
    }
    return size;
}
