// Limit reference tables and limit information replies on the wire, with
// their size estimates.
#include "batchlib/codec/limit_info_xdr.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/host_records.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/counted_lists.h"
#include "batchlib/codec/group_info_xdr.h"
#include "batchlib/records/id_lists.h"

namespace {

// The least a global reply takes in its list: the name's length word, the
// element's length word, the integer, the table's three counts and the
// usage list's count.
constexpr unsigned LIM_INFO_GB_MIN_WIRE = 28;
// The least a named usage list takes: the name's length word, the element's
// length word and the list's count.
constexpr unsigned LIM_INFO_NAMED_USAGE_MIN_WIRE = 12;
// The least a cell takes: the element's length word, its count and its
// text's length word.
constexpr std::uint64_t LIM_INFO_CELL_MIN_WIRE = 12;

// The version from which a limit reply carries the shared configuration.
constexpr int LIM_INFO_SHARED_VERSION = 15;

// The length term of the size routines: (length + 1) rounded down to a
// multiple of 4; nothing for a missing text.
int limInfoTerm(const char *text) {
    // A text of 2 characters gives 0, of 3 gives 4 and of 5 gives 4, so the term can fall up to 4
    // bytes short of the padded text. The length word isn't in it either; callers add fixed bytes
    // for both.
    return text != nullptr ? static_cast<int>((std::strlen(text) + 1) & ~std::size_t{3}) : 0;
}

// Sizes are summed in 64 bits and cut to the largest int here, so a huge record gives a large
// estimate instead of a wrapped negative one. A negative value passes through unchanged.
int limInfoClamp(long long v) {
    return static_cast<int>(std::min<long long>(v, 0x7fffffff));
}

// The zeroed block matters: the release routines take a null slot as one not yet filled. Callers
// ask for at least one element, since calloc may return null for none and that would count as a
// lack of memory.
template <class T>
T *limInfoCalloc(std::size_t count) {
    T *array = static_cast<T *>(std::calloc(count, sizeof(T)));
    if (array == nullptr)
        zjqerrno = ZJQE_NO_MEM;
    return array;
}

// Releases what the cell holds, not the cell itself, which is an element of its row's array.
void limInfoFreeCell(Limit_RL_NameList *cell) {
    codecFreeStrs_(&cell->count, &cell->names);
    codecFreeText_(&cell->text);
}

// Releases every row, every array and the titles, leaving the table empty.
// Copes with a table whose decode stopped part-way.
void limInfoFreeTable(Limit_RL_Reference *t) {
    // The stored counts bound these loops, so limInfoDecodeShape must set them before it
    // allocates. Each array is tested on its own because the allocations may have stopped between
    // two of them.
    for (int r = 0; r < t->numRows; r++) {
        if (t->cells != nullptr && t->cells[r] != nullptr) {
            // Cells that were not reached by the decode are still zero from the allocation, so
            // releasing the full width of the row is harmless.
            for (int c = 0; c < t->numNameCols; c++) limInfoFreeCell(&t->cells[r][c]);
            std::free(t->cells[r]);
        }
        if (t->numbers != nullptr)
            std::free(t->numbers[r]);
        if (t->rowText1 != nullptr)
            std::free(t->rowText1[r]);
        if (t->rowText2 != nullptr)
            std::free(t->rowText2[r]);
        if (t->extraInfo != nullptr) {
            // The pairs are reached through the array, so their contents go first and the array
            // after them.
            freeKeyValueArray(t->extraInfo[r].kvs, t->extraInfo[r].numkvs);
            std::free(t->extraInfo[r].kvs);
        }
    }
    std::free(t->cells);
    std::free(t->numbers);
    std::free(t->rowText1);
    std::free(t->rowText2);
    std::free(t->extraInfo);
    // These calls receive the addresses of the column counts, so they come after the row loop,
    // which still needs numNameCols as its bound.
    codecFreeStrs_(&t->numNameCols, &t->nameColTitles);
    codecFreeStrs_(&t->numNumCols, &t->numColTitles);
    *t = Limit_RL_Reference{};
}

// Reads the three counts, checks that the bytes left can hold what they
// announce, and allocates the arrays for the positive counts.  The counts
// are stored only once they pass, so a refused table stays empty.
bool limInfoDecodeShape(XDR *xdrs, Limit_RL_Reference *t) {
    int rows = 0, nameCols = 0, numCols = 0;
    if (!xdr_int(xdrs, &rows) || !xdr_int(xdrs, &nameCols) || !xdr_int(xdrs, &numCols))
        return false;
    // Must precede the conversions below, where a negative count would turn into a huge unsigned
    // one.
    if (rows < 0 || nameCols < 0 || numCols < 0)
        return false;
    const std::uint64_t nRows = static_cast<std::uint64_t>(rows);
    // Both factors are below 2^31, so a 64-bit product can't wrap. In 32 bits, 65536 rows of 65536
    // columns would come out as 0 and pass the limit.
    const std::uint64_t cells = nRows * static_cast<std::uint64_t>(nameCols);
    const std::uint64_t numbers = nRows * static_cast<std::uint64_t>(numCols);
    // The single counts need their own test, as a product is 0 when either factor is: a huge row
    // count with no columns would pass the first two. The limits also keep the sum below from
    // overflowing.
    if (cells > ZJQ_XDR_MAX_COUNT || numbers > ZJQ_XDR_MAX_COUNT || rows > ZJQ_XDR_MAX_COUNT ||
        nameCols > ZJQ_XDR_MAX_COUNT || numCols > ZJQ_XDR_MAX_COUNT)
        return false;
    // Every title and number takes a word, every cell three, every row two
    // text length words.
    const std::uint64_t least = 4 * (static_cast<std::uint64_t>(nameCols) + numCols + numbers) +
                                LIM_INFO_CELL_MIN_WIRE * cells + 8 * nRows;
    // For 2 rows, 3 name columns and 1 number column there are 6 cells and 2 numbers, so at least
    // 4 * (3 + 1 + 2) + 12 * 6 + 8 * 2 = 112 bytes must be left. The extra information isn't part
    // of this figure.
    if (least > xdrBytesLeft_(xdrs))
        return false;
    // From here on a failure leaves a partly built table. The caller releases it with
    // limInfoFreeTable, which depends on these counts.
    t->numRows = rows;
    t->numNameCols = nameCols;
    t->numNumCols = numCols;
    if (nameCols > 0 && (t->nameColTitles = limInfoCalloc<char *>(nameCols)) == nullptr)
        return false;
    if (numCols > 0 && (t->numColTitles = limInfoCalloc<char *>(numCols)) == nullptr)
        return false;
    // A table without rows may still have titles; its row arrays stay null.
    if (rows == 0)
        return true;
    if (nameCols > 0) {
        if ((t->cells = limInfoCalloc<Limit_RL_NameList *>(nRows)) == nullptr)
            return false;
        // Row pointers after a failed allocation remain null, which the release routine checks
        // for.
        for (int r = 0; r < rows; r++)
            if ((t->cells[r] = limInfoCalloc<Limit_RL_NameList>(nameCols)) == nullptr)
                return false;
    }
    if (numCols > 0) {
        if ((t->numbers = limInfoCalloc<float *>(nRows)) == nullptr)
            return false;
        for (int r = 0; r < rows; r++)
            if ((t->numbers[r] = limInfoCalloc<float>(numCols)) == nullptr)
                return false;
    }
    // The extra information array is allocated even if the header doesn't announce it; its
    // elements then stay zero.
    return (t->rowText1 = limInfoCalloc<char *>(nRows)) != nullptr &&
           (t->rowText2 = limInfoCalloc<char *>(nRows)) != nullptr &&
           (t->extraInfo = limInfoCalloc<Limit_ExtraInfo>(nRows)) != nullptr;
}

// An encoder's table must hold every array its counts announce.
bool limInfoTableComplete(const Limit_RL_Reference *t, bool extra) {
    // Runs before the encoder writes its first count, so an incomplete table puts nothing on the
    // stream. It also lets limInfoTableBody index the arrays without further tests.
    if (t->numRows < 0 || t->numNameCols < 0 || t->numNumCols < 0)
        return false;
    if ((t->numNameCols > 0 && t->nameColTitles == nullptr) ||
        (t->numNumCols > 0 && t->numColTitles == nullptr))
        return false;
    if (t->numRows == 0)
        return true;
    // A missing extra information array is accepted as long as the header doesn't announce it,
    // because the body then never touches it.
    if (t->rowText1 == nullptr || t->rowText2 == nullptr || (extra && t->extraInfo == nullptr))
        return false;
    for (int r = 0; r < t->numRows; r++) {
        if (t->numNameCols > 0 && (t->cells == nullptr || t->cells[r] == nullptr))
            return false;
        if (t->numNumCols > 0 && (t->numbers == nullptr || t->numbers[r] == nullptr))
            return false;
    }
    return true;
}

// Titles, cells, numbers, row texts and (when announced) the extra
// information, in wire order.
bool limInfoTableBody(XDR *xdrs, Limit_RL_Reference *t, ZQVHeader *hdr, bool extra) {
    if (!codecStrings_(xdrs, t->numNameCols, t->nameColTitles) ||
        !codecStrings_(xdrs, t->numNumCols, t->numColTitles))
        return false;
    // The cells of all rows go before the first number, so a row's cells and numbers aren't
    // adjacent on the wire. With no name columns the cell array may be null, hence the test before
    // indexing.
    for (int r = 0; r < t->numRows; r++)
        if (!codecElems_(xdrs, hdr, t->numNameCols, t->cells != nullptr ? t->cells[r] : nullptr,
                         xdr_Limit_RL_NameList))
            return false;
    // Without number columns the inner loop doesn't run, so a null number array is not
    // dereferenced.
    for (int r = 0; r < t->numRows; r++)
        for (int c = 0; c < t->numNumCols; c++)
            if (!xdr_float(xdrs, &t->numbers[r][c]))
                return false;
    if (!codecStrings_(xdrs, t->numRows, t->rowText1) ||
        !codecStrings_(xdrs, t->numRows, t->rowText2))
        return false;
    // Nothing in the body marks whether the extra information follows. Both ends must have the
    // same flag in the header, or the reader loses its place in the stream.
    if (!extra)
        return true;
    for (int r = 0; r < t->numRows; r++) {
        if (!xdr_Limit_ExtraInfo(xdrs, &t->extraInfo[r])) {
            logMessage(LOG_ERR, "%s: %s() failed.", "xdr_Limit_RL_Reference",
                       "xdr_Limit_ExtraInfo");
            return false;
        }
    }
    return true;
}

// Releases both reply forms, also after a decode that stopped part-way.
template <class Reply, class Usage>
void limInfoFreeReply(Reply *reply, ZQVHeader *hdr,
                      bool_t (*usageProc)(XDR *, Usage *, ZQVHeader *)) {
    // A stream with only its operation set serves to drive the part codecs into their release
    // branches. The table is released directly, the usage through the codec that matches the reply
    // form.
    XDR freeStream{};
    freeStream.x_op = XDR_FREE;
    limInfoFreeTable(&reply->reference);
    usageProc(&freeStream, &reply->usage, hdr);
    xdr_groupInfoReply(&freeStream, &reply->groups1, hdr);
    xdr_groupInfoReply(&freeStream, &reply->groups2, hdr);
    xdr_qwzInfo(&freeStream, &reply->sharedInfo, hdr);
}

// The body of both reply forms.  A failed decode releases the reply.
template <class Reply, class Usage>
bool_t limInfoReply(XDR *xdrs, Reply *reply, ZQVHeader *hdr,
                    bool_t (*usageProc)(XDR *, Usage *, ZQVHeader *)) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        limInfoFreeReply(reply, hdr, usageProc);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // A failed decode releases every part, including those it never reached, so they must start
    // out as zeros instead of whatever the caller's storage held.
    if (decoding)
        std::memset(static_cast<void *>(reply), 0, sizeof *reply);
    // The encoder sends the shared configuration whatever the version; only a decoder looks at the
    // header. A version 14 message therefore leaves sharedInfo zeroed.
    const bool shared = !decoding || codecVersion_(hdr) >= LIM_INFO_SHARED_VERSION;
    // The chain is the wire order and stops at the first part that fails.
    if (xdr_int(xdrs, &reply->value) && xdr_Limit_RL_Reference(xdrs, &reply->reference, hdr) &&
        usageProc(xdrs, &reply->usage, hdr) && xdr_groupInfoReply(xdrs, &reply->groups1, hdr) &&
        xdr_groupInfoReply(xdrs, &reply->groups2, hdr) &&
        (!shared || xdr_qwzInfo(xdrs, &reply->sharedInfo, hdr)))
        return TRUE;
    // Only a decoded reply is released; after a failed encode the record still belongs to the
    // caller. A table that failed has already been emptied by its own codec, so releasing it again
    // finds nothing.
    if (decoding)
        limInfoFreeReply(reply, hdr, usageProc);
    return FALSE;
}

