// Pack submission.
#include "batchlib/submit/pack_submit.h"

#include <rpc/xdr.h>
#include <strings.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/linked_list.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/header.h"
#include "batchlib/client/host_lists.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/arm_glue.h"
#include "batchlib/submit/env_option.h"
#include "batchlib/submit/job_file.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/spool_files.h"
#include "batchlib/submit/submit_common.h"
#include "batchlib/submit/submit_driver.h"
#include "batchlib/submit/submit_host.h"
#include "batchlib/submit/submit_send.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_env.h"
#include "batchlib/submit/xvet_modify.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"
#include "winlib/qwz_errno.h"

int *packJobErrors = nullptr;
int *packJobHostIndex = nullptr;

namespace {

// The authentication data of the pack: obtained for the first prepared job
// and kept for every later job and call of the process.
zqvAuth gPackAuth{};
bool gPackAuthObtained = false;

// The environment snapshot of the running zjq_submitPack call, or null.
hTab *gPackEnvSnapshot = nullptr;

// Spooled files of a job that the clean-up removes when the job was not
// submitted: the input file and the command file, each null when none.
struct packSpooled {
    char *paths[2];
};

// The answer to a job that only asked for its requirement to be checked.
constexpr int kPackResReqValid = 328;

bool packParamIs(int row, const char *a, const char *b = nullptr) {
    const char *v = batchParams[row].value;
    return v != nullptr && (strcasecmp(v, a) == 0 || (b != nullptr && strcasecmp(v, b) == 0));
}

const char *packEnvSet(const char *name) {
    const char *v = std::getenv(name);
    return v != nullptr && v[0] != '\0' ? v : nullptr;
}

void packStripIf(char *text) {
    if (text != nullptr)
        stripNewlines(text);
}

void packFreeText(char **text) {
    std::free(*text);
    *text = nullptr;
}

void packClearAuth() {
    std::free(gPackAuth.data);
    gPackAuth = zqvAuth{};
}

void *packCopyEnvValue(void *value) {
    return value != nullptr ? strdup(static_cast<const char *>(value)) : nullptr;
}

// The tail of a refused job's line.
const char *packTailWord() {
    return std::getenv("VQPOST_CHK_RESREQ") != nullptr ? "Job cannot be submitted"
                                                       : "Job not submitted";
}

// The pack line table, when the caller set it.
bool packLinesSet() {
    return packLineNumbers != nullptr && packLineErrors != nullptr;
}

// The number of line k (0 past the end of the table or without a table).
int packLineNumber(int k) {
    return packLinesSet() ? packLineNumbers[k] : 0;
}

// The error text of line k, or null when it became a request.
const char *packLineError(int k) {
    return packLineNumber(k) != 0 ? packLineErrors[k] : nullptr;
}

void packLinePrefix(int k, FILE *out) {
    if (packLineNumber(k) != 0)
        std::fprintf(out, "Line#%d ", packLineNumber(k));
}

// Moves on past line k when it exists.
void packNextLine(int *k) {
    if (packLineNumber(*k) != 0)
        ++*k;
}

void packPrintUnparsedLine(int k) {
    packLinePrefix(k, stderr);
    std::fprintf(stderr, "%s. %s.\n", packLineError(k), packTailWord());
}

// Frees what the request build attached to a wire request, then the request
// (the job file text is the caller's).
void packFreeWire(submitReq *wire) {
    if (wire == nullptr)
        return;
    packFreeText(&wire->subcwd);
    packFreeText(&wire->dataGrp);
    packFreeText(&wire->network.protocols);
    if ((wire->options3 & ZJQ_SUB3_JOB_REQUEUE) != 0) {
        packFreeText(&wire->requeueEValues);
        std::free(wire->requeueExitValues.values);
        wire->requeueExitValues = ::requeueExitValues{0, nullptr};
    }
    packFreeText(&wire->resReq);
    packFreeText(&wire->allocHostfilePath);
    freeAllocHostInfo(&wire->allocHosts);
    packFreeText(&wire->command);
    packFreeText(&wire->cwd);
    freeAfsTokens(&wire->tokens);
    packFreeText(&wire->extraData2.data);
    std::free(wire);
}

void packFreeResult(packSubmitResult *list) {
    if (list == nullptr)
        return;
    for (int i = 0; list->replies != nullptr && i < list->count; ++i) {
        submitJobReply *r = list->replies[i];
        if (r == nullptr)
            continue;
        std::free(r->queue);
        std::free(r->errorText);
        std::free(r);
    }
    std::free(list->codes);
    std::free(list->replies);
    *list = packSubmitResult{0, nullptr, nullptr};
}

// What a reply of a result list holds besides its job ID and item.
enum class PackReplyTexts { None, Queue, QueueAndText };

// A new reply of a result list; null when memory runs out.
submitJobReply *packNewReply(std::int64_t jobId, const char *queue, const char *text, int item,
                             PackReplyTexts texts) {
    auto *r = static_cast<submitJobReply *>(std::calloc(1, sizeof(submitJobReply)));
    if (r == nullptr)
        return nullptr;
    r->jobId = jobId;
    r->errorItem = item;
    if (texts == PackReplyTexts::None)
        return r;
    r->queue = strdup(queue != nullptr ? queue : "");
    if (texts == PackReplyTexts::QueueAndText)
        r->errorText = strdup(text != nullptr ? text : "");
    if (r->queue == nullptr || (texts == PackReplyTexts::QueueAndText && r->errorText == nullptr)) {
        std::free(r->queue);
        std::free(r->errorText);
        std::free(r);
        return nullptr;
    }
    return r;
}

bool packStartResult(packSubmitResult *list, int count) {
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 1;
    list->count = 0;
    list->codes = static_cast<int *>(std::calloc(n, sizeof(int)));
    list->replies = static_cast<submitJobReply **>(std::calloc(n, sizeof(submitJobReply *)));
    if (list->codes != nullptr && list->replies != nullptr)
        return true;
    packFreeResult(list);
    return false;
}

bool_t packEncodeBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_packSubmitReq(xdrs, static_cast<packSubmitReq *>(body), hdr);
}

