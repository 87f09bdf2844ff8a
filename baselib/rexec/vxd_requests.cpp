// The client's requests to the remote-execution daemon.
#include "baselib/rexec/vxd_requests.h"

#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/auth/krb_ticket.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/conf/invoke_cmd.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_tasks.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/signals.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"

extern char **environ;

namespace {

vxdTtyProbe vxdrTtyProbe = nullptr;

int vxdrIsTty(int fd) {
    return vxdrTtyProbe != nullptr ? vxdrTtyProbe(fd) : isatty(fd);
}

// Closes the socket and drops the host's connection.
void vxdrCloseDrop(const char *host, int sock) {
    if (sock >= 0)
        close(sock);
    if (host != nullptr)
        vxdDropConnection(host);
}

// The same for a socket whose host is found from the socket list.
void vxdrCloseDropSock(int sock) {
    char host[VXD_HOST_BUF];
    const bool known = vxdSockToHost(sock, host) == 0;
    vxdrCloseDrop(known ? host : nullptr, sock);
}

bool vxdrAckPending(int sock) {
    return vxdAckedSocks == nullptr || !bitSetIsSet(vxdAckedSocks, sock);
}

// Reads the pending connect acknowledgement of the socket once; 0 or -1.
int vxdrReadConnAck(int sock) {
    if (!vxdrAckPending(sock))
        return 0;
    if (vxdAckedSocks != nullptr)
        bitSetAdd(vxdAckedSocks, sock);
    return ackReturnCode_(sock);
}

// Waits until the socket is readable: 0, or -1 with qwzerrno 12 (time-out)
// or 71.
int vxdrWaitReadable(int sock, timeval *timeout) {
    timeval left = *timeout;
    const int rc = waitReadable_(sock, &left);
    if (rc > 0)
        return 0;
    qwzerrno = rc == 0 ? QWZE_TIME_OUT : QWZE_SELECT_SYS;
    return -1;
}

// The socket of the host's existing connection with its connect
// acknowledgement read (waited for within the time-out when one is given);
// -1 with qwzerrno 42 when the host has no connection, 12 or 71 when the wait
// fails, and the connection closed and dropped when the acknowledgement
// refuses.
int vxdrConnectedSock(const char *host, timeval *timeout) {
    int socks[2] = {-1, -1};
    if (host == nullptr || !vxdHostSock(host, socks) || socks[0] < 0) {
        qwzerrno = QWZE_LOSTCON;
        return -1;
    }
    const int sock = socks[0];
    if (vxdrAckPending(sock)) {
        if (timeout != nullptr && vxdrWaitReadable(sock, timeout) < 0)
            return -1;
        if (vxdrReadConnAck(sock) < 0) {
            vxdrCloseDrop(host, sock);
            return -1;
        }
    }
    return sock;
}

// The host's connection with its connect acknowledgement read, opened when
// there is none.  A refused acknowledgement closes and drops the connection.
// The socket, or -1.
int vxdrConnection(const char *host, bool *opened = nullptr) {
    if (host == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (opened != nullptr)
        *opened = !vxdIsConnected(host);
    const int sock = vxdConnectDefault(host);
    if (sock < 0)
        return -1;
    if (vxdrReadConnAck(sock) < 0) {
        vxdrCloseDrop(host, sock);
        return -1;
    }
    return sock;
}

// Encoded size bound of a text in a request: its length rounded down to a
// multiple of 4, plus 8.
std::size_t vxdrTextRoom(const char *text) {
    return (std::strlen(text) & ~std::size_t{3}) + 8;
}

// ---- terminal record ----

vxdTermReq vxdrTerm{};
bool vxdrTermFilled = false;

std::uint16_t vxdrTermSize(const char *name, std::uint16_t dflt) {
    const char *text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return dflt;
    char *end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < 0 || v > 0xFFFF)
        return dflt;
    return static_cast<std::uint16_t>(v);
}

void vxdrFillTerm(int fd) {
    vxdrTerm = vxdTermReq{};
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        vxdrTerm.modes.iflag = tio.c_iflag;
        vxdrTerm.modes.cflag = tio.c_cflag;
        vxdrTerm.modes.oflag = tio.c_oflag;
        vxdrTerm.modes.lflag = tio.c_lflag;
        for (int i = 0; i < VXD_TERM_NCC && i < NCCS; ++i) vxdrTerm.modes.cc[i] = tio.c_cc[i];
    }
    vxdrTerm.modes.background = nt::getpgrp() != nt::tcgetpgrp(fd) ? 1 : 0;
    vxdrTerm.rows = vxdrTermSize("LINES", 24);
    vxdrTerm.cols = vxdrTermSize("COLUMNS", 80);
    vxdrTermFilled = true;
}

