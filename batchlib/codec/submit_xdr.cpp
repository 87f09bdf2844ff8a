// The submission request codec, its sub-records, short form, sizes and the
// release of a submission request.
#include "batchlib/codec/submit_xdr.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>

#include "baselib/runtime/block_pool.h"
#include "baselib/runtime/log.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr const char *kName = "xdr_submitReq";
constexpr int kLongLimit = 256;         // a text this long goes to the long-string list
constexpr int kUserGroupLimit = 60;     // the same for userGroup
constexpr unsigned kExcludeFlag = 0x8;  // reserved0 bit announcing step 73

// ---- Caller storage and what the codec put there ----

struct StorageSlot {
    char *submitReq::*member;
    int cap;  // characters; buffers hold cap + 1
};

const StorageSlot kStorage[] = {
    {&submitReq::hostSpec, SUBREQ_HOST_LEN},     {&submitReq::subHomeDir, SUBREQ_PATH_LEN},
    {&submitReq::inFile, SUBREQ_PATH_LEN},       {&submitReq::outFile, SUBREQ_PATH_LEN},
    {&submitReq::errFile, SUBREQ_PATH_LEN},      {&submitReq::inFileSpool, SUBREQ_PATH_LEN},
    {&submitReq::commandSpool, SUBREQ_PATH_LEN}, {&submitReq::chkpntDir, SUBREQ_CHKDIR_LEN},
    {&submitReq::jobFile, SUBREQ_PATH_LEN},      {&submitReq::fromHost, SUBREQ_HOST_LEN},
    {&submitReq::cwd, SUBREQ_PATH_LEN},
};
constexpr int kNumStorage = sizeof kStorage / sizeof kStorage[0];
static_assert(kNumStorage == SUBREQ_NUM_STORAGE);

enum {
    ST_HOSTSPEC,
    ST_SUBHOMEDIR,
    ST_INFILE,
    ST_OUTFILE,
    ST_ERRFILE,
    ST_INFILESPOOL,
    ST_COMMANDSPOOL,
    ST_CHKPNTDIR,
    ST_JOBFILE,
    ST_FROMHOST,
    ST_CWD,
};
static_assert(ST_FROMHOST == SUBREQ_STORAGE_FROMHOST);

// Frees what the codec allocated for the record's storage members and puts
// the caller's storage back (emptied).  A member the caller has pointed
// elsewhere since is left alone.
// True when the codec owns any storage member's value; skip names one
// member the caller asks about separately.
bool ownsStorage(const submitReq *req, int skip = -1) {
    std::uintptr_t any = 0;
    for (int i = 0; i < kNumStorage; i++)
        if (i != skip)
            any |= reinterpret_cast<std::uintptr_t>(req->storageOwned.alloc[i]);
    return any != 0;
}

void restoreStorage(submitReq *req) {
    subReqStorageOwned &owned = req->storageOwned;
    // Mostly the codec owns none of them (an earlier restore cleared the
    // record, and a record of the caller's buffers takes none): nothing to do.
    if (!ownsStorage(req))
        return;
    for (int i = 0; i < kNumStorage; i++) {
        if (owned.alloc[i] == nullptr)
            continue;
        char *&cell = req->*kStorage[i].member;
        if (cell == owned.alloc[i]) {
            poolFree(cell);
            cell = owned.orig[i];
            if (cell != nullptr)
                cell[0] = '\0';
        }
    }
    owned = subReqStorageOwned{};
}

// Gives every storage member an empty buffer: the caller's, or a new one.
bool prepareStorage(submitReq *req) {
    subReqStorageOwned &owned = req->storageOwned;
    bool ok = true;
    for (int i = 0; i < kNumStorage; i++) {
        char *&cell = req->*kStorage[i].member;
        if (cell == nullptr) {
            cell =
                static_cast<char *>(poolCalloc(static_cast<std::size_t>(kStorage[i].cap) + 1, 1));
            if (cell == nullptr) {
                ok = false;
                continue;
            }
            owned.alloc[i] = cell;
        } else {
            cell[0] = '\0';
        }
    }
    return ok;
}

// Whether every storage member has a buffer.
bool hasAllStorage(const submitReq *req) {
    bool all = true;
    for (const StorageSlot &slot : kStorage) all = all && req->*slot.member != nullptr;
    return all;
}

// Makes text (a heap allocation or a record text) the value of storage
// member i; the codec owns it from now on.
void replaceStorage(submitReq *req, int i, char *text) {
    char *&cell = req->*kStorage[i].member;
    subReqStorageOwned &owned = req->storageOwned;
    if (owned.alloc[i] != nullptr && cell == owned.alloc[i])
        poolFree(cell);
    else
        owned.orig[i] = cell;
    owned.alloc[i] = text;
    cell = text;
}

char *submitXdrDupText(const char *text) {
    const char *src = text != nullptr ? text : "";
    std::size_t len = std::strlen(src);
    char *copy = static_cast<char *>(std::malloc(len + 1));
    if (copy != nullptr)
        std::memcpy(copy, src, len + 1);
    return copy;
}

void submitXdrFreeText(char *&text) {
    poolFree(text);
    text = nullptr;
}

void freeTextArray(char **&array, int count) {
    for (int i = 0; array != nullptr && i < count; i++) poolFree(array[i]);
    poolFree(array);
    array = nullptr;
}

// The owned (non-storage) text members of the record, released one by one
// without a table walk.
template <char *submitReq::*...Texts>
struct OwnedTexts {
    static constexpr char *submitReq::*members[] = {Texts...};
    [[gnu::always_inline]] static void release(submitReq *req, const codecTextRelease_ &rel) {
        (rel(req->*Texts), ...);
    }
};
using OwnedTextMembers =
    OwnedTexts<&submitReq::jobName, &submitReq::queue, &submitReq::resReq, &submitReq::dependCond,
               &submitReq::timeEvent, &submitReq::command, &submitReq::preExecCmd,
               &submitReq::mailUser, &submitReq::projectName, &submitReq::loginShell,
               &submitReq::schedHostType, &submitReq::userGroup, &submitReq::exceptList,
               &submitReq::rsvId, &submitReq::extsched, &submitReq::warningAction,
               &submitReq::jobGroup, &submitReq::sla, &submitReq::licenseProject, &submitReq::app,
               &submitReq::apsString, &submitReq::postExecCmd, &submitReq::requeueEValues,
               &submitReq::notifyCmd, &submitReq::jobDescription, &submitReq::flow_id,
               &submitReq::subcwd, &submitReq::outdir, &submitReq::vyqTmpls,
               &submitReq::vyqVmActions, &submitReq::allocHostfilePath, &submitReq::dataGrp>;

// The owned texts and the two byte blocks (record texts of a decode; the
// first one always has a buffer).
[[gnu::always_inline]] inline void releaseOwnedTexts(submitReq *req,
                                                     const codecTextRelease_ &release) {
    OwnedTextMembers::release(req, release);
    release(req->extraData.data);
    req->extraData.len = 0;
    release(req->extraData2.data);
    req->extraData2.len = 0;
}