// Each reply is a separate block, so its contents are released first and then the block. Null
// entries are replies whose turn never came.
void limInfoFreeGBList(limitInfoGBList *list, ZQVHeader *hdr) {
    for (int i = 0; i < list->count; i++) {
        if (list->names != nullptr)
            std::free(list->names[i]);
        if (list->infos != nullptr && list->infos[i] != nullptr) {
            xdr_freeWith_(xdr_limitInfoReplyGB, list->infos[i], hdr);
            std::free(list->infos[i]);
        }
    }
    std::free(list->names);
    std::free(list->infos);
    *list = limitInfoGBList{};
}

// Unlike the replies of a limitInfoGBList, the usages lie in one array: their contents are
// released one by one, the storage once at the end. Either array may be null while the count is
// positive.
void limInfoFreeRefUsages(Limit_RL_RefUsages *rec, ZQVHeader *hdr) {
    limInfoFreeTable(&rec->reference);
    xdr_freeWith_(xdr_Limit_RL_RsrcUsage, &rec->usage, hdr);
    for (int i = 0; i < rec->count; i++) {
        if (rec->names != nullptr)
            std::free(rec->names[i]);
        if (rec->usages != nullptr)
            xdr_freeWith_(xdr_Limit_RL_RsrcUsage, &rec->usages[i], hdr);
    }
    std::free(rec->names);
    std::free(rec->usages);
    *rec = Limit_RL_RefUsages{};
}