// The name of a limit by its index in the request's limits.
const char *packLimitName(int index) {
    static const char *const kPackLimitNames[] = {
        "CPULIMIT", "FILELIMIT", "DATALIMIT", "STACKLIMIT", "CORELIMIT",    "MEMLIMIT",
        "",         "",          "",          "RUNLIMIT",   "PROCESSLIMIT", "THREADLIMIT",
    };
    constexpr int n = static_cast<int>(sizeof kPackLimitNames / sizeof kPackLimitNames[0]);
    return index >= 0 && index < n ? kPackLimitNames[index] : nullptr;
}

// What the error printer writes before the text of an error number.
enum class PackErrName {
    None,           // the error text alone
    CommandOrText,  // the command of an answered job, else the reply text, else jobName
    DependCond,
    Queue,         // the request's queue when it names one, else the reply's
    HostOrText,    // host file: the reply text; else the asked host at the index
    HostFileText,  // host file: the reply text; else nothing
    LimitName,     // the limit at the reply's index
    ReplyText,
    TimeEvent,
    ResReqLength,  // a requirement over 511 characters has a text of its own
    HostSpec,
    RsvId,
    App,
    ReplyTextIfSet,
    ReplyTextAloneIfSet,  // the reply text in place of the error text
    AskedHost,            // the asked host at the reply's index
    ReplyTextAlone,
    AtLine,  // the error text and the line of the reply's index
};

struct PackErrRow {
    int first;
    int last;
    PackErrName kind;
};

const PackErrRow kPackErrRows[] = {
    {1, 1, PackErrName::CommandOrText},
    {6, 6, PackErrName::DependCond},
    {7, 7, PackErrName::Queue},
    {18, 18, PackErrName::Queue},
    {20, 20, PackErrName::Queue},
    {22, 22, PackErrName::Queue},
    {23, 23, PackErrName::HostOrText},
    {24, 24, PackErrName::HostFileText},
    {29, 29, PackErrName::HostOrText},
    {39, 39, PackErrName::LimitName},
    {75, 75, PackErrName::ReplyText},
    {77, 77, PackErrName::TimeEvent},
    {95, 95, PackErrName::ResReqLength},
    {115, 115, PackErrName::HostSpec},
    {121, 123, PackErrName::ReplyText},
    {126, 126, PackErrName::CommandOrText},
    {136, 136, PackErrName::CommandOrText},
    {200, 200, PackErrName::RsvId},
    {202, 202, PackErrName::HostFileText},
    {229, 229, PackErrName::ReplyText},
    {252, 252, PackErrName::App},
    {256, 256, PackErrName::LimitName},
    {267, 269, PackErrName::ReplyTextIfSet},
    {328, 329, PackErrName::ReplyTextAloneIfSet},
    {341, 349, PackErrName::AskedHost},
    {384, 384, PackErrName::ReplyTextAlone},
    {399, 400, PackErrName::Queue},
    {598, 598, PackErrName::Queue},
    {654, 654, PackErrName::AtLine},
    {746, 746, PackErrName::ReplyText},
    {764, 764, PackErrName::ReplyText},
};

PackErrName packErrNameOf(int code) {
    for (const PackErrRow &row : kPackErrRows)
        if (code >= row.first && code <= row.last)
            return row.kind;
    return PackErrName::None;
}

bool packNonEmpty(const char *text) {
    return text != nullptr && text[0] != '\0';
}

// Prints "<name>: <error text>", or the error text alone for a null name.
void packPrintNamed(const char *name) {
    zjq_printerrNoNewline(name);
}

// The asked host at index of the expansion of all asked-host entries, in
// their order, printed as the name; the error text alone outside it.
void packPrintExpandedHost(const submitJobReq *req, int index) {
    int count = 0;
    char **list = nullptr;
    for (int i = 0; req->askedHosts != nullptr && i < req->numAskedHosts; ++i) {
        if (req->askedHosts[i] == nullptr)
            continue;
        int error = 0;
        const int saved = zjqerrno;
        list = expandCondensedHosts(req->askedHosts[i], &count, INT_MAX, &error);
        zjqerrno = saved;
        if (list == nullptr) {
            count = 0;
            break;
        }
    }
    packPrintNamed(index >= 0 && index < count ? list[index] : nullptr);
    for (int i = 0; list != nullptr && i < count; ++i) std::free(list[i]);
    std::free(list);
}

}  // namespace

