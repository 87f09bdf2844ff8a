// Host and cluster records of the load-information protocol and their XDR
// codecs by peer version.
#include "baselib/cluster/host_records.h"

#include <netinet/in.h>

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/record_xdr.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "winlib/qwz_errno.h"

namespace {

// A zero-filled array of count elements; count 0 gives null.
template <class T>
bool allocArray(T **out, int count) {
    *out = nullptr;
    // A count of 0 succeeds with a null array, while a negative count returns false without
    // setting qwzerrno. Callers that loop up to the count therefore never touch the null pointer.
    if (count <= 0)
        return count == 0;
    *out = static_cast<T *>(std::calloc(static_cast<size_t>(count), sizeof(T)));
    // The zero fill of calloc matters to the callers: when a decode stops halfway, the release
    // functions walk the whole array and find null pointers in the elements that were not reached.
    if (*out == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return false;
    }
    return true;
}

// Codes the values one after another with no count in front. The caller has sent or read the
// count, and on decode has allocated the array. With count 0 the pointer is not used, so it may be
// null.
bool_t ints(XDR *xdrs, int *values, int count) {
    for (int i = 0; i < count; ++i)
        if (!xdr_int(xdrs, &values[i]))
            return FALSE;
    return TRUE;
}

// A count that is read (checked: not negative, count items of minBytes fit)
// or written (must not be negative).
bool_t countItem(XDR *xdrs, int *count, unsigned minBytes) {
    // Checked before the write, so a negative count puts nothing into the stream.
    if (xdrs->x_op == XDR_ENCODE && *count < 0)
        return FALSE;
    if (!xdr_int(xdrs, count))
        return FALSE;
    // The size check runs on decode alone. It comes before callers allocate or loop, so a huge
    // count in a short message is refused before memory is spent on it.
    return xdrs->x_op != XDR_DECODE || xdrCountOk_(xdrs, *count, minBytes);
}

// An owned text of at most max bytes; a null text is encoded as "".
bool_t textMax(XDR *xdrs, char **text, unsigned max) {
    // xdr_string needs a pointer to a string pointer, so a local empty string stands in for the
    // null one and the caller's field stays null. On the other side a null text arrives as "".
    if (xdrs->x_op == XDR_ENCODE && *text == nullptr) {
        char empty[1] = {'\0'};
        char *p = empty;
        return xdr_string(xdrs, &p, max);
    }
    return xdrStrMax_(xdrs, text, max);
}

// A name pointer of a table: sent as a name of at most 40 bytes ("" for
// none).
bool_t encodeName(XDR *xdrs, char *name) {
    char empty[1] = {'\0'};
    char *p = name != nullptr ? name : empty;
    return xdr_string(xdrs, &p, INFO_NAME_SIZE);
}

// Decides whether a versioned field is in the stream. Encoding answers true whatever the header
// says, so the full record is written; the version counts on decode alone. The else branches that
// fill in defaults for older peers therefore run only on decode.
bool peerHas(XDR *xdrs, ZQVHeader *hdr, int version) {
    return xdrs->x_op == XDR_ENCODE || xdrHdrVersion_(hdr) >= version;
}

}  // namespace

// ---- Cluster definitions ----

namespace {

// The order of the calls is the wire order. The enum fields are passed to xdr_enum as enum_t, so
// their types must keep the width of an int.
bool_t resItem(XDR *xdrs, resourceEntry *res) {
    return xdrFixedStr_(xdrs, res->name, sizeof res->name) &&
           xdrFixedStr_(xdrs, res->description, sizeof res->description) &&
           xdr_enum(xdrs, reinterpret_cast<enum_t *>(&res->valueType)) &&
           xdr_enum(xdrs, reinterpret_cast<enum_t *>(&res->orderType)) &&
           xdr_int(xdrs, &res->flags) && xdr_int(xdrs, &res->interval);
}

// Adapter with the signature xdr_arrayElement expects; header and extra argument are not needed
// for a resource item.
bool_t resItemElem(XDR *xdrs, void *elem, ZQVHeader *, void *) {
    return resItem(xdrs, static_cast<resourceEntry *>(elem));
}

// Codes what follows the resource count. nRes and resTable must already be set, which xdr_qwzInfo
// does in both directions. Data is laid out by column: all model names come first, then the two
// index counts, then all factors, so the loops cannot be merged without changing the format.
bool_t qwzInfoBody(XDR *xdrs, qwzInfo *info, ZQVHeader *hdr) {
    for (int i = 0; i < info->nRes; ++i)
        if (!xdr_arrayElement(xdrs, &info->resTable[i], hdr, resItemElem, nullptr))
            return FALSE;
    // The limit is tested before the loop, because nTypes is the index bound for hostTypes. The
    // smallest item is 4 bytes, the length word of an empty name.
    if (!countItem(xdrs, &info->nTypes, 4) || info->nTypes > MAX_HOST_TYPES)
        return FALSE;
    for (int i = 0; i < info->nTypes; ++i)
        if (!xdrFixedStr_(xdrs, info->hostTypes[i], MAX_TYPE_NAME_LEN))
            return FALSE;
    // Each model needs at least 8 bytes: the length word of its name here and its cpuFactor
    // further down.
    if (!countItem(xdrs, &info->nModels, 8) || info->nModels > MAX_HOST_MODELS)
        return FALSE;
    for (int i = 0; i < info->nModels; ++i)
        if (!xdrFixedStr_(xdrs, info->hostModels[i], MAX_TYPE_NAME_LEN))
            return FALSE;
    if (!xdr_int(xdrs, &info->numIndx) || !xdr_int(xdrs, &info->numUsrIndx))
        return FALSE;
    for (int i = 0; i < info->nModels; ++i)
        if (!xdr_float(xdrs, &info->cpuFactor[i]))
            return FALSE;
    // Architectures and reference counts exist from version 8 on. For an older sender the code
    // below gives each model an empty architecture and a reference count of 1.
    if (peerHas(xdrs, hdr, 8)) {
        for (int i = 0; i < info->nModels; ++i)
            if (!xdrFixedStr_(xdrs, info->hostArchs[i], MAX_ARCH_LEN))
                return FALSE;
        return ints(xdrs, info->modelRefs, info->nModels);
    }
    for (int i = 0; i < info->nModels; ++i) {
        info->hostArchs[i][0] = '\0';
        info->modelRefs[i] = 1;
    }
    return TRUE;
}

}  // namespace

