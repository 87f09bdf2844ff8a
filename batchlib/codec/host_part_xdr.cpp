// Host partitions and their reply on the wire, with the codec's storage of
// the last decoded reply.
#include "batchlib/codec/host_part_xdr.h"

#include <cstdlib>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"

namespace {

// The least a share entry takes on the wire: its length word, the name's
// length word, two ints and two floats.
constexpr unsigned HPART_MIN_SHARE_WIRE = 24;
// A partition: its length word, two string length words and the count.
constexpr unsigned HPART_MIN_WIRE = 16;

// Array and count of the last decoded partition reply, kept until free mode or a later non-empty
// decode. xdr_hostPartReply builds a new array in a local pointer, has xdr_hostPartitionRec fill
// each partition and its share entries, and installs it here only when all have been read. A
// decoded reply merely borrows the array; comparing hparts with this pointer tells such a reply
// from one whose array is the caller's.
hostPartitionRec *hpartStParts = nullptr;
int hpartStCount = 0;

void releaseHpartShareNames(hostPartitionRec *rec, int count) {
    for (int i = 0; rec->users != nullptr && i < count; i++)
        xdr_freeWith_(xdr_userShareEnt, &rec->users[i], nullptr);
}

void releaseHpart(hostPartitionRec *rec) {
    std::free(rec->hostList);
    rec->hostList = nullptr;
    releaseHpartShareNames(rec, rec->numUsers);
    std::free(rec->users);
    rec->users = nullptr;
    rec->numUsers = 0;
}

void releaseHparts(hostPartitionRec *parts, int count) {
    for (int i = 0; parts != nullptr && i < count; i++) releaseHpart(&parts[i]);
    std::free(parts);
}

}  // namespace

bool_t xdr_hostPartitionRec(XDR *xdrs, hostPartitionRec *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseHpart(rec);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode) {
        rec->hostPart[0] = '\0';
        // hostList must be null or heap text on entry, so a record may not be passed for decoding
        // uninitialised.
        std::free(rec->hostList);
        rec->hostList = nullptr;
        if (!xdrDecodeFixedStr_(xdrs, rec->hostPart, sizeof rec->hostPart, HPART_NAME_MAX))
            return FALSE;
    } else {
        char *name = rec->hostPart;
        if (!xdr_string(xdrs, &name, HPART_NAME_MAX))
            return FALSE;
    }
    int count = rec->numUsers;
    if (!xdr_dynString(xdrs, &rec->hostList) || !xdr_int(xdrs, &count))
        return FALSE;
    if (decode) {
        // numUsers stays 0 until the array exists, so a release after a refused count or failed
        // allocation walks no entries.
        rec->numUsers = 0;
        rec->users = nullptr;
        if (count < 0 || !codecCountOk_(xdrs, count, HPART_MIN_SHARE_WIRE))
            return FALSE;
        bool noMem = false;
        rec->users = codecCallocArray_<userShareEnt>(xdrs, count, HPART_MIN_SHARE_WIRE, &noMem);
        if (noMem)
            return FALSE;
        rec->numUsers = count;
    } else if (count > 0 && rec->users == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < rec->numUsers; i++) {
        if (!xdr_arrayElement(xdrs, &rec->users[i], hdr, xdr_userShareEnt)) {
            // Only what entries 0 to i own is released here. The users array stays attached until
            // releaseHpart frees it with the record.
            if (decode)
                releaseHpartShareNames(rec, i + 1);
            return FALSE;
        }
    }
    return TRUE;
}

bool_t xdr_hostPartReply(XDR *xdrs, hostPartReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (reply->hparts != nullptr && reply->hparts == hpartStParts) {
            releaseHparts(hpartStParts, hpartStCount);
            hpartStParts = nullptr;
            hpartStCount = 0;
            reply->hparts = nullptr;
            reply->numHparts = 0;
            return TRUE;
        }
        // An array that is not the codec's has its partitions emptied, but the array itself stays
        // with the caller.
        for (int i = 0; reply->hparts != nullptr && i < reply->numHparts; i++)
            releaseHpart(&reply->hparts[i]);
        return TRUE;
    }
    const bool decode = xdrs->x_op == XDR_DECODE;
    int count = reply->numHparts;
    if (!xdr_int(xdrs, &count) || !xdr_int(xdrs, &reply->statusWord))
        return FALSE;
    if (!decode) {
        if (count > 0 && reply->hparts == nullptr)
            return FALSE;
        for (int i = 0; i < count; i++)
            if (!xdr_arrayElement(xdrs, &reply->hparts[i], hdr, xdr_hostPartitionRec))
                return FALSE;
        return TRUE;
    }
    // An empty reply returns before the storage is touched and leaves hparts as it was, so a
    // caller has to go by numHparts.
    if (count == 0) {
        reply->numHparts = 0;
        return TRUE;
    }
    reply->numHparts = 0;
    // The reply may still point at the array freed next. Clearing it first keeps a failure further
    // down from leaving a dangling pointer.
    if (reply->hparts == hpartStParts)
        reply->hparts = nullptr;
    releaseHparts(hpartStParts, hpartStCount);
    hpartStParts = nullptr;
    hpartStCount = 0;
    if (count < 0 || !codecCountOk_(xdrs, count, HPART_MIN_WIRE))
        return FALSE;
    bool noMem = false;
    hostPartitionRec *parts =
        codecCallocArray_<hostPartitionRec>(xdrs, count, HPART_MIN_WIRE, &noMem);
    // count is above 0 here, so a null array cannot stand for an empty one.
    if (parts == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return FALSE;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &parts[i], hdr, xdr_hostPartitionRec)) {
            // Partitions 0 to i are released, the partly read one included. Nothing has been
            // installed yet, so the stored count and numHparts both remain 0.
            releaseHparts(parts, i + 1);
            return FALSE;
        }
    }
    hpartStParts = parts;
    hpartStCount = count;
    reply->hparts = parts;
    reply->numHparts = count;
    return TRUE;
}
