// The external authentication program: environment hand-over, client-mode
// runs and the server-mode check exchange with one long-running program.
//
// Server-mode exchange, per check: the request line
//   "uid gid user addr port len client server auxData auxStatus\n"
// (user with '|' for blanks, "NULL" for an absent text), then exactly len
// bytes of authentication data, then one byte back: '1' accepted, '0'
// refused, '2' restart the program.
#include "baselib/auth/xident.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/auth/ext_prog.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "winlib/qwz_errno.h"
#include "winlib/user_map.h"
#include "winlib/win_error.h"

int xidentReadTimeoutMs_ = XIDENT_READ_TIMEOUT_MS;
int (*xidentVerdictWait_)(int fd, int timeoutMs) = waitProgramOutput_;

namespace {

constexpr char LABEL[] = "verifyXIdent/lib.xident";

// The environment variables of an xidentEnv, in the order they are written.
struct EnvRow {
    const char *variable;
    const char *xidentEnv::*field;
    bool emptyWhenNull;  // false: a null text leaves the variable alone
};

const EnvRow envRows[] = {
    {"ZQV_XIDENT_CLIENT", &xidentEnv::client, true},
    {"ZQV_XIDENT_SERVER", &xidentEnv::server, true},
    {"ZQV_XIDENT_AUX_DATA", &xidentEnv::auxData, true},
    {"ZQV_XIDENT_AUX_STATUS", &xidentEnv::auxStatus, true},
    {"ZQV_XIDENT_AUX_PASS", &xidentEnv::auxPass, true},
    {"ZQV_XIDENT_CHUNK", &xidentEnv::chunk, true},
    {"ZQV_XIDENT_CLUSTERNAME", &xidentEnv::clusterName, false},
    {"ZJQ_KRB_IMPERSONATE", &xidentEnv::krbImpersonate, false},
};

// The running server program: its record (hProcess is our own handle) and
// our ends of its two pipes.
struct ServerState {
    int connected = 0;
    procTabEnt proc{};
    win::HANDLE toProg = nullptr;
    win::HANDLE fromProg = nullptr;
};
ServerState server;

const char *orNull(const char *text) {
    return text ? text : "NULL";
}

std::string requestLine(const zqvAuth *auth, const sockaddr *peer, const xidentEnv &env) {
    char user[1024];
    std::snprintf(user, sizeof user, "%s", stripUserDomain(auth->username));
    encodeBlanks_(user);
    char addr[65] = "";
    if (peer == nullptr || sockaddr_ntop(peer, addr, sizeof addr, 0) == nullptr)
        addr[0] = '\0';
    int port = peer ? getSockAddrPort_(peer) : -1;
    port = port < 0 ? 0 : ntohs(static_cast<std::uint16_t>(port));
    const int len = auth->data && auth->len > 0 ? auth->len : 0;
    // The line is sized from its parts: names and texts have no fixed bound.
    const char *fmt = "%d %d %s %s %d %d %s %s %s %s\n";
    int n = std::snprintf(nullptr, 0, fmt, auth->uid, auth->gid, user, addr, port, len,
                          orNull(env.client), orNull(env.server), orNull(env.auxData),
                          orNull(env.auxStatus));
    std::string line(static_cast<std::size_t>(n > 0 ? n : 0) + 1, '\0');
    std::snprintf(line.data(), line.size(), fmt, auth->uid, auth->gid, user, addr, port, len,
                  orNull(env.client), orNull(env.server), orNull(env.auxData),
                  orNull(env.auxStatus));
    line.resize(line.size() - 1);
    return line;
}

// Starts "xident -s" and keeps it as the connected program; 0 or -1.
int startServer(char *path, const xidentEnv *env, const std::string &line) {
    char sOpt[] = "-s";
    char *argv[] = {path, sOpt, nullptr};
    procTabEnt rec{};
    win::HANDLE toProg = nullptr, fromProg = nullptr;
    if (createPipes(argv, &toProg, &fromProg, &rec, env) != 0) {
        logMessage(LOG_ERR, "%s: %s(%s) failed. %M", LABEL, "createPipes", line.c_str());
        return -1;
    }
    // Our own handle to the process: the process table may release its own
    // when someone collects the child.
    win::HANDLE mine = nullptr;
    if (rec.hProcess != nullptr)
        win::DuplicateHandle(rec.hProcess, &mine);
    rec.hProcess = mine;
    server.proc = rec;
    server.toProg = toProg;
    server.fromProg = fromProg;
    server.connected = 1;
    if (logClassMask & LC_AUTH)
        logMessage(LOG_DEBUG, "%s: xident server created with FD <%d>", LABEL,
                   win::handleFd(fromProg));
    return 0;
}

}  // namespace