bool_t xdr_qwzInfo(XDR *xdrs, qwzInfo *info, ZQVHeader *hdr) {
    if (xdrs == nullptr || info == nullptr)
        return FALSE;
    // resTable is the one allocation this codec makes, so it is the one thing freed. Setting
    // pointer and count back makes a second free harmless.
    if (xdrs->x_op == XDR_FREE) {
        std::free(info->resTable);
        info->resTable = nullptr;
        info->nRes = 0;
        return TRUE;
    }
    if (xdrs->x_op == XDR_ENCODE) {
        if (info->nRes > 0 && info->resTable == nullptr)
            return FALSE;
        // The minimum size of 0 has no effect here, since countItem looks at it on decode alone.
        return countItem(xdrs, &info->nRes, 0) && qwzInfoBody(xdrs, info, hdr);
    }
    // The old pointer is dropped, not freed. A structure that still owns a table must go through
    // XDR_FREE before it is decoded into again.
    info->resTable = nullptr;
    // Read into a local, so info->nRes becomes nonzero only once an array of that size exists.
    int nRes = 0;
    // A resource item is at least its length word and six words.
    if (!countItem(xdrs, &nRes, 28) || !allocArray(&info->resTable, nRes)) {
        info->nRes = 0;
        return FALSE;
    }
    info->nRes = nRes;
    // A failure in the body gives back the table and leaves count 0, so the caller has nothing to
    // free after FALSE.
    if (!qwzInfoBody(xdrs, info, hdr)) {
        std::free(info->resTable);
        info->resTable = nullptr;
        info->nRes = 0;
        return FALSE;
    }
    return TRUE;
}

// ---- Shared name table ----

namespace {

// The names of the last decoded table.
void *nameStorage = nullptr;

// Resets counts and pointers without freeing. The names live in nameStorage, which the callers
// release separately when it belongs to this table. modelCpuFactors keeps its old values, which
// modelCount 0 puts out of use.
void clearTable(infoNameTable *table) {
    table->resCount = 0;
    table->resNameList = nullptr;
    table->typeCount = 0;
    table->modelCount = 0;
    std::memset(table->typeNameList, 0, sizeof table->typeNameList);
    std::memset(table->modelNameList, 0, sizeof table->modelNameList);
}

// Decodes a table whose names all sit in one block held by nameStorage. There is one such block
// for the whole program, so decoding any table ends the life of the names of the table decoded
// before it, even when that is a different infoNameTable.
bool_t decodeNameTable(XDR *xdrs, infoNameTable *table) {
    int resCount = 0, typeCount = 0, modelCount = 0;
    if (!xdr_int(xdrs, &resCount) || !xdr_int(xdrs, &typeCount) || !xdr_int(xdrs, &modelCount))
        return FALSE;
    // Types and models have fixed room in the table and get an upper limit here; the resource
    // count is bounded by the bytes left in the stream instead.
    if (resCount < 0 || typeCount < 0 || typeCount > INFO_MAX_TYPES || modelCount < 0 ||
        modelCount > INFO_MAX_MODELS)
        return FALSE;
    // Every name takes at least its length word, every model a factor too.
    std::uint64_t names = static_cast<std::uint64_t>(resCount) + typeCount + modelCount;
    // The sum is 64 bits wide so that large counts cannot wrap. With 11 resources, 2 types and 3
    // models there are 16 names and 3 factors, 19 words, so at least 76 bytes must be left.
    if (names + modelCount > xdrBytesLeft_(xdrs) / 4)
        return FALSE;

    // The counts have passed by now; a header refused above leaves the previous names in place.
    // From here on the old names are gone, even if decoding fails later.
    freeInfoNameStorage_();
    clearTable(table);
    // The pointer array comes first so that it is aligned, then the name slots of fixed size. With
    // 8-byte pointers, 40-byte slots and the counts 11, 2 and 3 the block takes 88 + 640 = 728
    // bytes.
    size_t size = sizeof(char *) * static_cast<size_t>(resCount) +
                  INFO_NAME_SIZE * static_cast<size_t>(names);
    // An empty table still gets one byte, so a null result means that memory ran out and nothing
    // else.
    char *block = static_cast<char *>(std::calloc(size == 0 ? 1 : size, 1));
    if (block == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return FALSE;
    }
    nameStorage = block;
    char **resList = reinterpret_cast<char **>(block);
    char *area = block + sizeof(char *) * static_cast<size_t>(resCount);
    // area runs on through the three loops: resource slots, then type slots, then model slots. The
    // name pointers all point into the block, so none of them may be freed on its own.
    for (int i = 0; i < resCount; ++i, area += INFO_NAME_SIZE) resList[i] = area;
    for (int i = 0; i < typeCount; ++i, area += INFO_NAME_SIZE) table->typeNameList[i] = area;
    for (int i = 0; i < modelCount; ++i, area += INFO_NAME_SIZE) table->modelNameList[i] = area;
    // Set even when resCount is 0, because the XDR_FREE case recognises the owner of the block by
    // this pointer.
    table->resNameList = resList;
    table->resCount = resCount;
    table->typeCount = typeCount;
    table->modelCount = modelCount;

    bool ok = true;
    // The ok flag carries through the four loops, so the first failed item stops all further
    // reading and leads to one clean-up below.
    for (int i = 0; ok && i < resCount; ++i) ok = xdrFixedStr_(xdrs, resList[i], INFO_NAME_SIZE);
    for (int i = 0; ok && i < typeCount; ++i)
        ok = xdrFixedStr_(xdrs, table->typeNameList[i], INFO_NAME_SIZE);
    for (int i = 0; ok && i < modelCount; ++i)
        ok = xdrFixedStr_(xdrs, table->modelNameList[i], INFO_NAME_SIZE);
    for (int i = 0; ok && i < modelCount; ++i) ok = xdr_float(xdrs, &table->modelCpuFactors[i]);
    // The table is cleared along with the block, otherwise its lists would point into freed
    // memory.
    if (!ok) {
        freeInfoNameStorage_();
        clearTable(table);
        return FALSE;
    }
    return TRUE;
}

bool_t nameTableElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *) {
    return xdr_infoNameTable(xdrs, static_cast<infoNameTable *>(elem), hdr);
}

}  // namespace

