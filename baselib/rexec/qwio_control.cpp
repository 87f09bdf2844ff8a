// The interactive I/O program qwio: its start, the task notices and the
// control messages sent to it over the client end of a socket pair.
#include "baselib/rexec/qwio_control.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/auth/ext_prog.h"
#include "baselib/comm/fixed_io.h"
#include "baselib/conf/params.h"
#include "baselib/proc/proc_start.h"
#include "baselib/proc/proc_table.h"
#include "winlib/qwz_errno.h"
#include "winlib/socket_pair.h"
#include "winlib/win_error.h"

namespace {

// The process's I/O program.
struct QwioState {
    std::int16_t started = 0;
    int sock = -1;            // client end of the socket pair
    std::uint16_t port = 0;   // listening port, network order
    bool stopAtExit = false;  // qwioStop registered with atexit
};
QwioState qwioState;

// Seconds a control message waits for its reply.
constexpr int QWIO_REPLY_WAIT_SECONDS = 120;
// Bytes of an oversized getstdin reply read and dropped at a time.
constexpr int QWIO_DRAIN_PIECE = 256;

void qwioAtExitEntry() {
    qwioStop();
}

bool qwioSendWords(const std::int32_t *words, int count) {
    const int n = count * 4;
    if (b_send_fix(qwioState.sock, reinterpret_cast<const char *>(words), n) != n) {
        qwzerrno = QWZE_MSG_SYS;
        return false;
    }
    return true;
}

// Sends the message (words, then extra bytes), waits for the reply and reads
// its 8 bytes.  noReplyErr is the error of a wait that found nothing ready.
bool qwioExchange(const std::int32_t *words, int count, const char *extra, int extraLen,
                  int noReplyErr, std::int32_t reply[2]) {
    if (qwioState.started == 0) {
        qwzerrno = QWZE_NIOS_DOWN;
        return false;
    }
    // Signals would be held off around the exchange; this platform's
    // process layer delivers none in the middle of it.
    if (!qwioSendWords(words, count))
        return false;
    if (extraLen > 0 && b_send_fix(qwioState.sock, extra, extraLen) != extraLen) {
        qwzerrno = QWZE_MSG_SYS;
        return false;
    }
    timeval wait{QWIO_REPLY_WAIT_SECONDS, 0};
    const int ready = waitReadable_(qwioState.sock, &wait);
    if (ready <= 0) {
        qwzerrno = ready == 0 ? noReplyErr : QWZE_SELECT_SYS;
        return false;
    }
    if (b_recv_fix(qwioState.sock, reinterpret_cast<char *>(reply), 8) != 8) {
        qwzerrno = QWZE_MSG_SYS;
        return false;
    }
    return true;
}

// The result of a reply: 0 for the success code, 49 for the refused code
// (-1 when the message has none), 47 for any other.
int qwioJudge(const std::int32_t reply[2], int okCode, int refusedCode) {
    if (reply[0] == okCode)
        return 0;
    qwzerrno = refusedCode >= 0 && reply[0] == refusedCode ? QWZE_SETPARAM : QWZE_PROTOC_QWIO;
    return -1;
}

// A two-word message and its judged reply.
int qwioSimple(std::int32_t code, std::int32_t second, int okCode, int refusedCode,
               int noReplyErr = QWZE_SELECT_SYS) {
    const std::int32_t msg[2] = {code, second};
    std::int32_t reply[2];
    if (!qwioExchange(msg, 2, nullptr, 0, noReplyErr, reply))
        return -1;
    return qwioJudge(reply, okCode, refusedCode);
}

}  // namespace

