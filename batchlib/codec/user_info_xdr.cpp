// User information entries, their extension record and the reply on the
// wire, with the codec's storage of decoded entries.
#include "batchlib/codec/user_info_xdr.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

// Each row takes its name and offset from the member itself, so the table follows the struct when
// members move. The ids are written by hand and must stay unique.
#define USER_EXT_OFF(member) static_cast<int>(offsetof(userInfoEntExt, member))
#define USER_EXT_ROW(id, member) \
    { id, #member, USER_EXT_OFF(member), FIELDTYPE_ELEM, &fieldTypeTable[FTI_INT], nullptr }

// Drives encoding, decoding, sizing and release of the extension record alike, so a new member
// needs a row here and also a place in both copies in xdr_userInfoEnt. The row with id -1 ends the
// table and carries the size of the struct.
const STRUCTINFO userInfoEntExtInfo[] = {
    USER_EXT_ROW(0, maxPendSlots),
    USER_EXT_ROW(1, numPendJobs),
    USER_EXT_ROW(2, ngpus),
    USER_EXT_ROW(3, ngpus_excl),
    USER_EXT_ROW(4, ngpus_shared),
    USER_EXT_ROW(5, ngpus_shared_jexcl),
    USER_EXT_ROW(6, nmigs),
    USER_EXT_ROW(7, nmigs_shared),
    USER_EXT_ROW(8, nmigs_shared_jexcl),
    {-1, nullptr, static_cast<int>(sizeof(userInfoEntExt)), FIELDTYPE_END, nullptr, nullptr},
};

#undef USER_EXT_ROW
#undef USER_EXT_OFF

namespace {

// One more than the longest name, for the terminator.
constexpr std::size_t USER_NAME_BUF = USER_INFO_NAME_MAX + 1;
// The least an entry takes on the wire: its length word, the name's length
// word, JL/P, MAX_JOBS and stat1.
constexpr unsigned USER_MIN_ENTRY_WIRE = 20;

// The decoded entries and one block of name buffers, for the life of the
// process; they only grow.
userInfoEnt *userStEnts = nullptr;
// One block holds all names: the name of entry i starts at i * USER_NAME_BUF.
char *userStNames = nullptr;
// Counts entries in both blocks, so it may rise only when both have grown.
int userStCap = 0;

// The entries hold raw pointers into the name block, so this has to run again whenever that block
// is replaced or moved.
void pointUserNames(int from, int to) {
    for (int i = from; i < to; i++)
        userStEnts[i].user = userStNames + static_cast<std::size_t>(i) * USER_NAME_BUF;
}

// Replaces the storage by a new, zero-filled one of n entries when it holds
// fewer.  False when memory runs out (the old storage stays).
bool replaceUserStorage(int n) {
    // Storage that is large enough is kept as it is, old contents included; decodeUserEntries
    // clears each entry before using it.
    if (n <= userStCap)
        return true;
    auto *ents =
        static_cast<userInfoEnt *>(std::calloc(static_cast<std::size_t>(n), sizeof(userInfoEnt)));
    auto *names = static_cast<char *>(std::calloc(static_cast<std::size_t>(n), USER_NAME_BUF));
    // Both blocks are obtained before either old one is released, so running out of memory leaves
    // the old pair intact. free accepts the one that is null.
    if (ents == nullptr || names == nullptr) {
        std::free(ents);
        std::free(names);
        return false;
    }
    std::free(userStEnts);
    std::free(userStNames);
    userStEnts = ents;
    userStNames = names;
    userStCap = n;
    pointUserNames(0, n);
    return true;
}

// Grows the storage in place to n entries, keeping the entries and names it
// holds.  False when memory runs out (the storage holds what it held).
bool growUserStorage(int n) {
    // Used for the second group of a reply, when the first group is already decoded and must be
    // kept, which replaceUserStorage would not do.
    if (n <= userStCap)
        return true;
    auto *ents = static_cast<userInfoEnt *>(
        std::realloc(userStEnts, static_cast<std::size_t>(n) * sizeof(userInfoEnt)));
    if (ents == nullptr)
        return false;
    // Stored at once, because realloc may already have released the old block. userStCap stays at
    // the old value until the names have grown too.
    userStEnts = ents;
    auto *names =
        static_cast<char *>(std::realloc(userStNames, static_cast<std::size_t>(n) * USER_NAME_BUF));
    if (names == nullptr) {
        pointUserNames(0, userStCap);
        return false;
    }
    userStNames = names;
    // realloc leaves the added part undefined, so only the tail is zeroed: growing from 3 to 5
    // clears entries 3 and 4 and their names.
    std::memset(userStEnts + userStCap, 0,
                static_cast<std::size_t>(n - userStCap) * sizeof(userInfoEnt));
    std::memset(userStNames + static_cast<std::size_t>(userStCap) * USER_NAME_BUF, 0,
                static_cast<std::size_t>(n - userStCap) * USER_NAME_BUF);
    userStCap = n;
    // All entries are pointed again, not just the new ones, as the name block may have moved.
    pointUserNames(0, n);
    return true;
}

// Decodes entries [from, to) of the storage, each cleared first (its name
// buffer kept) so that nothing of an earlier reply shows through.
bool decodeUserEntries(XDR *xdrs, int from, int to, ZQVHeader *hdr) {
    for (int i = from; i < to; i++) {
        // Saved across the clearing because xdr_userInfoEnt refuses an entry without a name buffer
        // and does not allocate one.
        char *name = userStEnts[i].user;
        userStEnts[i] = userInfoEnt{};
        userStEnts[i].user = name;
        if (!xdr_arrayElement(xdrs, &userStEnts[i], hdr, xdr_userInfoEnt))
            return false;
    }
    return true;
}

// Sends the short-name count, the status word and the short-name entries, then, from version 22
// on, the count and entries of the long names. A negative numUsers counts as 0.
bool encodeUserReply(XDR *xdrs, userInfoReply *reply, ZQVHeader *hdr) {
    const int n = reply->numUsers > 0 ? reply->numUsers : 0;
    if (n > 0 && reply->users == nullptr)
        return false;
    // Short names first, each group in its order; the caller's array is
    // rewritten so.
    std::vector<userInfoEnt> shortNames, longNames;
    try {
        // Each list has room for all n entries, so the push_back calls outside the try block do
        // not allocate and cannot throw.
        shortNames.reserve(static_cast<std::size_t>(n));
        longNames.reserve(static_cast<std::size_t>(n));
    } catch (...) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    for (int i = 0; i < n; i++) {
        const userInfoEnt &e = reply->users[i];
        // A null name counts as short here; xdr_userInfoEnt then refuses the entry and the encode
        // fails.
        bool isLong = e.user != nullptr && std::strlen(e.user) >= USER_INFO_LONG_NAME;
        (isLong ? longNames : shortNames).push_back(e);
    }
    // The copies are shallow, so names stay where they are and only the entries change places:
    // short a, long b, short c becomes a, c, b. Indexes the caller kept from before may no longer
    // match.
    std::copy(shortNames.begin(), shortNames.end(), reply->users);
    std::copy(longNames.begin(), longNames.end(), reply->users + shortNames.size());
    int first = static_cast<int>(shortNames.size());
    int second = static_cast<int>(longNames.size());
    if (!xdr_int(xdrs, &first) || !xdr_int(xdrs, &reply->statusWord))
        return false;
    for (int i = 0; i < first; i++)
        if (!xdr_arrayElement(xdrs, &reply->users[i], hdr, xdr_userInfoEnt))
            return false;
    // A peer below 22 gets the short names only, and the first count covers just those, so its
    // message is complete at this point.
    if (codecVersion_(hdr) < 22)
        return true;
    if (!xdr_int(xdrs, &second))
        return false;
    for (int i = first; i < first + second; i++)
        if (!xdr_arrayElement(xdrs, &reply->users[i], hdr, xdr_userInfoEnt))
            return false;
    return true;
}

bool decodeUserReply(XDR *xdrs, userInfoReply *reply, ZQVHeader *hdr) {
    // Stays 0 until the whole reply has been read, so a decode that fails does not announce
    // entries.
    reply->numUsers = 0;
    int first = 0;
    if (!xdr_int(xdrs, &first) || !xdr_int(xdrs, &reply->statusWord))
        return false;
    // The count is checked before any memory is taken: at 20 bytes per entry, 100 bytes left can
    // hold at most 5.
    if (!codecCountOk_(xdrs, first, USER_MIN_ENTRY_WIRE) || !replaceUserStorage(first))
        return false;
    // The reply points into the codec's shared storage, so the next decode overwrites or replaces
    // these entries. A caller that needs them longer must copy them, names included, and decodes
    // must not run at the same time.
    reply->users = userStEnts;
    if (!decodeUserEntries(xdrs, 0, first, hdr))
        return false;
    int second = 0;
    if (codecVersion_(hdr) >= 22) {
        if (!xdr_int(xdrs, &second) || !codecCountOk_(xdrs, second, USER_MIN_ENTRY_WIRE))
            return false;
        if (!growUserStorage(first + second)) {
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
        // Read again because growing may have moved the entries. With 3 short and 2 long names,
        // the second group fills entries 3 and 4 and numUsers becomes 5.
        reply->users = userStEnts;
        if (!decodeUserEntries(xdrs, first, first + second, hdr))
            return false;
    }
    reply->numUsers = first + second;
    return true;
}

}  // namespace

bool_t xdr_userInfoEnt(XDR *xdrs, userInfoEnt *ent, ZQVHeader *hdr) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    // The name buffer is not this codec's to release: in a decoded reply it is part of the shared
    // block.
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    const bool decode = xdrs->x_op == XDR_DECODE;
    const int v = codecVersion_(hdr);
    // Needed in both directions: an encoder reads the name from here, and a decoder writes it
    // here, so the caller must supply a buffer of USER_NAME_BUF bytes.
    if (ent->user == nullptr)
        return FALSE;
    if (decode) {
        if (!xdrDecodeFixedStr_(xdrs, ent->user, USER_NAME_BUF, USER_INFO_NAME_MAX))
            return FALSE;
    } else if (!xdr_string(xdrs, &ent->user, USER_INFO_NAME_MAX)) {
        return FALSE;
    }
    if (!xdr_float(xdrs, &ent->procJobLimit) || !xdr_int(xdrs, &ent->maxJobs) ||
        !xdr_int(xdrs, &ent->stat1))
        return FALSE;
    int *later[] = {&ent->stat2, &ent->stat3, &ent->stat4, &ent->stat5, &ent->stat6};
    // The encoder sends these words at every version; only the decoder looks at v. A word the
    // sender left out becomes USER_INFO_NOT_SENT, which keeps it apart from one that arrived as 0.
    for (int *stat : later) {
        if (!decode || v >= 2) {
            if (!xdr_int(xdrs, stat))
                return FALSE;
        } else {
            *stat = USER_INFO_NOT_SENT;
        }
    }
    if (!decode || v >= 4) {
        if (!xdr_int(xdrs, &ent->stat7))
            return FALSE;
    } else {
        ent->stat7 = USER_INFO_NOT_SENT;
    }
    // Both sides must agree on this test, as it changes the layout: with the extension,
    // maxPendJobs and then a record containing maxPendSlots travel; without it, maxPendSlots goes
    // as a single word and maxPendJobs is not touched.
    const bool extPath = v >= 34 && hdr != nullptr && (hdr->reserved0 & USER_INFO_HDR_EXT) != 0;
    if (extPath) {
        if (!xdr_int(xdrs, &ent->maxPendJobs))
            return FALSE;
        // Filled by position, so the order here must follow the member order of userInfoEntExt. A
        // decode overwrites these starting values and copies the results back below.
        userInfoEntExt ext{ent->maxPendSlots, ent->numPendJobs,  ent->ngpus,
                           ent->ngpus_excl,   ent->ngpus_shared, ent->ngpus_shared_jexcl,
                           ent->nmigs,        ent->nmigs_shared, ent->nmigs_shared_jexcl};
        if (!xdr_complex(xdrs, &ext, userInfoEntExtInfo)) {
            logMessage(LOG_ERR, "%s: %s() failed.", "xdr_userInfoEnt", "xdr_complex");
            return FALSE;
        }
        if (decode) {
            ent->maxPendSlots = ext.maxPendSlots;
            ent->numPendJobs = ext.numPendJobs;
            ent->ngpus = ext.ngpus;
            ent->ngpus_excl = ext.ngpus_excl;
            ent->ngpus_shared = ext.ngpus_shared;
            ent->ngpus_shared_jexcl = ext.ngpus_shared_jexcl;
            ent->nmigs = ext.nmigs;
            ent->nmigs_shared = ext.nmigs_shared;
            ent->nmigs_shared_jexcl = ext.nmigs_shared_jexcl;
        }
    } else if (!decode || v >= 14) {
        if (!xdr_int(xdrs, &ent->maxPendSlots))
            return FALSE;
    } else {
        ent->maxPendSlots = USER_INFO_NOT_SENT;
    }
    // priority comes last in either layout. A decode from a version below 34 sets it to 0, not to
    // USER_INFO_NOT_SENT like the other absent words.
    if (!decode || v >= 34)
        return xdr_int(xdrs, &ent->priority);
    ent->priority = 0;
    return TRUE;
}

bool_t xdr_userInfoReply(XDR *xdrs, userInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            return encodeUserReply(xdrs, reply, hdr) ? TRUE : FALSE;
        case XDR_DECODE:
            return decodeUserReply(xdrs, reply, hdr) ? TRUE : FALSE;
        // Decoded entries stay in the process-wide storage for the next reply to reuse, so there
        // is nothing to release and the reply is left unchanged.
        case XDR_FREE:
            return TRUE;
    }
    return FALSE;
}

// Uses the same table as the encoder, so the size follows any row added there; a null record
// counts as 0 bytes.
int xdrsize_userInfoEntExt(userInfoEntExt *ext) {
    return ext != nullptr ? xdrsize_complex(ext, userInfoEntExtInfo) : 0;
}

void freeUserInfoEntExt(userInfoEntExt *ext) {
    if (ext != nullptr)
        freeComplex(ext, userInfoEntExtInfo);
}
