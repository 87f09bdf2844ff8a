// The exchange of one submission with the master.
#include "batchlib/submit/submit_send.h"

#include <rpc/xdr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/codec/submit_reply_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/submit/request_digest.h"
#include "batchlib/transport/init.h"
#include "batchlib/transport/master_call.h"

char *submitReq::*const kSendPlainTexts[SUBMIT_PLAIN_TEXTS] = {
    &submitReq::queue,       &submitReq::fromHost,      &submitReq::dependCond,
    &submitReq::timeEvent,   &submitReq::jobName,       &submitReq::command,
    &submitReq::jobFile,     &submitReq::inFile,        &submitReq::outFile,
    &submitReq::errFile,     &submitReq::inFileSpool,   &submitReq::commandSpool,
    &submitReq::preExecCmd,  &submitReq::hostSpec,      &submitReq::chkpntDir,
    &submitReq::subHomeDir,  &submitReq::cwd,           &submitReq::mailUser,
    &submitReq::projectName, &submitReq::exceptList,    &submitReq::rsvId,
    &submitReq::userGroup,   &submitReq::jobGroup,      &submitReq::sla,
    &submitReq::extsched,    &submitReq::warningAction, &submitReq::licenseProject,
    &submitReq::loginShell,  &submitReq::schedHostType, &submitReq::app,
    &submitReq::apsString,   &submitReq::flow_id,       &submitReq::subcwd,
    &submitReq::outdir,      &submitReq::postExecCmd,
};

namespace {

int sendRoundUp4(std::size_t n) {
    return static_cast<int>((n + 3) & ~static_cast<std::size_t>(3));
}

// What one text takes in the encoding: its length word and its bytes padded
// to four, and for a text long enough to travel in the long-string list the
// kind and length words of its entry there.
int sendTextNeed(const char *text) {
    const std::size_t n = text != nullptr ? std::strlen(text) : 0;
    return 4 + sendRoundUp4(n) + (n >= 60 ? 8 : 0);
}

bool_t sendSubmitBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_submitReq(xdrs, static_cast<submitReq *>(body), hdr);
}

// The reply of a request the master answered without a body.
void sendEmptyReply(submitJobReply *reply) {
    static char noQueue[] = "";
    reply->queue = noQueue;
    reply->jobId = 0;
    reply->errorItem = 0;
    reply->errorText = putstr_("");
}

}  // namespace

int xdrsize_submitReq(const submitReq *w) {
    int size = 2108;
    for (char *submitReq::*m : kSendPlainTexts) size += sendTextNeed(w->*m);
    if (w->resReq != nullptr)
        size += sendTextNeed(w->resReq) + 8;
    size += sendTextNeed(w->requeueEValues) + 44;
    size += 24 * (w->requeueExitValues.numValues > 0 ? w->requeueExitValues.numValues : 0);
    auto names = [&](int count, char *const *texts) {
        for (int i = 0; texts != nullptr && i < count; ++i) size += sendTextNeed(texts[i]) + 4;
    };
    names(w->numAskedHosts, w->askedHosts);
    names(w->numAskedClusters, w->askedClusters);
    names(w->numExcludeUsrGroups, w->excludeUsrGroups);
    for (int i = 0; w->xf != nullptr && i < w->nxf; ++i)
        size += sendTextNeed(w->xf[i].subFn) + sendTextNeed(w->xf[i].execFn) + 52;
    size += 4 + sendRoundUp4(w->extraData.len > 0 ? static_cast<std::size_t>(w->extraData.len) : 0);
    size +=
        4 + sendRoundUp4(w->extraData2.len > 0 ? static_cast<std::size_t>(w->extraData2.len) : 0);
    size += sendTextNeed(w->notifyCmd) + sendTextNeed(w->jobDescription);
    size += xdrsize_idValueList(w->submitExt);
    size += 108;
    for (const char *t : {w->vyqTmpls, w->vyqVmActions, w->allocHostfilePath, w->dataGrp})
        if (t != nullptr)
            size += sendTextNeed(t) + 8;
    size += xdrsize_submitReqTextRec(&w->network);
    if (w->allocHosts != nullptr) {
        size += 8 + 4;
        for (int i = 0; i < w->allocHosts->count; ++i)
            size += 12 + sendTextNeed(w->allocHosts->allocHosts[i]);
    } else {
        size += 8 + 4;
    }
    for (int i = 0; w->stinFile != nullptr && i < w->nStinFile; ++i)
        size += sendTextNeed(w->stinFile[i].host) + 8 + sendTextNeed(w->stinFile[i].name) + 8 + 40 +
                sendTextNeed(w->stinFile[i].hash);
    return size;
}

int attachRequestDigest(submitReq *wire, zqvAuth *auth, char **savedExtsched) {
    *savedExtsched = wire->extsched;
    char *reqText = nullptr;
    int reqLen = 0;
    if (md5StrSubmitReq(wire, &reqText, &reqLen) < 0)
        return -1;
    char digest[33];
    const int rc = genDigest(reqText, reqLen, auth, wire->submitTime, digest);
    std::free(reqText);
    if (rc < 0)
        return -1;
    char *framed = getNewExtsched(wire->extsched, digest, wire->submitTime);
    if (framed == nullptr)
        return -1;
    wire->extsched = framed;
    return 0;
}

void restoreRequestDigest(submitReq *wire, char *savedExtsched) {
    if (wire->extsched != savedExtsched) {
        std::free(wire->extsched);
        wire->extsched = savedExtsched;
    }
}