int qwioStart(int options) {
    if (qwioState.started != 0)
        return 0;
    // The per-signal preparation of signals 17, 18 and 19 has nothing to do
    // on this platform.
    int pair[2];
    if (nt::socketpair(AF_INET, SOCK_STREAM, 0, pair) < 0) {
        qwzerrno = QWZE_SOCK_SYS;
        return -1;
    }
    procSignal_(PROC_SIGCHLD, PROC_SIG_DFL);

    char program[4096];
    if (serverProgramPath(baseParams[BP_ZQV_SERVERDIR].value, "qwio.exe", program,
                          sizeof program) != 0)
        program[0] = '\0';
    const std::string sockText = std::to_string(pair[1]);
    const char *mode = (options & 0x1) == 0 ? "0" : (options & 0x8) != 0 ? "2" : "1";
    std::string modeText(mode);
    char *argv[] = {program, const_cast<char *>(sockText.c_str()), modeText.data(), nullptr};
    // The program takes its end of the pair over by number; the client end
    // stays closed to it, so that it sees the end of the stream when this
    // process goes.
    if (const int fdFlags = fcntl(pair[1], F_GETFD); fdFlags >= 0)
        fcntl(pair[1], F_SETFD, fdFlags & ~FD_CLOEXEC);
    procTabEnt rec{};
    const int cc = program[0] == '\0' ? QWZE_FORK : procStart_(argv, nullptr, 0, nullptr, &rec);
    if (cc != 0) {
        std::fprintf(stderr, "qwz_rexecv: procStart_ failed cc=%d errno=%d\n", cc,
                     static_cast<int>(win::GetLastError()));
        qwzerrno = QWZE_FORK;
        ::close(pair[0]);
        ::close(pair[1]);
        return -2;
    }
    ::close(pair[1]);

    const std::int32_t pid = static_cast<std::int32_t>(getpid());
    std::uint16_t port = 0;
    if (b_send_fix(pair[0], reinterpret_cast<const char *>(&pid), 4) != 4 ||
        b_recv_fix(pair[0], reinterpret_cast<char *>(&port), 2) != 2) {
        ::close(pair[0]);
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    qwioState.sock = pair[0];
    qwioState.port = port;
    qwioState.started = 1;
    return 0;
}

bool qwioStarted() {
    return qwioState.started != 0;
}

std::uint16_t qwioPort() {
    return qwioState.port;
}

int qwioNotifyTask(int taskId, std::uint32_t addr) {
    if (qwioState.started == 0) {
        qwzerrno = QWZE_NIOS_DOWN;
        return -1;
    }
    const std::int32_t msg[4] = {0, 8, taskId, static_cast<std::int32_t>(addr)};
    return qwioSendWords(msg, 4) ? 0 : -1;
}

void qwioStopAtExit() {
    if (qwioState.stopAtExit)
        return;
    qwioState.stopAtExit = true;
    std::atexit(qwioAtExitEntry);
}

int qwioCtlOnOff(int flag) {
    return qwioSimple(flag != 0 ? 2 : 3, 0, 3, -1, QWZE_TIME_OUT);
}

int qwioSetStdin(int value, int count, const int *taskIds) {
    if (qwioState.started == 0) {
        qwzerrno = QWZE_NIOS_DOWN;
        return -1;
    }
    if (count < 0 || count > QWIO_MAX_STDIN_IDS || (count != 0 && taskIds == nullptr)) {
        qwzerrno = QWZE_SETPARAM;
        return -1;
    }
    std::int32_t msg[4 + QWIO_MAX_STDIN_IDS];
    msg[0] = 4;
    msg[1] = 4 * count + 8;
    msg[2] = value;
    msg[3] = count;
    for (int i = 0; i < count; ++i) msg[4 + i] = taskIds[i];
    std::int32_t reply[2];
    if (!qwioExchange(msg, 4 + count, nullptr, 0, QWZE_SELECT_SYS, reply))
        return -1;
    return qwioJudge(reply, 5, 4);
}

int qwioGetStdin(int value, int *taskIds, int maxIds) {
    const std::int32_t msg[3] = {5, 4, value};
    std::int32_t reply[2];
    if (!qwioExchange(msg, 3, nullptr, 0, QWZE_SELECT_SYS, reply))
        return -1;
    if (reply[0] != 5 || reply[1] < 0) {
        qwzerrno = QWZE_PROTOC_QWIO;
        return -1;
    }
    const long long room = taskIds == nullptr || maxIds <= 0 ? 0 : 4LL * maxIds;
    int left = reply[1];
    if (left > room) {
        // The count comes from the other side: read what it announced in
        // small pieces and drop it, allocating nothing for it.
        char piece[QWIO_DRAIN_PIECE];
        while (left > 0) {
            const int n = left < QWIO_DRAIN_PIECE ? left : QWIO_DRAIN_PIECE;
            if (b_recv_fix(qwioState.sock, piece, n) != n) {
                qwzerrno = QWZE_MSG_SYS;
                return -1;
            }
            left -= n;
        }
        qwzerrno = QWZE_RPIDLISTLEN;
        return -1;
    }
    std::vector<char> bytes(static_cast<std::size_t>(left));
    if (left > 0 && b_recv_fix(qwioState.sock, bytes.data(), left) != left) {
        qwzerrno = QWZE_MSG_SYS;
        return -1;
    }
    // Whole IDs only: the bytes of a last, partial one are not handed on.
    const int ids = left / 4;
    if (ids > 0)
        std::memcpy(taskIds, bytes.data(), 4 * static_cast<std::size_t>(ids));
    return ids;
}

int qwioStop() {
    if (qwioSimple(6, 0, 6, -1) != 0)
        return -1;
    ::close(qwioState.sock);
    qwioState.sock = -1;
    qwioState.started = 0;
    return 0;
}

int qwioCtl7() {
    return qwioSimple(7, 0, 6, -1);
}

int qwioCtl8(int value, const char *text) {
    const int n = text == nullptr || text[0] == '\0' ? 0 : static_cast<int>(std::strlen(text)) + 1;
    const std::int32_t msg[4] = {8, n + 8, value, n};
    std::int32_t reply[2];
    if (!qwioExchange(msg, 4, text, n, QWZE_SELECT_SYS, reply))
        return -1;
    return qwioJudge(reply, 8, 7);
}

int qwioCtl9(int number) {
    if (qwioState.started == 0) {
        qwzerrno = QWZE_NIOS_DOWN;
        return -1;
    }
    if (number < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    return qwioSimple(9, number, 10, 9);
}

void qwioAdopt_(int sock, std::uint16_t port) {
    qwioState.sock = sock;
    qwioState.port = sock < 0 ? 0 : port;
    qwioState.started = sock < 0 ? 0 : 1;
}
