// Remote command execution: starting a command on another host through its
// remote-execution daemon, with the interactive I/O program serving the
// task's input and output.
#include "baselib/rexec/rexec.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/auth/ext_prog.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/conf/params.h"
#include "baselib/rexec/qwio_control.h"
#include "baselib/rexec/vxd_connection.h"
#include "baselib/rexec/vxd_message.h"
#include "baselib/rexec/vxd_requests.h"
#include "baselib/rexec/vxd_tasks.h"
#include "baselib/rexec/vxd_xdr.h"
#include "baselib/runtime/text.h"
#include "winlib/qwz_errno.h"

extern char **environ;

namespace {

// The override of the tasks' working directory; empty: the current one.
char rexecRemoteCwd[VXD_REMOTE_CWD_MAX + 1];
// The ID of the last task started.
int rexecTaskCounter = 0;

// Closes the host's connection and forgets it.  A request routine that
// already dropped it on its own failure leaves nothing to close.
void rexecDropConn(const char *host, int sock) {
    int socks[2] = {-1, -1};
    if (vxdHostSock(host, socks) == 1 && socks[0] == sock)
        ::close(sock);
    vxdDropConnection(host);
}

// Seconds to wait for the connect acknowledgement.
int rexecAckTimeout() {
    const char *t = baseParams[BP_ZQV_VXD_TIMEOUT].value;
    const int n = t != nullptr ? std::atoi(t) : 0;
    return n > 0 ? n : VXD_CONNECT_TIMEOUT;
}

// Reads the connect acknowledgement when no request has read it yet.
bool rexecReadConnectAck(int sock) {
    if (vxdAckedSocks != nullptr && bitSetIsSet(vxdAckedSocks, sock) != 0)
        return true;
    if (vxdAckedSocks != nullptr)
        bitSetAdd(vxdAckedSocks, sock);
    timeval wait{rexecAckTimeout(), 0};
    const int ready = waitReadable_(sock, &wait);
    if (ready <= 0) {
        qwzerrno = ready == 0 ? QWZE_TIME_OUT : QWZE_SELECT_SYS;
        return false;
    }
    return ackReturnCode_(sock) == 0;
}

// Whether the I/O program is where it is started from.
bool rexecQwioPresent() {
    char path[4096];
    struct stat st {};
    return serverProgramPath(baseParams[BP_ZQV_SERVERDIR].value, "qwio.exe", path, sizeof path) ==
               0 &&
           ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

bool rexecYes(const char *v) {
    return v != nullptr && (v[0] == 'y' || v[0] == 'Y') && v[1] == '\0';
}

}  // namespace

int qwz_rexecv(const char *host, char **argv, int options, char **env, int opCode) {
    qwioStopAtExit();

    int socks[2] = {-1, -1};
    int sock = vxdHostSock(host, socks) == 1 ? socks[0] : -1;
    if (sock < 0 && (sock = vxdConnectDefault(host)) < 0)
        return -1;
    if (!rexecReadConnectAck(sock)) {
        rexecDropConn(host, sock);
        return -1;
    }
    if (!rexecQwioPresent()) {
        qwzerrno = QWZE_NIOS_DOWN;
        rexecDropConn(host, sock);
        return -1;
    }

    // The negated ID is told only by the call that starts the I/O program.
    const bool negateId = !qwioStarted() && (options & QWZ_REXEC_NEG_TASKID) != 0;
    options &= ~QWZ_REXEC_NEG_TASKID;
    if ((options & QWZ_REXEC_SHELL_MODE) != 0)
        options |= QWZ_REXEC_PTY;
    if (::isatty(0) == 0 && ::isatty(1) == 0) {
        options &= ~QWZ_REXEC_PTY;
    } else if ((options & QWZ_REXEC_PTY) != 0 &&
               vxdSendTerminal(host, (options & QWZ_REXEC_ASYNC_TERM) != 0 ? 1 : 0) != 0) {
        return -1;
    }
    if (rexecYes(baseParams[BP_ZQV_INTERACTIVE_STDERR].value))
        options |= QWZ_REXEC_STDERR;

    if (const int rc = qwioStart(options); rc != 0) {
        // A program that could not be started leaves the connection usable.
        if (rc != -2)
            rexecDropConn(host, sock);
        return -1;
    }
    if (env != nullptr && rsetenv_(host, env, 2) != 0)
        return -1;

    vxdTaskReq req{};
    if (rexecRemoteCwd[0] != '\0') {
        std::strcpy(req.cwd, rexecRemoteCwd);
    } else {
        char cwd[QWZ_WORKDIR_SIZE];
        // A directory the request cannot carry whole is not sent cut.
        if (getWorkDir(cwd) == nullptr || std::strlen(cwd) > VXD_MAX_CWD) {
            qwzerrno = QWZE_WDIR;
            rexecDropConn(host, sock);
            return -1;
        }
        std::strcpy(req.cwd, cwd);
    }
    const int taskId = ++rexecTaskCounter;
    req.port = qwioPort();
    req.rtaskId = taskId;
    req.reserved = 0;
    req.options = options;
    req.argc = 0;
    while (argv != nullptr && argv[req.argc] != nullptr) ++req.argc;
    req.argv = argv;
    if (vxdStartTask(sock, opCode, &req, nullptr, nullptr) != 0) {
        rexecDropConn(host, sock);
        return -1;
    }

    std::uint16_t taskPort = 0;
    if ((options & QWZ_REXEC_TASK_PORT) != 0 && (taskPort = vxdReadTaskPort(sock)) == 0) {
        rexecDropConn(host, sock);
        return -1;
    }
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(sock, reinterpret_cast<sockaddr *>(&peer), &len) != 0) {
        qwzerrno = QWZE_SOCK_SYS;
        rexecDropConn(host, sock);
        return -1;
    }
    const std::uint32_t addr =
        peer.ss_family == AF_INET ? reinterpret_cast<const sockaddr_in &>(peer).sin_addr.s_addr : 0;
    if (qwioNotifyTask(negateId ? -taskId : taskId, addr) != 0) {
        qwzerrno = QWZE_MSG_SYS;
        rexecDropConn(host, sock);
        return -1;
    }
    if (vxdAddTask(taskId, sock, taskPort, host,
                   (options & QWZ_REXEC_TASK_DATA) != 0 ? VXD_TASK_QUEUE : 0) != 0) {
        qwzerrno = QWZE_MALLOC;
        rexecDropConn(host, sock);
        return -1;
    }
    return taskId;
}