void freeInfoNameStorage_() {
    std::free(nameStorage);
    nameStorage = nullptr;
}

bool_t xdr_infoNameTable(XDR *xdrs, infoNameTable *table, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || table == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_DECODE:
            return decodeNameTable(xdrs, table);
        case XDR_FREE:
            // A decoded table's resource list is the start of the block.
            if (nameStorage != nullptr && static_cast<void *>(table->resNameList) == nameStorage)
                freeInfoNameStorage_();
            // A table whose block has since been replaced by a later decode is just cleared; the
            // newer block stays, as another table uses it.
            clearTable(table);
            return TRUE;
        case XDR_ENCODE:
            break;
    }
    // Encoding starts here. The checks come before the first write because these counts bound the
    // loops over the table's arrays.
    if (table->typeCount < 0 || table->typeCount > INFO_MAX_TYPES || table->modelCount < 0 ||
        table->modelCount > INFO_MAX_MODELS || table->resCount < 0 ||
        (table->resCount > 0 && table->resNameList == nullptr))
        return FALSE;
    if (!xdr_int(xdrs, &table->resCount) || !xdr_int(xdrs, &table->typeCount) ||
        !xdr_int(xdrs, &table->modelCount))
        return FALSE;
    for (int i = 0; i < table->resCount; ++i)
        if (!encodeName(xdrs, table->resNameList[i]))
            return FALSE;
    for (int i = 0; i < table->typeCount; ++i)
        if (!encodeName(xdrs, table->typeNameList[i]))
            return FALSE;
    for (int i = 0; i < table->modelCount; ++i)
        if (!encodeName(xdrs, table->modelNameList[i]))
            return FALSE;
    for (int i = 0; i < table->modelCount; ++i)
        if (!xdr_float(xdrs, &table->modelCpuFactors[i]))
            return FALSE;
    return TRUE;
}

// ---- One host ----

namespace {

constexpr int WINDOWS_MAX = 512;

// Frees what a host record owns and resets it, so that a second call does nothing. It also serves
// records that are half decoded or still zero-filled, which is why the decoder nulls its pointers
// first.
void releaseHost(shortHInfo *h) {
    std::free(h->windows);
    std::free(h->busyThreshold);
    std::free(h->resBitMaps);
    std::free(h->secondBitMaps);
    if (h->topology != nullptr)
        xtreeFree_(h->topology);
    h->windows = nullptr;
    h->busyThreshold = nullptr;
    h->resBitMaps = nullptr;
    h->secondBitMaps = nullptr;
    h->topology = nullptr;
    h->nRInt = 0;
}

// Null, "" and "-" all count as no windows. The decoder stores "-" for a host without windows, so
// such a record encodes again without the windows bit.
bool hasWindows(const char *w) {
    return w != nullptr && w[0] != '\0' && std::strcmp(w, "-") != 0;
}

// Writes one host. nIdx, the number of load indices, is not part of the record; both sides must
// take it from elsewhere, in a reply from nIndex. The version in the header chooses the type and
// model limits and leaves out no field.
bool_t encodeHost(XDR *xdrs, shortHInfo *h, ZQVHeader *hdr, int nIdx, bool withTree) {
    int version = xdrHdrVersion_(hdr);
    if ((nIdx > 0 && h->busyThreshold == nullptr) || h->nRInt < 0 ||
        (h->nRInt > 0 && h->resBitMaps == nullptr))
        return FALSE;
    // A type or model outside the range the peer knows is sent as the limit itself. For a version
    // 5 peer type 40 becomes 25; model 500 goes out as 128 to version 10 and unchanged to version
    // 18.
    int typeLimit = version < 6 ? 25 : 128;
    int modelLimit = version < 6 ? 30 : (version < 18 ? 128 : 1026);
    int type = h->hostType < 0 || h->hostType > typeLimit ? typeLimit : h->hostType;
    int model = h->hostModel < 0 || h->hostModel > modelLimit ? modelLimit : h->hostModel;
    bool win = hasWindows(h->windows);
    // Bit 31 says that a windows text follows, bits 16 to 30 hold the type and the low 16 bits the
    // model. Type 3 and model 5 with windows give 0x80030005.
    u_int packed = (win ? 0x80000000u : 0u) | (static_cast<u_int>(type) & 0x7fffu) << 16 |
                   (static_cast<u_int>(model) & 0xffffu);
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "xdr_shortHInfo: host <%s>  type = %d, model = %d", h->hostName,
                   static_cast<int>(packed >> 16), model);
    // The unsigned compare catches negative values too: whatever does not fit 15 bits goes out as
    // 0. A limit2 of 2 with limit1 of 8 packs to 0x00020008; a limit2 of 40000 is 0 here, and
    // hostSteps sends it in full later.
    u_int limit2 = static_cast<u_int>(h->limit2) > 0x7fffu ? 0u : static_cast<u_int>(h->limit2);
    u_int limits = limit2 << 16 | (static_cast<u_int>(h->limit1) & 0xffffu);
    if (!xdrFixedStr_(xdrs, h->hostName, sizeof h->hostName) || !xdr_u_int(xdrs, &packed) ||
        !xdr_u_int(xdrs, &limits) || !xdr_int(xdrs, &h->resClass))
        return FALSE;
    // The text is written only when bit 31 was set above, as the decoder looks at that bit to know
    // whether to read it.
    if (win && !xdr_string(xdrs, &h->windows, WINDOWS_MAX))
        return FALSE;
    for (int i = 0; i < nIdx; ++i)
        if (!xdr_float(xdrs, &h->busyThreshold[i]))
            return FALSE;
    if (!xdr_int(xdrs, &h->flags) || !xdr_int(xdrs, &h->extInt1) || !xdr_int(xdrs, &h->limit5) ||
        !xdr_int(xdrs, &h->limit3) || !xdr_int(xdrs, &h->limit4))
        return FALSE;
    if (!xdr_int(xdrs, &h->nRInt) || !ints(xdrs, h->resBitMaps, h->nRInt) ||
        !xdr_int(xdrs, &h->extInt2))
        return FALSE;
    // A host without a second bit map sends zeros. The words are still needed, since the reader
    // takes nRInt of them.
    for (int i = 0; i < h->nRInt; ++i) {
        int word = h->secondBitMaps != nullptr ? h->secondBitMaps[i] : 0;
        if (!xdr_int(xdrs, &word))
            return FALSE;
    }
    if (!withTree)
        return TRUE;
    int hasTree = h->topology != nullptr ? 1 : 0;
    if (!xdr_int(xdrs, &hasTree))
        return FALSE;
    return hasTree == 0 || xdr_xtree_t(xdrs, h->topology);
}

