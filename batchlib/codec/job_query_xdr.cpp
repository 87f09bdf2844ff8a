// Job query requests and the job query reply head on the wire.
#include "batchlib/codec/job_query_xdr.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "baselib/xdr/xdr_long_string.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_id_xdr.h"
#include "batchlib/records/str_ref_table.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Ids of the long-string list that a decoder keeps in extValues.
const unsigned kQueryExtIds[] = {1003, 1005, 1009, 1012, 1013, 1015, 1016, 1017, 1022, 1024, 1026,
                                 1029, 1030, 1031, 1032, 1033, 1042, 1043, 1058, 1059, 1060, 1078,
                                 1079, 1080, 1081, 1082, 1088, 1089, 1090, 1092, 1101, 1102};

// A negative kind turns into a large unsigned value in the cast and matches no entry, so it is
// dropped like an unknown one.
bool isQueryExtId(int kind) {
    return std::find(std::begin(kQueryExtIds), std::end(kQueryExtIds),
                     static_cast<unsigned>(kind)) != std::end(kQueryExtIds);
}

// The list-carried text members of jobQueryReq, by kind.
char **listMember(jobQueryReq *req, int kind) {
    // Returns the address of the member, not its text, so the decoder can both release and replace
    // what is there. Null tells the caller that the kind has no member of its own and may still be
    // an extension ID.
    switch (kind) {
        case JQ_LSTR_JOB_DESCRIPTION:
            return &req->jobDescription;
        case JQ_LSTR_PROJECT_NAME:
            return &req->projectName;
        case JQ_LSTR_JOB_GROUP:
            return &req->jobGroup;
        case JQ_LSTR_SERVICE_CLASS:
            return &req->serviceClass;
        case JQ_LSTR_LICENSE_PROJECT:
            return &req->licenseProject;
        case JQ_LSTR_RSV_ID:
            return &req->rsvId;
        default:
            return nullptr;
    }
}

// Ties the list to the scope, so each early return in the encode and decode paths below releases
// it along with the texts it still holds.
struct LongStrListGuard {
    longStrList list{};
    ~LongStrListGuard() { freeLongStrList(&list); }
};

// Encodes the list: description, every extValues pair, then the others.
bool encodeQueryList(XDR *xdrs, jobQueryReq *req) {
    LongStrListGuard g;
    // A null text counts as a failure, so from version 23 on an encoder has to supply all six
    // members and each extValues value, using "" where there is nothing to say.
    auto add = [&](int kind, const char *text) {
        return text != nullptr && addLongStr_(&g.list, kind, text);
    };
    if (!add(JQ_LSTR_JOB_DESCRIPTION, req->jobDescription))
        return false;
    if (req->extValues != nullptr) {
        for (int i = 0; i < req->extValues->count; i++) {
            if (!add(static_cast<int>(req->extValues->ids[i]), req->extValues->values[i]))
                return false;
        }
    }
    if (!add(JQ_LSTR_PROJECT_NAME, req->projectName) || !add(JQ_LSTR_JOB_GROUP, req->jobGroup) ||
        !add(JQ_LSTR_SERVICE_CLASS, req->serviceClass) ||
        !add(JQ_LSTR_LICENSE_PROJECT, req->licenseProject) || !add(JQ_LSTR_RSV_ID, req->rsvId))
        return false;
    return xdr_longStrList(xdrs, &g.list);
}

// The one-byte block comes from the heap because the free mode hands these members to std::free; a
// string literal there would break it. False means out of memory.
bool setEmpty(char **text) {
    *text = static_cast<char *>(std::calloc(1, 1));
    return *text != nullptr;
}

// Sorts the received entries three ways: kinds with a member move into it, listed extension IDs go
// to extValues, and other kinds are ignored and go away with the list. The order of entries on the
// wire does not matter, except that the later of two equal kinds wins.
bool decodeQueryList(XDR *xdrs, jobQueryReq *req) {
    LongStrListGuard g;
    if (!xdr_longStrList(xdrs, &g.list))
        return false;
    // Indexed in step with kinds. It tells texts taken by this decode from pointers that were in
    // the request before, which must not be freed here.
    bool taken[6] = {};
    const int kinds[6] = {JQ_LSTR_JOB_DESCRIPTION, JQ_LSTR_PROJECT_NAME,    JQ_LSTR_JOB_GROUP,
                          JQ_LSTR_SERVICE_CLASS,   JQ_LSTR_LICENSE_PROJECT, JQ_LSTR_RSV_ID};
    for (int i = 0; i < g.list.count; i++) {
        longStrEntry &e = g.list.entries[i];
        if (char **member = listMember(req, e.kind)) {
            // The search cannot run off the end, because listMember returned non-null for just the
            // six kinds of this array. A new kind has to be added in both places, and the sizes
            // and the loop bound below checked with it.
            int slot = static_cast<int>(std::find(kinds, kinds + 6, e.kind) - kinds);
            // A kind sent twice replaces the text this decode took before.
            if (taken[slot])
                std::free(*member);
            *member = e.text;
            // The request owns the text now; without this the guard would free it a second time.
            e.text = nullptr;
            taken[slot] = true;
        } else if (isQueryExtId(e.kind)) {
            // The entry keeps its text here, unlike in the branch above, and the guard releases it
            // with the list.
            addIdValuePair(&req->extValues, static_cast<unsigned>(e.kind), e.text);
        }
    }
    // A peer that leaves a text out of the list sends it as empty.
    for (int slot = 0; slot < 5; slot++) {
        char **member = listMember(req, kinds[slot]);
        if (!taken[slot] && !setEmpty(member))
            return false;
    }
    return true;
}

}  // namespace