void printPackJobError(submitJobReq *req, submitReplyRec *reply) {
    static const submitReplyRec kNoReply{};
    const submitReplyRec *r = reply != nullptr ? reply : &kNoReply;
    const char *text = r->replyText;
    const int index = r->retryDelay;
    const bool hostFile = (req->options4 & ZJQ_SUB4_HOST_FILE) != 0;
    switch (packErrNameOf(zjqerrno)) {
        case PackErrName::None:
            packPrintNamed(nullptr);
            break;
        case PackErrName::CommandOrText:
            if (r->jobId != 0)
                packPrintNamed(req->command);
            else
                packPrintNamed(packNonEmpty(text) ? text : req->jobName);
            break;
        case PackErrName::DependCond:
            packPrintNamed(req->dependCond);
            break;
        case PackErrName::Queue:
            packPrintNamed((req->options & ZJQ_SUB_QUEUE) != 0 ? req->queue : r->queue);
            break;
        case PackErrName::HostOrText:
            if (hostFile)
                packPrintNamed(packNonEmpty(text) ? text : nullptr);
            else if (req->numAskedHosts > 0 && req->askedHosts != nullptr)
                packPrintExpandedHost(req, index);
            else
                packPrintNamed(nullptr);
            break;
        case PackErrName::HostFileText:
            // Without a host file there is nothing to name, and nothing is
            // printed: the line holds the prefix and the tail only.
            if (hostFile)
                packPrintNamed(packNonEmpty(text) ? text : nullptr);
            break;
        case PackErrName::LimitName:
            packPrintNamed(packLimitName(index));
            break;
        case PackErrName::ReplyText:
            packPrintNamed(text);
            break;
        case PackErrName::TimeEvent:
            packPrintNamed(req->timeEvent);
            break;
        case PackErrName::ResReqLength:
            if (req->resReq != nullptr && std::strlen(req->resReq) > 511)
                std::fprintf(stderr, "Resource requirement string is over maximum length(%d)", 511);
            else
                packPrintNamed(nullptr);
            break;
        case PackErrName::HostSpec:
            packPrintNamed(req->hostSpec);
            break;
        case PackErrName::RsvId:
            packPrintNamed(req->rsvId);
            break;
        case PackErrName::App:
            packPrintNamed(req->app);
            break;
        case PackErrName::ReplyTextIfSet:
            packPrintNamed(packNonEmpty(text) ? text : nullptr);
            break;
        case PackErrName::ReplyTextAloneIfSet:
            if (packNonEmpty(text))
                std::fprintf(stderr, "%s", text);
            else
                packPrintNamed(nullptr);
            break;
        case PackErrName::AskedHost:
            packPrintNamed(req->askedHosts != nullptr && index >= 0 && index < req->numAskedHosts
                               ? req->askedHosts[index]
                               : nullptr);
            break;
        case PackErrName::ReplyTextAlone:
            std::fprintf(stderr, "%s", text != nullptr ? text : "");
            break;
        case PackErrName::AtLine:
            if (index > 0)
                std::fprintf(stderr, "%s at line %d", zjq_errmsg(), index);
            else
                packPrintNamed(nullptr);
            break;
    }
}

void printPackJobAccepted(submitJobReq *req, std::int64_t jobId, submitReplyRec *reply) {
    FILE *out = std::getenv("VQPOST_STDERR") != nullptr ? stderr : stdout;
    const char *queue = reply != nullptr && reply->queue != nullptr ? reply->queue : "";
    if ((req->options & (ZJQ_SUB_QUEUE | ZJQ_SUB_RESTART)) != 0)
        std::fprintf(out, "Job <%s> is submitted to queue <%s>.\n", jobIdToStr(jobId), queue);
    else
        std::fprintf(out, "Job <%s> is submitted to default queue <%s>.\n", jobIdToStr(jobId),
                     queue);
    std::fflush(stdout);
    prtBETime_(req);
    std::fflush(stderr);
}