void putXIdentEnv(const xidentEnv *env) {
    if (env == nullptr)
        return;
    for (const EnvRow &row : envRows) {
        const char *value = env->*row.field;
        if (value != nullptr || row.emptyWhenNull)
            putEnvVar(row.variable, value ? value : "");
    }
}

char *encodeBlanks_(char *text) {
    for (char *p = text; p && *p; ++p)
        if (*p == ' ')
            *p = '|';
    return text;
}

char *decodeBlanks_(char *text) {
    for (char *p = text; p && *p; ++p)
        if (*p == '|')
            *p = ' ';
    return text;
}

int runXIdent(zqvAuth *auth, const char *serverHost, const xidentEnv *env) {
    if (auth == nullptr) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    const char *folder = baseParamValue("ZQV_SERVERDIR");
    char path[1024];
    if (serverProgramPath(folder, XIDENT_PROGRAM, path, sizeof path) != 0) {
        // Only a program in a configured absolute folder is run.
        if (logClassOn(LC_TRACE | LC_AUTH))
            logMessage(LOG_ERR, "%s: program folder <%s> is not an absolute path", "runXIdent",
                       folder ? folder : "");
        qwzerrno = QWZE_EXTERNAL_AUTH;
        return -1;
    }
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "runXIdent(): path=<%s>", path);
    char cOpt[] = "-c";
    std::string host(serverHost ? serverHost : "");
    char *argv[] = {path, cOpt, serverHost ? host.data() : nullptr, nullptr};
    eData out{0, nullptr};
    if (runEClientTimed(&out, argv, env, xidentReadTimeoutMs_) != 0) {
        if (logClassOn(LC_TRACE | LC_AUTH))
            logMessage(LOG_ERR, "%s: %s(%s) failed.", "runXIdent", "runEClient", path);
        qwzerrno = QWZE_EXTERNAL_AUTH;
        return -1;
    }
    if (out.length <= 0 || out.text == nullptr) {
        if (logClassOn(LC_TRACE | LC_AUTH))
            logMessage(LOG_DEBUG, "runXIdent: <%s> got no data", path);
        free(out.text);
        qwzerrno = QWZE_EXTERNAL_AUTH;
        return -1;
    }
    char *data = static_cast<char *>(malloc(static_cast<std::size_t>(out.length) + 1));
    if (data == nullptr) {
        free(out.text);
        return -1;
    }
    std::memcpy(data, out.text, static_cast<std::size_t>(out.length));
    data[out.length] = '\0';
    auth->len = out.length;
    auth->data = data;
    free(out.text);
    if (logClassOn(LC_TRACE | LC_AUTH))
        logMessage(LOG_DEBUG, "runXIdent: <%s> got len=%d", path, auth->len);
    return 0;
}

int areValidPipes(const procTabEnt *proc) {
    if (proc == nullptr || proc->hProcess == nullptr)
        return -1;
    win::DWORD cc = win::WaitForSingleObject(proc->hProcess, 0);
    if (cc != win::WAIT_OBJECT_0) {
        if (logClassOn(LC_TRACE | LC_AUTH))
            logMessage(LOG_DEBUG, "%s: WaitForSingleObject returned cc=%d error=%d", LABEL,
                       static_cast<int>(cc), static_cast<int>(win::GetLastError()));
        return 0;
    }
    if (logClassOn(LC_TRACE | LC_AUTH))
        logMessage(LOG_DEBUG, "%s: got exception", LABEL);
    return -1;
}

void xidentDisconnect_() {
    if (server.toProg)
        win::CloseHandle(server.toProg);
    if (server.fromProg)
        win::CloseHandle(server.fromProg);
    if (server.proc.hProcess) {
        // An ended program is collected now; one still running is expected
        // to exit on end of input and stays in the process table.
        if (win::WaitForSingleObject(server.proc.hProcess, 0) == win::WAIT_OBJECT_0) {
            int status = 0;
            procWaitChld_(static_cast<int>(server.proc.pid), &status, nullptr, PROC_WNOHANG);
        }
        win::CloseHandle(server.proc.hProcess);
    }
    server = ServerState{};
}

int xidentRequestLine(const zqvAuth *auth, const sockaddr *peer, const xidentEnv *env, char *buf,
                      int size) {
    if (auth == nullptr || buf == nullptr || size <= 0)
        return -1;
    const xidentEnv none{};
    std::string line = requestLine(auth, peer, env ? *env : none);
    if (line.size() >= static_cast<std::size_t>(size))
        return -1;
    std::memcpy(buf, line.c_str(), line.size() + 1);
    return static_cast<int>(line.size());
}