// Codes, decodes or releases a request, with later members added by peer version. Decoding
// overwrites pointers without releasing them. It writes clusterName only from version 26 and rsvId
// only when the list brings it, so a request should be zeroed before its first decode; otherwise
// the free mode would release stray pointers in those two.
bool_t xdr_jobQueryReq(XDR *xdrs, jobQueryReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        for (char **s :
             {&req->userName, &req->jobName, &req->queue, &req->hosts, &req->application,
              &req->jobDescription, &req->projectName, &req->jobGroup, &req->serviceClass,
              &req->licenseProject, &req->clusterName, &req->rsvId}) {
            // Clearing each pointer after the release makes a second free of the same request
            // harmless.
            std::free(*s);
            *s = nullptr;
        }
        freeIdValueList(&req->extValues);
        return TRUE;
    }
    const int version = codecVersion_(hdr);
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Done before the first read, so that a decode that stops halfway leaves each of these members
    // either null or allocated, and the free mode can clean up.
    if (decoding) {
        req->userName = req->queue = req->hosts = req->jobName = req->application = nullptr;
        req->jobDescription = req->projectName = req->jobGroup = nullptr;
        req->serviceClass = req->licenseProject = nullptr;
    }
    // Carries the job number from the front of the record to the index, which follows the job name
    // on the wire. The || chain runs left to right, so its order is the wire order and must not be
    // changed.
    int number = 0;
    if (!xdr_dynString(xdrs, &req->userName) || !xdrJobIdNumber_(xdrs, &req->jobId, &number) ||
        !xdrInt_(xdrs, &req->options) || !xdr_dynString(xdrs, &req->queue) ||
        !xdr_dynString(xdrs, &req->hosts) || !xdr_dynString(xdrs, &req->jobName) ||
        !xdrJobIdIndex_(xdrs, &req->jobId, number, hdr, JOBID_INDEX_FROM_8))
        return FALSE;

    // From version 17 the text travels by its own routine. For an older peer the decoder stores an
    // empty string, so readers of application need no null test after a successful decode.
    if (version >= 17) {
        if (!xdr_var_string2(xdrs, &req->application))
            return FALSE;
    } else if (decoding && !setEmpty(&req->application)) {
        return FALSE;
    }

    // Cleared for all versions, including those without a list, so that the free mode does not
    // follow an old pointer.
    if (decoding)
        req->extValues = nullptr;
    if (version >= 23) {
        if (!(decoding ? decodeQueryList(xdrs, req) : encodeQueryList(xdrs, req)))
            return FALSE;
    } else if (decoding) {
        if (!setEmpty(&req->jobDescription) || !setEmpty(&req->projectName) ||
            !setEmpty(&req->jobGroup) || !setEmpty(&req->serviceClass) ||
            !setEmpty(&req->licenseProject))
            return FALSE;
    }

    if (version >= 26) {
        if (decoding)
            req->clusterName = nullptr;
        if (!xdr_dynString(xdrs, &req->clusterName))
            return FALSE;
    }
    // Below version 34 nothing is read here: reasonLevel becomes 0, while options2 stays as the
    // caller set it.
    if (version >= 34) {
        if (!xdrInt_(xdrs, &req->options2) || !xdrInt_(xdrs, &req->reasonLevel))
            return FALSE;
    } else if (decoding) {
        req->reasonLevel = 0;
    }
    return TRUE;
}