namespace {

// One send_pack_batch call: its arguments, the pack sent and the answer,
// and the three indices of the report's walk.
struct packBatch {
    submitJobReq **reqs = nullptr;
    submitReq **wires = nullptr;
    int count = 0;  // the requests taken into account
    packSubmitResult *result = nullptr;
    zqvAuth *auth = nullptr;
    int *submitted = nullptr;
    int *accepted = nullptr;
    int *refused = nullptr;
    packSubmitQhbReply reply{};
    ZQVHeader hdr{};
    int sent = 0;  // -1 when the pack could not be encoded
    // The requests' own external-scheduler texts while a digest stands in.
    char **ownExtsched = nullptr;
    packSubmitResult *post = nullptr;
    bool noMem = false;
    int entries = 0;  // of the decoded answer
    bool chkResReq = false;
    int j = 0;    // over requests
    int k = 0;    // over lines of the pack line table
    int pos = 0;  // over answer entries
};

bool packIsSent(const packBatch &b, int j) {
    return b.wires[j] != nullptr && packJobErrors[j] == 0;
}

void packRestoreExtsched(packBatch &b) {
    for (int j = 0; b.ownExtsched != nullptr && j < b.count; ++j)
        if (b.ownExtsched[j] != nullptr && b.wires[j] != nullptr)
            restoreRequestDigest(b.wires[j], b.ownExtsched[j]);
    std::free(b.ownExtsched);
    b.ownExtsched = nullptr;
}

void packFreeBatchReply(packBatch &b) {
    ZQVHeader any{};
    xdr_freeWith_(xdr_packSubmitQhbReply, &b.reply, &any);
}

// The digests of the jobs to send and the size of their encoding; a job
// whose digest fails is stopped, and without skip-error the pack ends there.
long long packSizeRequests(packBatch &b, bool digestOn) {
    long long size = 0;
    for (int j = 0; j < b.count; ++j) {
        if (!packIsSent(b, j))
            continue;
        submitReq *wire = b.wires[j];
        if (digestOn) {
            char *own = nullptr;
            if (attachRequestDigest(wire, b.auth, &own) < 0) {
                packJobErrors[j] = zjqerrno != 0 ? zjqerrno : ZJQE_NO_MEM;
                zjqerrno = ZJQE_BAD_ARG;
                if (packSkipError)
                    continue;
                b.count = j + 1;
                break;
            }
            b.ownExtsched[j] = own;
        }
        ++b.sent;
        packStripIf(wire->cwd);
        packStripIf(wire->subcwd);
        size += xdrsize_submitReq(wire) + xdrsize_submitReqExtra(wire) + 4;
    }
    return size;
}

// The pack encoded into a new buffer of the given size; null when it could
// not be, with the requests' own texts back.
char *packEncodeBatch(packBatch &b, long long size, int *reqLen) {
    if (size > INT_MAX) {
        zjqerrno = ZJQE_NO_MEM;
        packRestoreExtsched(b);
        return nullptr;
    }
    char *buf = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    if (buf == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: request_buf malloc (%d) failed: %m", "send_pack_batch",
                       static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
        packRestoreExtsched(b);
        return nullptr;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<unsigned>(size), XDR_ENCODE);
    initZQVHeader(&b.hdr);
    b.hdr.opcode = QHB_PACK_SUBMIT;
    packSubmitReq pack{b.sent, static_cast<submitReq **>(std::calloc(
                                   static_cast<std::size_t>(b.sent), sizeof(submitReq *)))};
    if (pack.reqs == nullptr) {
        xdr_destroy(&xdrs);
        std::free(buf);
        zjqerrno = ZJQE_NO_MEM;
        packRestoreExtsched(b);
        return nullptr;
    }
    for (int j = 0, n = 0; j < b.count; ++j)
        if (packIsSent(b, j))
            pack.reqs[n++] = b.wires[j];
    const bool encoded = xdr_encodeMsg(&xdrs, &pack, &b.hdr, packEncodeBody, 0, b.auth) != 0;
    std::free(pack.reqs);
    if (!encoded) {
        xdr_destroy(&xdrs);
        std::free(buf);
        packRestoreExtsched(b);
        zjqerrno = ZJQE_XDR;
        b.sent = -1;
        return nullptr;
    }
    // The buffer holds the digests; the requests get their own texts back.
    packRestoreExtsched(b);
    *reqLen = static_cast<int>(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return buf;
}

// The exchange with the master and the decoded answer.
void packCallAndDecode(packBatch &b, char *buf, int reqLen) {
    char *body = nullptr;
    const int cc = callmaster(nullptr, buf, reqLen, &body, &b.hdr, nullptr, 0, nullptr);
    std::free(buf);
    if (cc < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: callmaster() failed; cc=%d", "send_pack_batch", cc);
        std::free(body);
        return;
    }
    zjqerrno = static_cast<std::int16_t>(b.hdr.opcode);
    bool decoded = false;
    if (cc > 0 && body != nullptr) {
        XDR in;
        xdrmem_create(&in, body, static_cast<unsigned>(cc), XDR_DECODE);
        if (!xdr_packSubmitQhbReply(&in, &b.reply, &b.hdr)) {
            zjqerrno = ZJQE_XDR;
            b.reply = packSubmitQhbReply{};
        } else {
            decoded = true;
        }
        xdr_destroy(&in);
    }
    std::free(body);
    if ((decoded || zjqerrno == ZJQE_NO_ERROR) && b.reply.count < b.sent)
        packSkipError = 0;
}

// Building and sending the pack; zjqerrno tells how it went.
void packBuildAndSend(packBatch &b) {
    const bool digestOn = commIntegrityCheck != 0;
    if (digestOn) {
        b.ownExtsched = static_cast<char **>(
            std::calloc(b.count > 0 ? static_cast<std::size_t>(b.count) : 1, sizeof(char *)));
        if (b.ownExtsched == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return;
        }
    }
    long long size = packSizeRequests(b, digestOn);
    zjqerrno = ZJQE_NO_ERROR;
    if (b.sent == 0) {
        packRestoreExtsched(b);
        return;
    }
    size += 4 + xdrsize_zqvAuth(b.auth);
    int reqLen = 0;
    char *buf = packEncodeBatch(b, size, &reqLen);
    if (buf != nullptr)
        packCallAndDecode(b, buf, reqLen);
}

// A request stopped before sending, reported with its recorded error.
void packReportStopped(packBatch &b, submitJobReq *req) {
    const int j = b.j;
    const int err = packJobErrors[j] != 0 ? packJobErrors[j] : ZJQE_BAD_ARG;
    const int hostIndex = err == ZJQE_BAD_HOST ? packJobHostIndex[j] : 0;
    if (b.result == nullptr) {
        zjqerrno = err;
        packLinePrefix(b.k, stderr);
        submitReplyRec none{0, nullptr, hostIndex, nullptr};
        printPackJobError(req, &none);
        std::fprintf(stderr, ". %s.\n", packTailWord());
    } else {
        b.result->codes[j] = err;
        if (err == ZJQE_BAD_HOST &&
            (b.result->replies[j] =
                 packNewReply(0, nullptr, nullptr, hostIndex, PackReplyTexts::None)) == nullptr)
            b.noMem = true;
        b.result->count = j + 1;
    }
    b.post->codes[j] = err;
    b.post->count = j + 1;
    ++*b.refused;
}

// A request that was sent, reported with its entry of the answer.
void packReportSent(packBatch &b, submitJobReq *req) {
    const int j = b.j;
    submitReplyRec *entry = &b.reply.replies[b.pos];
    const int code = b.reply.replyCodes[b.pos];
    if (b.result == nullptr) {
        if (code != 0) {
            zjqerrno = code;
            packLinePrefix(b.k, stderr);
            printPackJobError(req, entry);
            if (!b.chkResReq) {
                std::fprintf(stderr, ". %s.\n", "Job not submitted");
                ++*b.refused;
            } else if (code == kPackResReqValid) {
                std::fprintf(stderr, ".\n");
                ++*b.accepted;
            } else {
                std::fprintf(stderr, ". %s.\n", "Job cannot be submitted");
                ++*b.refused;
            }
        } else {
            if (std::getenv("VQPOST_QUIET") == nullptr) {
                packLinePrefix(b.k, std::getenv("VQPOST_STDERR") != nullptr ? stderr : stdout);
                printPackJobAccepted(req, entry->jobId, entry);
            }
            b.submitted[j] = 1;
            ++*b.accepted;
        }
    } else {
        b.result->codes[j] = code;
        b.result->replies[j] = packNewReply(entry->jobId, entry->queue, entry->replyText,
                                            entry->retryDelay, PackReplyTexts::QueueAndText);
        b.result->count = j + 1;
        if (b.result->replies[j] == nullptr)
            b.noMem = true;
        if (code == 0 || (code == kPackResReqValid && b.chkResReq))
            ++*b.accepted;
        else
            ++*b.refused;
        if (code == 0)
            b.submitted[j] = 1;
    }
    b.post->codes[j] = code;
    if (code == 0 && (b.post->replies[j] = packNewReply(entry->jobId, entry->queue, nullptr, 0,
                                                        PackReplyTexts::Queue)) == nullptr)
        b.noMem = true;
    b.post->count = j + 1;
}

// The walk over requests, lines and answer entries.
void packReportWalk(packBatch &b) {
    b.entries = b.reply.count;
    b.chkResReq = std::getenv("VQPOST_CHK_RESREQ") != nullptr;
    while (b.j < b.count) {
        zjqerrno = ZJQE_NO_ERROR;
        if (!packSkipError && b.entries < b.count && b.j > b.entries)
            break;
        if (packLineError(b.k) != nullptr) {
            if (b.result == nullptr)
                packPrintUnparsedLine(b.k);
            ++*b.refused;
            ++b.k;
            continue;
        }
        submitJobReq *req = b.reqs[b.j];
        if (!packIsSent(b, b.j)) {
            packReportStopped(b, req);
        } else {
            if (b.pos >= b.entries) {
                packSkipError = 0;
                break;
            }
            packReportSent(b, req);
            ++b.pos;
        }
        ++b.j;
        packNextLine(&b.k);
        if (b.noMem)
            break;
    }
}

// The unparsed lines left after the walk, and the result of the call.
int packReportEnd(packBatch &b) {
    zjqerrno = ZJQE_NO_ERROR;
    int rc = 1;
    while (!b.noMem && packLineError(b.k) != nullptr && (packSkipError || *b.refused == 0)) {
        packPrintUnparsedLine(b.k);
        ++*b.refused;
        ++b.k;
    }
    if (*b.refused > 0)
        rc = -1;
    // The jobs that were sent but have no entry in the answer: their fate is
    // unknown, so the call fails as a protocol error and their spooled files
    // stay, since the master may hold them.
    if (b.entries < b.sent) {
        for (int i = 0, n = 0; i < b.count; ++i)
            if (packIsSent(b, i) && n++ >= b.entries && b.submitted[i] == 0)
                b.submitted[i] = 2;
        rc = -1;
        zjqerrno = ZJQE_PROTOCOL;
    }
    if (b.noMem) {
        rc = -1;
        zjqerrno = ZJQE_NO_MEM;
    }
    return rc;
}

}  // namespace

int send_pack_batch(submitJobReq **reqs, submitReq **wires, int count, packSubmitResult *result,
                    zqvAuth *auth, int *submitted, int *accepted, int *refused,
                    packSubmitResult *postList) {
    zjqerrno = ZJQE_BAD_ARG;
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "send_pack_batch");
    packBatch b;
    b.reqs = reqs;
    b.wires = wires;
    b.count = count;
    b.result = result;
    b.auth = auth;
    b.submitted = submitted;
    b.accepted = accepted;
    b.refused = refused;
    packBuildAndSend(b);
    // An encoding failure returns at once: nothing is reported.
    if (b.sent < 0)
        return -1;