// Releases every member the record owns, except the storage members.
void releaseOwned(submitReq *req) {
    const codecTextRelease_ release;
    releaseOwnedTexts(req, release);
    // Most records hold none of the lists (and a decode into a record just
    // released finds none of anything): only the counts go.
    if (req->askedHosts == nullptr && req->askedClusters == nullptr &&
        req->excludeUsrGroups == nullptr && req->xf == nullptr && req->stinFile == nullptr &&
        req->requeueExitValues.values == nullptr && req->network.protocols == nullptr &&
        req->submitExt == nullptr && req->allocHosts == nullptr && req->tokens.tokens == nullptr) {
        req->numAskedHosts = req->numAskedClusters = req->numExcludeUsrGroups = 0;
        req->nxf = req->nStinFile = 0;
        req->requeueExitValues.numValues = 0;
        req->tokens.count = 0;
        return;
    }
    freeTextArray(req->askedHosts, req->numAskedHosts);
    req->numAskedHosts = 0;
    freeTextArray(req->askedClusters, req->numAskedClusters);
    req->numAskedClusters = 0;
    freeTextArray(req->excludeUsrGroups, req->numExcludeUsrGroups);
    req->numExcludeUsrGroups = 0;
    for (int i = 0; req->xf != nullptr && i < req->nxf; i++) {
        submitXdrFreeText(req->xf[i].subFn);
        submitXdrFreeText(req->xf[i].execFn);
    }
    poolFree(req->xf);
    req->xf = nullptr;
    req->nxf = 0;
    for (int i = 0; req->stinFile != nullptr && i < req->nStinFile; i++) {
        submitXdrFreeText(req->stinFile[i].host);
        submitXdrFreeText(req->stinFile[i].name);
        submitXdrFreeText(req->stinFile[i].hash);
    }
    poolFree(req->stinFile);
    req->stinFile = nullptr;
    req->nStinFile = 0;
    poolFree(req->requeueExitValues.values);
    req->requeueExitValues.values = nullptr;
    req->requeueExitValues.numValues = 0;
    submitXdrFreeText(req->network.protocols);
    freeIdValueList(&req->submitExt);
    freeAllocHostInfo(&req->allocHosts);
    freeAfsTokens(&req->tokens);
}

// ---- Field codecs ----

bool submitXdrEncText(XDR *xdrs, const char *text, u_int max = UINT32_MAX - 8) {
    char empty[1] = {'\0'};
    char *out = text != nullptr ? const_cast<char *>(text) : empty;
    return xdr_string(xdrs, &out, max);
}

// An owned text: null travels as ""; decode allocates.
bool codeText(XDR *xdrs, char **text) {
    if (xdrs->x_op == XDR_ENCODE)
        return submitXdrEncText(xdrs, *text);
    if (char *t = codecRecordTextInPlace_(xdrs, UINT32_MAX)) {
        *text = t;
        return true;
    }
    *text = nullptr;
    return xdrRecordText_(xdrs, text);
}

// A text whose long values travel in the list under kind.
bool codeLong(XDR *xdrs, char **text, longStrList *list, int kind, int limit) {
    if (xdrs->x_op == XDR_ENCODE) {
        if (*text != nullptr && std::strlen(*text) >= static_cast<std::size_t>(limit)) {
            if (!addLongStr_(list, kind, *text)) {
                logMessage(LOG_ERR, "%s: %s() failed.", kName, "add_VarStringSet");
                return false;
            }
            return submitXdrEncText(xdrs, "");
        }
        return submitXdrEncText(xdrs, *text);
    }
    return codeText(xdrs, text);
}

// A storage member of at most max characters; kind 0 has no long form.
bool codeStore(XDR *xdrs, submitReq *req, int slot, u_int max, longStrList *list, int kind) {
    char *&cell = req->*kStorage[slot].member;
    if (xdrs->x_op == XDR_ENCODE) {
        if (kind != 0)
            return codeLong(xdrs, &cell, list, kind, kLongLimit);
        return submitXdrEncText(xdrs, cell, max);
    }
    return xdrDecodeFixedStr_(xdrs, cell, static_cast<std::size_t>(kStorage[slot].cap) + 1, max);
}

bool codeStrArray(XDR *xdrs, int *count, char ***array) {
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        *array = nullptr;
    if (!xdrInt_(xdrs, count)) {
        logMessage(LOG_ERR, "%s: %s() failed.", kName, "xdr_int");
        return false;
    }
    if (decode) {
        int n = *count;
        *count = 0;
        if (n <= 0)
            return n == 0 || n < 0;
        bool noMem = false;
        *array = codecCallocArray_<char *>(xdrs, n, 4, &noMem);
        if (*array == nullptr) {
            if (noMem)
                logMessage(LOG_ERR, "%s: %s() failed.", kName, "calloc");
            return false;
        }
        for (int i = 0; i < n; i++) {
            if (!xdr_var_string2(xdrs, &(*array)[i]))
                return false;
            *count = i + 1;
        }
        return true;
    }
    for (int i = 0; i < *count; i++)
        if (!submitXdrEncText(xdrs, (*array)[i]))
            return false;
    return true;
}

bool codeBytes(XDR *xdrs, subReqBytes *bytes, bool extraByte) {
    bool decode = xdrs->x_op == XDR_DECODE;
    if (decode)
        bytes->data = nullptr;
    int len = bytes->len;
    if (!decode && (len < 0 || (len > 0 && bytes->data == nullptr)))
        len = 0;
    if (!xdrInt_(xdrs, &len))
        return false;
    if (decode) {
        bytes->len = 0;
        if (len < 0 || static_cast<std::uint32_t>(len) > xdrBytesLeft_(xdrs))
            return false;
        if (len == 0 && !extraByte)
            return true;
        const std::size_t size = static_cast<std::size_t>(len) + (extraByte ? 1 : 0);
        bytes->data = poolRecordText(size);
        if (bytes->data == nullptr)
            return false;
        std::memset(bytes->data, 0, size);
        bytes->len = len;
    }
    return len == 0 || xdr_opaque(xdrs, bytes->data, static_cast<u_int>(len));
}

bool codeRLimits(XDR *xdrs, std::int32_t *limits) {
    int n = ZQV_RLIM_NLIMITS;
    if (!xdrInt_(xdrs, &n))
        return false;
    if (xdrs->x_op != XDR_DECODE) {
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
            if (!xdrInt_(xdrs, &limits[i]))
                return false;
        return true;
    }
    if (n < 0 || !xdrCountFits_(xdrs, static_cast<std::uint32_t>(n), 4))
        return false;
    for (int i = 0; i < n; i++) {
        int value = 0;
        if (!xdrInt_(xdrs, &value))
            return false;
        if (i < ZQV_RLIM_NLIMITS)
            limits[i] = value;
    }
    for (int i = n; i < ZQV_RLIM_NLIMITS; i++) limits[i] = -1;
    return true;
}

// xf elements: the element routine with its context.
bool_t xfElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *ctx) {
    return xdr_xfRequest(xdrs, static_cast<xfRequest *>(elem), hdr, ctx);
}

bool_t stinElem(XDR *xdrs, void *elem, ZQVHeader *hdr, void *) {
    return xdr_stinFileEnt(xdrs, static_cast<stinFile *>(elem), hdr);
}

// Splits "index name" of a transfer long string.
bool splitIndexed(const char *text, int *index, const char **name) {
    char *end = nullptr;
    errno = 0;
    long value = std::strtol(text, &end, 10);
    if (end == text || *end != ' ' || errno != 0 || value < 0 || value > 0x7fffffff)
        return false;
    *index = static_cast<int>(value);
    *name = end + 1;
    return true;
}

// strtoll(p, end, 10) for the usual limit text (blanks, an optional minus
// and at most 18 digits), read without it; anything else goes to strtoll.
long long limitNumber(const char *p, char **end) {
    const char *q = p;
    while (*q == ' ') q++;
    const bool minus = *q == '-';
    if (minus)
        q++;
    long long value = 0;
    int digits = 0;
    while (digits < 18 && *q >= '0' && *q <= '9') {
        value = value * 10 + (*q++ - '0');
        digits++;
    }
    if (digits == 0 || (*q >= '0' && *q <= '9'))
        return std::strtoll(p, end, 10);
    *end = const_cast<char *>(q);
    return minus ? -value : value;
}

// The bound reader's memo of the last limit text read, or null.
submitLimitsMemo *limitsMemo() {
    jobDecodeReader *rd = codecReader_();
    return rd != nullptr ? &rd->limits : nullptr;
}