std::int64_t send_batch(submitReq *wire, void *, submitJobReply *reply, zqvAuth *auth) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "send_batch");
    const bool digestOn = commIntegrityCheck != 0;
    char *ownExtsched = wire->extsched;
    if (digestOn && attachRequestDigest(wire, auth, &ownExtsched) < 0)
        return -1;
    if (wire->cwd != nullptr)
        stripNewlines(wire->cwd);
    if (wire->subcwd != nullptr)
        stripNewlines(wire->subcwd);

    const int size = xdrsize_submitReq(wire) + xdrsize_submitReqExtra(wire) + xdrsize_zqvAuth(auth);
    char *buf = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    if (buf == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: request_buf malloc (%d) failed: %m", "send_batch", size);
        zjqerrno = ZJQE_NO_MEM;
        restoreRequestDigest(wire, ownExtsched);
        return -1;
    }
    XDR xdrs;
    xdrmem_create(&xdrs, buf, static_cast<unsigned>(size), XDR_ENCODE);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = QHB_SUBMIT_JOB;
    if (!xdr_encodeMsg(&xdrs, wire, &hdr, sendSubmitBody, 0, auth)) {
        xdr_destroy(&xdrs);
        zjqerrno = ZJQE_XDR;
        std::free(buf);
        restoreRequestDigest(wire, ownExtsched);
        return -1;
    }
    // The encoded buffer holds the framed text; the request gets its own back.
    restoreRequestDigest(wire, ownExtsched);

    char *body = nullptr;
    const int reqLen = static_cast<int>(xdr_getpos(&xdrs));
    const int cc = callmaster(nullptr, buf, reqLen, &body, &hdr, nullptr, 0, nullptr);
    xdr_destroy(&xdrs);
    std::free(buf);
    if (cc < 0) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: callmaster() failed; cc=%d", "send_batch", cc);
        std::free(body);
        return -1;
    }
    zjqerrno = hdr.opcode;
    if (cc == 0 || body == nullptr) {
        std::free(body);
        sendEmptyReply(reply);
        // An accepting reply without its record is no acceptance.
        if (zjqerrno == ZJQE_NO_ERROR)
            zjqerrno = ZJQE_PROTOCOL;
        return -1;
    }
    auto *rec = static_cast<submitReplyRec *>(std::calloc(1, sizeof(submitReplyRec)));
    if (rec == nullptr) {
        std::free(body);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    XDR in;
    xdrmem_create(&in, body, static_cast<unsigned>(cc), XDR_DECODE);
    const bool ok = xdr_submitReplyRec(&in, rec, &hdr) != 0;
    xdr_destroy(&in);
    std::free(body);
    if (!ok) {
        std::free(rec->replyText);
        std::free(rec);
        zjqerrno = ZJQE_XDR;
        return -1;
    }
    reply->queue = rec->queue;
    reply->jobId = rec->jobId;
    reply->errorText = putstr_(rec->replyText != nullptr ? rec->replyText : "");
    reply->errorItem = rec->retryDelay;
    std::free(rec->replyText);
    std::free(rec);
    if (zjqerrno != ZJQE_NO_ERROR)
        return -1;
    if (reply->jobId == 0) {
        zjqerrno = ZJQE_PROTOCOL;
    }
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1,
                   (wire->options & ZJQ_SUB_RESTART) != 0
                       ? "%s: qhb says job <%s> has been restarted"
                       : "%s: qhb says job <%s> has been submitted",
                   "send_batch", jobIdToStr(reply->jobId));
    return reply->jobId;
}

void prtBETime_(submitJobReq *req) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG1, "%s: Entering this routine...", "prtBETime_");
    if (req->beginTime > 0) {
        const time_t t = static_cast<time_t>(req->beginTime);
        std::fprintf(stderr, "Job will be scheduled after %s\n", getTimeText(0, 1, &t));
    }
    if (req->termTime > 0) {
        const time_t t = static_cast<time_t>(req->termTime);
        std::fprintf(stderr, "Job will be terminated by %s\n", getTimeText(0, 1, &t));
    }
}

void printSubmitted(submitJobReq *req, std::int64_t jobId, submitJobReply *reply) {
    FILE *out = std::getenv("VQPOST_STDERR") != nullptr ? stderr : stdout;
    const char *queue = reply->queue != nullptr ? reply->queue : "";
    if ((req->options & ZJQ_SUB_QUEUE) == 0 && (req->options & ZJQ_SUB_RESTART) == 0)
        std::fprintf(out, "Job <%s> is submitted to default queue <%s>.\n", jobIdToStr(jobId),
                     queue);
    else
        std::fprintf(out, "Job <%s> is submitted to queue <%s>.\n", jobIdToStr(jobId), queue);
    std::fflush(stdout);
    prtBETime_(req);
    if ((req->options3 & (ZJQ_SUB3_XFJOB | ZJQ_SUB3_XFJOB_EXCLUSIVE)) != 0)
        std::fprintf(stderr, "<<ssh X11 forwarding job>>\n");
    if ((req->options2 & ZJQ_SUB2_BLOCK) != 0)
        std::fprintf(stderr, "<<Waiting for dispatch ...>>\n");
    if ((req->options & ZJQ_SUB_INTERACTIVE) != 0)
        std::fprintf(stderr, "<<Waiting for dispatch ...>>\n");
    std::fflush(stderr);
}