// ---- reply decoders of the asynchronous requests ----

int vxdrDecodeWith(vxdWaiter *w, ZQVBodyFunc func, void *body, int version) {
    if (vxdReplyToErrno(w->replyCode) != 0)
        return -1;
    XDR xdrs;
    char empty[4] = {};
    xdrmem_create(&xdrs, w->body != nullptr ? w->body : empty,
                  w->body != nullptr && w->bodyLen > 0 ? static_cast<u_int>(w->bodyLen) : 0,
                  XDR_DECODE);
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(version);
    const bool ok = func(&xdrs, body, &hdr);
    xdr_destroy(&xdrs);
    if (!ok) {
        qwzerrno = QWZE_BAD_XDR;
        return -1;
    }
    return 0;
}

int vxdrReq9Decode(vxdWaiter *w) {
    vxdIntPair pair{};
    if (vxdrDecodeWith(w, reinterpret_cast<ZQVBodyFunc>(xdr_vxdIntPair), &pair, ZQV_HDR_VERSION) <
        0)
        return -1;
    if (w->result != nullptr)
        *static_cast<int *>(w->result) = pair.second;
    return 0;
}

int vxdrUsageDecode(vxdWaiter *w) {
    jRusage *usage = static_cast<jRusage *>(w->result);
    if (usage != nullptr)
        return vxdrDecodeWith(w, reinterpret_cast<ZQVBodyFunc>(xdr_vxdUsageReply), usage,
                              vxdLastAckVersion());
    // No record to fill: the reply is still checked, then released.
    jRusage scratch{};
    const int rc = vxdrDecodeWith(w, reinterpret_cast<ZQVBodyFunc>(xdr_vxdUsageReply), &scratch,
                                  vxdLastAckVersion());
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(vxdLastAckVersion());
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_vxdUsageReply(&fx, &scratch, &hdr);
    return rc;
}

// Sends a body of fixed small size on sock; a failed send closes the socket
// and drops the connection.  0 or -1.
template <class T>
int vxdrSendSmall(int sock, int opcode, T *body, bool_t (*func)(XDR *, T *, ZQVHeader *)) {
    char buf[512];
    if (vxdSendRequest(sock, opcode, body, buf, sizeof buf, reinterpret_cast<ZQVBodyFunc>(func),
                       nullptr, nullptr, nullptr) < 0) {
        vxdrCloseDropSock(sock);
        return -1;
    }
    return 0;
}

// Sends request 9 and makes its waiter; null on failure.
vxdWaiter *vxdrReq9Send(int sock, int taskId, int value, int *result) {
    if (vxdrReadConnAck(sock) < 0) {
        vxdrCloseDropSock(sock);
        return nullptr;
    }
    vxdIntPair pair{taskId, value};
    if (vxdrSendSmall(sock, VXD_REQ9, &pair, xdr_vxdIntPair) < 0)
        return nullptr;
    return vxdNewWaiter(taskId, vxdCurrentRefCode(), sock, result, vxdrReq9Decode, nullptr,
                        nullptr);
}

int vxdrWaitAndFree(vxdWaiter *w) {
    if (w == nullptr)
        return -1;
    const int rc = vxdWaitWaiter(w);
    vxdFreeWaiter(w);
    return rc < 0 ? -1 : rc;
}

// Sends a usage request on sock and makes its waiter; null on failure.
vxdWaiter *vxdrUsageSend(int sock, int waiterTask, vxdUsageReq *req, jRusage *usage, vxdDoneFn done,
                         void *user) {
    if (vxdrSendSmall(sock, VXD_RUSAGE, req, xdr_vxdUsageReq) < 0)
        return nullptr;
    return vxdNewWaiter(waiterTask, vxdCurrentRefCode(), sock, usage, vxdrUsageDecode, done, user);
}

}  // namespace

void setVxdTtyProbe_(vxdTtyProbe probe) {
    vxdrTtyProbe = probe;
}

void vxdResetTerminal_() {
    vxdrTermFilled = false;
    vxdrTerm = vxdTermReq{};
}