// Codes the field keys, the query text and, from version 26, the extension pairs. The range of the
// keys is not checked here. A decode that fails after the keys were read leaves them in the
// request for the free mode.
bool_t xdr_jobInfoQueryReq(XDR *xdrs, jobInfoQueryReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(req->fields);
        req->fields = nullptr;
        req->numFields = 0;
        std::free(req->queryText);
        req->queryText = nullptr;
        freeIdValueList(&req->extValues);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // Kept apart from numFields, so that a decoded count reaches the request only once there is an
    // array of that length behind it.
    int count = req->numFields;
    if (decoding) {
        req->fields = nullptr;
        req->numFields = 0;
        req->queryText = nullptr;
    }
    if (!xdrInt_(xdrs, &count))
        return FALSE;
    if (decoding) {
        if (count < 0)
            return FALSE;
        bool noMem = false;
        // Each key takes at least 4 bytes on the wire, which is the element size passed in. A null
        // result has two meanings: noMem set is a failed allocation and sets zjqerrno, noMem clear
        // is a refused count and does not.
        req->fields = codecCallocArray_<int>(xdrs, count, 4, &noMem);
        if (count > 0 && req->fields == nullptr) {
            if (noMem)
                zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
        req->numFields = count;
    } else if (count > 0 && req->fields == nullptr) {
        return FALSE;
    }
    for (int i = 0; i < count; i++) {
        if (!xdrInt_(xdrs, &req->fields[i])) {
            // A partly read key list is dropped whole, so that numFields does not cover keys that
            // never arrived.
            if (decoding) {
                std::free(req->fields);
                req->fields = nullptr;
                req->numFields = 0;
            }
            return FALSE;
        }
    }
    if (!xdr_dynString(xdrs, &req->queryText))
        return FALSE;

    if (decoding)
        req->extValues = nullptr;
    // An older peer sends no pairs, so the request is complete with extValues null.
    if (codecVersion_(hdr) < 26)
        return TRUE;
    LongStrListGuard g;
    if (!decoding) {
        if (req->extValues != nullptr) {
            for (int i = 0; i < req->extValues->count; i++) {
                const char *v = req->extValues->values[i];
                // A pair without a text fails the whole request rather than being left out.
                if (v == nullptr ||
                    !addLongStr_(&g.list, static_cast<int>(req->extValues->ids[i]), v))
                    return FALSE;
            }
        }
        return xdr_longStrList(xdrs, &g.list);
    }
    if (!xdr_longStrList(xdrs, &g.list))
        return FALSE;
    // Takes pairs of any kind, without the ID filter that decodeQueryList applies. The texts stay
    // with the list and are released by the guard.
    for (int i = 0; i < g.list.count; i++) {
        addIdValuePair(&req->extValues, static_cast<unsigned>(g.list.entries[i].kind),
                       g.list.entries[i].text);
    }
    return TRUE;
}

// Allows 8 bytes for each key, although xdrInt_ codes one integer per key. With 3 keys and no
// extValues the result is 36 + 24 = 60 plus the cost of the query text.
int xdrsize_jobInfoQueryReq(const jobInfoQueryReq *req) {
    if (req == nullptr)
        return 0;
    int size = 36 + 8 * req->numFields + codecStrCost_(req->queryText);
    if (req->extValues != nullptr) {
        int ext = 0;
        for (int i = 0; i < req->extValues->count; i++) {
            ext += codecStrCost_(req->extValues->values[i]) + 4;
        }
        // Rounds down to a multiple of 4 and adds 4, so the result stays above ext: 22 gives 24,
        // and 24 gives 28.
        size += (ext & ~3) + 4;
    }
    return size;
}

// ---- Reply head ----

const STRUCTINFO jobInfoPlanInfo[] = {
    {0, "planTime", static_cast<int>(offsetof(jobInfoPlan, planTime)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_TIME_T], nullptr},
    {1, "options", static_cast<int>(offsetof(jobInfoPlan, options)), FIELDTYPE_ELEM,
     &fieldTypeTable[FTI_INT], nullptr},
    {-1, nullptr, static_cast<int>(sizeof(jobInfoPlan)), FIELDTYPE_END, nullptr, nullptr},
};

namespace {

// The process-wide job-ID and host-name buffers of the decoded head.
std::int64_t *headJobIdBuf = nullptr;
// Number of IDs headJobIdBuf has room for. It has to change together with the pointer, since
// reserveHeadBuffers decides by it alone whether the buffer can be reused.
int headJobIdCap = 0;
char **headHostBuf = nullptr;
// Number of slots in headHostBuf, each with its own block of JQ_HOSTNAME_MAX + 1 bytes. Heads only
// borrow both buffers: decoding another head overwrites or replaces what an earlier one points to,
// so a caller that needs the values longer must copy them.
int headHostCap = 0;

void freeHostBuf() {
    // Walks headHostCap slots, so that count must match the blocks that exist at the time of the
    // call.
    for (int i = 0; i < headHostCap; i++) {
        std::free(headHostBuf[i]);
    }
    std::free(headHostBuf);
    headHostBuf = nullptr;
    headHostCap = 0;
}

void freeHeadBuffers() {
    std::free(headJobIdBuf);
    headJobIdBuf = nullptr;
    headJobIdCap = 0;
    freeHostBuf();
}

// Makes the shared buffers hold numJobs IDs and numHosts slots.
bool reserveHeadBuffers(int numJobs, int numHosts) {
    // A buffer that is large enough is reused: with room for 100 IDs, a request for 40 changes
    // nothing, while 150 replaces it. Old contents are not carried over. The new block is
    // allocated before the old one goes, so a failure leaves pointer and capacity as they were.
    if (numJobs > headJobIdCap) {
        auto *ids = static_cast<std::int64_t *>(std::calloc(numJobs, sizeof(std::int64_t)));
        if (ids == nullptr)
            return false;
        std::free(headJobIdBuf);
        headJobIdBuf = ids;
        headJobIdCap = numJobs;
    }
    if (numHosts > headHostCap) {
        // Here the old slots go first, which also sets the capacity to 0. It stays 0 until all new
        // slots exist.
        freeHostBuf();
        auto *slots = static_cast<char **>(std::calloc(numHosts, sizeof(char *)));
        if (slots == nullptr)
            return false;
        headHostBuf = slots;
        for (int i = 0; i < numHosts; i++) {
            headHostBuf[i] = static_cast<char *>(std::calloc(JQ_HOSTNAME_MAX + 1, 1));
            if (headHostBuf[i] == nullptr) {
                // Tells freeHostBuf how many blocks were made. If the fourth allocation fails, i
                // is 3 and slots 0, 1 and 2 are released.
                headHostCap = i;
                freeHostBuf();
                return false;
            }
        }
        headHostCap = numHosts;
    }
    return true;
}

// A head decoded from a reply body by decodeJobInfoHeadInBody_: its job
// numbers and indexes are skipped over and built into IDs in the body's
// storage once the whole reply is decoded.
struct HeadInBody {
    XDR *xdrs = nullptr;  // the stream over the body, null when none is open
    jobInfoHead *head = nullptr;
    // Byte positions in the body of the first job number and, below, of the first index. Both
    // arrays hold numJobs words in network byte order.
    unsigned numbersAt = 0;
    unsigned indexesAt = 0;
    // Stays 0 when the head has no jobs or was decoded the ordinary way; decodeJobInfoHeadInBody_
    // then has no IDs to build.
    int numJobs = 0;
};
// The link between decodeJobInfoHeadInBody_ and xdr_jobInfoHead: the body function between them
// passes on just the stream, the reply and the header. It describes one body at a time.
HeadInBody headInBody;

// Moves the stream past count words, false when the stream holds fewer.
bool skipWords(XDR *xdrs, int count, unsigned *at) {
    *at = xdrGetPos_(xdrs);
    return xdrSetPos_(xdrs, *at + 4 * static_cast<unsigned>(count)) != 0;
}

// Interleaves w[0, n) and w[n, 2n) in place: w[0], w[n], w[1], w[n + 1] ...
// Each step turns A1 A2 B1 B2 into A1 B1 A2 B2 with one rotation; short
// runs go through a copy on the stack.
void interleaveHalves(std::uint32_t *w, std::size_t n) {
    // Runs of up to 256 pairs use the 512-word copy at the end. For n = 3 the words 1 2 3 a b c
    // become 1 a 2 b 3 c.
    constexpr std::size_t kDirect = 256;
    while (n > kDirect) {
        // For n = 601, m is 300: A1 has 300 words and A2 has 301. The rotation swaps A2 with B1,
        // leaving two independent problems of 300 and 301 pairs.
        const std::size_t m = n / 2;
        std::rotate(w + m, w + n, w + n + m);
        // The first part is solved by recursion and the second by the loop, so the depth grows
        // with the logarithm of n: a million pairs need about 12 nested calls, each with a
        // 2048-byte copy on its stack.
        interleaveHalves(w, m);
        w += 2 * m;
        n -= m;
    }
    std::uint32_t copy[2 * kDirect];
    std::copy(w, w + 2 * n, copy);
    for (std::size_t i = 0; i < n; i++) {
        w[2 * i] = copy[i];
        w[2 * i + 1] = copy[n + i];
    }
}

// Builds the n job IDs of the head at the front of the body out of the job
// numbers and the indexes it holds at numbersAt and indexesAt (every other
// part of the body is decoded already) and returns the body shrunk to them.
std::int64_t *buildJobIdsInBody(char *body, std::size_t n, unsigned numbersAt, unsigned indexesAt) {
    auto *w = reinterpret_cast<std::uint32_t *>(body);
    // Numbers must move before indexes. With n = 1000, numbersAt = 8 and indexesAt = 4408, the
    // numbers go from bytes 8..4007 to 0..3999 and the indexes to 4000..7999. The other order
    // would overwrite the last two numbers at 4000..4007. Source and target can overlap, hence
    // memmove.
    std::memmove(w, body + numbersAt, 4 * n);
    std::memmove(w + n, body + indexesAt, 4 * n);
    interleaveHalves(w, n);
    // Pair i fills the same 8 bytes as the finished ID i. Both words are therefore read and packed
    // into a local value before the ID is written over them.
    for (std::size_t i = 0; i < n; i++) {
        std::int64_t id = 0;
        packJobId64(&id, static_cast<int>(ntohl(w[2 * i])), static_cast<int>(ntohl(w[2 * i + 1])));
        std::memcpy(body + 8 * i, &id, sizeof id);
    }
    // A failed shrink leaves the old block valid, and the IDs are at its front either way. The
    // body has to be a malloc-family block for this and for the later std::free.
    void *shrunk = std::realloc(body, 8 * n);
    return static_cast<std::int64_t *>(shrunk != nullptr ? shrunk : body);
}

// Copes with lists that codeStrLists left half filled: the arrays start zeroed, and a list's count
// is stored only after its array exists, so no count reaches past allocated slots. Clearing
// everything at the end lets it run again on the same head.
void freeStrLists(jobInfoHead *head) {
    for (int i = 0; i < head->numStrLists; i++) {
        if (head->strListNames != nullptr)
            std::free(head->strListNames[i]);
        if (head->strLists != nullptr && head->strLists[i] != nullptr) {
            int n = head->strListCounts != nullptr ? head->strListCounts[i] : 0;
            for (int j = 0; j < n; j++) {
                std::free(head->strLists[i][j]);
            }
            std::free(head->strLists[i]);
        }
    }
    std::free(head->strListNames);
    std::free(head->strListCounts);
    std::free(head->strLists);
    head->strListNames = nullptr;
    head->strListCounts = nullptr;
    head->strLists = nullptr;
    head->numStrLists = 0;
}

// Entries that a failed decode did not reach are zeroed, and std::free ignores their null
// pointers, so a partly filled table is released the same way as a full one.
void freeReasonConfs(jobInfoHead *head) {
    for (int i = 0; head->reasonMsgConf != nullptr && i < head->numReasonMsgConf; i++) {
        std::free(head->reasonMsgConf[i].reasonIds);
        std::free(head->reasonMsgConf[i].message);
    }
    std::free(head->reasonMsgConf);
    head->reasonMsgConf = nullptr;
    head->numReasonMsgConf = 0;
}

void freeRsrcConfs(jobInfoHead *head) {
    for (int i = 0; head->rsrcMsgConf != nullptr && i < head->numRsrcMsgConf; i++) {
        std::free(head->rsrcMsgConf[i].rsrcName);
        std::free(head->rsrcMsgConf[i].rsrcMsg);
    }
    std::free(head->rsrcMsgConf);
    head->rsrcMsgConf = nullptr;
    head->numRsrcMsgConf = 0;
}

void freeStrRefTables(jobInfoHead *head) {
    for (int i = 0; head->strRefTable != nullptr && i < head->numStrRefTables; i++) {
        freeStrRefTable(&head->strRefTable[i]);
    }
    std::free(head->strRefTable);
    head->strRefTable = nullptr;
    head->numStrRefTables = 0;
}

void freeTables(jobInfoHead *head) {
    freeStrRefTables(head);
    freeReasonConfs(head);
    freeRsrcConfs(head);
}

bool codeStrLists(XDR *xdrs, jobInfoHead *head) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // A local copy, because on decode freeStrLists sets head->numStrLists to 0 and the peer's
    // count must pass its check before it is stored.
    int count = head->numStrLists;
    if (decoding)
        freeStrLists(head);
    if (!xdrInt_(xdrs, &count))
        return false;
    if (decoding) {
        // Each list needs at least 8 bytes, a name length and a count. Checking this against the
        // bytes left keeps a damaged count from causing a huge allocation.
        if (count < 0 || !codecCountOk_(xdrs, count, 8))
            return false;
        if (count > 0) {
            head->strListNames = static_cast<char **>(std::calloc(count, sizeof(char *)));
            head->strListCounts = static_cast<int *>(std::calloc(count, sizeof(int)));
            head->strLists = static_cast<char ***>(std::calloc(count, sizeof(char **)));
            if (head->strListNames == nullptr || head->strListCounts == nullptr ||
                head->strLists == nullptr) {
                std::free(head->strListNames);
                std::free(head->strListCounts);
                std::free(head->strLists);
                head->strListNames = nullptr;
                head->strListCounts = nullptr;
                head->strLists = nullptr;
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
        }
        // Stored before the lists are read, so that freeStrLists can find the lists decoded so far
        // if a later one fails.
        head->numStrLists = count;
    } else if (count > 0 && (head->strListNames == nullptr || head->strListCounts == nullptr ||
                             head->strLists == nullptr)) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        if (!xdr_dynString(xdrs, &head->strListNames[i]))
            return false;
        int n = head->strListCounts[i];
        if (!xdrInt_(xdrs, &n))
            return false;
        if (decoding) {
            if (n < 0 || !codecCountOk_(xdrs, n, 4))
                return false;
            if (n > 0) {
                head->strLists[i] = static_cast<char **>(std::calloc(n, sizeof(char *)));
                if (head->strLists[i] == nullptr) {
                    zjqerrno = ZJQE_NO_MEM;
                    return false;
                }
            }
            // Follows the allocation on purpose: while the count is still 0, freeStrLists looks at
            // no strings of this list.
            head->strListCounts[i] = n;
        } else if (n > 0 && head->strLists[i] == nullptr) {
            return false;
        }
        for (int j = 0; j < n; j++) {
            if (!xdr_dynString(xdrs, &head->strLists[i][j]))
                return false;
        }
    }
    return true;
}

// One table: its count and then its entries as length-prefixed elements.
template <class T>
bool codeTable(XDR *xdrs, ZQVHeader *hdr, int *count, T **array,
               bool_t (*proc)(XDR *, T *, ZQVHeader *), const char *what, unsigned minBytes) {
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // A negative count is sent as 0. On decode the value is replaced by the one read from the
    // stream.
    int n = *count < 0 ? 0 : *count;
    if (!xdrInt_(xdrs, &n)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_jobInfoHead", "xdr_int");
        return false;
    }
    if (decoding) {
        if (n < 0 || !codecCountOk_(xdrs, n, minBytes))
            return false;
        // An empty table leaves the array pointer untouched; it is already null because
        // xdr_jobInfoHead runs freeTables before decoding. The zeroed entries let freeTables
        // release a table whose decode stops partway.
        if (n > 0) {
            *array = static_cast<T *>(std::calloc(n, sizeof(T)));
            if (*array == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
        }
        *count = n;
    } else if (n > 0 && *array == nullptr) {
        return false;
    }
    for (int i = 0; i < n; i++) {
        if (!xdr_arrayElement(xdrs, &(*array)[i], hdr, proc)) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_jobInfoHead", "xdr_CoreArrayElement",
                       what);
            return false;
        }
    }
    return true;
}