// Sets the memo's count of leading limits from its values.
void applyKeptLimits(const submitLimitsMemo &memo, std::int64_t *limits) {
    // Mostly a number for every limit: a copy of known size.
    if (memo.count == ZQV_RLIM_NLIMITS)
        std::memcpy(limits, memo.values, sizeof memo.values);
    else
        for (int i = 0; i < memo.count; i++) limits[i] = memo.values[i];
}

// Sets as many leading limits as the text gives numbers.
void parseLimits64(const char *text, std::int64_t *limits) {
    submitLimitsMemo *const memo = limitsMemo();
    if (memo != nullptr && memo->count >= 0 && memo->text == text) {
        applyKeptLimits(*memo, limits);
        return;
    }
    const char *p = text;
    int count = 0;
    for (; count < ZQV_RLIM_NLIMITS; count++) {
        char *end = nullptr;
        long long value = limitNumber(p, &end);
        if (end == p)
            break;
        limits[count] = value;
        p = end;
    }
    if (memo == nullptr)
        return;
    memo->count = -1;
    try {
        memo->text = text;
    } catch (const std::bad_alloc &) {
        return;
    }
    for (int i = 0; i < count; i++) memo->values[i] = limits[i];
    memo->count = count;
}

// Whether len bytes are memo's kept limit text: parseLimits64 of their text
// would then set the kept numbers.
bool isKeptLimitsText(const submitLimitsMemo *memo, const char *bytes, std::uint32_t len) {
    return memo != nullptr && memo->count >= 0 && memo->text.size() == len &&
           std::memcmp(memo->text.data(), bytes, len) == 0;
}

// Applies one received long string to the record; takes the text.
// Extension ids the alternative codec keeps; other unnamed kinds are
// dropped there.
bool altKeepsExt(int kind) {
    static const int kKept[] = {1007, 1012, 1013, 1028, 1036, 1037, 1038, 1040, 1044, 1058, 1070,
                                1071, 1072, 1073, 1078, 1079, 1080, 1081, 1082, 1085, 1088, 1089,
                                1090, 1092, 1103, 1104, 1105, 1106, 1109, 1110, 1111, 1112, 1113};
    for (int k : kKept)
        if (k == kind)
            return true;
    return false;
}

void applyLongStr(submitReq *req, longStrEntry *ent, bool alt) {
    if (alt && ent->kind == SUBREQ_LS_USER_GROUP)
        return;
    char *text = ent->text;
    auto replaceOwned = [&](char *&member) {
        poolFree(member);
        member = text;
        ent->text = nullptr;
    };
    auto replaceStore = [&](int slot) {
        replaceStorage(req, slot, text);
        ent->text = nullptr;
    };
    switch (ent->kind) {
        case SUBREQ_LS_IN_FILE:
            replaceStore(ST_INFILE);
            return;
        case SUBREQ_LS_OUT_FILE:
            replaceStore(ST_OUTFILE);
            return;
        case SUBREQ_LS_ERR_FILE:
            replaceStore(ST_ERRFILE);
            return;
        case SUBREQ_LS_CWD:
            replaceStore(ST_CWD);
            return;
        case SUBREQ_LS_IN_FILE_SPOOL:
            replaceStore(ST_INFILESPOOL);
            return;
        case SUBREQ_LS_COMMAND_SPOOL:
            replaceStore(ST_COMMANDSPOOL);
            return;
        case SUBREQ_LS_COMMAND:
            replaceOwned(req->command);
            return;
        case SUBREQ_LS_JOB_NAME:
            replaceOwned(req->jobName);
            return;
        case SUBREQ_LS_USER_GROUP:
            replaceOwned(req->userGroup);
            return;
        case SUBREQ_LS_JOB_DESC:
            replaceOwned(req->jobDescription);
            return;
        case SUBREQ_LS_XF_SUBFN:
        case SUBREQ_LS_XF_EXECFN: {
            int index = 0;
            const char *name = nullptr;
            if (!splitIndexed(text, &index, &name) || index >= req->nxf || req->xf == nullptr)
                return;
            char *copy = submitXdrDupText(name);
            if (copy == nullptr)
                return;
            char *&member =
                ent->kind == SUBREQ_LS_XF_SUBFN ? req->xf[index].subFn : req->xf[index].execFn;
            poolFree(member);
            member = copy;
            return;
        }
        case SUBREQ_LS_CHKPNT_DIR: {
            char *dir = req->chkpntDir;
            std::strncpy(dir, text, SUBREQ_CHKDIR_LEN);
            dir[SUBREQ_CHKDIR_LEN] = '\0';
            return;
        }
        case SUBREQ_LS_PROJECT: {
            addIdValuePair(&req->submitExt, SUBREQ_LS_PROJECT, text);
            replaceOwned(req->projectName);
            return;
        }
        case SUBREQ_LS_RLIMITS64:
            parseLimits64(text, req->rLimits64);
            return;
        case SUBREQ_LS_PRE_EXEC:
            if (alt) {
                replaceOwned(req->preExecCmd);
                return;
            }
            break;
        default:
            break;
    }
    if (!alt || altKeepsExt(ent->kind))
        addIdValuePair(&req->submitExt, static_cast<unsigned>(ent->kind), text);
}

// The entries encoders add before the list travels.
bool addEncodeExtras(submitReq *req, longStrList *list) {
    if (!addLongStr_(list, SUBREQ_LS_JOB_DESC,
                     req->jobDescription != nullptr ? req->jobDescription : ""))
        return false;
    std::string limits;
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) limits += std::to_string(req->rLimits64[i]) + " ";
    if (!addLongStr_(list, SUBREQ_LS_RLIMITS64, limits.c_str()))
        return false;
    for (int i = 0; req->submitExt != nullptr && i < req->submitExt->count; i++)
        if (!addLongStr_(list, static_cast<int>(req->submitExt->ids[i]), req->submitExt->values[i]))
            return false;
    return true;
}

// Gives an unread optional text its decode default "".
bool defaultText(char *&member) {
    if (member != nullptr)
        return true;
    member = submitXdrDupText("");
    return member != nullptr;
}

bool stepFailed(const char *what) {
    logMessage(LOG_ERR, "%s: %s() failed.", kName, what);
    return false;
}