    if (zjqerrno != ZJQE_NO_ERROR) {
        *accepted = *refused = -1;
        packFreeBatchReply(b);
        return -1;
    }
    *accepted = *refused = 0;
    packSubmitResult noPost{0, nullptr, nullptr};
    b.post = postList != nullptr ? postList : &noPost;
    if ((result != nullptr && !packStartResult(result, b.count)) ||
        !packStartResult(b.post, b.count)) {
        if (result != nullptr)
            packFreeResult(result);
        zjqerrno = ZJQE_NO_MEM;
        packFreeBatchReply(b);
        return -1;
    }
    packReportWalk(b);
    const int rc = packReportEnd(b);
    if (b.post == &noPost)
        packFreeResult(&noPost);
    packFreeBatchReply(b);
    return rc;
}

namespace {

// The per-call arrays of zjq_submit_pack, one slot per request, and the
// environment changes of the job being prepared.
struct packCallArrays {
    submitReq **wires = nullptr;
    packSpooled *spooled = nullptr;
    subReqBytes *jobFiles = nullptr;
    int *submitted = nullptr;
    int *errors = nullptr;
    int *hostIndex = nullptr;
    // The request build writes the spool paths into this area (input file,
    // then command file); each job keeps copies of what it spooled.
    char *spoolArea = nullptr;
    // The home directory that every wire request of the call points at.
    char *homeDir = nullptr;
    linkedList *envChanges = nullptr;
};

void packFreeArrays(packCallArrays *a) {
    std::free(a->wires);
    std::free(a->spooled);
    std::free(a->jobFiles);
    std::free(a->submitted);
    std::free(a->errors);
    std::free(a->hostIndex);
    std::free(a->spoolArea);
    std::free(a->homeDir);
    packJobErrors = packJobHostIndex = nullptr;
}

bool packAllocArrays(packCallArrays *a, std::size_t slots) {
    a->wires = static_cast<submitReq **>(std::calloc(slots, sizeof(submitReq *)));
    a->spooled = static_cast<packSpooled *>(std::calloc(slots, sizeof(packSpooled)));
    a->jobFiles = static_cast<subReqBytes *>(std::calloc(slots, sizeof(subReqBytes)));
    a->submitted = static_cast<int *>(std::calloc(slots, sizeof(int)));
    a->errors = static_cast<int *>(std::calloc(slots, sizeof(int)));
    a->hostIndex = static_cast<int *>(std::calloc(slots, sizeof(int)));
    a->spoolArea = static_cast<char *>(std::calloc(2, SUBMIT_PATH_BUF));
    a->homeDir = static_cast<char *>(std::calloc(1, SUBMIT_PATH_BUF));
    return a->wires != nullptr && a->spooled != nullptr && a->jobFiles != nullptr &&
           a->submitted != nullptr && a->errors != nullptr && a->hostIndex != nullptr &&
           a->spoolArea != nullptr && a->homeDir != nullptr;
}

void packClearEnvChanges(packCallArrays *a) {
    freeXvetEnvContent(&a->envChanges);
}

void packEmptySpoolArea(packCallArrays *a) {
    a->spoolArea[0] = a->spoolArea[SUBMIT_PATH_BUF] = '\0';
}

// The outcome of preparing one job.
enum class PackPrep { Ready, MoveOn, Abandon };

// Start of a call: the authentication data is cleared while it is not
// obtained, and the success exit values are checked.
int packCheckSuccessExitValues() {
    if (gPackAuthObtained)
        return 0;
    packClearAuth();
    if (char *exitValues = std::getenv("ZJQ_SUCCESS_EXIT_VALUES"); exitValues != nullptr) {
        if (std::strlen(exitValues) > 511) {
            std::fprintf(stderr, "%s: ZJQ_SUCCESS_EXIT_VALUES is too long", exitValues);
            return -1;
        }
        if (checkSuccessExitValues(exitValues) < 0)
            return -1;
    }
    return 0;
}

void packApplyDefaultQueue(submitJobReq *req) {
    const char *defQueue = packEnvSet("ZJQ_DEFAULTQUEUE");
    if ((req->options & ZJQ_SUB_QUEUE) == 0 && defQueue != nullptr) {
        req->queue = const_cast<char *>(defQueue);
        req->options |= ZJQ_SUB_QUEUE;
    }
}

// Newlines out of the request's texts, and the defaults of the environment.
PackPrep packStripAndDefaults(submitJobReq *req) {
    for (char *t :
         {req->resReq,    req->dependCond,  req->preExecCmd,    req->mailUser,       req->timeEvent,
          req->jobName,   req->queue,       req->inFile,        req->outFile,        req->errFile,
          req->chkpntDir, req->projectName, req->userGroup,     req->rsvId,          req->jobGroup,
          req->sla,       req->extsched,    req->warningAction, req->licenseProject, req->app,
          req->cwd,       req->postExecCmd, req->requeueEValues})
        packStripIf(t);
    for (int h = 0; req->askedHosts != nullptr && h < req->numAskedHosts; ++h)
        packStripIf(req->askedHosts[h]);
    packStripIf(req->notifyCmd);

    const char *defGroup = packEnvSet("ZJQ_DEFAULT_USERGROUP");
    if ((req->options & ZJQ_SUB_USER_GROUP) == 0 && defGroup != nullptr) {
        req->userGroup = const_cast<char *>(defGroup);
        req->options |= ZJQ_SUB_USER_GROUP;
    }
    const char *defResReq = packEnvSet("ZJQ_DEFAULT_RESREQ");
    if ((req->options & ZJQ_SUB_RES_REQ) == 0 && defResReq != nullptr) {
        char *copy = strdup(defResReq);
        if (copy == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return PackPrep::Abandon;
        }
        req->resReq = copy;
        req->options |= ZJQ_SUB_RES_REQ;
    }
    if (std::getenv("VQPOST_CHK_RESREQ") != nullptr)
        req->options3 |= ZJQ_SUB3_CHK_RESREQ;
    packApplyDefaultQueue(req);
    return PackPrep::Ready;
}

// The user and working directory, after the external submission check.
PackPrep packUserInfo(packCallArrays &a, std::uint32_t i, submitJobReq *req, submitReq *wire) {
    wire->cwd = static_cast<char *>(std::calloc(1, SUBMIT_PATH_BUF));
    if (wire->cwd == nullptr)
        return PackPrep::Abandon;
    if (packMxvet)
        makeCleanToRunXvet();
    if (getUserInfo(wire, req) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getUserInfo() failed, zjqerrno=%d qwzerrno=%d",
                       "zjq_submit_pack()", zjqerrno, qwzerrno);
        a.errors[i] = zjqerrno;
        return PackPrep::MoveOn;
    }
    packApplyDefaultQueue(req);
    return PackPrep::Ready;
}