bool_t decodeHost(XDR *xdrs, shortHInfo *h, ZQVHeader *hdr, int nIdx, bool withTree) {
    int version = xdrHdrVersion_(hdr);
    // Pointers are cleared before the first read that can fail, because hostRecord calls
    // releaseHost after a failure and would otherwise free whatever the memory held.
    h->windows = nullptr;
    h->busyThreshold = nullptr;
    h->resBitMaps = nullptr;
    h->secondBitMaps = nullptr;
    h->topology = nullptr;
    h->nRInt = 0;
    h->extInt2 = 0;
    u_int packed = 0, limits = 0;
    if (!xdrFixedStr_(xdrs, h->hostName, sizeof h->hostName) || !xdr_u_int(xdrs, &packed) ||
        !xdr_u_int(xdrs, &limits) || !xdr_int(xdrs, &h->resClass))
        return FALSE;
    h->hostType = static_cast<int>((packed >> 16) & 0x7fffu);
    h->hostModel = static_cast<int>(packed & 0xffffu);
    h->limit2 = static_cast<int>(limits >> 16);
    h->limit1 = static_cast<int>(limits & 0xffffu);
    // Both branches leave windows as an allocated string, so after a successful decode it is not
    // null and releaseHost can free it the same way.
    if (packed & 0x80000000u) {
        if (!xdrStrMax_(xdrs, &h->windows, WINDOWS_MAX))
            return FALSE;
    } else if ((h->windows = putstr_("-")) == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return FALSE;
    }
    // The room for nIdx floats of 4 bytes is checked before the array is allocated.
    if (!xdrCountOk_(xdrs, nIdx, 4) || !allocArray(&h->busyThreshold, nIdx))
        return FALSE;
    for (int i = 0; i < nIdx; ++i)
        if (!xdr_float(xdrs, &h->busyThreshold[i]))
            return FALSE;
    if (!xdr_int(xdrs, &h->flags) || !xdr_int(xdrs, &h->extInt1) || !xdr_int(xdrs, &h->limit5) ||
        !xdr_int(xdrs, &h->limit3) || !xdr_int(xdrs, &h->limit4))
        return FALSE;
    // Peers older than version 4 send no bit maps; nRInt stays 0 and both arrays stay null.
    if (version >= 4) {
        int n = 0;
        // Both bit arrays are sized from the record's own word count, which
        // must fit in what the stream still holds.
        if (!xdr_int(xdrs, &n) || !xdrCountOk_(xdrs, n, version >= 24 ? 8 : 4))
            return FALSE;
        if (!allocArray(&h->resBitMaps, n))
            return FALSE;
        // Allocated even when the peer is older than 24 and sends no second words in the record.
        // The zeros stand, or hostSteps fills them in for versions 14 and up.
        if (!allocArray(&h->secondBitMaps, n))
            return FALSE;
        // Set once both arrays exist, so that nRInt above 0 implies two arrays of that length.
        // hostSteps relies on it when it stores words into secondBitMaps.
        h->nRInt = n;
        if (!ints(xdrs, h->resBitMaps, n) || !xdr_int(xdrs, &h->extInt2))
            return FALSE;
        if (version >= 24 && !ints(xdrs, h->secondBitMaps, n))
            return FALSE;
    }
    if (!withTree || version < 26)
        return TRUE;
    int hasTree = 0;
    if (!xdr_int(xdrs, &hasTree))
        return FALSE;
    if (hasTree != 1)
        return TRUE;
    // The zero-filled node is attached to the host before it is decoded, so that releaseHost
    // reaches it if xdr_xtree_t fails halfway.
    h->topology = static_cast<xtree_t *>(std::calloc(1, sizeof(xtree_t)));
    if (h->topology == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return FALSE;
    }
    return xdr_xtree_t(xdrs, h->topology);
}

// Common entry for both host formats, which differ in withTree alone. After a failed decode the
// record has already been released, so the caller owns nothing.
bool_t hostRecord(XDR *xdrs, shortHInfo *h, ZQVHeader *hdr, int nIdx, bool withTree) {
    if (xdrs == nullptr || h == nullptr || nIdx < 0)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_ENCODE:
            return encodeHost(xdrs, h, hdr, nIdx, withTree);
        case XDR_DECODE:
            if (decodeHost(xdrs, h, hdr, nIdx, withTree))
                return TRUE;
            releaseHost(h);
            return FALSE;
        case XDR_FREE:
            releaseHost(h);
            return TRUE;
    }
    return FALSE;
}

}  // namespace

bool_t xdr_shortHInfo(XDR *xdrs, shortHInfo *host, ZQVHeader *hdr, int nIdx) {
    return hostRecord(xdrs, host, hdr, nIdx, true);
}

// Same record without the topology flag and tree, in both directions.
bool_t xdr_shortHInfo_old(XDR *xdrs, shortHInfo *host, ZQVHeader *hdr, int nIdx) {
    return hostRecord(xdrs, host, hdr, nIdx, false);
}

// ---- Host-information reply ----

namespace {

// Owner of the host array of the last decoded reply. hostInfoReply only borrows the array, so
// hostMatrix is valid until the next decode or freeHostInfoHolder_.
struct hostHolder {
    shortHInfo *hosts;
    int count;
} hostsHeld = {nullptr, 0};

void releaseHosts(shortHInfo *hosts, int count) {
    if (hosts == nullptr)
        return;
    for (int i = 0; i < count; ++i) releaseHost(&hosts[i]);
    std::free(hosts);
}

// extra points to the number of load indices, which xdr_shortHInfo needs to size the thresholds.
bool_t hostElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *extra) {
    return xdr_shortHInfo(xdrs, static_cast<shortHInfo *>(elem), hdr, *static_cast<int *>(extra));
}