// Steps 1 to 41; list collects or holds the long strings.  alt selects the
// alternative codec's differences.
bool codeHead(XDR *xdrs, submitReq *r, ZQVHeader *hdr, longStrList *list, bool alt) {
    bool decode = xdrs->x_op == XDR_DECODE;
    bool encode = !decode;
    int v = codecVersion_(hdr);
    auto from = [&](int version) { return encode || v >= version; };
    const char *strLabel = decode ? "XDR_DECODE:xdr_string | xdr_var_string"
                                  : "XDR_ENCODE:xdr_string | xdr_var_string | xdr_longer_string";

    if (!xdrU32_(xdrs, &r->options) || !codeText(xdrs, &r->queue) || !codeText(xdrs, &r->resReq) ||
        !xdrInt_(xdrs, &r->numProcessors))
        return stepFailed("xdr_u_int | xdr_var_string | xdr_int");
    if (!codeStore(xdrs, r, ST_FROMHOST, SUBREQ_HOST_LEN, list, 0) ||
        !codeText(xdrs, &r->dependCond) ||
        !codeLong(xdrs, &r->jobName, list, SUBREQ_LS_JOB_NAME, kLongLimit) ||
        !codeLong(xdrs, &r->command, list, SUBREQ_LS_COMMAND, kLongLimit) ||
        !codeStore(xdrs, r, ST_JOBFILE, SUBREQ_PATH_LEN, list, 0) ||
        !codeStore(xdrs, r, ST_INFILE, SUBREQ_PATH_LEN, list, SUBREQ_LS_IN_FILE) ||
        !codeStore(xdrs, r, ST_OUTFILE, SUBREQ_PATH_LEN, list, SUBREQ_LS_OUT_FILE) ||
        !codeStore(xdrs, r, ST_ERRFILE, SUBREQ_PATH_LEN, list, SUBREQ_LS_ERR_FILE))
        return stepFailed(strLabel);
    bool preOk = alt ? codeLong(xdrs, &r->preExecCmd, list, SUBREQ_LS_PRE_EXEC, SUBREQ_CMD512_LEN)
                     : codeText(xdrs, &r->preExecCmd);
    if (!preOk || !codeStore(xdrs, r, ST_HOSTSPEC, SUBREQ_HOST_LEN, list, 0))
        return stepFailed("xdr_var_string | xdr_string");
    if (!codeStrArray(xdrs, &r->numAskedHosts, &r->askedHosts))
        return false;
    if (alt && encode)
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
            r->rLimits[i] =
                r->rLimits64[i] <= 2147483647 ? static_cast<std::int32_t>(r->rLimits64[i]) : -1;
    if (!codeRLimits(xdrs, r->rLimits) || !xdr_time_t(xdrs, &r->submitTime) ||
        !xdr_time_t(xdrs, &r->beginTime) || !xdr_time_t(xdrs, &r->termTime) ||
        !xdrInt_(xdrs, &r->umask) || !xdrInt_(xdrs, &r->sigValue) ||
        !xdrInt_(xdrs, &r->restartPid) || !xdr_time_t(xdrs, &r->chkpntPeriod))
        return false;
    // Step 24: older peers put the checkpoint directory first.
    bool chkFirst = alt      ? true
                    : decode ? v < 21
                             : (peerProtocolVersion >= 1 && peerProtocolVersion <= 20);
    for (int pass = 0; pass < 2; pass++) {
        bool chk = (pass == 0) == chkFirst;
        bool ok =
            chk ? codeStore(xdrs, r, ST_CHKPNTDIR, SUBREQ_PATH_LEN, list, SUBREQ_LS_CHKPNT_DIR)
                : codeStore(xdrs, r, ST_SUBHOMEDIR, SUBREQ_PATH_LEN, list, 0);
        if (!ok)
            return false;
    }
    if (!codeStore(xdrs, r, ST_CWD, SUBREQ_PATH_LEN, list, SUBREQ_LS_CWD))
        return false;
    // Step 26: transfer files.
    if (decode)
        r->xf = nullptr;
    int nxf = r->nxf;
    if (!xdrInt_(xdrs, &nxf))
        return false;
    if (decode) {
        r->nxf = 0;
        if (nxf > 0) {
            bool noMem = false;
            r->xf = codecCallocArray_<xfRequest>(xdrs, nxf, 20, &noMem);
            if (r->xf == nullptr)
                return false;
            r->nxf = nxf;
        }
    }
    for (int i = 0; i < nxf; i++) {
        xfRequestCtx ctx{i, list};
        if (!xdr_arrayElement(xdrs, &r->xf[i], hdr, xfElem, &ctx))
            return false;
    }
    if (decode)
        r->tokens = afstokens{};
    if (!xdr_afstokens(xdrs, &r->tokens, hdr, nullptr))
        return false;
    if (from(3)) {
        if (!codeText(xdrs, &r->mailUser))
            return false;
        if (alt && encode) {
            std::string cut =
                r->projectName != nullptr ? std::string(r->projectName).substr(0, 59) : "";
            if (!submitXdrEncText(xdrs, cut.c_str()))
                return false;
        } else if (!codeText(xdrs, &r->projectName)) {
            return false;
        }
    }
    if (from(4)) {
        if (!xdrInt_(xdrs, &r->qwioPort) || !xdrInt_(xdrs, &r->maxNumProcessors) ||
            !codeText(xdrs, &r->loginShell) || !codeText(xdrs, &r->schedHostType))
            return false;
    } else {
        r->qwioPort = 0;
        r->maxNumProcessors = r->numProcessors;
    }
    if (from(5)) {
        if (!codeLong(xdrs, &r->timeEvent, list, 0, 0x7fffffff) ||
            !(alt ? codeText(xdrs, &r->userGroup)
                  : codeLong(xdrs, &r->userGroup, list, SUBREQ_LS_USER_GROUP, kUserGroupLimit)) ||
            !codeText(xdrs, &r->exceptList) || !xdrInt_(xdrs, &r->options2))
            return false;
    } else {
        r->options2 = 0;
    }
    if (from(8)) {
        if (!codeStore(xdrs, r, ST_INFILESPOOL, SUBREQ_PATH_LEN, list, SUBREQ_LS_IN_FILE_SPOOL) ||
            !codeStore(xdrs, r, ST_COMMANDSPOOL, SUBREQ_PATH_LEN, list, SUBREQ_LS_COMMAND_SPOOL))
            return stepFailed("xdr_longer_string");
        if (!xdrInt_(xdrs, &r->userPriority))
            return false;
    } else {
        r->userPriority = -1;
    }
    if (from(11) && !codeText(xdrs, &r->rsvId))
        return false;
    return true;
}

// codeTail's options up to the absolute-priority text, with the long-string
// list.
bool tailOptions(XDR *xdrs, submitReq *r, ZQVHeader *hdr, longStrList *list, bool alt) {
    bool decode = xdrs->x_op == XDR_DECODE;
    bool encode = !decode;
    int v = codecVersion_(hdr);
    auto from = [&](int version) { return encode || v >= version; };
    if (alt && decode)
        r->options2 &= ~static_cast<std::int32_t>(ZJQ_SUB2_JOB_GROUP);
    if (from(13)) {
        if ((!alt && (!codeText(xdrs, &r->jobGroup) || !codeText(xdrs, &r->sla))) ||
            !codeText(xdrs, &r->extsched) || !codeText(xdrs, &r->warningAction) ||
            !xdrInt_(xdrs, &r->warningTimePeriod))
            return false;
    } else {
        r->warningTimePeriod = -1;
    }
    if (from(14) && !codeText(xdrs, &r->licenseProject))
        return false;
    if (decode)
        for (auto &l : r->rLimits64) l = -1;
    if (from(17)) {
        if ((!alt && !codeBytes(xdrs, &r->extraData, true)) || !xdrInt_(xdrs, &r->options3))
            return false;
        if ((!alt || (r->options3 & ZJQ_SUB3_APP) != 0) && !codeText(xdrs, &r->app))
            return false;
        if (encode && v >= 23 && !addEncodeExtras(r, list))
            return stepFailed("add_VarStringSet");
        if (!xdr_longStrList(xdrs, list))
            return false;
        if (decode)
            for (int i = 0; i < list->count && i < MAX_LONG_STRS; i++)
                applyLongStr(r, &list->entries[i], alt);
        if (alt && decode)
            for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
                if (r->rLimits64[i] < 0)
                    r->rLimits64[i] = r->rLimits[i];
    } else {
        r->options3 = 0;
    }
    if (decode && v < 23) {
        submitXdrFreeText(r->jobDescription);
        r->options3 &= ~static_cast<std::int32_t>(ZJQ_SUB_JOB_DESCRIPTION);
    }
    return alt || !from(18) || codeText(xdrs, &r->apsString);
}