bool codeTables(XDR *xdrs, jobInfoHead *head, ZQVHeader *hdr) {
    // The evaluation order of the || chain is the wire order: string tables, reason messages, then
    // resource messages. The 12 is the least number of bytes an entry may take, used to check the
    // count.
    if (!codeTable(xdrs, hdr, &head->numStrRefTables, &head->strRefTable, xdr_StrRefTable,
                   "strRefTable", 12) ||
        !codeTable(xdrs, hdr, &head->numReasonMsgConf, &head->reasonMsgConf, xdr_ReasonMsgConf,
                   "reasonMsgConf", 12))
        return false;
    if (xdrs->x_op == XDR_DECODE)
        return codeTable(xdrs, hdr, &head->numRsrcMsgConf, &head->rsrcMsgConf, xdr_ResourceMsgConf,
                         "rsrcMsgConf", 12);
    // Only the entries with a message are sent.
    int sent = 0;
    // The count goes out ahead of the entries, so this loop and the sending loop below must use
    // the same test. Of three entries with the middle one lacking a message, 2 is sent and the
    // decoder gets two adjacent entries; positions may therefore differ between the two sides.
    for (int i = 0; head->rsrcMsgConf != nullptr && i < head->numRsrcMsgConf; i++) {
        if (head->rsrcMsgConf[i].rsrcMsg != nullptr)
            sent++;
    }
    if (!xdrInt_(xdrs, &sent)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_jobInfoHead", "xdr_int");
        return false;
    }
    for (int i = 0; head->rsrcMsgConf != nullptr && i < head->numRsrcMsgConf; i++) {
        if (head->rsrcMsgConf[i].rsrcMsg == nullptr)
            continue;
        if (!xdr_arrayElement(xdrs, &head->rsrcMsgConf[i], hdr, xdr_ResourceMsgConf)) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", "xdr_jobInfoHead", "xdr_CoreArrayElement",
                       "rsrcMsgConf");
            return false;
        }
    }
    return true;
}