constexpr int ADDR_TEXT_MAX = 65;

// The per-host steps after the records.
bool_t hostSteps(XDR *xdrs, shortHInfo *hosts, int n, ZQVHeader *hdr) {
    // Each step runs over all hosts before the next step starts, and the records must be complete
    // by then, because the bit map step takes its length from each nRInt.
    bool decode = xdrs->x_op == XDR_DECODE;
    // limit2 is sent again as a whole int and replaces the 15-bit value from the record. The 40000
    // that was packed as 0 arrives here intact.
    if (peerHas(xdrs, hdr, 7)) {
        for (int i = 0; i < n; ++i)
            if (!xdr_int(xdrs, &hosts[i].limit2))
                return FALSE;
    }
    if (peerHas(xdrs, hdr, 14)) {
        for (int i = 0; i < n; ++i) {
            shortHInfo &h = hosts[i];
            for (int j = 0; j < h.nRInt; ++j) {
                // The local word lets a host without a second map encode zeros. On decode, version
                // 14 implies that the record had its bit maps, so the array exists whenever nRInt
                // is above 0.
                int word = h.secondBitMaps != nullptr ? h.secondBitMaps[j] : 0;
                if (!xdr_int(xdrs, &word))
                    return FALSE;
                if (decode)
                    h.secondBitMaps[j] = word;
            }
        }
    } else {
        for (int i = 0; i < n; ++i)
            if (hosts[i].secondBitMaps != nullptr)
                std::memset(hosts[i].secondBitMaps, 0, sizeof(int) * hosts[i].nRInt);
    }
    if (peerHas(xdrs, hdr, 15)) {
        for (int i = 0; i < n; ++i)
            if (!xdr_int(xdrs, &hosts[i].extInt3) || !xdr_int(xdrs, &hosts[i].extInt4))
                return FALSE;
    } else {
        // Fixed defaults for peers before version 15. This step must stay ahead of the version 18
        // step, which copies extInt4 into extInt6.
        for (int i = 0; i < n; ++i) {
            hosts[i].extInt3 = 2;
            hosts[i].extInt4 = 1;
        }
    }
    if (peerHas(xdrs, hdr, 16)) {
        for (int i = 0; i < n; ++i) {
            char text[ADDR_TEXT_MAX + 1] = "";
            sockaddr_storage &addr = hosts[i].hostAddr;
            // An address that is not IPv4 or IPv6, or that cannot be turned into text, is sent as
            // "", and the host is still encoded.
            if (!decode && (addr.ss_family == AF_INET || addr.ss_family == AF_INET6) &&
                sockaddr_ntop(reinterpret_cast<sockaddr *>(&addr), text, sizeof text, 0) == nullptr)
                text[0] = '\0';
            if (!xdrFixedStr_(xdrs, text, sizeof text))
                return FALSE;
            if (decode) {
                // An empty text leaves an all-zero address; a text that cannot be parsed fails the
                // whole reply. For peers before version 16 the address keeps the zeros of the
                // allocation.
                std::memset(&addr, 0, sizeof addr);
                if (text[0] != '\0' && sockaddr_pton(&addr, text) != 0)
                    return FALSE;
            }
        }
    }
    if (peerHas(xdrs, hdr, 18)) {
        for (int i = 0; i < n; ++i)
            if (!xdr_int(xdrs, &hosts[i].extInt5) || !xdr_int(xdrs, &hosts[i].extInt6) ||
                !xdr_int(xdrs, &hosts[i].extInt7))
                return FALSE;
    } else {
        for (int i = 0; i < n; ++i) {
            hosts[i].extInt5 = -1;
            hosts[i].extInt6 = hosts[i].extInt4;
            hosts[i].extInt7 = -1;
        }
    }
    for (int i = 0; i < n; ++i)
        if (!xdr_time_t(xdrs, &hosts[i].timeValue))
            return FALSE;
    for (int i = 0; i < n; ++i) {
        if (decode && !(hosts[i].flags & SHORTHINFO_FLAG_QUANTITIES))
            continue;
        for (std::int64_t &q : hosts[i].quantity)
            if (!xdr_int64Pair(xdrs, &q))
                return FALSE;
    }
    return TRUE;
}

}  // namespace

// Ends the life of the last decoded host array. A reply that still points to it must not be read
// afterwards.
void freeHostInfoHolder_() {
    releaseHosts(hostsHeld.hosts, hostsHeld.count);
    hostsHeld = {nullptr, 0};
}

bool_t xdr_hostInfoReply(XDR *xdrs, hostInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // The array is freed only if it is the one currently held. A reply from before a later
        // decode has lost its array already and just gets its fields reset.
        if (reply->hostMatrix != nullptr && reply->hostMatrix == hostsHeld.hosts)
            freeHostInfoHolder_();
        reply->hostMatrix = nullptr;
        reply->nHost = 0;
        return TRUE;
    }
    // The caller provides the name table for both directions; this codec fills it but does not
    // allocate it.
    if (reply->nameTable == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        if (reply->nHost < 0 || reply->nIndex < 0 || (reply->nHost > 0 && !reply->hostMatrix))
            return FALSE;
        // The index count must precede the hosts, since the reader needs it to know how many
        // thresholds each record has.
        if (!xdr_int(xdrs, &reply->nHost) || !xdr_int(xdrs, &reply->nIndex) ||
            !xdr_infoNameTable(xdrs, reply->nameTable, hdr))
            return FALSE;
        for (int i = 0; i < reply->nHost; ++i)
            if (!xdr_arrayElement(xdrs, &reply->hostMatrix[i], hdr, hostElem, &reply->nIndex))
                return FALSE;
        return hostSteps(xdrs, reply->hostMatrix, reply->nHost, hdr);
    }

    // Done before anything is read, so the hosts of the previous reply are gone even if this one
    // fails.
    freeHostInfoHolder_();
    reply->hostMatrix = nullptr;
    int nHost = 0, nIndex = 0;
    if (!xdr_int(xdrs, &nHost) || !xdr_int(xdrs, &nIndex) || nHost < 0 ||
        !xdrCountOk_(xdrs, nIndex, 4) || !xdr_infoNameTable(xdrs, reply->nameTable, hdr))
        return FALSE;
    // A host element is at least its length word, ten words and its
    // thresholds, and a time value follows it.
    if (!xdrCountOk_(xdrs, nHost, 48u + 4u * static_cast<unsigned>(nIndex)))
        return FALSE;
    // With 11 indices the check above asks for 48 + 44 = 92 bytes per host, so 10 hosts need 920
    // bytes left in the stream.
    shortHInfo *hosts = nullptr;
    if (!allocArray(&hosts, nHost))
        return FALSE;
    // Handed to the holder before the elements are decoded, so one call frees everything on
    // failure. Elements not yet reached are zero-filled and release as nothing.
    hostsHeld = {hosts, nHost};
    bool ok = true;
    for (int i = 0; ok && i < nHost; ++i)
        ok = xdr_arrayElement(xdrs, &hosts[i], hdr, hostElem, &nIndex);
    if (!ok || !hostSteps(xdrs, hosts, nHost, hdr)) {
        freeHostInfoHolder_();
        return FALSE;
    }
    // The reply gets count and array together at the end, after all records and steps have
    // succeeded.
    reply->nHost = nHost;
    reply->nIndex = nIndex;
    reply->hostMatrix = hosts;
    return TRUE;
}