// codeTail's post-execution command, run-time estimate and requeue values
// (the second long-string list of the other form).
bool tailPostExec(XDR *xdrs, submitReq *r, ZQVHeader *hdr, bool alt) {
    bool decode = xdrs->x_op == XDR_DECODE;
    bool encode = !decode;
    int v = codecVersion_(hdr);
    auto from = [&](int version) { return encode || v >= version; };
    longStrList list2{};
    struct ListGuard {
        longStrList *l;
        ~ListGuard() { freeLongStrList(l); }
    } guard{&list2};
    if (from(19)) {
        if (!alt) {
            if (!codeText(xdrs, &r->postExecCmd) || !xdrInt_(xdrs, &r->runtimeEstimation))
                return false;
        } else {
            if ((r->options3 & ZJQ_SUB3_POST_EXEC) != 0 &&
                !codeLong(xdrs, &r->postExecCmd, &list2, SUBREQ_LS_POST_EXEC, SUBREQ_CMD512_LEN))
                return false;
            if ((r->options3 & ZJQ_SUB3_RUNTIME_ESTIMATION) != 0) {
                if (!xdrInt_(xdrs, &r->runtimeEstimation))
                    return false;
            } else if (decode) {
                r->runtimeEstimation = -1;
            }
        }
    } else {
        r->runtimeEstimation = -1;
    }
    if (from(20)) {
        if (!codeText(xdrs, &r->requeueEValues) || !xdr_requeue(xdrs, &r->requeueExitValues, hdr) ||
            !xdrInt_(xdrs, &r->initChkpntPeriod))
            return false;
        if (!alt || (r->options3 & ZJQ_SUB3_MIG) != 0) {
            if (!xdrInt_(xdrs, &r->migThreshold))
                return false;
        } else if (decode) {
            r->migThreshold = -1;
        }
    } else {
        r->requeueExitValues = {};
        r->initChkpntPeriod = 0;
        r->migThreshold = -1;
    }
    if (alt && from(21)) {
        if (!xdr_longStrList(xdrs, &list2))
            return false;
        for (int i = 0; decode && i < list2.count && i < MAX_LONG_STRS; i++)
            if (list2.entries[i].kind == SUBREQ_LS_POST_EXEC) {
                poolFree(r->postExecCmd);
                r->postExecCmd = list2.entries[i].text;
                list2.entries[i].text = nullptr;
            }
    }
    return true;
}

// codeTail from the notify command to the network request.
bool tailClusters(XDR *xdrs, submitReq *r, ZQVHeader *hdr, bool alt) {
    bool decode = xdrs->x_op == XDR_DECODE;
    bool encode = !decode;
    int v = codecVersion_(hdr);
    auto from = [&](int version) { return encode || v >= version; };
    if (from(21)) {
        if (!codeText(xdrs, &r->notifyCmd))
            return false;
    } else {
        r->options3 &= ~static_cast<std::int32_t>(ZJQ_SUB3_RESIZE_NOTIFY_CMD);
    }
    if (from(25)) {
        if (!xdrInt_(xdrs, &r->options4))
            return false;
    } else {
        r->options4 = 0;
    }
    if (from(26)) {
        if ((!alt && (!codeStrArray(xdrs, &r->numAskedClusters, &r->askedClusters) ||
                      !codeText(xdrs, &r->flow_id))) ||
            !codeBytes(xdrs, &r->extraData2, false) || !codeText(xdrs, &r->subcwd) ||
            !codeText(xdrs, &r->outdir) || !codeText(xdrs, &r->vyqTmpls) ||
            !codeText(xdrs, &r->vyqVmActions))
            return false;
    } else if ((r->subcwd = submitXdrDupText(r->cwd)) == nullptr) {
        return false;
    }
    if (from(27)) {
        if (!xdr_submitReqTextRec(xdrs, &r->network, hdr))
            return false;
    } else {
        r->network = submitNetworkAlloc{};
    }
    return true;
}

// codeTail's host file, stage-in files and data group (version 30 on).
bool tailDataFiles(XDR *xdrs, submitReq *r, ZQVHeader *hdr, bool alt) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    if (decode && codecVersion_(hdr) < 30)
        return true;
    if (!alt && !codeText(xdrs, &r->allocHostfilePath))
        return false;
    if (decode)
        r->allocHosts = nullptr;
    if (!alt && !xdr_arrayElement(xdrs, &r->allocHosts, hdr, xdr_hostFileInfo)) {
        logMessage(LOG_ERR, "%s: %s() failed, %s.", kName, "xdr_arrayElement", "xdr_allocHostInfo");
        return false;
    }
    if (decode)
        r->stinFile = nullptr;
    int n = r->nStinFile;
    if (!xdrInt_(xdrs, &n))
        return false;
    if (decode) {
        r->nStinFile = 0;
        if (n > 0) {
            bool noMem = false;
            // A data file takes at least 28 bytes: its length word,
            // three empty texts, the 64-bit size and the time.
            r->stinFile = codecCallocArray_<::stinFile>(xdrs, n, 28, &noMem);
            if (r->stinFile == nullptr) {
                if (noMem)
                    zjqerrno = ZJQE_NO_MEM;
                return false;
            }
            r->nStinFile = n;
        }
    }
    for (int i = 0; i < n; i++)
        if (!xdr_arrayElement(xdrs, &r->stinFile[i], hdr, stinElem, nullptr))
            return false;
    if (decode)
        r->dataGrp = nullptr;
    if (!codeText(xdrs, &r->dataGrp))
        return false;
    return true;
}

// codeTail's excluded user groups and the default texts of a decode.
bool tailClose(XDR *xdrs, submitReq *r, ZQVHeader *hdr, bool alt) {
    const bool decode = xdrs->x_op == XDR_DECODE;
    const bool encode = !decode;
    const int v = codecVersion_(hdr);
    if (encode && !alt)
        codecMarkFlagField_(hdr, kExcludeFlag);
    if (alt) {
    } else if ((encode && v >= 34) || (decode && codecHasFlagField_(hdr, kExcludeFlag))) {
        if (!codeStrArray(xdrs, &r->numExcludeUsrGroups, &r->excludeUsrGroups))
            return false;
    }
    if (decode) {
        for (auto m : OwnedTextMembers::members)
            if (m != &submitReq::subcwd && !defaultText(r->*m))
                return false;
        if (!defaultText(r->subcwd))
            return false;
    }
    return true;
}

// Steps 42 to 73.
bool codeTail(XDR *xdrs, submitReq *r, ZQVHeader *hdr, longStrList *list, bool alt) {
    return tailOptions(xdrs, r, hdr, list, alt) && tailPostExec(xdrs, r, hdr, alt) &&
           tailClusters(xdrs, r, hdr, alt) && tailDataFiles(xdrs, r, hdr, alt) &&
           tailClose(xdrs, r, hdr, alt);
}

bool codeSteps(XDR *xdrs, submitReq *r, ZQVHeader *hdr, longStrList *list) {
    return codeHead(xdrs, r, hdr, list, false) && codeTail(xdrs, r, hdr, list, false);
}

// ---- One pass over a memory stream ----
//
// The usual submission of a master of version 34 or later, read from a
// memory stream in one pass: the fields of the steps above in their order,
// with the same values and the same kinds of storage, but without a call
// and a check of the stream per field.  Anything it does not take (a name
// list, a transfer entry, a token, a requeue value, host-file entries, a
// storage text too long for its buffer, a text or block that is not whole
// in the stream, a failure of any kind) gives the record back to the steps
// above, which decode it from its first byte.
using SubmitWireCursor = codecRunCursor_;

// A count of a list the one pass does not take: only none (0 or less) is
// read here.
[[gnu::always_inline]] inline bool onePassNoList(SubmitWireCursor &c, std::int32_t *count) {
    const char *f = c.fixed(4);
    if (f == nullptr || codecInt_(f, 0) > 0)
        return false;
    *count = 0;
    return true;
}

[[gnu::always_inline]] inline bool onePassStore(SubmitWireCursor &c, submitReq *r, int slot,
                                                std::uint32_t max) {
    return c.store(r->*kStorage[slot].member, static_cast<std::size_t>(kStorage[slot].cap) + 1,
                   max);
}

// Storage members in a row, each read as onePassStore reads it with the
// one pass's bound (a host's or a path's length).  When all are empty they
// go at once.
// Every storage member has a buffer here (xdr_submitReq readies them first).
template <int... Slots>
[[gnu::always_inline]] inline bool onePassStores(SubmitWireCursor &c, submitReq *r) {
    if (c.emptyTexts<sizeof...(Slots)>()) {
        (((r->*kStorage[Slots].member)[0] = '\0'), ...);
        return true;
    }
    return (onePassStore(
                c, r, Slots,
                Slots == ST_HOSTSPEC || Slots == ST_FROMHOST ? SUBREQ_HOST_LEN : SUBREQ_PATH_LEN) &&
            ...);
}