// The encoded length of a string of a fixed field.
long long limInfoFixedExact(const char *field, std::size_t size) {
    // A length word plus the text padded to a multiple of 4: 5 characters take 4 + 8 = 12 bytes.
    // The search stops at the field's size, so a field filled to its end without a terminator
    // isn't read past.
    return 4 + static_cast<long long>((strnlen(field, size) + 3) & ~std::size_t{3});
}

// What the shared configuration's encoder writes.
long long limInfoSharedExact(const qwzInfo &info) {
    long long size = 4;
    for (int i = 0; info.resTable != nullptr && i < info.nRes; i++)
        size +=
            4 + limInfoFixedExact(info.resTable[i].name, sizeof info.resTable[i].name) +
            limInfoFixedExact(info.resTable[i].description, sizeof info.resTable[i].description) +
            16;
    size += 4;
    // The counts are capped at the array sizes, so a count too large doesn't lead the loop outside
    // the fixed arrays.
    for (int i = 0; i < std::min(info.nTypes, MAX_HOST_TYPES); i++)
        size += limInfoFixedExact(info.hostTypes[i], MAX_TYPE_NAME_LEN);
    size += 4 + 8;
    for (int i = 0; i < std::min(info.nModels, MAX_HOST_MODELS); i++)
        size += limInfoFixedExact(info.hostModels[i], MAX_TYPE_NAME_LEN) +
                limInfoFixedExact(info.hostArchs[i], MAX_ARCH_LEN) + 8;
    return size;
}