// ---- Cluster request ----

bool_t xdr_clusterInfoReq(XDR *xdrs, clusterInfoReq *req, ZQVHeader *hdr) {
    (void)hdr;
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    // Frees the text, each name and the array. numClusters must match the array, as it tells how
    // many names there are; resetting the fields allows a second call.
    auto release = [req]() {
        std::free(req->resReq);
        req->resReq = nullptr;
        if (req->clusterNames != nullptr) {
            for (int i = 0; i < req->numClusters; ++i) std::free(req->clusterNames[i]);
            std::free(req->clusterNames);
        }
        req->clusterNames = nullptr;
        req->numClusters = 0;
    };
    switch (xdrs->x_op) {
        case XDR_FREE:
            release();
            return TRUE;
        case XDR_ENCODE:
            if (req->numClusters < 0 || (req->numClusters > 0 && req->clusterNames == nullptr))
                return FALSE;
            return textMax(xdrs, &req->resReq, CLUSTER_RESREQ_MAX) &&
                   xdr_int(xdrs, &req->numClusters) && xdr_int(xdrs, &req->options) &&
                   xdr_strArray(xdrs, req->clusterNames, CLUSTER_NAME_SIZE, req->numClusters);
        case XDR_DECODE:
            break;
    }
    // Earlier contents are dropped without being freed, so a request that still owns memory needs
    // XDR_FREE first.
    req->resReq = nullptr;
    req->clusterNames = nullptr;
    req->numClusters = 0;
    char buf[CLUSTER_RESREQ_MAX + 1];
    // The count stays in a local until the names are decoded; until then numClusters is 0 and
    // release() does not walk the array.
    int count = 0;
    if (!xdrFixedStr_(xdrs, buf, sizeof buf) || !countItem(xdrs, &count, 4) ||
        !xdr_int(xdrs, &req->options))
        return FALSE;
    if ((req->resReq = putstr_(buf)) == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return FALSE;
    }
    if (!allocArray(&req->clusterNames, count) ||
        !xdr_strArray(xdrs, req->clusterNames, CLUSTER_NAME_SIZE, count)) {
        std::free(req->clusterNames);
        req->clusterNames = nullptr;
        release();
        return FALSE;
    }
    req->numClusters = count;
    return TRUE;
}

// ---- Cluster records ----

int clusterBitWords(int count) {
    // Words for a bit array of count bits, part of the wire format. It is not a plain rounding up:
    // 31 bits take 1 word, 32 bits take 2 and 0 bits none. Sender and reader must use the same
    // formula, or the items after the array shift.
    return count > 0 ? count / 32 + 1 : 0;
}