bool codePlan(XDR *xdrs, jobInfoHead *head, ZQVHeader *hdr) {
    const int version = codecVersion_(hdr);
    if (xdrs->x_op == XDR_DECODE) {
        // The decoder goes by the header flag and not by the version. Without the flag no bytes
        // are read, and a plan already in the head stays as it is.
        if (!codecHasFlagField_(hdr, JQ_HDR_PLAN))
            return true;
        // A plan record already in the head is reused. The free mode of xdr_jobInfoHead does not
        // release the plan; dropHead does that for the combined replies.
        if (head->plan == nullptr) {
            head->plan = static_cast<jobInfoPlan *>(std::calloc(1, sizeof(jobInfoPlan)));
            if (head->plan == nullptr) {
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
        }
        return xdr_complex(xdrs, head->plan, jobInfoPlanInfo);
    }
    // A peer above version 34 always reads a plan, and one at 34 reads it
    // when the flag bit is set: without a record an empty plan travels.
    if (version <= 34 && (head->planFlags & JQ_PLAN_SEND) == 0)
        return true;
    jobInfoPlan empty{};
    jobInfoPlan *plan = head->plan != nullptr ? head->plan : &empty;
    if (!xdr_complex(xdrs, plan, jobInfoPlanInfo)) {
        logMessage(LOG_ERR, "%s: %s() failed.", "xdr_jobInfoHead", "xdr_complex(XDR_ENCODE)");
        return false;
    }
    // Marked only after the plan was coded, so a failed plan does not leave the header announcing
    // one.
    codecMarkFlagField_(hdr, JQ_HDR_PLAN);
    return true;
}

}  // namespace