// What the group list's encoder writes at the newest version.
long long limInfoGroupsExact(const groupInfoReply *reply) {
    long long size = 4;
    for (int i = 0; reply->groupEntries != nullptr && i < reply->numGroups; i++) {
        const groupInfoRec &g = reply->groupEntries[i];
        // A missing administrator is counted as an empty text.
        size += 4 + codecStrExact_(g.groupName) + codecStrExact_(g.memberList) + 4 +
                codecStrExact_(g.groupAdmin != nullptr ? g.groupAdmin : "") + 16;
        for (int j = 0; g.userShares != nullptr && j < g.numUserShares; j++)
            size += 8 + codecStrExact_(g.userShares[j].shareUser);
        for (int j = 0; g.fsPolicies != nullptr && j < g.numFsPolicies; j++)
            size += codecStrExact_(g.fsPolicies[j]);
    }
    return size;
}

// The estimate of both reply forms.  The per-resource figure falls short of
// a resource with a long description, so the estimate is also never below
// the encoded length.
template <class Reply>
int limInfoReplySize(const Reply *reply) {
    if (reply == nullptr)
        return 0;
    // Widening the first operand makes the whole sum 64-bit; four parts that are each near the int
    // limit would overflow otherwise.
    const long long parts = static_cast<long long>(xdrsize_Limit_RL_Reference(&reply->reference)) +
                            xdrsize_Limit_RL_RsrcUsage(&reply->usage) +
                            xdrsize_groupInfoReply2(&reply->groups1) +
                            xdrsize_groupInfoReply2(&reply->groups2);
    // With parts of 100 bytes and 2 resources this is 100 + 624 + 195736 = 196460.
    const long long size = (parts & ~3LL) + 312LL * reply->sharedInfo.nRes + 195736;
    // The second figure adds 4 for the leading integer and the exact size of the shared
    // configuration, which the encoder writes at each version.
    return limInfoClamp(std::max(size, 4 + parts + limInfoSharedExact(reply->sharedInfo)));
}

}  // namespace