// The 64-bit limits before the long strings set them: none set.
constexpr std::int64_t kNoLimits64[ZQV_RLIM_NLIMITS] = {-1, -1, -1, -1, -1, -1,
                                                        -1, -1, -1, -1, -1, -1};

// One long string of a one-pass decode applied as it is read, after
// those before it: in the order the steps apply them once the list is
// read whole.  A record the pass fails on is released and read again by
// the steps, so what an entry applied before the failure is given back
// there.  *limitsSet tells whether rLimits64 holds the unset values or
// later ones; the entry's text is taken or given back.
[[gnu::always_inline]] inline void onePassApplyLong(submitReq *r, longStrEntry *e,
                                                    bool *limitsSet) {
    if (e->kind == SUBREQ_LS_RLIMITS64) {
        if (!*limitsSet)
            std::memcpy(r->rLimits64, kNoLimits64, sizeof kNoLimits64);
        *limitsSet = true;
    } else if (e->kind == SUBREQ_LS_JOB_DESC) {
        // Sent with every record: applyLongStr's replacement, inline.
        poolFree(r->jobDescription);
        r->jobDescription = e->text;
        return;
    }
    applyLongStr(r, e, false);
    poolFree(e->text);
}

// The steps of codeHead for a decode at version 34 or later. The
// fixed-size fields between two texts are checked as one run.
[[gnu::always_inline]] inline bool onePassHead(SubmitWireCursor &c, submitReq *r) {
    const char *f;
    if ((f = c.fixed(4)) == nullptr)
        return false;
    r->options = codecWord_(f, 0);
    if (!c.text(&r->queue) || !c.text(&r->resReq) || (f = c.fixed(4)) == nullptr)
        return false;
    r->numProcessors = codecInt_(f, 0);
    if (!onePassStore(c, r, ST_FROMHOST, SUBREQ_HOST_LEN) || !c.text(&r->dependCond) ||
        !c.text(&r->jobName) || !c.text(&r->command) ||
        !onePassStores<ST_JOBFILE, ST_INFILE, ST_OUTFILE, ST_ERRFILE>(c, r) ||
        !c.text(&r->preExecCmd) || !onePassStore(c, r, ST_HOSTSPEC, SUBREQ_HOST_LEN))
        return false;
    // No asked hosts, then the limits: as many as sent, the missing ones -1;
    // then the times and numbers up to the checkpoint period.
    r->askedHosts = nullptr;
    if ((f = c.fixed(8)) == nullptr || codecInt_(f, 0) > 0)
        return false;
    r->numAskedHosts = 0;
    const std::int32_t nLimits = codecInt_(f, 1);
    if (nLimits < 0 || std::uint64_t{static_cast<std::uint32_t>(nLimits)} * 4 + 28 > c.left())
        return false;
    f = c.fixed(static_cast<std::uint32_t>(nLimits) * 4 + 28);
    if (nLimits >= ZQV_RLIM_NLIMITS) {
        codecInts_<ZQV_RLIM_NLIMITS>(r->rLimits, f);
    } else {
        for (int i = 0; i < ZQV_RLIM_NLIMITS; i++)
            r->rLimits[i] = i < nLimits ? codecInt_(f, i) : -1;
    }
    f += 4 * nLimits;
    r->submitTime = codecTime_(f, 0);
    r->beginTime = codecTime_(f, 1);
    r->termTime = codecTime_(f, 2);
    r->umask = codecInt_(f, 3);
    r->sigValue = codecInt_(f, 4);
    r->restartPid = codecInt_(f, 5);
    r->chkpntPeriod = codecTime_(f, 6);
    if (!onePassStores<ST_SUBHOMEDIR, ST_CHKPNTDIR>(c, r) ||
        !onePassStore(c, r, ST_CWD, SUBREQ_PATH_LEN))
        return false;
    // No transfer files, no tokens.
    r->xf = nullptr;
    if ((f = c.fixed(8)) == nullptr || codecInt_(f, 0) > 0 || codecWord_(f, 1) != 0)
        return false;
    r->nxf = 0;
    r->tokens = afstokens{};
    if (!c.text(&r->mailUser) || !c.text(&r->projectName) || (f = c.fixed(8)) == nullptr)
        return false;
    r->qwioPort = codecInt_(f, 0);
    r->maxNumProcessors = codecInt_(f, 1);
    if (!c.texts(&r->loginShell, &r->schedHostType, &r->timeEvent, &r->userGroup, &r->exceptList) ||
        (f = c.fixed(4)) == nullptr)
        return false;
    r->options2 = codecInt_(f, 0);
    if (!onePassStores<ST_INFILESPOOL, ST_COMMANDSPOOL>(c, r) || (f = c.fixed(4)) == nullptr)
        return false;
    r->userPriority = codecInt_(f, 0);
    return true;
}

// codeTail's first steps in one pass: the texts from the reservation ID,
// the first data block, the third options word and the application.
[[gnu::always_inline]] inline bool onePassOptions(SubmitWireCursor &c, submitReq *r) {
    const char *f;
    if (!c.texts(&r->rsvId, &r->jobGroup, &r->sla, &r->extsched, &r->warningAction) ||
        (f = c.fixed(4)) == nullptr)
        return false;
    r->warningTimePeriod = codecInt_(f, 0);
    if (!c.text(&r->licenseProject))
        return false;
    // The first block always gets a buffer, one byte longer than its data.
    r->extraData.data = nullptr;
    r->extraData.len = 0;
    std::int32_t n;
    if ((f = c.fixed(4)) == nullptr || (n = codecInt_(f, 0)) < 0 ||
        static_cast<std::uint32_t>(n) > c.left())
        return false;
    r->extraData.data = c.take(static_cast<std::size_t>(n) + 1);
    if (r->extraData.data == nullptr)
        return false;
    r->extraData.len = n;
    if (n == 0) {
        r->extraData.data[0] = '\0';
    } else {
        std::memset(r->extraData.data, 0, static_cast<std::size_t>(n) + 1);
        if (!c.opaque(r->extraData.data, static_cast<std::uint32_t>(n)))
            return false;
    }
    if ((f = c.fixed(4)) == nullptr)
        return false;
    r->options3 = codecInt_(f, 0);
    return c.text(&r->app);
}

// The long-string list in one pass, each entry applied as it is read; the
// limits no entry sets are -1.
[[gnu::always_inline]] inline bool onePassLongStrs(SubmitWireCursor &c, submitReq *r) {
    const char *f;
    std::int32_t n;
    if ((f = c.fixed(4)) == nullptr || (n = codecInt_(f, 0)) < 0 || n > MAX_LONG_STRS ||
        std::uint64_t{static_cast<std::uint32_t>(n)} * 8 > c.left())
        return false;
    const submitLimitsMemo *const memo = limitsMemo();
    bool limitsTaken = false, limitsSet = false;
    for (int i = 0; i < n; i++) {
        if ((f = c.fixed(4)) == nullptr)
            return false;
        longStrEntry e{codecInt_(f, 0), nullptr};
        // A limit text that is the kept one sets the kept numbers without
        // being taken; they stay those of the bytes matched only until a
        // limit text of this record is parsed: after one is taken, none is
        // matched.
        const char *bytes;
        std::uint32_t len;
        if (e.kind == SUBREQ_LS_RLIMITS64 && !limitsTaken &&
            c.peekText(&bytes, &len, UINT32_MAX - 4) && isKeptLimitsText(memo, bytes, len)) {
            c.skipText(len);
            // The unset values only where the kept numbers leave some.
            if (!limitsSet && memo->count != ZQV_RLIM_NLIMITS)
                std::memcpy(r->rLimits64, kNoLimits64, sizeof kNoLimits64);
            limitsSet = true;
            applyKeptLimits(*memo, r->rLimits64);
            continue;
        }
        limitsTaken = limitsTaken || e.kind == SUBREQ_LS_RLIMITS64;
        if (!c.text(&e.text, UINT32_MAX - 4)) {
            poolFree(e.text);
            return false;
        }
        onePassApplyLong(r, &e, &limitsSet);
    }
    if (!limitsSet)
        std::memcpy(r->rLimits64, kNoLimits64, sizeof kNoLimits64);
    return true;
}