namespace {

// Frees what a cluster record owns. nAdmins must still be right at this point, as it bounds the
// loop over the names, and it is reset only after that.
void releaseCluster(clusterWireRec *rec) {
    if (rec->admins != nullptr)
        for (int i = 0; i < rec->nAdmins; ++i) std::free(rec->admins[i]);
    std::free(rec->admins);
    std::free(rec->adminIds);
    std::free(rec->resBitArray);
    std::free(rec->typeBitArray);
    std::free(rec->modelBitArray);
    std::free(rec->extText);
    rec->admins = nullptr;
    rec->adminIds = nullptr;
    rec->resBitArray = nullptr;
    rec->typeBitArray = nullptr;
    rec->modelBitArray = nullptr;
    rec->extText = nullptr;
    rec->nAdmins = 0;
    rec->nResBits = 0;
    rec->nTypeBits = 0;
    rec->nModelBits = 0;
}

// A bit count and its words.
bool_t bitArray(XDR *xdrs, int *count, int **bits) {
    if (xdrs->x_op == XDR_ENCODE) {
        // The array must hold clusterBitWords(*count) words, which for 64 bits means 3.
        if (*count < 0 || (*count > 0 && *bits == nullptr))
            return FALSE;
        return xdr_int(xdrs, count) && ints(xdrs, *bits, clusterBitWords(*count));
    }
    // The bit count is stored in the record only once the words are allocated. Encoding sends the
    // number of bits, not of words, so 40 bits are followed by 2 words.
    int n = 0;
    if (!xdr_int(xdrs, &n) || n < 0 || !xdrCountOk_(xdrs, clusterBitWords(n), 4) ||
        !allocArray(bits, clusterBitWords(n)))
        return FALSE;
    *count = n;
    return ints(xdrs, *bits, clusterBitWords(n));
}

bool_t admins(XDR *xdrs, clusterWireRec *rec) {
    if (xdrs->x_op == XDR_ENCODE) {
        if (rec->nAdmins < 0 || (rec->nAdmins > 0 && (!rec->admins || !rec->adminIds)))
            return FALSE;
        if (!xdr_int(xdrs, &rec->nAdmins))
            return FALSE;
        for (int i = 0; i < rec->nAdmins; ++i)
            if (!xdr_dynString(xdrs, &rec->admins[i]) || !xdr_int(xdrs, &rec->adminIds[i]))
                return FALSE;
        return TRUE;
    }
    // Each administrator takes at least 8 bytes, a length word and an id. nAdmins is set after
    // both arrays exist; if a name then fails, releaseCluster frees those already read and passes
    // over the null ones.
    int n = 0;
    if (!xdr_int(xdrs, &n) || !xdrCountOk_(xdrs, n, 8) || !allocArray(&rec->admins, n) ||
        !allocArray(&rec->adminIds, n))
        return FALSE;
    rec->nAdmins = n;
    for (int i = 0; i < n; ++i)
        if (!xdr_dynString(xdrs, &rec->admins[i]) || !xdr_int(xdrs, &rec->adminIds[i]))
            return FALSE;
    return TRUE;
}

// Items 1 to 7 of a cluster record.
bool_t clusterHead(XDR *xdrs, clusterWireRec *rec, ZQVHeader *hdr) {
    // The array gives the order of these ints on the wire, so its entries must not be rearranged.
    int *tens[] = {&rec->status,    &rec->int2,       &rec->int3, &rec->int4, &rec->resClass,
                   &rec->typeClass, &rec->modelClass, &rec->int8, &rec->int9, &rec->int10};
    if (!xdrFixedStr_(xdrs, rec->clusterName, sizeof rec->clusterName) ||
        !xdrFixedStr_(xdrs, rec->masterName, sizeof rec->masterName) ||
        !xdrFixedStr_(xdrs, rec->extName, sizeof rec->extName))
        return FALSE;
    for (int *v : tens)
        if (!xdr_int(xdrs, v))
            return FALSE;
    // The version tests are in wire order. An older sender leaves the matching fields at the zeros
    // set before decoding.
    if (peerHas(xdrs, hdr, 3) && !admins(xdrs, rec))
        return FALSE;
    if (peerHas(xdrs, hdr, 4) && !bitArray(xdrs, &rec->nResBits, &rec->resBitArray))
        return FALSE;
    return !peerHas(xdrs, hdr, 6) || xdr_int(xdrs, &rec->int11);
}

bool_t typeModelBits(XDR *xdrs, clusterWireRec *rec, ZQVHeader *hdr) {
    return !peerHas(xdrs, hdr, 8) || (bitArray(xdrs, &rec->nTypeBits, &rec->typeBitArray) &&
                                      bitArray(xdrs, &rec->nModelBits, &rec->modelBitArray));
}

void clearClusterForDecode(clusterWireRec *rec) {
    // Zeroes the pointers without freeing them, so a record that owns memory must be released
    // before it is decoded into. The zeros serve as defaults for fields an older peer does not
    // send, and let releaseCluster run after an early failure.
    std::memset(rec, 0, sizeof *rec);
}

// The plain record: the head shared with the extended record, the type and model bits, then the
// texts added in versions 9 and 11.
bool_t clusterBody(XDR *xdrs, clusterWireRec *rec, ZQVHeader *hdr) {
    if (!clusterHead(xdrs, rec, hdr) || !typeModelBits(xdrs, rec, hdr))
        return FALSE;
    if (peerHas(xdrs, hdr, 9) && !textMax(xdrs, &rec->extText, CLUSTER_RESREQ_MAX))
        return FALSE;
    return !peerHas(xdrs, hdr, 11) || (xdrFixedStr_(xdrs, rec->extName2, sizeof rec->extName2) &&
                                       xdrFixedStr_(xdrs, rec->extName3, sizeof rec->extName3));
}

bool_t clusterElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *) {
    return xdr_clusterWireRec(xdrs, static_cast<clusterWireRec *>(elem), hdr);
}

// Owner of the records of the last decoded cluster reply, on the same terms as hostsHeld: the
// reply borrows the array until the next decode.
struct clusterHolder {
    clusterWireRec *recs;
    int count;
} clustersHeld = {nullptr, 0};

void releaseClusters(clusterWireRec *recs, int count) {
    if (recs == nullptr)
        return;
    for (int i = 0; i < count; ++i) releaseCluster(&recs[i]);
    std::free(recs);
}

}  // namespace

bool_t xdr_clusterWireRec(XDR *xdrs, clusterWireRec *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            releaseCluster(rec);
            return TRUE;
        case XDR_ENCODE:
            return clusterBody(xdrs, rec, hdr);
        case XDR_DECODE:
            clearClusterForDecode(rec);
            if (clusterBody(xdrs, rec, hdr))
                return TRUE;
            // The partly decoded record is released here, so a caller that gets FALSE has nothing
            // to free.
            releaseCluster(rec);
            return FALSE;
    }
    return FALSE;
}

void freeClusterInfoHolder_() {
    releaseClusters(clustersHeld.recs, clustersHeld.count);
    clustersHeld = {nullptr, 0};
}

bool_t xdr_clusterInfoReply(XDR *xdrs, clusterInfoReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        if (reply->clusters != nullptr && reply->clusters == clustersHeld.recs)
            freeClusterInfoHolder_();
        reply->clusters = nullptr;
        reply->count = 0;
        return TRUE;
    }
    if (reply->nameTable == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE) {
        if (reply->count < 0 || (reply->count > 0 && reply->clusters == nullptr))
            return FALSE;
        // Here the name table is wrapped as an array element, whereas xdr_hostInfoReply codes it
        // bare. The reader below has to do the same.
        if (!xdr_int(xdrs, &reply->count) ||
            !xdr_arrayElement(xdrs, reply->nameTable, hdr, nameTableElem, nullptr))
            return FALSE;
        for (int i = 0; i < reply->count; ++i)
            if (!xdr_arrayElement(xdrs, &reply->clusters[i], hdr, clusterElem, nullptr))
                return FALSE;
        return TRUE;
    }
    // The records of the previous reply go first, with their administrators
    // (their count is always kept, whatever the peer's version).
    freeClusterInfoHolder_();
    reply->clusters = nullptr;
    int count = 0;
    // A record element is at least its length word, three names and ten ints.
    if (!xdr_int(xdrs, &count) || count < 0 ||
        !xdr_arrayElement(xdrs, reply->nameTable, hdr, nameTableElem, nullptr) ||
        !xdrCountOk_(xdrs, count, 56))
        return FALSE;
    clusterWireRec *recs = nullptr;
    if (!allocArray(&recs, count))
        return FALSE;
    // The holder takes the zero-filled array first, so a failure at any record frees the earlier
    // ones along with it.
    clustersHeld = {recs, count};
    for (int i = 0; i < count; ++i) {
        if (!xdr_arrayElement(xdrs, &recs[i], hdr, clusterElem, nullptr)) {
            freeClusterInfoHolder_();
            return FALSE;
        }
    }
    reply->count = count;
    reply->clusters = recs;
    return TRUE;
}