// The header is unused; the parameter gives the codec the form codecElems_ is called with.
// Decoding clears the cell first, so a failure part-way releases only what this call has stored.
bool_t xdr_Limit_RL_NameList(XDR *xdrs, Limit_RL_NameList *cell, ZQVHeader *) {
    if (xdrs == nullptr || cell == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        limInfoFreeCell(cell);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *cell = Limit_RL_NameList{};
    // The count and the array come first because codecStrings_ takes both by value.
    if (codecCountedArray_(xdrs, &cell->count, &cell->names, CODEC_STR_MIN) &&
        codecStrings_(xdrs, cell->count, cell->names) && xdr_dynString(xdrs, &cell->text))
        return TRUE;
    if (decoding)
        limInfoFreeCell(cell);
    return FALSE;
}

// Encoding checks the table before it writes; decoding overwrites the table without releasing
// earlier contents, and leaves it empty on failure.
bool_t xdr_Limit_RL_Reference(XDR *xdrs, Limit_RL_Reference *table, ZQVHeader *hdr) {
    if (xdrs == nullptr || table == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        limInfoFreeTable(table);
        return TRUE;
    }
    // Without a header there is no extra information, in either direction.
    const bool extra = hdr != nullptr && (hdr->reserved0 & LIMIT_HDR_EXTRA_INFO) != 0;
    if (xdrs->x_op == XDR_ENCODE) {
        return limInfoTableComplete(table, extra) && xdr_int(xdrs, &table->numRows) &&
               xdr_int(xdrs, &table->numNameCols) && xdr_int(xdrs, &table->numNumCols) &&
               limInfoTableBody(xdrs, table, hdr, extra);
    }
    *table = Limit_RL_Reference{};
    if (limInfoDecodeShape(xdrs, table) && limInfoTableBody(xdrs, table, hdr, extra))
        return TRUE;
    limInfoFreeTable(table);
    return FALSE;
}

// The two reply forms differ in their usage part alone, so each wrapper just picks the codec for
// it.
bool_t xdr_limitInfoReply(XDR *xdrs, limitInfoReply *reply, ZQVHeader *hdr) {
    return limInfoReply(xdrs, reply, hdr, xdr_Limit_RL_RsrcUsage);
}

bool_t xdr_limitInfoReplyGB(XDR *xdrs, limitInfoReplyGB *reply, ZQVHeader *hdr) {
    return limInfoReply(xdrs, reply, hdr, xdr_Limit_RL_RsrcUsage_GB);
}

bool_t xdr_limitInfoGBList(XDR *xdrs, limitInfoGBList *list, ZQVHeader *hdr) {
    if (xdrs == nullptr || list == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        limInfoFreeGBList(list, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // For an encoder this is the count to send; a decoder overwrites it from the stream. The
    // list's own count stays 0 until both arrays exist.
    int count = list->count;
    if (decoding)
        *list = limitInfoGBList{};
    if (!xdr_int(xdrs, &count))
        return FALSE;
    if (decoding) {
        // With 100 bytes left a count of 4 is refused, as 4 replies need at least 4 * 28 = 112.
        if (!codecCountOk_(xdrs, count, LIM_INFO_GB_MIN_WIRE))
            return FALSE;
        if (count > 0) {
            list->names = limInfoCalloc<char *>(static_cast<std::size_t>(count));
            list->infos = limInfoCalloc<limitInfoReplyGB *>(static_cast<std::size_t>(count));
            // The list's count is still 0 here, so the release frees whichever array was obtained
            // and visits no entries.
            if (list->names == nullptr || list->infos == nullptr) {
                limInfoFreeGBList(list, hdr);
                return FALSE;
            }
            list->count = count;
        }
    } else if (count > 0 && (list->names == nullptr || list->infos == nullptr)) {
        return FALSE;
    }
    // All names precede all replies on the wire.
    bool ok = codecStrings_(xdrs, count, list->names);
    for (int i = 0; ok && i < count; i++) {
        // A record is allocated only when its turn comes, so a count the
        // message cannot back takes no storage for the records it lacks.
        if (decoding && (list->infos[i] = limInfoCalloc<limitInfoReplyGB>(1)) == nullptr)
            ok = false;
        else
            ok = list->infos[i] != nullptr &&
                 xdr_arrayElement(xdrs, list->infos[i], hdr, xdr_limitInfoReplyGB);
    }
    if (ok)
        return TRUE;
    if (decoding)
        limInfoFreeGBList(list, hdr);
    return FALSE;
}

// The named usages follow the table and the total usage, so a failure at the count or later must
// also release those two parts. The names are sent as one run, then the usages.
bool_t xdr_Limit_RL_RefUsages(XDR *xdrs, Limit_RL_RefUsages *rec, ZQVHeader *hdr) {
    if (xdrs == nullptr || rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        limInfoFreeRefUsages(rec, hdr);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        *rec = Limit_RL_RefUsages{};
    int count = rec->count;
    bool ok = xdr_Limit_RL_Reference(xdrs, &rec->reference, hdr) &&
              xdr_Limit_RL_RsrcUsage(xdrs, &rec->usage, hdr) && xdr_int(xdrs, &count);
    if (ok && decoding) {
        ok = codecCountOk_(xdrs, count, LIM_INFO_NAMED_USAGE_MIN_WIRE);
        if (ok && count > 0) {
            rec->names = limInfoCalloc<char *>(static_cast<std::size_t>(count));
            rec->usages = limInfoCalloc<Limit_RL_RsrcUsage>(static_cast<std::size_t>(count));
            ok = rec->names != nullptr && rec->usages != nullptr;
            // Stored even if an allocation failed; the release routine tests both arrays before it
            // indexes them.
            rec->count = count;
        }
    } else if (ok && count > 0) {
        ok = rec->names != nullptr && rec->usages != nullptr;
    }
    ok = ok && codecStrings_(xdrs, count, rec->names) &&
         codecElems_(xdrs, hdr, count, rec->usages, xdr_Limit_RL_RsrcUsage);
    if (ok)
        return TRUE;
    if (decoding)
        limInfoFreeRefUsages(rec, hdr);
    return FALSE;
}

int xdrsize_Limit_RL_NameList(const Limit_RL_NameList *cell) {
    if (cell == nullptr)
        return 0;
    const int names = 4 + codecStrCosts_(cell->count, cell->names, 4);
    // The 16 bytes cover the text's length word and what the term leaves out. A text of 5
    // characters takes 4 + 8 = 12 bytes on the wire and is counted as 16 + 4 = 20.
    return (names & ~3) + 16 + limInfoTerm(cell->text);
}

int xdrsize_Limit_RL_Reference(const Limit_RL_Reference *t) {
    if (t == nullptr)
        return 0;
    // The 12 bytes are the three counts.
    long long size = 12 + codecStrCosts_(t->numNameCols, t->nameColTitles, 4) +
                     codecStrCosts_(t->numNumCols, t->numColTitles, 4);
    for (int r = 0; t->cells != nullptr && r < t->numRows; r++)
        for (int c = 0; t->cells[r] != nullptr && c < t->numNameCols; c++)
            size += xdrsize_Limit_RL_NameList(&t->cells[r][c]);
    // Each count is raised to 0 separately, since two negative ones would multiply to a positive
    // size. 3 rows of 2 numbers give 24 bytes.
    size += 4LL * std::max(t->numRows, 0) * std::max(t->numNumCols, 0);
    for (int r = 0; r < t->numRows; r++) {
        size += 8;
        size += t->rowText1 != nullptr ? codecStrCost_(t->rowText1[r]) : 8;
        size += t->rowText2 != nullptr ? codecStrCost_(t->rowText2[r]) : 8;
        // No header is at hand here, so the extra information is counted whenever the array is
        // present, even if the encoder won't send it.
        if (t->extraInfo != nullptr) {
            const unsigned extra = xdrsize_Limit_ExtraInfo(&t->extraInfo[r]);
            // A result with all bits set is skipped; added as a size it would put 4294967295 bytes
            // on the estimate.
            size += extra != static_cast<unsigned>(-1) ? extra : 0;
        }
    }
    // Rounding down and adding 4 gives a multiple of 4 above the sum: both 100 and 101 become 104.
    return limInfoClamp((size & ~3LL) + 4);
}

int xdrsize_limitInfoReply(const limitInfoReply *reply) {
    return limInfoReplySize(reply);
}

int xdrsize_limitInfoReply(const limitInfoReplyGB *reply) {
    return limInfoReplySize(reply);
}

// A missing reply counts as 0 bytes. The 8 bytes per entry are the length words of its name and of
// its element.
int xdrsize_limitInfoGBList(const limitInfoGBList *list) {
    if (list == nullptr)
        return 0;
    long long size = 4;
    for (int i = 0; i < list->count; i++) {
        if (list->infos != nullptr)
            size += xdrsize_limitInfoReply(list->infos[i]);
        if (list->names != nullptr)
            size += limInfoTerm(list->names[i]);
        size += 8;
    }
    return limInfoClamp((size & ~3LL) + 4);
}

int xdrsize_Limit_RL_RefUsages(const Limit_RL_RefUsages *rec) {
    if (rec == nullptr)
        return 0;
    long long size = static_cast<long long>(xdrsize_Limit_RL_Reference(&rec->reference)) +
                     xdrsize_Limit_RL_RsrcUsage(&rec->usage) + 4;
    for (int i = 0; i < rec->count; i++) {
        size += rec->names != nullptr ? codecStrCost_(rec->names[i]) : 8;
        if (rec->usages != nullptr)
            size += xdrsize_Limit_RL_RsrcUsage(&rec->usages[i]);
        // The length word in front of each usage element.
        size += 4;
    }
    return limInfoClamp((size & ~3LL) + 4);
}

// The fixed figure per group leaves out the administrator and the
// fair-share policies, so the estimate is also never below the encoded
// length.
int xdrsize_groupInfoReply2(const groupInfoReply *reply) {
    if (reply == nullptr)
        return 0;
    // A negative group count adds nothing. One group with a name of 7 characters, a member list of
    // 3 and no shares gives 100 + 20 + 8 + 4 + 20 = 152, returned as 156 unless the exact length
    // is larger.
    long long size = 100LL * std::max(reply->numGroups, 0) + 20;
    for (int i = 0; reply->groupEntries != nullptr && i < reply->numGroups; i++) {
        const groupInfoRec &g = reply->groupEntries[i];
        size += limInfoTerm(g.groupName) + limInfoTerm(g.memberList) + 20;
        for (int j = 0; g.userShares != nullptr && j < g.numUserShares; j++)
            size += limInfoTerm(g.userShares[j].shareUser) + 28;
    }
    size = (size & ~3LL) + 4;
    return limInfoClamp(std::max(size, limInfoGroupsExact(reply)));
}