// The rest of codeTail in one pass, from the absolute-priority text to the
// excluded user groups.
[[gnu::always_inline]] inline bool onePassLast(SubmitWireCursor &c, submitReq *r, ZQVHeader *hdr) {
    const char *f;
    std::int32_t n;
    if (!c.texts(&r->apsString, &r->postExecCmd) || (f = c.fixed(4)) == nullptr)
        return false;
    r->runtimeEstimation = codecInt_(f, 0);
    // No requeue values.
    if (!c.text(&r->requeueEValues) || (f = c.fixed(12)) == nullptr || codecWord_(f, 0) != 0)
        return false;
    r->requeueExitValues = {};
    r->initChkpntPeriod = codecInt_(f, 1);
    r->migThreshold = codecInt_(f, 2);
    // No asked clusters.
    if (!c.text(&r->notifyCmd) || (f = c.fixed(8)) == nullptr || codecInt_(f, 1) > 0)
        return false;
    r->options4 = codecInt_(f, 0);
    r->askedClusters = nullptr;
    r->numAskedClusters = 0;
    if (!c.text(&r->flow_id))
        return false;
    // The second block: no buffer when empty.
    r->extraData2.data = nullptr;
    r->extraData2.len = 0;
    if ((f = c.fixed(4)) == nullptr || (n = codecInt_(f, 0)) < 0 ||
        static_cast<std::uint32_t>(n) > c.left())
        return false;
    if (n > 0) {
        r->extraData2.data = c.take(static_cast<std::size_t>(n));
        if (r->extraData2.data == nullptr)
            return false;
        std::memset(r->extraData2.data, 0, static_cast<std::size_t>(n));
        r->extraData2.len = n;
        if (!c.opaque(r->extraData2.data, static_cast<std::uint32_t>(n)))
            return false;
    }
    if (!c.texts(&r->subcwd, &r->outdir, &r->vyqTmpls, &r->vyqVmActions) ||
        (f = c.fixed(12)) == nullptr)
        return false;
    r->network.protocols = nullptr;
    r->network.options = codecInt_(f, 0);
    r->network.nInstance = codecInt_(f, 1);
    r->network.nProtocol = codecInt_(f, 2);
    if ((r->network.nProtocol > 0 && !c.text(&r->network.protocols)) ||
        !c.text(&r->allocHostfilePath))
        return false;
    // The host file: an element of one count word, no hosts; no stage-in
    // files.
    r->allocHosts = nullptr;
    r->stinFile = nullptr;
    if ((f = c.fixed(12)) == nullptr || codecWord_(f, 0) != 8 || codecInt_(f, 1) > 0 ||
        codecInt_(f, 2) > 0)
        return false;
    r->nStinFile = 0;
    if (!c.text(&r->dataGrp))
        return false;
    r->excludeUsrGroups = nullptr;
    r->numExcludeUsrGroups = 0;
    if (codecHasFlagField_(hdr, kExcludeFlag) && !onePassNoList(c, &r->numExcludeUsrGroups))
        return false;
    return r->jobDescription != nullptr || defaultText(r->jobDescription);
}

// The steps of codeHead and codeTail for a decode at version 34 or later.
[[gnu::always_inline]] inline bool onePassSteps(SubmitWireCursor &c, submitReq *r, ZQVHeader *hdr) {
    return onePassHead(c, r) && onePassOptions(c, r) && onePassLongStrs(c, r) &&
           onePassLast(c, r, hdr);
}

// The one pass over a record the decode has just readied; false (the
// record and the stream to be readied again) when it does not take it.
bool onePassDecode(XDR *xdrs, submitReq *r, ZQVHeader *hdr) {
    if (codecVersion_(hdr) < 34 || !xdrIsMemDecode_(xdrs))
        return false;
    SubmitWireCursor c(xdrs);
    const bool ok = onePassSteps(c, r, hdr);
    if (ok)
        c.commit(xdrs);
    return ok;
}

}  // namespace

bool_t xdr_xfRequest(XDR *xdrs, xfRequest *xf, ZQVHeader *hdr, void *ctx) {
    if (xdrs == nullptr || xf == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        submitXdrFreeText(xf->subFn);
        submitXdrFreeText(xf->execFn);
        return TRUE;
    }
    auto *c = static_cast<xfRequestCtx *>(ctx);
    longStrList own{};
    bool ok = true;
    if (xdrs->x_op == XDR_ENCODE) {
        char *names[2] = {xf->subFn, xf->execFn};
        for (int k = 0; ok && k < 2; k++) {
            if (names[k] != nullptr && std::strlen(names[k]) >= kLongLimit) {
                if (c == nullptr || c->list == nullptr)
                    return FALSE;
                std::string text = std::to_string(c->index) + " " + names[k];
                if (!addLongStr_(c->list, k == 0 ? SUBREQ_LS_XF_SUBFN : SUBREQ_LS_XF_EXECFN,
                                 text.c_str())) {
                    logMessage(LOG_ERR, "%s: %s() failed.", kName, "add_VarStringSet");
                    return FALSE;
                }
                ok = submitXdrEncText(xdrs, "", kLongLimit);
            } else {
                ok = submitXdrEncText(xdrs, names[k], kLongLimit);
            }
        }
        ok = ok && xdrU32_(xdrs, &xf->options);
        if (ok && codecVersion_(hdr) >= 17)
            ok = xdr_longStrList(xdrs, &own);
        return ok ? TRUE : FALSE;
    }
    xf->subFn = xf->execFn = nullptr;
    ok = xdrStrMax_(xdrs, &xf->subFn, kLongLimit) && xdrStrMax_(xdrs, &xf->execFn, kLongLimit) &&
         xdrU32_(xdrs, &xf->options);
    if (ok && codecVersion_(hdr) >= 17) {
        ok = xdr_longStrList(xdrs, &own);
        for (int i = 0; ok && i < own.count && i < MAX_LONG_STRS; i++) {
            char **member = own.entries[i].kind == SUBREQ_LS_XF_SUBFN    ? &xf->subFn
                            : own.entries[i].kind == SUBREQ_LS_XF_EXECFN ? &xf->execFn
                                                                         : nullptr;
            if (member != nullptr) {
                poolFree(*member);
                *member = own.entries[i].text;
                own.entries[i].text = nullptr;
            }
        }
    }
    freeLongStrList(&own);
    return ok ? TRUE : FALSE;
}

bool_t xdr_submitReqTextRec(XDR *xdrs, submitNetworkAlloc *net, ZQVHeader *) {
    if (xdrs == nullptr || net == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        submitXdrFreeText(net->protocols);
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE)
        net->protocols = nullptr;
    if (!xdrInt_(xdrs, &net->options) || !xdrInt_(xdrs, &net->nInstance) ||
        !xdrInt_(xdrs, &net->nProtocol))
        return FALSE;
    if (net->nProtocol > 0)
        return codeText(xdrs, &net->protocols) ? TRUE : FALSE;
    return TRUE;
}

bool_t xdr_stinFileEnt(XDR *xdrs, stinFile *ent, ZQVHeader *) {
    if (xdrs == nullptr || ent == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        submitXdrFreeText(ent->host);
        submitXdrFreeText(ent->name);
        submitXdrFreeText(ent->hash);
        return TRUE;
    }
    time_t mtime = static_cast<time_t>(ent->modifyTime);
    bool ok = codeText(xdrs, &ent->host) && codeText(xdrs, &ent->name) &&
              codeText(xdrs, &ent->hash) && xdr_int64Pair(xdrs, &ent->size) &&
              xdr_time_t(xdrs, &mtime);
    ent->modifyTime = mtime;
    return ok ? TRUE : FALSE;
}