int verifyXIdent(zqvAuth *auth, const sockaddr *peer, const xidentEnv *env) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s ...", LABEL);
    const char *setting = baseParamValue("ZQV_AUTH");
    if (setting == nullptr)
        return -1;
    if (std::strcmp(setting, "none") == 0)
        return 0;
    if (std::strcmp(setting, "xident") != 0 || auth == nullptr)
        return -1;
    const xidentEnv none{};
    const xidentEnv &e = env ? *env : none;
    const bool handOver = e.dataMode != nullptr && std::strcmp(e.dataMode, XIDENT_NO_DATA) == 0;
    std::string line = handOver ? std::string() : requestLine(auth, peer, e);

    const char *folder = baseParamValue("ZQV_SERVERDIR");
    char path[1024];
    if (serverProgramPath(folder, XIDENT_PROGRAM, path, sizeof path) != 0) {
        logMessage(LOG_ERR, "%s: program folder <%s> is not an absolute path", LABEL,
                   folder ? folder : "");
        return -1;
    }
    if (logClassMask & LC_AUTH)
        logMessage(LOG_DEBUG, "%s: <%s> path <%s> connected=%d", LABEL, line.c_str(), path,
                   server.connected);

    if (server.connected && areValidPipes(&server.proc) == -1) {
        logMessage(LOG_INFO, "%s: %s(%s) failed.", LABEL, "areValidPipes", line.c_str());
        xidentDisconnect_();
    }
    if (!server.connected && startServer(path, env, line) != 0)
        return -1;

    if (handOver) {
        auth->uid = win::handleFd(server.toProg);
        auth->gid = win::handleFd(server.fromProg);
        return 0;
    }

    const int toFd = win::handleFd(server.toProg);
    const int fromFd = win::handleFd(server.fromProg);
    const int lineLen = static_cast<int>(line.size());
    int cc = writeToProgram_(toFd, line.data(), lineLen);
    if (cc != lineLen) {
        logMessage(LOG_ERR, "%s: b_write_fix <%s> failed, cc=%d, i=%d: %m", LABEL, line.c_str(), cc,
                   lineLen);
        xidentDisconnect_();
        return -1;
    }
    if (logClassMask & (LC_AUTH | LC_COMM))
        logMessage(LOG_DEBUG, "%s: b_write_fix <%s> ok, cc=%d, i=%d", LABEL, line.c_str(), cc,
                   lineLen);
    const int dataLen = auth->data && auth->len > 0 ? auth->len : 0;
    if (dataLen > 0) {
        cc = writeToProgram_(toFd, auth->data, dataLen);
        if (cc != dataLen) {
            logMessage(LOG_ERR, "%s: b_write_fix <%s> failed, xident.len=%d, cc=%d", LABEL,
                       line.c_str(), dataLen, cc);
            xidentDisconnect_();
            return -1;
        }
    }
    if (logClassMask & (LC_AUTH | LC_COMM))
        logMessage(LOG_DEBUG, "%s: b_write_fix <%s> xident.len=%d ok", LABEL, line.c_str(),
                   dataLen);

    // The verdict is awaited for a bounded time: a hung program is stopped
    // and the next check starts a fresh one.
    if (xidentVerdictWait_(fromFd, xidentReadTimeoutMs_) == 0) {
        logMessage(LOG_ERR, "%s: xident <%s> gave no answer within %d ms", LABEL, line.c_str(),
                   xidentReadTimeoutMs_);
        if (server.proc.hProcess)
            win::TerminateProcess(server.proc.hProcess, static_cast<win::DWORD>(-1));
        int status = 0;
        procWaitChld_(static_cast<int>(server.proc.pid), &status, nullptr, 0);
        xidentDisconnect_();
        return -1;
    }
    char verdict = 0;
    cc = b_read_fix(fromFd, &verdict, 1);
    if (cc < 1) {
        logMessage(LOG_ERR, "%s: b_read_fix <%s> failed, cc=%d: %m", LABEL, line.c_str(), cc);
        xidentDisconnect_();
        return -1;
    }
    switch (verdict) {
        case '1':
            return 0;
        case '0':
            logMessage(LOG_ERR, "%s: xident <%s> len=%d failed, rc=%c", LABEL, line.c_str(),
                       dataLen, verdict);
            return -1;
        case '2':
            logMessage(
                LOG_ERR,
                "%s: failed xident -s, the configuration of xident is out of date. xident need "
                "to be restart to synchronize configuration.",
                LABEL);
            break;
        default:
            logMessage(LOG_ERR, "%s: unexpect return code <%c>, xident is unrecognized by server.",
                       LABEL, verdict);
            break;
    }
    xidentDisconnect_();
    return -1;
}