// The wire order is both counts, job numbers, host names, job indexes, string lists, message
// tables and plan. A decoded head borrows its IDs and host names from the process-wide buffers but
// owns its lists and tables. Those are released before new ones are read, so the head must be
// zeroed or hold a valid earlier decode.
bool_t xdr_jobInfoHead(XDR *xdrs, jobInfoHead *head, ZQVHeader *hdr) {
    if (xdrs == nullptr || head == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        // Releases the shared buffers, not a copy belonging to this head: IDs and host names of
        // other heads decoded into them become invalid too. The two pointers are then cleared
        // without being freed themselves.
        freeHeadBuffers();
        head->jobIds = nullptr;
        head->hostNames = nullptr;
        head->numJobs = 0;
        head->numHosts = 0;
        freeStrLists(head);
        freeTables(head);
        return TRUE;
    }
    const int version = codecVersion_(hdr);
    const bool decoding = xdrs->x_op == XDR_DECODE;
    // The first head of a reply body decoded in place leaves its job IDs in
    // the body (an older peer's, whose IDs take one word, is decoded here).
    const bool firstInBody = decoding && xdrs == headInBody.xdrs && headInBody.head == nullptr;
    // Claims the body for this head. Another head on the same stream finds the claim taken and
    // decodes into the shared buffers.
    if (firstInBody)
        headInBody.head = head;
    const bool idsInBody = firstInBody && version >= 8;
    if (!xdrInt_(xdrs, &head->numJobs) || !xdrInt_(xdrs, &head->numHosts))
        return FALSE;
    const int numJobs = head->numJobs;
    const int numHosts = head->numHosts;
    if (decoding) {
        // Every job takes one word (two from version 8), every host at least one.
        if (numJobs < 0 || numHosts < 0 || !codecCountOk_(xdrs, numJobs, version >= 8 ? 8 : 4) ||
            !codecCountOk_(xdrs, numHosts, 4)) {
            // The refused counts are cleared because the pointers have not been set for them; a
            // caller looping to numJobs would otherwise read past its arrays.
            head->numJobs = 0;
            head->numHosts = 0;
            return FALSE;
        }
        // With the IDs left in the body no ID room is needed, and 0 leaves that buffer unchanged.
        // The head then points to the old buffer until decodeJobInfoHeadInBody_ installs the new
        // one, so jobIds must not be read in between.
        if (!reserveHeadBuffers(idsInBody ? 0 : numJobs, numHosts)) {
            head->numJobs = 0;
            head->numHosts = 0;
            zjqerrno = ZJQE_NO_MEM;
            return FALSE;
        }
        head->jobIds = headJobIdBuf;
        head->hostNames = headHostBuf;
        if (idsInBody)
            headInBody.numJobs = numJobs;
    } else if ((numJobs > 0 && head->jobIds == nullptr) ||
               (numHosts > 0 && head->hostNames == nullptr)) {
        return FALSE;
    }

    // The job numbers, the host names, then the indexes: decoding keeps each
    // number in the 64-bit slot it ends in and packs the index into it when
    // that comes, so no other per-job array is held.  A decode that fails
    // before the last index clears the slots: no job number stands there as
    // an ID without its index.
    auto idsFailed = [&] {
        // Below version 8 no indexes follow, so a decoded number is already the whole ID and is
        // left in place. IDs kept in the body have no slots to clear.
        if (decoding && !idsInBody && version >= 8)
            std::fill(head->jobIds, head->jobIds + numJobs, std::int64_t{0});
        return FALSE;
    };
    if (idsInBody) {
        if (!skipWords(xdrs, numJobs, &headInBody.numbersAt))
            return FALSE;
    } else {
        for (int i = 0; i < numJobs; i++) {
            int number = 0;
            if (!xdrJobIdNumber_(xdrs, &head->jobIds[i], &number))
                return idsFailed();
            // Index 0 is a placeholder; the loop after the host names reads the number back with
            // jobIdNumber and completes the ID.
            if (decoding)
                packJobId64(&head->jobIds[i], number, 0);
        }
    }
    for (int i = 0; i < numHosts; i++) {
        // Decoding writes into the fixed slots of the shared buffer, with no allocation for each
        // name. Encoding reads the caller's strings and fails on one longer than JQ_HOSTNAME_MAX.
        bool ok = decoding ? xdrDecodeFixedStr_(xdrs, head->hostNames[i], JQ_HOSTNAME_MAX + 1)
                           : xdr_string(xdrs, &head->hostNames[i], JQ_HOSTNAME_MAX);
        if (!ok)
            return idsFailed();
    }
    if (idsInBody) {
        if (!skipWords(xdrs, numJobs, &headInBody.indexesAt))
            return FALSE;
    } else if (version >= 8) {
        for (int i = 0; i < numJobs; i++) {
            if (!xdrJobIdIndex_(xdrs, &head->jobIds[i], jobIdNumber(head->jobIds[i])))
                return idsFailed();
        }
    }

    // A peer below version 11 sends no lists. Lists from an earlier decode are still released, so
    // they cannot pass for part of this reply.
    if (version >= 11) {
        if (!codeStrLists(xdrs, head))
            return FALSE;
    } else if (decoding) {
        freeStrLists(head);
    }

    // The two directions use different tests. The decoder expects tables from version 34, whereas
    // the encoder sends them whenever numReasonMsgConf is not negative. A caller encoding for an
    // older peer sets it to -1, which leaves out all three tables.
    if (decoding) {
        freeTables(head);
        if (version >= 34 && !codeTables(xdrs, head, hdr))
            return FALSE;
    } else if (head->numReasonMsgConf >= 0 && !codeTables(xdrs, head, hdr)) {
        return FALSE;
    }
    return codePlan(xdrs, head, hdr) ? TRUE : FALSE;
}

// The unnamed header parameter is there to match the element routine type that codeTable takes.
// Decoding drops the old strings pointer without releasing it, so the entry must be zeroed or
// already freed.
bool_t xdr_StrRefTable(XDR *xdrs, StrRefTable *table, ZQVHeader *) {
    static const char *const fn = "xdr_StrRefTable";
    if (xdrs == nullptr || table == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeStrRefTable(table);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding)
        table->strings = nullptr;
    int count = table->numStrings;
    if (!xdrInt_(xdrs, &table->tableId) || !xdrInt_(xdrs, &count)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_INT32");
        return FALSE;
    }
    // Each string entry takes at least 8 bytes, the ID and the text length. The same call serves
    // both directions and has to succeed before strings is indexed below.
    if (!codecArrayFor_(xdrs, count, 8, &table->strings, &table->numStrings))
        return FALSE;
    for (int i = 0; i < count; i++) {
        if (!xdrInt_(xdrs, &table->strings[i].stringId)) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_INT32");
            return FALSE;
        }
        if (!xdr_dynString(xdrs, &table->strings[i].str)) {
            logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_var_string");
            return FALSE;
        }
    }
    return TRUE;
}