bool_t xdrSubmitReqDecode_(XDR *xdrs, submitReq *req, ZQVHeader *hdr, bool *onePass) {
    *onePass = false;
    if (xdrs == nullptr || req == nullptr || hdr == nullptr || xdrs->x_op != XDR_DECODE)
        return FALSE;
    // What an earlier decode left is released (unless the free mode
    // released it last); everything else starts empty.
    if (!req->storageOwned.released) {
        releaseOwned(req);
        restoreStorage(req);
    }
    req->storageOwned.released = false;
    // The one pass writes every storage member whole: into the caller's
    // buffers, when it gave them all, it goes without readying them.
    bool prepared = false, ok = true;
    if (!hasAllStorage(req)) {
        ok = prepareStorage(req);
        prepared = true;
    }
    const jobDecodeReader *rd = codecReader_();
    const bool tryOnePass = rd == nullptr || rd->submitOnePass;
    if (ok && tryOnePass && onePassDecode(xdrs, req, hdr)) {
        *onePass = true;
        return TRUE;
    }
    if (ok && tryOnePass && codecVersion_(hdr) >= 34) {
        // What the one pass left goes; the steps start again.
        releaseOwned(req);
        restoreStorage(req);
        prepared = false;
    }
    if (ok && !prepared)
        ok = prepareStorage(req);
    if (!ok)
        zjqerrno = ZJQE_NO_MEM;
    longStrList list{};
    ok = ok && codeSteps(xdrs, req, hdr, &list);
    freeLongStrList(&list);
    if (!ok) {
        releaseOwned(req);
        restoreStorage(req);
    }
    return ok ? TRUE : FALSE;
}

void submitReqReleaseOnePass_(submitReq *req) {
    // The one pass left every list, transfer entry, stage-in entry,
    // requeue value, host file and token empty: only its texts, blocks,
    // long-string pairs and storage can hold anything.
    const codecTextRelease_ release;
    releaseOwnedTexts(req, release);
    release(req->network.protocols);
    if (req->submitExt != nullptr)
        freeIdValueList(&req->submitExt);
    restoreStorage(req);
    req->storageOwned.released = true;
}

bool_t xdr_submitReq(XDR *xdrs, submitReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseOwned(req);
        restoreStorage(req);
        req->storageOwned.released = true;
        return TRUE;
    }
    if (xdrs->x_op == XDR_DECODE) {
        bool onePass = false;
        return xdrSubmitReqDecode_(xdrs, req, hdr, &onePass);
    }
    longStrList list{};
    const bool ok = codeSteps(xdrs, req, hdr, &list);
    freeLongStrList(&list);
    return ok ? TRUE : FALSE;
}

bool_t xdr_submitReqShort(XDR *xdrs, submitReq *req, ZQVHeader *) {
    if (xdrs == nullptr || req == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_ENCODE)
        return submitXdrEncText(xdrs, req->jobName) && submitXdrEncText(xdrs, req->queue) &&
                       submitXdrEncText(xdrs, req->fromHost) && xdr_time_t(xdrs, &req->submitTime)
                   ? TRUE
                   : FALSE;
    {
        // Mostly record texts of the open arena: a range check each.
        const codecTextRelease_ release;
        release(req->jobName);
        release(req->queue);
    }
    // fromHost goes back to the caller's storage when the codec filled it.
    restoreStorage(req);
    if (xdrs->x_op == XDR_FREE)
        return TRUE;
    if (submitReqShortOnePass_(xdrs, req))
        return TRUE;
    char *host = nullptr;
    bool ok = xdrRecordText_(xdrs, &req->jobName) && xdrRecordText_(xdrs, &req->queue) &&
              xdrRecordText_(xdrs, &host);
    if (host != nullptr)
        replaceStorage(req, ST_FROMHOST, host);
    ok = ok && xdr_time_t(xdrs, &req->submitTime);
    if (!ok) {
        submitXdrFreeText(req->jobName);
        submitXdrFreeText(req->queue);
        restoreStorage(req);
    }
    return ok ? TRUE : FALSE;
}

bool submitReqShortOnePass_(XDR *xdrs, submitReq *req) {
    if (!xdrIsMemDecode_(xdrs) || !submitReqShortTakes_(req))
        return false;
    char *name = nullptr;
    char *queue = nullptr;
    char *from = nullptr;
    time_t when = 0;
    bool taken;
    {
        // The arena's free bytes stay in the cursor for the three texts.
        codecRunCursor_ c(xdrs);
        taken = c.text(&name) && c.text(&queue) && c.text(&from) && c.time(&when);
        if (taken)
            c.commit(xdrs);
    }
    if (taken) {
        submitReqShortPut_(req, name, queue, from, when);
        return true;
    }
    // What the pass took goes again.
    poolFree(name);
    poolFree(queue);
    poolFree(from);
    return false;
}

bool submitReqShortRelease_(submitReq *req) {
    if (ownsStorage(req, ST_FROMHOST))
        return false;
    const codecTextRelease_ release;
    release(req->jobName);
    release(req->queue);
    subReqStorageOwned &owned = req->storageOwned;
    char *own = owned.alloc[ST_FROMHOST];
    if (own == nullptr)
        return true;
    // As restoreStorage puts fromHost back.
    if (req->fromHost == own) {
        release(req->fromHost);
        req->fromHost = owned.orig[ST_FROMHOST];
        if (req->fromHost != nullptr)
            req->fromHost[0] = '\0';
    }
    owned = subReqStorageOwned{};
    return true;
}

int xdrsize_submitReqExtra(const submitReq *req) {
    int size = 1288;
    if (req == nullptr)
        return size;
    for (const char *t : {req->cwd, req->inFile, req->errFile, req->outFile})
        if (t != nullptr && std::strlen(t) >= 255)
            size += codecStrCost_(t);
    return size;
}

int xdrsize_submitReqTextRec(const submitNetworkAlloc *net) {
    return 12 + codecStrCost_(net != nullptr ? net->protocols : nullptr);
}

void clearSubmitReq(submitReq *req) {
    if (req == nullptr)
        return;
    releaseOwned(req);
    restoreStorage(req);
    for (const auto &slot : kStorage) submitXdrFreeText(req->*slot.member);
}

bool_t xdr_submitReqAltHead(XDR *xdrs, submitReq *req, ZQVHeader *hdr, longStrList *list) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr || list == nullptr)
        return FALSE;
    return codeHead(xdrs, req, hdr, list, true) ? TRUE : FALSE;
}

bool_t xdr_submitReqAltTail(XDR *xdrs, submitReq *req, ZQVHeader *hdr, longStrList *list) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr || list == nullptr)
        return FALSE;
    return codeTail(xdrs, req, hdr, list, true) ? TRUE : FALSE;
}

bool_t xdr_submitReqAlt(XDR *xdrs, submitReq *req, ZQVHeader *hdr) {
    if (xdrs == nullptr || req == nullptr || hdr == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        releaseOwned(req);
        restoreStorage(req);
        return TRUE;
    }
    longStrList list{};
    bool decode = xdrs->x_op == XDR_DECODE;
    bool ok = true;
    if (decode) {
        releaseOwned(req);
        restoreStorage(req);
        ok = prepareStorage(req);
    }
    ok = ok && xdr_submitReqAltHead(xdrs, req, hdr, &list) &&
         xdr_submitReqAltTail(xdrs, req, hdr, &list);
    if (!ok && decode) {
        releaseOwned(req);
        restoreStorage(req);
    }
    freeLongStrList(&list);
    return ok ? TRUE : FALSE;
}