int qwzRexecvExec(const char *host, char **argv, int options, char **env) {
    return qwz_rexecv(host, argv, options, env, 3);
}

int qwzRexecvExec104(const char *host, char **argv, int options, char **env) {
    return qwz_rexecv(host, argv, options, env, 104);
}

int qwzRexecvWithEnv(const char *host, char **argv, int options) {
    std::vector<char *> copy;
    bool ok = true;
    for (char **e = environ; e != nullptr && *e != nullptr && ok; ++e) {
        char *c = strdup(*e);
        ok = c != nullptr;
        if (ok)
            copy.push_back(c);
    }
    int rc = -1;
    if (ok) {
        copy.push_back(nullptr);
        rc = qwzRexecvExec(host, argv, options, copy.data());
    } else {
        qwzerrno = QWZE_MALLOC;
    }
    for (char *c : copy) std::free(c);
    return rc;
}

int vxdSetRemoteCwd(const char *dir) {
    if (dir == nullptr || dir[0] == '\0') {
        rexecRemoteCwd[0] = '\0';
        return 0;
    }
    // A cut directory would send the tasks somewhere else.
    if (std::strlen(dir) > VXD_REMOTE_CWD_MAX) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    std::strcpy(rexecRemoteCwd, dir);
    return 0;
}

std::uint16_t vxdReadTaskPort(int sock) {
    ZQVHeader hdr{};
    if (expectReturnCode_(sock, vxdCurrentRefCode(), &hdr) < 0)
        return 0;
    return htons(static_cast<std::uint16_t>(hdr.opcode));
}

void qwzRexecReset_() {
    rexecRemoteCwd[0] = '\0';
    rexecTaskCounter = 0;
}