// The modify file and environment file of the job's external check.
PackPrep packXvetChanges(packCallArrays &a, std::uint32_t i, submitJobReq *req, bool envOption) {
    xvetModifyJobOption(req, 0);
    if (envOption) {
        if (saveXvetEnvContent() < 0) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: saveXvetEnvContent() failed", "zjq_submit_pack()");
            a.errors[i] = zjqerrno;
            return PackPrep::MoveOn;
        }
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: the paramemter for -env is: %s", "zjq_submit_pack()",
                       req->subEnvVars);
    }
    xvetModifyEnv(&a.envChanges, nullptr);
    return PackPrep::Ready;
}

// The common part of the wire request, and the authentication data while it
// is not obtained.
PackPrep packCommonAndAuth(packCallArrays &a, std::uint32_t i, submitJobReq *req, submitReq *wire,
                           submitJobReply *reply) {
    if (getCommonParams(req, wire, reply) < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getCommonParams() failed, zjqerrno=%d qwzerrno=%d",
                       "zjq_submit_pack()", zjqerrno, qwzerrno);
        a.errors[i] = zjqerrno;
        if (zjqerrno == ZJQE_BAD_HOST)
            a.hostIndex[i] = reply->errorItem;
        packClearEnvChanges(&a);
        return PackPrep::MoveOn;
    }
    if (!gPackAuthObtained) {
        if (authTicketTokens_(&gPackAuth, nullptr, nullptr, nullptr) == -1) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: authTicketTokens_() failed, zjqerrno=%d qwzerrno=%d",
                           "zjq_submit_pack()", zjqerrno, qwzerrno);
            a.errors[i] = zjqerrno;
            packClearEnvChanges(&a);
            return PackPrep::MoveOn;
        }
        gPackAuthObtained = true;
    }
    return PackPrep::Ready;
}

