// Host-attribute requests, their checks and the texts of the refusals.
#include "batchlib/client/host_attr.h"

#include <rpc/xdr.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/header.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/master_call.h"
#include "batchlib/transport/request_auth.h"

namespace {

// Reply codes whose body is an attrErrReply.
constexpr int kAttrRefusedPermission = 17;
constexpr int kAttrBadServer = 852;
constexpr int kAttrTakenOnHost = 853;
constexpr int kAttrNotFound = 855;
constexpr int kAttrNotFoundOnHost = 856;

struct attrFreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using attrBuffer = std::unique_ptr<char, attrFreeDeleter>;

bool hostAttrTraceOn() {
    return logClassOn(LC_TRACE | LC_EXEC) || logClassFlags[LC2_HATTR] != 0;
}

// Formats the one message of the buffer, cut to its size.
void writeAttrMsg(char *msgBuf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void writeAttrMsg(char *msgBuf, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(msgBuf, ATTR_MSG_BUF_SIZE, fmt, ap);
    va_end(ap);
}

const char *orNullText(const char *text) {
    return text != nullptr ? text : "NULL";
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool_t attrInfoReqBody(XDR *xdrs, void *body, ZQVHeader *) {
    return xdr_attrInfoReq(xdrs, static_cast<attrInfoReq *>(body));
}

// Sends the request with the master's authentication under the opcode.  The
// reply body length with zjqerrno the reply code and the body in *replyBody,
// or -1 with zjqerrno as the authentication, the encoding (55, 61) or the
// call set it.
int hostAttrExchange(int opcode, attrInfoReq *req, attrBuffer *replyBody) {
    zqvAuth auth{};
    if (authTicketTokens_(&auth, nullptr, nullptr, nullptr) < 0)
        return -1;
    const std::size_t size = static_cast<std::size_t>(xdrsize_zqvAuth(&auth)) +
                             static_cast<std::size_t>(getHdrSize_()) + xdrsize_attrInfoReq(req) +
                             ATTR_MSG_BUF_SIZE;
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.opcode = static_cast<std::int16_t>(opcode);
    int reqLen = 0;
    attrBuffer buf(
        encodeMasterRequest_(&hdr, req, attrInfoReqBody, &auth, size, ZJQE_NO_MEM, &reqLen));
    if (buf == nullptr)
        return -1;
    ZQVHeader replyHdr{};
    replyHdr.opcode = static_cast<std::int16_t>(opcode);
    char *raw = nullptr;
    const int replyLen =
        callmaster(nullptr, buf.get(), reqLen, &raw, &replyHdr, nullptr, 0, nullptr);
    buf.reset();
    replyBody->reset(raw);
    if (replyLen < 0)
        return -1;
    zjqerrno = replyHdr.opcode;
    return replyLen;
}

// Decodes a reply body into the zeroed record; on failure zjqerrno is 55
// when memory ran out, else 61, and the record holds nothing.
template <typename Rec>
bool decodeAttrReply(bool_t (*codec)(XDR *, Rec *), char *body, int len, Rec *rec) {
    XDR in;
    xdrmem_create(&in, body, static_cast<unsigned>(len), XDR_DECODE);
    errno = 0;
    const bool_t ok = codec(&in, rec);
    const int why = errno;
    xdr_destroy(&in);
    if (!ok) {
        zjqerrno = why == ENOMEM ? ZJQE_NO_MEM : ZJQE_XDR;
        return false;
    }
    return true;
}

// The reserved words of the job-affinity requirement.
const char *const kAttrReservedWords[] = {"attribute", "samehost", "samecu"};

bool isReservedAttrWord(const char *name) {
    for (const char *word : kAttrReservedWords)
        if (std::strcmp(name, word) == 0)
            return true;
    return false;
}

bool isValidHostNameText(const char *name) {
    bool open = false;
    std::size_t openAt = 0;
    for (std::size_t i = 0; name[i] != '\0'; ++i) {
        const char c = name[i];
        if (isAsciiLetter(c) || isAsciiDigit(c) || c == '.' || c == '_')
            continue;
        if (c == '-' && !open)
            continue;
        if (c == '[') {
            if (open)
                return false;
            open = true;
            openAt = i;
            continue;
        }
        if (c == ']') {
            if (!open || i == openAt + 1)
                return false;
            open = false;
            continue;
        }
        // Ranges and lists inside a group join two numbers.
        if (open && (c == '-' || c == ',' || c == ':') && isAsciiDigit(name[i - 1]) &&
            isAsciiDigit(name[i + 1]))
            continue;
        return false;
    }
    return !open;
}

bool isValidAttrNameChar(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '=' || c == '-' || c == '_' || c == '.';
}

// Frees count names and the array.
void freeAttrNameList(char **names, int count) {
    for (int i = 0; i < count; ++i) std::free(names[i]);
    std::free(names);
}

// A new list of the single name "all", or of the table's keys in its
// iteration order; null when memory runs out.
char **rebuiltNameList(hTab *tab, bool onlyAll, int *newCount) {
    const int n = onlyAll ? 1 : tab->count;
    auto **names = static_cast<char **>(std::calloc(static_cast<std::size_t>(n), sizeof(char *)));
    if (names == nullptr)
        return nullptr;
    int filled = 0;
    if (onlyAll) {
        names[filled] = strdup("all");
        if (names[filled] != nullptr)
            ++filled;
    } else {
        hWalk walk;
        for (hEnt *ent = h_iterFirst_(tab, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
            names[filled] = strdup(ent->key);
            if (names[filled] == nullptr)
                break;
            ++filled;
        }
    }
    if (filled != n) {
        freeAttrNameList(names, filled);
        return nullptr;
    }
    *newCount = n;
    return names;
}

// One row of the request checks, run in table order.
struct attrCheckRow {
    const char *name;
    int (*check)(attrInfoReq *req, char *msgBuf);
};

int checkDescOfReq(attrInfoReq *req, char *msgBuf) {
    return validateDescField(req->desc, msgBuf);
}

const attrCheckRow kAttrChecks[] = {
    {"checkAttrActionOptions", checkAttrActionOptions},
    {"validateHostsField", validateHostsField},
    {"validateAttrsField", validateAttrsField},
    {"validateDescField", checkDescOfReq},
};

// Which names a refusal text needs.
enum attrTextArgs { ATTR_TEXT_ATTR, ATTR_TEXT_HOST, ATTR_TEXT_ATTR_HOST };

struct attrRefusalRow {
    int code;
    int action;  // -1: any action
    attrTextArgs args;
    const char *fmt;
};

const attrRefusalRow kAttrRefusals[] = {
    {kAttrRefusedPermission, -1, ATTR_TEXT_ATTR,
     "No permission to delete another user's attribute <%s>"},
    {kAttrBadServer, -1, ATTR_TEXT_HOST,
     "The specified host <%s> is not a valid server in cluster"},
    {kAttrTakenOnHost, ATTR_ACTION_CREATE, ATTR_TEXT_ATTR_HOST,
     "The specified attribute <%s> already exists on host <%s>"},
    {kAttrTakenOnHost, ATTR_ACTION_DELETE, ATTR_TEXT_ATTR_HOST,
     "No permission to delete another user's attribute <%s> on host <%s>"},
    {kAttrNotFound, -1, ATTR_TEXT_ATTR, "The specified attribute <%s> was not found"},
    {kAttrNotFoundOnHost, -1, ATTR_TEXT_ATTR_HOST,
     "The specified attribute <%s> was not found on host <%s>"},
};

const attrRefusalRow *attrRefusalFor(int code, int action) {
    for (const attrRefusalRow &row : kAttrRefusals)
        if (row.code == code && (row.action == -1 || row.action == action))
            return &row;
    return nullptr;
}

const char *const kAttrActionNames[] = {"create", "delete", "show"};

}  // namespace

int zjq_hostattr(attrInfoReq *req, char **msgBuf) {
    zjqerrno = ZJQE_NO_ERROR;
    if (req == nullptr || msgBuf == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    std::free(*msgBuf);
    *msgBuf = static_cast<char *>(std::calloc(1, ATTR_MSG_BUF_SIZE));
    if (*msgBuf == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (validateAttrInfoReq(req, *msgBuf) < 0)
        return -1;
    attrBuffer body;
    const int replyLen = hostAttrExchange(ZJQ_HOST_ATTR_REQ, req, &body);
    if (replyLen < 0)
        return -1;
    if (zjqerrno == ZJQE_NO_ERROR)
        return 0;
    if (!attrReplyHasErrBody_())
        return -1;
    const int code = zjqerrno;
    attrErrReply err{};
    if (!decodeAttrReply(xdr_attrErrReply, body.get(), replyLen, &err))
        return -1;
    attrReplyErrText_(req->action, &err, *msgBuf);
    freeAttrErrReply(&err);
    zjqerrno = code;
    return -1;
}

int zjq_hostattrinfo(attrInfoReq *req, attrInfoReply **reply) {
    zjqerrno = ZJQE_NO_ERROR;
    if (req == nullptr || reply == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    freeAttrInfoReplyRec_(reply);
    attrBuffer body;
    const int replyLen = hostAttrExchange(ZJQ_HOST_ATTR_INFO_REQ, req, &body);
    if (replyLen < 0 || zjqerrno != ZJQE_NO_ERROR)
        return -1;
    auto *rec = static_cast<attrInfoReply *>(std::calloc(1, sizeof(attrInfoReply)));
    if (rec == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (!decodeAttrReply(xdr_attrInfoReply, body.get(), replyLen, rec)) {
        freeAttrInfoReplyRec_(&rec);
        return -1;
    }
    *reply = rec;
    return 0;
}

int validateAttrInfoReq(attrInfoReq *req, char *msgBuf) {
    if (req == nullptr || msgBuf == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    const bool trace = hostAttrTraceOn();
    if (trace) {
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "validateAttrInfoReq");
        dumpAttrInfoReq(req);
    }
    for (const attrCheckRow &row : kAttrChecks) {
        if (row.check(req, msgBuf) < 0) {
            if (trace)
                logMessage(LOG_INFO, "%s: %s failed...", "validateAttrInfoReq", row.name);
            return -1;
        }
    }
    return 0;
}

void dumpAttrInfoReq(attrInfoReq *req) {
    if (req == nullptr)
        return;
    logMessage(LOG_DEBUG, "%s: Attribute req info begins:", "dumpAttrInfoReq");
    logMessage(LOG_DEBUG, "\treq->hostNum = %d", req->hostNum);
    for (int i = 0; req->hosts != nullptr && i < req->hostNum; ++i)
        logMessage(LOG_DEBUG, "\t\thosts[%d] = %s", i, orNullText(req->hosts[i]));
    logMessage(LOG_DEBUG, "\treq->attrNum = %d", req->attrNum);
    for (int i = 0; req->attrs != nullptr && i < req->attrNum; ++i)
        logMessage(LOG_DEBUG, "\t\tattrs[%d] = %s", i, orNullText(req->attrs[i]));
    logMessage(LOG_DEBUG, "\tuser = %s", orNullText(req->user));
    logMessage(LOG_DEBUG, "\tdesc = %s", orNullText(req->desc));
}

int checkAttrActionOptions(attrInfoReq *req, char *msgBuf) {
    if (req == nullptr || msgBuf == nullptr || req->action < ATTR_ACTION_CREATE ||
        req->action > ATTR_ACTION_SHOW) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    const char *action = attrActionName_(req->action);
    if (req->action != ATTR_ACTION_SHOW) {
        if (req->hosts == nullptr || req->hostNum <= 0) {
            writeAttrMsg(msgBuf, "%s must be specified for <%s>", "'-m host'", action);
            return -1;
        }
        if (req->attrNum <= 0) {
            writeAttrMsg(msgBuf, "%s must be specified for <%s>", "attribute", action);
            return -1;
        }
        if (req->user != nullptr) {
            writeAttrMsg(msgBuf, "%s is not supported for <%s>", "'-u user'", action);
            return -1;
        }
    }
    if (req->action != ATTR_ACTION_CREATE && req->desc != nullptr) {
        writeAttrMsg(msgBuf, "%s is not supported for <%s>", "'-d description'", action);
        return -1;
    }
    return 0;
}

int validateHostsField(attrInfoReq *req, char *msgBuf) {
    if (req == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    return checkNameList_(&req->hosts, &req->hostNum, msgBuf, checkHostName_,
                          req->action == ATTR_ACTION_DELETE);
}

int validateAttrsField(attrInfoReq *req, char *msgBuf) {
    if (req == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    return checkNameList_(&req->attrs, &req->attrNum, msgBuf, checkAttrName_, 0);
}

int validateDescField(char *desc, char *msgBuf) {
    if (desc == nullptr)
        return 0;
    trimSpaces(desc);
    if (std::strlen(desc) >= static_cast<std::size_t>(ATTR_DESC_LIMIT)) {
        if (msgBuf != nullptr)
            writeAttrMsg(msgBuf, "Description must be less than %d characters", ATTR_DESC_LIMIT);
        return -1;
    }
    return 0;
}

int checkHostName_(char *name, char *msgBuf) {
    if (name == nullptr || msgBuf == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    trimSpaces(name);
    if (name[0] == '\0')
        writeAttrMsg(msgBuf, "Empty %s name specified", "host");
    else if (std::strlen(name) > static_cast<std::size_t>(ATTR_HOST_NAME_LIMIT - 1))
        writeAttrMsg(msgBuf, "%s name <%s> must be less than %d characters", "host", name,
                     ATTR_HOST_NAME_LIMIT);
    else if (!isValidHostNameText(name))
        writeAttrMsg(msgBuf, "<%s> is not a valid host name", name);
    else
        return 0;
    zjqerrno = ZJQE_ATTR_BAD_HOST;
    return -1;
}

int checkAttrName_(char *name, char *msgBuf) {
    if (name == nullptr || msgBuf == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    const char *p = name;
    while (*p == ' ' || *p == '\t') ++p;
    const std::size_t len = std::strlen(p);
    bool validChars = true;
    for (std::size_t i = 0; i < len; ++i) validChars = validChars && isValidAttrNameChar(p[i]);
    if (len == 0)
        writeAttrMsg(msgBuf, "Empty %s name specified", "attribute");
    else if (len >= static_cast<std::size_t>(ATTR_NAME_LIMIT))
        writeAttrMsg(msgBuf, "%s name <%s> must be less than %d characters", "attribute", p,
                     ATTR_NAME_LIMIT);
    else if (!isAsciiLetter(p[0]))
        writeAttrMsg(msgBuf, "Attribute name <%s> must begin with a letter", p);
    else if (isReservedAttrWord(p))
        writeAttrMsg(msgBuf, "Attribute name <%s> is a reserved ZQV keyword", p);
    else if (!validChars)
        writeAttrMsg(msgBuf,
                     "Attribute name <%s> is not valid. Attributes can only contain alphanumberic "
                     "characters, or one of the following special characters: = . _ -",
                     p);
    else
        return 0;
    zjqerrno = ZJQE_ATTR_BAD_NAME;
    return -1;
}

int checkNameList_(char ***names, int *count, char *msgBuf, attrNameCheckFn check, int allowAll) {
    if (names == nullptr || count == nullptr || *names == nullptr || *count <= 0)
        return 0;
    if (check == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    hTab tab{};
    h_initTab(&tab, 5);
    bool duplicate = false;
    bool sawAll = false;
    int rc = 0;
    for (int i = 0; i < *count; ++i) {
        char *name = (*names)[i];
        if (name == nullptr) {
            zjqerrno = ZJQE_BAD_ARG;
            rc = -1;
            break;
        }
        if (check(name, msgBuf) < 0) {
            rc = -1;
            break;
        }
        if (name[0] == '\0') {
            duplicate = true;
            continue;
        }
        int isNew = 0;
        if (h_addEnt_(&tab, name, &isNew) == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            rc = -1;
            break;
        }
        if (!isNew)
            duplicate = true;
        if (allowAll && std::strcmp(name, "all") == 0)
            sawAll = true;
    }
    const bool unchanged = !duplicate && (!sawAll || *count == 1);
    if (rc == 0 && !unchanged) {
        int newCount = 0;
        char **rebuilt = nullptr;
        if (!sawAll && tab.count == 0) {
            zjqerrno = ZJQE_BAD_ARG;
            rc = -1;
        } else if ((rebuilt = rebuiltNameList(&tab, sawAll, &newCount)) == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            rc = -1;
        } else {
            freeAttrNameList(*names, *count);
            *names = rebuilt;
            *count = newCount;
        }
    }
    h_releaseTabKeepData_(&tab);
    return rc;
}

const char *attrActionName_(int action) {
    if (action < ATTR_ACTION_CREATE || action > ATTR_ACTION_SHOW)
        return "unknown";
    return kAttrActionNames[action];
}

int attrReplyHasErrBody_() {
    for (const int code : {kAttrRefusedPermission, kAttrBadServer, kAttrTakenOnHost, kAttrNotFound,
                           kAttrNotFoundOnHost})
        if (zjqerrno == code)
            return 1;
    return 0;
}

void attrReplyErrText_(int action, attrErrReply *reply, char *msgBuf) {
    if (reply == nullptr || msgBuf == nullptr)
        return;
    const attrRefusalRow *row = attrRefusalFor(zjqerrno, action);
    if (row == nullptr)
        return;
    const char *first = row->args == ATTR_TEXT_HOST ? reply->hostName : reply->attrName;
    const char *second = row->args == ATTR_TEXT_ATTR_HOST ? reply->hostName : "";
    if (first == nullptr || second == nullptr)
        return;
    writeAttrMsg(msgBuf, row->fmt, first, second);
}