namespace {

// Gives a plain integer the signature xdr_arrayElement asks for. An integer owns nothing, so the
// free mode just reports success.
bool_t xdrOneInt(XDR *xdrs, int *value, ZQVHeader *) {
    return xdrs->x_op == XDR_FREE ? TRUE : xdrInt_(xdrs, value);
}

}  // namespace

bool_t xdr_ReasonMsgConf(XDR *xdrs, ReasonMsgConf *conf, ZQVHeader *hdr) {
    static const char *const fn = "xdr_ReasonMsgConf";
    if (xdrs == nullptr || conf == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        std::free(conf->reasonIds);
        conf->reasonIds = nullptr;
        conf->reasonIdCnt = 0;
        std::free(conf->message);
        conf->message = nullptr;
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        conf->reasonIds = nullptr;
        conf->message = nullptr;
    }
    int count = conf->reasonIdCnt;
    if (!xdrInt_(xdrs, &count)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_INT32");
        return FALSE;
    }
    // An ID takes 8 bytes, not 4, since xdr_arrayElement puts a length before each value: 3 IDs
    // need 24 bytes.
    if (!codecArrayFor_(xdrs, count, 8, &conf->reasonIds, &conf->reasonIdCnt))
        return FALSE;
    for (int i = 0; i < count; i++) {
        if (!xdr_arrayElement(xdrs, &conf->reasonIds[i], hdr, xdrOneInt)) {
            logMessage(LOG_ERR, "%s: %s() failed, %s.", fn, "xdr_CoreArrayElement", "reasonIdCnt");
            return FALSE;
        }
    }
    if (!xdr_dynString(xdrs, &conf->message)) {
        logMessage(LOG_ERR, "%s: %s() failed.", fn, "xdr_var_string");
        return FALSE;
    }
    return TRUE;
}

bool_t xdr_ResourceMsgConf(XDR *xdrs, ResourceMsgConf *conf, ZQVHeader *) {
    if (xdrs == nullptr || conf == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_DECODE) {
        conf->rsrcName = nullptr;
        conf->rsrcMsg = nullptr;
    }
    // Also serves the free mode, where the same two calls release the texts; that is why there is
    // no separate branch for it.
    if (!xdr_dynString(xdrs, &conf->rsrcName) || !xdr_dynString(xdrs, &conf->rsrcMsg)) {
        // Errors are logged for coding only, not while releasing.
        if (xdrs->x_op != XDR_FREE)
            logMessage(LOG_ERR, "%s: %s() failed.", "xdr_ResourceMsgConf", "xdr_var_string");
        return FALSE;
    }
    return TRUE;
}

namespace {

// Releases a head a combined reply allocated, with its plan.
void dropHead(jobInfoHead **head, ZQVHeader *hdr) {
    if (*head == nullptr)
        return;
    // The head's free mode leaves the plan alone, so it is released separately, and before the
    // head that holds the pointer to it.
    xdr_freeWith_(xdr_jobInfoHead, *head, hdr);
    std::free((*head)->plan);
    std::free(*head);
    *head = nullptr;
}

// numJobFields, 0 when the reply ends after the head.
bool codeNumJobFields(XDR *xdrs, int *numJobFields) {
    if (xdrs->x_op == XDR_DECODE) {
        // An older master ends the reply after the head; a few stray bytes
        // instead of a whole word are damage.
        const std::uint32_t left = xdrBytesLeft_(xdrs);
        // Bytes left decide the outcome: 0 means no field count and gives 0, 4 or more are read as
        // the count, and 1 to 3 fail.
        if (left == 0) {
            *numJobFields = 0;
            return true;
        }
        if (!xdrInt_(xdrs, numJobFields)) {
            *numJobFields = 0;
            // When xdrBytesLeft_ gives UINT32_MAX, a failed read is taken as the end of the reply;
            // with any other value it is an error.
            return left == UINT32_MAX;
        }
        return true;
    }
    return xdrInt_(xdrs, numJobFields);
}

}  // namespace

bool_t xdr_jobInfoHeadReply(XDR *xdrs, jobInfoHeadReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        dropHead(&reply->head, hdr);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        // Zeroed, because xdr_jobInfoHead releases old lists and tables before reading and would
        // follow stray pointers otherwise. If the decode fails later, the head stays in the reply
        // and the caller releases it with the free mode.
        reply->head = static_cast<jobInfoHead *>(std::calloc(1, sizeof(jobInfoHead)));
        if (reply->head == nullptr)
            return FALSE;
    } else if (reply->head == nullptr) {
        return FALSE;
    }
    if (!xdr_jobInfoHead(xdrs, reply->head, hdr))
        return FALSE;
    return codeNumJobFields(xdrs, &reply->numJobFields) ? TRUE : FALSE;
}

bool_t xdr_jobInfoHeadGrpReply(XDR *xdrs, jobInfoHeadGrpReply *reply, ZQVHeader *hdr) {
    if (xdrs == nullptr || reply == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        dropHead(&reply->head, hdr);
        if (reply->groups != nullptr) {
            // Release with a current header: an old one would skip the entries.
            ZQVHeader cur{};
            cur.version = ZQV_HDR_VERSION;
            xdr_freeWith_(xdr_groupInfoReply, reply->groups, &cur);
            std::free(reply->groups);
            reply->groups = nullptr;
        }
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        reply->head = static_cast<jobInfoHead *>(std::calloc(1, sizeof(jobInfoHead)));
        reply->groups = static_cast<groupInfoReply *>(std::calloc(1, sizeof(groupInfoReply)));
        // Either both records exist or neither does. std::free accepts the null one, so one path
        // covers each combination of failures.
        if (reply->head == nullptr || reply->groups == nullptr) {
            std::free(reply->head);
            std::free(reply->groups);
            reply->head = nullptr;
            reply->groups = nullptr;
            return FALSE;
        }
    } else if (reply->head == nullptr || reply->groups == nullptr) {
        return FALSE;
    }
    // Head first, then groups, then the field count. An error at any point leaves both records for
    // the free mode.
    if (!xdr_jobInfoHead(xdrs, reply->head, hdr) || !xdr_groupInfoReply(xdrs, reply->groups, hdr))
        return FALSE;
    return codeNumJobFields(xdrs, &reply->numJobFields) ? TRUE : FALSE;
}