// The submitting host's part of the wire request; the job keeps copies of
// the spool paths, also when the build failed later on.
PackPrep packOtherParams(packCallArrays &a, std::uint32_t i, submitJobReq *req, submitReq *wire,
                         submitJobReply *reply) {
    packEmptySpoolArea(&a);
    wire->subHomeDir = a.homeDir;
    if (req->resReq != nullptr && (req->options & ZJQ_SUB_RES_REQ) != 0) {
        wire->resReq = static_cast<char *>(std::malloc(std::strlen(req->resReq) + 1));
        if (wire->resReq == nullptr) {
            a.errors[i] = zjqerrno = ZJQE_NO_MEM;
            return PackPrep::Abandon;
        }
    }
    const int built = getOtherParams(req, wire, reply, &gPackAuth, a.spoolArea);
    const int builtErrno = errno;
    for (int s = 0; s < 2; ++s) {
        char *path = a.spoolArea + s * SUBMIT_PATH_BUF;
        if (path[0] == '\0')
            continue;
        a.spooled[i].paths[s] = strdup(path);
        if (a.spooled[i].paths[s] == nullptr) {
            const char *host = getSpoolHostBySpoolFile(path);
            removeSpooledFile(const_cast<char *>(host != nullptr ? host : ""), path);
            a.errors[i] = zjqerrno = ZJQE_NO_MEM;
            return PackPrep::Abandon;
        }
    }
    // The wire's spool names pointed into the shared area.
    if (wire->inFileSpool == a.spoolArea)
        wire->inFileSpool = a.spooled[i].paths[0];
    if (wire->commandSpool == a.spoolArea + SUBMIT_PATH_BUF)
        wire->commandSpool = a.spooled[i].paths[1];
    if (built < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: getOtherParams() failed, zjqerrno=%d qwzerrno=%d errno=%d",
                       "zjq_submit_pack()", zjqerrno, qwzerrno, builtErrno);
        a.errors[i] = zjqerrno;
        packClearEnvChanges(&a);
        return PackPrep::MoveOn;
    }
    // The request keeps its working directory at its own length: the build's
    // room goes back for the next job.
    if (char *cwd = strdup(wire->cwd); cwd != nullptr) {
        std::free(wire->cwd);
        wire->cwd = cwd;
    }
    return PackPrep::Ready;
}

// The job's environment option, run over a copy of the call's snapshot.
PackPrep packEnvOption(packCallArrays &a, std::uint32_t i, submitJobReq *req) {
    hTab copy{};
    h_initTab(&copy, 50);
    hTab *dest = &copy;
    if (gPackEnvSnapshot != nullptr)
        h_dupTab_(&dest, gPackEnvSnapshot, packCopyEnvValue);
    hTab *previous = setEnvSnapshot(&copy);
    const int envRc = processEnvVarRequest(req->subEnvVars);
    setEnvSnapshot(previous);
    h_releaseTab_(&copy);
    if (envRc != 0) {
        a.errors[i] = zjqerrno;
        packClearEnvChanges(&a);
        return PackPrep::MoveOn;
    }
    packClearEnvChanges(&a);
    return PackPrep::Ready;
}

// The job file text, and the user's ticket when it is forwarded.
PackPrep packJobFile(packCallArrays &a, std::uint32_t i, submitJobReq *req, submitReq *wire) {
    const int fileRc = createJobInfoFile(req, &a.jobFiles[i]);
    wire->submitExt = req->submitExt;
    releaseJobEnvTable();
    if (fileRc < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: createJobInfoFile() failed, zjqerrno=%d",
                       "zjq_submit_pack()", zjqerrno);
        a.errors[i] = zjqerrno;
        packClearEnvChanges(&a);
        return PackPrep::MoveOn;
    }
    packClearEnvChanges(&a);
    wire->extraData = a.jobFiles[i];
    wire->extraData2 = subReqBytes{0, nullptr};
    if (packParamIs(BT_ZJQ_KRB_TGT_FWD, "y") || packParamIs(BT_ZQV_FORWARD_USER_TGT, "y"))
        getUserTGT(&wire->extraData2);
    return PackPrep::Ready;
}