// ---- Extended cluster record ----

namespace {

// int8 is the length of nameList, so the names are freed by it before the rest of the record goes.
void releaseExt(clusterWireRecExt *ext) {
    if (ext->nameList != nullptr) {
        for (int i = 0; i < ext->rec.int8; ++i) std::free(ext->nameList[i]);
        std::free(ext->nameList);
    }
    ext->nameList = nullptr;
    releaseCluster(&ext->rec);
    // A zeroed XDR with just the operation set is enough, since the free path of xdr_infoNameTable
    // touches no stream and ignores the header. It frees the names if the shared block still
    // belongs to this table.
    XDR xfree{};
    xfree.x_op = XDR_FREE;
    xdr_infoNameTable(&xfree, &ext->nameTable, nullptr);
}

constexpr int EXT_TEXT_MAX = 40;

// Uses the same head as the plain record, then inserts the name table and name list, which came
// with version 5, ahead of the type and model bits. The text limit is EXT_TEXT_MAX here, and
// extName3 is not part of this format.
bool_t extBody(XDR *xdrs, clusterWireRecExt *ext, ZQVHeader *hdr) {
    clusterWireRec *rec = &ext->rec;
    if (!clusterHead(xdrs, rec, hdr))
        return FALSE;
    if (peerHas(xdrs, hdr, 5)) {
        if (!xdr_infoNameTable(xdrs, &ext->nameTable, hdr))
            return FALSE;
        if (xdrs->x_op == XDR_ENCODE) {
            if (rec->int8 < 0 || (rec->int8 > 0 && ext->nameList == nullptr) ||
                !xdr_strArray(xdrs, ext->nameList, CLUSTER_NAME_SIZE, rec->int8))
                return FALSE;
        } else {
            // clusterHead has already read int8 from the stream, before any list exists. It is
            // held at 0 until the names are decoded, so that releaseExt does not loop over a list
            // that is missing or incomplete.
            int n = rec->int8;
            rec->int8 = 0;
            if (!xdrCountOk_(xdrs, n, 4) || !allocArray(&ext->nameList, n))
                return FALSE;
            if (!xdr_strArray(xdrs, ext->nameList, CLUSTER_NAME_SIZE, n))
                return FALSE;
            rec->int8 = n;
        }
    }
    if (!typeModelBits(xdrs, rec, hdr))
        return FALSE;
    if (peerHas(xdrs, hdr, 9) && !textMax(xdrs, &rec->extText, EXT_TEXT_MAX))
        return FALSE;
    return !peerHas(xdrs, hdr, 11) || xdrFixedStr_(xdrs, rec->extName2, sizeof rec->extName2);
}

}  // namespace

bool_t xdr_clusterWireRecExt(XDR *xdrs, clusterWireRecExt *ext, ZQVHeader *hdr) {
    if (xdrs == nullptr || ext == nullptr)
        return FALSE;
    switch (xdrs->x_op) {
        case XDR_FREE:
            releaseExt(ext);
            return TRUE;
        case XDR_ENCODE:
            return extBody(xdrs, ext, hdr);
        case XDR_DECODE:
            // All three parts are reset before reading, because releaseExt looks at each of them
            // after a failure. For a peer below version 5 the list and the table stay empty.
            clearClusterForDecode(&ext->rec);
            ext->nameList = nullptr;
            clearTable(&ext->nameTable);
            if (extBody(xdrs, ext, hdr))
                return TRUE;
            releaseExt(ext);
            return FALSE;
    }
    return FALSE;
}

// ---- Host information or text ----

bool_t xdr_hostInfoOrText(XDR *xdrs, hostInfoOrText *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    // Frees by pointer and not by kind, so it also fits a half-built record. The host array
    // belongs to the shared holder and is released through XDR_FREE, while the table and reply
    // structures were allocated here and are freed directly, the table first because it is reached
    // through the reply.
    auto release = [rec]() {
        if (rec->reply != nullptr) {
            XDR xfree{};
            xfree.x_op = XDR_FREE;
            xdr_hostInfoReply(&xfree, rec->reply, nullptr);
            if (rec->reply->nameTable != nullptr)
                xdr_infoNameTable(&xfree, rec->reply->nameTable, nullptr);
            std::free(rec->reply->nameTable);
            std::free(rec->reply);
            rec->reply = nullptr;
        }
        std::free(rec->text);
        rec->text = nullptr;
    };
    switch (xdrs->x_op) {
        case XDR_FREE:
            release();
            return TRUE;
        case XDR_ENCODE:
            if (!xdr_int(xdrs, &rec->kind))
                return FALSE;
            // kind 0 selects the host reply; any other value means a text, which may be null.
            if (rec->kind == 0)
                return rec->reply != nullptr && xdr_hostInfoReply(xdrs, rec->reply, hdr);
            return xdr_nullableString(xdrs, &rec->text);
        case XDR_DECODE:
            break;
    }
    // Both pointers are cleared first, so the one that kind does not select stays null.
    rec->reply = nullptr;
    rec->text = nullptr;
    if (!xdr_int(xdrs, &rec->kind))
        return FALSE;
    if (rec->kind != 0)
        return xdr_nullableString(xdrs, &rec->text);
    // xdr_hostInfoReply expects an existing name table, so the reply and its table are allocated
    // before it is called. Both start zero-filled, which lets release() run at any point after
    // this.
    if (!allocArray(&rec->reply, 1))
        return FALSE;
    if (!allocArray(&rec->reply->nameTable, 1)) {
        release();
        return FALSE;
    }
    if (!xdr_hostInfoReply(xdrs, rec->reply, hdr)) {
        release();
        return FALSE;
    }
    return TRUE;
}