// Decodes a whole reply with code and reuses the body's memory for the job IDs, so that the body
// and a separate ID array are not held at the same time. Once the arguments pass the first test,
// the body belongs to this function and *body is null on return; if they do not, the caller keeps
// it.
bool_t decodeJobInfoHeadInBody_(char **body, unsigned len, ZQVHeader *hdr, ZQVBodyFunc code,
                                void *reply) {
    if (body == nullptr || code == nullptr)
        return FALSE;
    char *data = *body;
    *body = nullptr;
    XDR in;
    xdrmem_create(&in, data, data != nullptr ? len : 0, XDR_DECODE);
    headInBody = HeadInBody{};
    headInBody.xdrs = &in;
    const bool_t ok = code(&in, reply, hdr);
    xdr_destroy(&in);
    // The state is copied and reset at once. The stream is a local variable, and a later stream at
    // the same address would otherwise be mistaken for this body.
    const HeadInBody done = headInBody;
    headInBody = HeadInBody{};
    jobInfoHead *head = done.head;
    // Without IDs to build, the body is freed. On failure a claimed head gets 0 jobs and the
    // shared buffer, so it does not refer to the freed body. This requires that code leaves the
    // head allocated when it fails.
    if (!ok || head == nullptr || done.numJobs == 0) {
        std::free(data);
        if (!ok && head != nullptr) {
            head->numJobs = 0;
            head->jobIds = headJobIdBuf;
        }
        return ok;
    }
    // The body becomes the job-ID buffer; the one it replaces goes.
    std::free(headJobIdBuf);
    headJobIdBuf = buildJobIdsInBody(data, static_cast<std::size_t>(done.numJobs), done.numbersAt,
                                     done.indexesAt);
    // Exactly numJobs, because the body was cut to 8 bytes per ID. A later head with more jobs
    // makes reserveHeadBuffers allocate a new buffer.
    headJobIdCap = done.numJobs;
    head->jobIds = headJobIdBuf;
    return ok;
}

int xdrsize_StrRefTable(const StrRefTable *table) {
    if (table == nullptr)
        return 0;
    // The 8 bytes are the table ID and the entry count; each entry then adds 4 for its string ID
    // to the cost of its text.
    int size = 8;
    for (int i = 0; table->strings != nullptr && i < table->numStrings; i++) {
        size += codecStrCost_(table->strings[i].str) + 4;
    }
    return size;
}

int xdrsize_ReasonMsgConf(const ReasonMsgConf *conf) {
    if (conf == nullptr)
        return 0;
    // Two IDs and a message of 5 characters give 12 + 16 + 4 = 32, as (5 + 1) & ~3 is 4. A null
    // message adds nothing beyond the fixed 12.
    int size = 12 + 8 * conf->reasonIdCnt;
    if (conf->message != nullptr)
        size += static_cast<int>((std::strlen(conf->message) + 1) & ~static_cast<std::size_t>(3));
    return size;
}

int xdrsize_ResourceMsgConf(const ResourceMsgConf *conf) {
    if (conf == nullptr)
        return 0;
    return codecStrCost_(conf->rsrcName) + codecStrCost_(conf->rsrcMsg);
}

// Returns -1 for a null head, unlike the other size functions here, which return 0; a caller that
// adds up sizes has to test for it.
int xdrsize_jobInfoHead(const jobInfoHead *head) {
    if (head == nullptr)
        return -1;
    // The 8 bytes per job are its number and its index, so 3 jobs start at 128 + 24 = 152.
    int size = 128 + 8 * head->numJobs;
    for (int i = 0; head->hostNames != nullptr && i < head->numHosts; i++) {
        size += codecStrExact_(head->hostNames[i]);
    }
    for (int i = 0; i < head->numStrLists; i++) {
        size += codecStrExact_(head->strListNames != nullptr ? head->strListNames[i] : nullptr);
        int n = head->strListCounts != nullptr ? head->strListCounts[i] : 0;
        if (n > 0 && head->strLists != nullptr && head->strLists[i] != nullptr) {
            // Counted per string on top of its exact cost; the 12 bytes per list follow after the
            // loop.
            size += 8 * n;
            for (int j = 0; j < n; j++) {
                size += codecStrExact_(head->strLists[i][j]);
            }
        }
    }
    size += 12 * head->numStrLists;
    size += 4;
    for (int i = 0; head->strRefTable != nullptr && i < head->numStrRefTables; i++) {
        // The extra 4 is for the length that xdr_arrayElement puts before each entry; the separate
        // 4 added ahead of each table is for its count.
        size += xdrsize_StrRefTable(&head->strRefTable[i]) + 4;
    }
    size += 4;
    for (int i = 0; head->reasonMsgConf != nullptr && i < head->numReasonMsgConf; i++) {
        size += xdrsize_ReasonMsgConf(&head->reasonMsgConf[i]) + 4;
    }
    size += 4;
    for (int i = 0; head->rsrcMsgConf != nullptr && i < head->numRsrcMsgConf; i++) {
        // The same test as in codeTables, so entries that are not sent are not counted.
        if (head->rsrcMsgConf[i].rsrcMsg != nullptr)
            size += xdrsize_ResourceMsgConf(&head->rsrcMsgConf[i]) + 4;
    }
    if (head->plan != nullptr) {
        int plan = xdrsize_complex(head->plan, jobInfoPlanInfo);
        // A result of 0 or less from xdrsize_complex is ignored, so it cannot reduce the total.
        if (plan > 0)
            size += plan;
    }
    return size;
}