// Job i made ready to send: its wire request and job file.
PackPrep packPrepareJob(packCallArrays &a, std::uint32_t i, submitJobReq *req,
                        submitJobReply *reply) {
    if ((req->options & ZJQ_SUB_INTERACTIVE) != 0 || (req->options2 & ZJQ_SUB2_BLOCK) != 0) {
        a.errors[i] = ZJQE_BAD_ARG;
        return PackPrep::MoveOn;
    }
    zjqerrno = ZJQE_BAD_ARG;
    submitReq *wire = static_cast<submitReq *>(std::calloc(1, sizeof(submitReq)));
    if (wire == nullptr) {
        a.errors[i] = zjqerrno = ZJQE_NO_MEM;
        return PackPrep::Abandon;
    }
    a.wires[i] = wire;
    packEmptySpoolArea(&a);
    if (packStripAndDefaults(req) == PackPrep::Abandon)
        return PackPrep::Abandon;
    if (const PackPrep user = packUserInfo(a, i, req, wire); user != PackPrep::Ready)
        return user;
    const bool envOption =
        req->subEnvVars != nullptr && (req->options4 & ZQV_SUB4_SUB_ENV_VARS) != 0;
    if (packMxvet && packXvetChanges(a, i, req, envOption) != PackPrep::Ready)
        return PackPrep::MoveOn;
    if (packCommonAndAuth(a, i, req, wire, reply) != PackPrep::Ready)
        return PackPrep::MoveOn;
    exportArmParentCorrelator(req);
    if (const PackPrep other = packOtherParams(a, i, req, wire, reply); other != PackPrep::Ready)
        return other;
    if (envOption && packEnvOption(a, i, req) != PackPrep::Ready)
        return PackPrep::MoveOn;
    return packJobFile(a, i, req, wire);
}

// The after-submission program of every entry of the list.
void packRunPostPrograms(packSubmitList *list, const packSubmitResult &postList) {
    for (int e = 0; packMxvet && e < postList.count; ++e) {
        const submitJobReply *r = postList.replies[e];
        const bool ok = postList.codes[e] == 0 && r != nullptr;
        char jobIdText[32];
        std::snprintf(jobIdText, sizeof jobIdText, "%lld",
                      static_cast<long long>(ok ? r->jobId : -1));
        makeCleanToRunXpostvet(jobIdText,
                               ok && r->jobId >= 0 && r->queue != nullptr ? r->queue : "");
        if (runXpostvet(list->requests[e]) < 0 && logClassOn(LC_TRACE))
            logMessage(LOG_WARNING, "%s: runXpostvet() failed, zjqerrno=%d qwzerrno=%d",
                       "zjq_submit_pack()", zjqerrno, qwzerrno);
    }
}

// From the last job taken down to the first: the spooled files of a job that
// was not submitted are removed, and what the job held is freed.
void packCleanUp(packCallArrays &a, int taken) {
    for (int j = taken - 1; j >= 0; --j) {
        if (a.wires[j] == nullptr)
            continue;
        for (char *&path : a.spooled[j].paths) {
            if (path == nullptr)
                continue;
            if (a.submitted[j] == 0) {
                const char *host = getSpoolHostBySpoolFile(path);
                removeSpooledFile(const_cast<char *>(host != nullptr ? host : ""), path);
            }
            std::free(path);
            path = nullptr;
        }
        std::free(a.jobFiles[j].data);
        packFreeWire(a.wires[j]);
        a.wires[j] = nullptr;
    }
    packClearEnvChanges(&a);
    packFreeArrays(&a);
}

}  // namespace

int zjq_submit_pack(packSubmitList *list, packSubmitResult *result, int *accepted, int *refused) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "zjq_submit_pack()");
    if (packParamIs(BT_ZJQ_XIDENT_EACH_SUBPACK, "y"))
        gPackAuthObtained = false;
    zjqerrno = ZJQE_BAD_ARG;
    int ownAccepted = 0, ownRefused = 0;
    if (accepted == nullptr)
        accepted = &ownAccepted;
    if (refused == nullptr)
        refused = &ownRefused;
    *accepted = *refused = -1;
    if (packCheckSuccessExitValues() < 0)
        return -1;
    if (list == nullptr || (list->count > 0 && list->requests == nullptr))
        return -1;

    packCallArrays a;
    if (!packAllocArrays(&a, list->count > 0 ? list->count : 1)) {
        packFreeArrays(&a);
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    packJobErrors = a.errors;
    packJobHostIndex = a.hostIndex;

    int taken = 0;
    bool abandon = false;
    const std::uint32_t total = list->count;
    for (std::uint32_t i = 0; i < total && list->requests[i] != nullptr; ++i) {
        taken = static_cast<int>(i) + 1;
        submitJobReply reply{};
        const PackPrep outcome = packPrepareJob(a, i, list->requests[i], &reply);
        std::free(reply.errorText);
        if (outcome == PackPrep::Abandon) {
            abandon = true;
            break;
        }
        if (outcome == PackPrep::MoveOn && a.errors[i] == 0)
            a.errors[i] = zjqerrno != 0 ? zjqerrno : ZJQE_BAD_ARG;
        if (outcome == PackPrep::MoveOn && !packSkipError)
            break;
    }

    int rc = 0;
    int savedErrno = zjqerrno;
    if (!abandon) {
        packSubmitResult postList{0, nullptr, nullptr};
        rc = send_pack_batch(list->requests, a.wires, taken, result, &gPackAuth, a.submitted,
                             accepted, refused, &postList);
        savedErrno = zjqerrno;
        packRunPostPrograms(list, postList);
        packFreeResult(&postList);
    }
    packCleanUp(a, taken);
    zjqerrno = savedErrno;
    return rc;
}

int zjq_submitPack(packSubmitList *list, packSubmitResult *result, int *accepted, int *refused) {
    hTab snapshot{};
    if (saveProcessEnvVars(&snapshot) < 0) {
        logMessage(LOG_DEBUG, "%s, failed", "zjq_submitPack()");
        return -1;
    }
    const bool setMode = packMode == 0;
    if (setMode)
        packMode = 1;
    hTab *previous = gPackEnvSnapshot;
    gPackEnvSnapshot = &snapshot;
    const int rc = zjq_submit_pack(list, result, accepted, refused);
    gPackEnvSnapshot = previous;
    if (setMode)
        packMode = 0;
    h_releaseTab_(&snapshot);
    return rc;
}