int vxdStartTask(int sock, int opCode, vxdTaskReq *req, int *listenSock, timeval *timeout) {
    if (req == nullptr || req->argc < 0 || (req->argc > 0 && req->argv == nullptr)) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    std::size_t size = 1032 + (strnlen(req->cwd, sizeof req->cwd) & ~std::size_t{3});
    for (int i = 0; i < req->argc; ++i)
        size += req->argv[i] != nullptr ? vxdrTextRoom(req->argv[i]) : 8;
    char *buf = static_cast<char *>(std::malloc(size));
    if (buf == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    const mode_t mask = umask(0);
    umask(mask);
    req->umask = static_cast<std::int32_t>(mask);
    if (vxdAllUnlimited(req) < 0) {
        std::free(buf);
        qwzerrno = QWZE_LIMIT_SYS;
        return -1;
    }
    const int rc =
        vxdSendRequest(sock, opCode, req, buf, static_cast<int>(size),
                       reinterpret_cast<ZQVBodyFunc>(xdr_vxdTaskReq), listenSock, timeout, nullptr);
    std::free(buf);
    return rc < 0 ? -1 : 0;
}

int rsetenv_(const char *host, char **env, int mode) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "rsetenv_: Entering this routine...");
    if (env == nullptr)
        return 0;
    if (mode != 1 && mode != 2) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    int count = 0;
    while (env[count] != nullptr) ++count;
    // The entries are copied too: opening the connection may change the
    // process environment, and with it the texts env points at.
    char **copy = static_cast<char **>(std::calloc(std::size_t(count) + 1, sizeof(char *)));
    bool copied = copy != nullptr;
    for (int i = 0; copied && i < count; ++i) copied = (copy[i] = strdup(env[i])) != nullptr;
    auto freeCopy = [&] {
        for (int i = 0; copy != nullptr && i < count; ++i) std::free(copy[i]);
        std::free(copy);
    };
    if (!copied) {
        logMessage(LOG_ERR, "rsetenv_: calloc failed");
        freeCopy();
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    std::size_t size = 512;
    for (int i = 0; i < count; ++i) {
        // A display entry travels rewritten; room for the longer form.
        const char *sent =
            std::strncmp(copy[i], "DISPLAY=", 8) == 0 ? fixDisplayEnv(copy[i]) : copy[i];
        size += vxdrTextRoom(sent);
    }
    char *buf = static_cast<char *>(std::malloc(size));
    if (buf == nullptr) {
        freeCopy();
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    int rc = -1;
    const int sock = vxdrConnection(host);
    if (sock >= 0) {
        vxdEnv body{count, copy};
        rc = vxdSendRequest(sock, mode == 1 ? VXD_SETENV : VXD_SETENV_ASYNC, &body, buf,
                            static_cast<int>(size), reinterpret_cast<ZQVBodyFunc>(xdr_vxdEnv),
                            nullptr, nullptr, nullptr);
        if (rc == 0 && mode == 1)
            rc = ackReturnCode_(sock);
        if (rc < 0)
            vxdrCloseDrop(host, sock);
    }
    std::free(buf);
    freeCopy();
    return rc < 0 ? -1 : 0;
}

int vxdSendEnvironment(const char *host) {
    const char *fwd = vxdParams[VXD_ZJQ_KRB_TGT_FWD].value;
    if (fwd != nullptr && (std::strcmp(fwd, "y") == 0 || std::strcmp(fwd, "Y") == 0))
        base_setTGTdataenv();
    return rsetenv_(host, environ, 1);
}

int vxdTerminalRequest(int sock, int useStdout, int stdoutNotTty, int async) {
    // Whether standard output is a terminal does not change the record: the
    // modes come from the descriptor chosen by useStdout.
    (void)stdoutNotTty;
    if (!vxdrTermFilled)
        vxdrFillTerm(useStdout ? STDOUT_FILENO : STDIN_FILENO);
    char buf[256];
    if (vxdSendRequest(sock, async ? VXD_TERMINAL_ASYNC : VXD_TERMINAL, &vxdrTerm, buf, sizeof buf,
                       reinterpret_cast<ZQVBodyFunc>(xdr_vxdTermReq), nullptr, nullptr,
                       nullptr) < 0)
        return -1;
    return 0;
}

int vxdTerminalRequestSync(int sock, int useStdout, int stdoutNotTty) {
    return vxdTerminalRequest(sock, useStdout, stdoutNotTty, 0);
}

int vxdSendTerminal(const char *host, int async) {
    const bool inTty = vxdrIsTty(STDIN_FILENO) != 0;
    const bool outTty = vxdrIsTty(STDOUT_FILENO) != 0;
    if (!inTty && !outTty)
        return 0;
    const int sock = vxdrConnection(host);
    if (sock < 0)
        return -1;
    if (vxdTerminalRequest(sock, !inTty, !outTty, async) < 0 ||
        (!async && ackReturnCode_(sock) < 0)) {
        vxdrCloseDrop(host, sock);
        return -1;
    }
    return 0;
}

int vxdSendTerminalSync(const char *host) {
    return vxdSendTerminal(host, 0);
}

int vxdSendTerminalAsync(const char *host) {
    return vxdSendTerminal(host, 1);
}

int vxdSignalRequest(const char *host, int id, int sig, int options, timeval *timeout) {
    const int sock = vxdrConnectedSock(host, timeout);
    if (sock < 0)
        return -1;
    vxdSigReq body{id, 0, 0};
    if (sig < 0 || sig >= 20) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (options & VXD_OPT_TASK_ID) {
        body.idKind = VXD_ID_TASK;
    } else if (options & VXD_OPT_VERBATIM) {
        body.idKind = VXD_ID_VERBATIM;
    } else {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    body.sig = sigToPortable(sig);
    if (vxdrSendSmall(sock, VXD_SIGNAL, &body, xdr_vxdSigReq) < 0)
        return -1;
    if (timeout != nullptr && vxdrWaitReadable(sock, timeout) < 0)
        return -1;
    if (ackReturnCode_(sock) < 0) {
        if (!(options & VXD_OPT_KEEP_CONN))
            vxdrCloseDrop(host, sock);
        return -1;
    }
    return 0;
}

int vxdSignalHost(const char *host, int id, int sig, int options) {
    if (options == 0)
        options = VXD_OPT_TASK_ID;
    if (!(options & (VXD_OPT_TASK_ID | VXD_OPT_VERBATIM)) || id < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (host != nullptr)
        return vxdSignalRequest(host, id, sig, options, nullptr);
    // A failed request drops its connection, which changes the listing:
    // walk a copy of the host names.
    vxdConnInfo *list = nullptr;
    const int n = vxdListConnections(&list);
    std::vector<std::string> hosts;
    for (int i = 0; i < n; ++i)
        if (list[i].host != nullptr)
            hosts.emplace_back(list[i].host);
    for (const std::string &h : hosts)
        if (vxdSignalRequest(h.c_str(), 0, sig, options, nullptr) < 0)
            return -1;
    return 0;
}

int vxdSignalTask(int taskId, int sig) {
    if (taskId < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (taskId == 0)
        return vxdSignalHost(nullptr, 0, sig, VXD_OPT_TASK_ID);
    const vxdTask *task = vxdFindLiveTask(taskId);
    if (task == nullptr)
        return -1;
    char host[VXD_HOST_BUF];
    if (vxdSockToHost(task->sock, host) < 0) {
        qwzerrno = QWZE_LOSTCON;
        return -1;
    }
    return vxdSignalRequest(host, taskId, sig, VXD_OPT_TASK_ID, nullptr);
}

int vxdChdir(const char *host, const char *dir) {
    // A relative or over-long directory is refused before the connection is
    // used, so a bad argument never costs the connection.
    if (dir == nullptr ||
        !(dir[0] == '/' || (dir[0] != '\0' && dir[1] == ':') ||
          (dir[0] == '\\' && dir[1] == '\\')) ||
        std::strlen(dir) > VXD_MAX_DIR) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const int sock = vxdrConnection(host);
    if (sock < 0)
        return -1;
    vxdDir body{const_cast<char *>(dir)};
    if (vxdrSendSmall(sock, VXD_CHDIR, &body, xdr_vxdDir) < 0)
        return -1;
    if (ackReturnCode_(sock) < 0)
        return qwzerrno == QWZE_VXD_ACCESS ? -2 : -1;
    return 0;
}

int vxdReq9Task(int taskId) {
    const vxdTask *task = vxdFindLiveTask(taskId);
    if (task == nullptr)
        return -1;
    int result = -1;
    if (vxdrWaitAndFree(vxdrReq9Send(task->sock, taskId, -1, &result)) < 0)
        return -1;
    return result;
}

vxdWaiter *vxdReq9TaskAsync(int taskId, int *result) {
    const vxdTask *task = vxdFindLiveTask(taskId);
    if (task == nullptr)
        return nullptr;
    return vxdrReq9Send(task->sock, taskId, -1, result);
}

int vxdReq9Sock(int sock, int taskId, int value) {
    int result = -1;
    if (vxdrWaitAndFree(vxdrReq9Send(sock, taskId, value, &result)) < 0)
        return -1;
    return result;
}

vxdWaiter *vxdTaskUsageAsync(int taskId, jRusage *usage, int (*done)(vxdWaiter *, void *),
                             void *userData, int options) {
    const vxdTask *task = vxdFindLiveTask(taskId);
    if (task == nullptr)
        return nullptr;
    const int sock = task->sock;
    if (vxdrReadConnAck(sock) < 0) {
        vxdrCloseDropSock(sock);
        return nullptr;
    }
    vxdUsageReq req{taskId,
                    options == 0 || (options & VXD_OPT_TASK_ID) ? VXD_ID_TASK : VXD_ID_VERBATIM, 0};
    return vxdrUsageSend(sock, taskId, &req, usage, done, userData);
}

int vxdTaskUsage(int taskId, jRusage *usage, int options) {
    return vxdrWaitAndFree(vxdTaskUsageAsync(taskId, usage, nullptr, nullptr, options)) < 0 ? -1
                                                                                            : 0;
}

int vxdUsageByIdTimed(const char *host, int id, jRusage *usage, int options, timeval *timeout) {
    const int sock = vxdrConnectedSock(host, timeout);
    if (sock < 0)
        return -1;
    vxdUsageReq req{id, VXD_ID_VERBATIM, options & (VXD_OPT_TASK_ID | VXD_OPT_VERBATIM)};
    vxdWaiter *w = vxdrUsageSend(sock, 0, &req, usage, nullptr, nullptr);
    if (w == nullptr)
        return -1;
    if (timeout != nullptr && vxdrWaitReadable(sock, timeout) < 0) {
        vxdFreeWaiter(w);
        return -1;
    }
    return vxdrWaitAndFree(w) < 0 ? -1 : 0;
}

int vxdUsageById(const char *host, int id, jRusage *usage, int options) {
    return vxdUsageByIdTimed(host, id, usage, options, nullptr);
}

vxdWaiter *vxdUsageByIdAsync(const char *host, int taskId, int id, jRusage *usage,
                             int (*done)(vxdWaiter *, void *), void *userData) {
    const int sock = vxdrConnection(host);
    if (sock < 0)
        return nullptr;
    vxdUsageReq req{id, VXD_ID_VERBATIM, 0};
    return vxdrUsageSend(sock, taskId, &req, usage, done, userData);
}

int vxdRequest106(const char *host, const char *text) {
    if (text == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    bool opened = false;
    const int sock = vxdrConnection(host, &opened);
    if (sock < 0)
        return -1;
    const std::size_t size = 512 + vxdrTextRoom(text);
    char *buf = static_cast<char *>(std::malloc(size));
    if (buf == nullptr) {
        qwzerrno = QWZE_MALLOC;
        if (opened)
            vxdrCloseDrop(host, sock);
        return -1;
    }
    char *body = const_cast<char *>(text);
    int rc =
        vxdSendRequest(sock, VXD_REQ106, &body, buf, static_cast<int>(size),
                       reinterpret_cast<ZQVBodyFunc>(xdr_vxdString), nullptr, nullptr, nullptr);
    std::free(buf);
    if (rc < 0) {
        vxdrCloseDrop(host, sock);
        return -1;
    }
    rc = ackReturnCode_(sock);
    if (opened) {
        // The connection was opened for this call only.
        const int saved = qwzerrno;
        vxdrCloseDrop(host, sock);
        qwzerrno = saved;
    }
    return rc < 0 ? -1 : 0;
}

int base_setTGTdataenv() {
    static const char *const self = "base_setTGTdataenv";
    const bool krbLog = logClassFlags[LC2_KRB] != 0;
    putEnvVar("ZQV_ENCODED_TGT_DATA", "");
    if (base_krb5Init(vxdParams[VXD_ZJQ_KRB_LIB_PATH].value) < 0) {
        if (krbLog)
            logMessage(LOG_DEBUG, "%s: %s() failed.", self, "base_krb5Init");
        return 0;
    }
    krb5TicketBlob blob{};
    if (base_krb5_getforwardable_ticket(&blob) < 0) {
        if (krbLog)
            logMessage(LOG_DEBUG, "%s: %s() failed.", self, "base_krb5_getforwardable_ticket");
        return 0;
    }
    char *text = vqglanceGetTGTEncoded(&blob);
    std::free(blob.data);
    if (text == nullptr) {
        if (krbLog)
            logMessage(LOG_DEBUG, "%s: %s() failed.", self, "vqglanceGetTGTEncoded");
        return 0;
    }
    // The ticket text is never logged.
    putEnvVar("ZQV_ENCODED_TGT_DATA", text);
    std::free(text);
    return 0;
}
