// Users' passwords held by the load-information daemons of the master
// candidate hosts, and the session password prompt.
#include "baselib/cluster/password_requests.h"

#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "baselib/auth/password_cipher_conf.h"
#include "baselib/auth/user_auth.h"
#include "baselib/cluster/host_info.h"
#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/errors.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "baselib/xdr/xdr_blocks.h"
#include "winlib/identity.h"
#include "winlib/password_cipher.h"
#include "winlib/qwz_errno.h"

namespace {

// The master candidate list, built once.
char **pwrqCandList = nullptr;
int pwrqCandCount = 0;

constexpr int PWRQ_DEFAULT_RETRIES = 5;
constexpr int PWRQ_CHECK_PASSES = 7;
constexpr int PWRQ_PASSWD_MAX = 31;
constexpr int PWRQ_PROMPT_TRIES = 3;
constexpr char PWRQ_DEFAULT_TYPES[] = "type==NTX86||type==NTX64||type==NTIA64";

void pwrqSleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
PasswdPauseFunc pwrqPause = pwrqSleep;

bool pwrqNoMasterList() {
    return baseParams[BP_ZQV_MASTER_LIST].value == nullptr &&
           baseParams[BP_ZAN_MASTER_LIST].value == nullptr;
}

// A request body: the account form of the user and two password blocks,
// each a text filled with NULs to the block size (none: all NULs).
void pwrqFill(passwdReq *req, char *account, const char *first, const char *second) {
    req->userName = account;
    std::memset(req->block1, 0, sizeof req->block1);
    std::memset(req->block2, 0, sizeof req->block2);
    if (first != nullptr)
        std::memcpy(req->block1, first, strnlen(first, sizeof req->block1));
    if (second != nullptr)
        std::memcpy(req->block2, second, strnlen(second, sizeof req->block2));
}

bool_t pwrqReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_passwdReq(xdrs, static_cast<passwdReq *>(body), hdr);
}

bool_t pwrqAuthReqBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_passwdAuthReq(xdrs, static_cast<passwdAuthReq *>(body), hdr);
}

bool_t pwrqFetchBody(XDR *xdrs, void *body, ZQVHeader *hdr) {
    return xdr_passwdFetchReply(xdrs, static_cast<passwdFetchReply *>(body), hdr);
}

// One password request (27, 28 or 31) to the daemon of host.
int pwrqCall(int code, const char *host, const char *user, const char *first, const char *second) {
    char account[HXD_PASSWD_BLOCK];
    formatAccountName(user, account, sizeof account);
    passwdReq req{};
    pwrqFill(&req, account, first, second);
    return callHxd_(code, &req, pwrqReqBody, nullptr, nullptr, host, 0, nullptr);
}

// What the password requests read of a host record.
struct pwrqHost {
    std::string name;
    bool server;
    int maxMem;
};

std::vector<pwrqHost> pwrqHosts(const hostInfo *hosts, int count) {
    std::vector<pwrqHost> out;
    for (int i = 0; i < count; ++i)
        out.push_back({hosts[i].hostName, hosts[i].serverFlag != 0, hosts[i].limit2});
    return out;
}

// The server hosts (requirement "-:server", option 32) into *out; false with
// the failure logged.
bool pwrqServerHosts(const char *caller, std::vector<pwrqHost> *out) {
    int count = 0;
    hostInfo *hosts = qwz_gethostinfo("-:server", &count, nullptr, 0, 32);
    if (hosts == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", caller, "qwz_gethostinfo");
        return false;
    }
    *out = pwrqHosts(hosts, count);
    return true;
}

// A candidate listed among the server hosts without a positive maximum
// memory figure is passed over.
bool pwrqPassedOver(const std::vector<pwrqHost> &servers, const char *cand) {
    for (const pwrqHost &h : servers)
        if (equalHostName_(h.name.c_str(), cand) && h.maxMem <= 0)
            return true;
    return false;
}

// The retry count of getPassword.
int pwrqRetryCount() {
    const char *value = baseParams[BP_ZQV_GETPASSWD_RETRY_COUNT].value;
    if (value == nullptr)
        return PWRQ_DEFAULT_RETRIES;
    if (!isIntStr(value) || std::atoi(value) < 0) {
        logMessage(LOG_WARNING,
                   "%s: Invalid ZQV_GETPASSWD_RETRY_COUNT value <%s>,require a non-negative "
                   "integer.",
                   "getPassword", value);
        return PWRQ_DEFAULT_RETRIES;
    }
    return std::atoi(value);
}

// Turns the console's echo off while it lives, when standard input is a
// terminal, and restores the saved mode on every way out.
class pwrqEchoOff {
  public:
    pwrqEchoOff() {
        if (::isatty(STDIN_FILENO) && ::tcgetattr(STDIN_FILENO, &saved_) == 0) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            active_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet) == 0;
        }
    }
    ~pwrqEchoOff() {
        if (active_)
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }
    pwrqEchoOff(const pwrqEchoOff &) = delete;
    pwrqEchoOff &operator=(const pwrqEchoOff &) = delete;

  private:
    termios saved_{};
    bool active_ = false;
};

// Reads one line without echo into buf (size bytes): the newline is
// dropped; the end of input or a full buffer also ends the line.  Echo is
// turned off only on a terminal and restored before returning.
void pwrqReadLine(char *buf, std::size_t size) {
    pwrqEchoOff quiet;
    std::size_t n = 0;
    while (n + 1 < size) {
        int c = std::getchar();
        if (c == EOF || c == '\n')
            break;
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
}

char *pwrqEncrypt(const char *plain) {
    return passwordCipherIsAes() ? aesEncryptPassword(plain) : desEncryptPassword(plain);
}

char *pwrqDecrypt(const char *text) {
    return passwordCipherIsAes() ? aesDecryptPassword(text) : desDecryptPassword(text);
}

struct pwrqFree {
    void operator()(char *p) const { std::free(p); }
};
using pwrqText = std::unique_ptr<char, pwrqFree>;

}  // namespace

bool_t xdr_passwdFetchReply(XDR *xdrs, passwdFetchReply *reply, ZQVHeader *) {
    if (xdrs->x_op == XDR_DECODE)
        std::memset(reply->text, 0, sizeof reply->text);
    char *block = reply->text;
    unsigned int count = 0;
    if (xdrs->x_op == XDR_ENCODE)
        count = static_cast<unsigned int>(strnlen(reply->text, PASSWD_FETCH_SIZE - 1));
    if (!xdr_bytes65(xdrs, &block, &count))
        return FALSE;
    // A block of the full 65 bytes keeps its last byte as the terminator.
    if (xdrs->x_op == XDR_DECODE)
        reply->text[PASSWD_FETCH_SIZE - 1] = '\0';
    return TRUE;
}

char **getMasterCandHosts(int *count) {
    if (pwrqCandList != nullptr) {
        if (count != nullptr)
            *count = pwrqCandCount;
        return pwrqCandList;
    }
    const char *param = baseParams[BP_ZAN_MASTER_LIST].value != nullptr
                            ? baseParams[BP_ZAN_MASTER_LIST].value
                            : baseParams[BP_ZQV_MASTER_LIST].value;
    if (count != nullptr)
        *count = 0;
    if (param == nullptr)
        return nullptr;
    char *copy = strdup(param);
    if (copy == nullptr) {
        qwzerrno = QWZE_NO_MEM;
        return nullptr;
    }
    int n = 0;
    for (char *w = std::strtok(copy, " \t"); w != nullptr; w = std::strtok(nullptr, " \t")) ++n;
    std::free(copy);
    char **list = static_cast<char **>(std::calloc(static_cast<std::size_t>(n) + 1, sizeof *list));
    copy = strdup(param);
    if (list == nullptr || copy == nullptr) {
        std::free(list);
        std::free(copy);
        qwzerrno = QWZE_NO_MEM;
        return nullptr;
    }
    int i = 0;
    for (char *w = std::strtok(copy, " \t"); w != nullptr && i < n;
         w = std::strtok(nullptr, " \t")) {
        list[i] = strdup(w);
        if (list[i] == nullptr) {
            for (int j = 0; j < i; ++j) std::free(list[j]);
            std::free(list);
            std::free(copy);
            qwzerrno = QWZE_NO_MEM;
            return nullptr;
        }
        ++i;
    }
    std::free(copy);
    pwrqCandList = list;
    pwrqCandCount = n;
    if (count != nullptr)
        *count = n;
    return pwrqCandList;
}

void forgetMasterCandHosts_() {
    if (pwrqCandList != nullptr)
        for (int i = 0; i < pwrqCandCount; ++i) std::free(pwrqCandList[i]);
    std::free(pwrqCandList);
    pwrqCandList = nullptr;
    pwrqCandCount = 0;
}

void formatAccountName(const char *user, char *buf, std::size_t size) {
    if (buf == nullptr || size == 0)
        return;
    const char *name = user != nullptr ? user : "";
    char account[40] = "";
    char domain[40] = "";
    if (std::strchr(name, '\\') == nullptr &&
        getOSUserName_(name, account, sizeof account, domain, sizeof domain) == 0)
        std::snprintf(buf, size, "%s\\%s", domain, account);
    else
        std::snprintf(buf, size, "%s", name);
}

PasswdPauseFunc setPasswdPause_(PasswdPauseFunc pause) {
    PasswdPauseFunc old = pwrqPause;
    pwrqPause = pause != nullptr ? pause : pwrqSleep;
    return old;
}

void randomPause() {
    // Reseeded from the tick count; the first value is dropped.  The values
    // are taken in the range 0 to 32767.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch();
    std::srand(static_cast<unsigned>(
        std::chrono::duration_cast<std::chrono::milliseconds>(ticks).count()));
    (void)std::rand();
    const int value = std::rand() & 0x7fff;
    pwrqPause(static_cast<int>(static_cast<long>(value) * 1000 / 32767));
}

int checkPassword(const char *user, const char *passwd) {
    static const char fname[] = "checkPassword";
    if (pwrqNoMasterList())
        return 0;
    qwzerrno = QWZE_NO_ERR;
    char resReq[1024] = "";
    const char *types = baseParams[BP_ZQV_WINDOWS_HOST_TYPES].value;
    std::string typeList = types != nullptr ? types : "";
    bool first = true;
    for (char *w = std::strtok(typeList.data(), " \t"); w != nullptr;
         w = std::strtok(nullptr, " \t")) {
        strCatBounded(resReq, sizeof resReq, first ? "type==" : "||type==");
        strCatBounded(resReq, sizeof resReq, w);
        first = false;
    }
    if (first)
        strCatBounded(resReq, sizeof resReq, PWRQ_DEFAULT_TYPES);
    strCatBounded(resReq, sizeof resReq, "||type==local");

    const char *myHost = qwz_getmyhostname2();
    if (myHost == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fname, "qwz_getmyhostname");
        return qwzerrno;
    }
    const std::string local = myHost;
    if (logClassOn(LC_AUTH))
        logMessage(LOG_DEBUG, "%s: the resReq: %s.", fname, resReq);

    int count = 0;
    hostInfo *info = qwz_gethostinfo(resReq, &count, nullptr, 0, 0);
    if (info == nullptr) {
        if (logClassMask & LC_TRACE)
            logMessage(LOG_DEBUG, "%s: %s failed. Unknown resource value.", fname,
                       "qwz_gethostinfo()");
        if (qwzerrno == QWZE_UNKWN_RESVALUE) {
            logMessage(LOG_ERR, "%s: %s(%s) failed. %M", fname, "qwz_gethostinfo", resReq);
            qwzerrno = QWZE_BAD_HOST_TYPE;
            return QWZE_BAD_HOST_TYPE;
        }
        logMessage(LOG_ERR, "%s: %s() failed. %M.", fname, "qwz_gethostinfo");
        return qwzerrno;
    }
    const std::vector<pwrqHost> hosts = pwrqHosts(info, count);

    // The answer of one host: accepted (0), refused (118 or 119, ends the
    // check) or another error (-1, the check goes on).
    auto ask = [&](const std::string &host) {
        if (pwrqCall(HXD_PASSWD_CHECK, host.c_str(), user, passwd, passwd) == 0) {
            if (logClassOn(LC_AUTH))
                logMessage(LOG_DEBUG, "%s: Passwd check successful for user %s.", fname, user);
            return 0;
        }
        const int err = qwzerrno;
        if (err == QWZE_BAD_PASSWD || err == QWZE_NO_USER_PASSWD) {
            if (logClassOn(LC_AUTH))
                logMessage(LOG_DEBUG, "%s: User %s's password is not correct. errno=%d, cc=%d",
                           fname, user, err, -1);
            logMessage(LOG_ERR, "%s: failed to check password with host %s, errno=%d", fname,
                       host.c_str(), err);
            return err;
        }
        return -1;
    };

    for (const pwrqHost &h : hosts)
        if (h.server && equalHostName_(h.name.c_str(), local.c_str())) {
            const int rc = ask(local);
            if (rc >= 0)
                return rc;
            break;
        }

    for (int pass = 0; pass < PWRQ_CHECK_PASSES; ++pass) {
        qwzerrno = QWZE_NO_HOST;
        for (auto h = hosts.rbegin(); h != hosts.rend(); ++h) {
            if (!h->server || h->maxMem <= 0)
                continue;
            const int rc = ask(h->name);
            if (rc >= 0)
                return rc;
        }
        if (qwzerrno != QWZE_TIME_OUT)
            break;
    }
    if (logClassOn(LC_AUTH))
        logMessage(LOG_DEBUG, "%s: User %s's password is not correct. errno=%d, cc=%d", fname, user,
                   qwzerrno, -1);
    return qwzerrno;
}

char *getPassword(const char *user) {
    static const char fname[] = "getPassword";
    if (pwrqNoMasterList())
        return nullptr;
    qwzerrno = QWZE_NO_ERR;
    int count = 0;
    char **cands = getMasterCandHosts(&count);
    if (cands == nullptr)
        return nullptr;
    const int retries = pwrqRetryCount();
    char account[HXD_PASSWD_BLOCK];
    formatAccountName(user, account, sizeof account);
    for (int retry = 0;; ++retry) {
        for (int i = count - 1; i >= 0; --i) {
            passwdReq req{};
            pwrqFill(&req, account, nullptr, nullptr);
            passwdFetchReply reply{};
            if (callHxd_(HXD_PASSWD_FETCH, &req, pwrqReqBody, &reply, pwrqFetchBody, cands[i], 0,
                         nullptr) == 0) {
                char *out = static_cast<char *>(std::malloc(PASSWD_FETCH_SIZE));
                if (out == nullptr) {
                    qwzerrno = QWZE_NO_MEM;
                    return nullptr;
                }
                std::memcpy(out, reply.text, PASSWD_FETCH_SIZE);
                if (logClassOn(LC_AUTH))
                    logMessage(LOG_DEBUG, "%s: Got passwd for user %s.", fname, user);
                return out;
            }
            if (qwzerrno == QWZE_NO_USER_PASSWD) {
                if (logClassOn(LC_AUTH))
                    logMessage(LOG_DEBUG,
                               "%s: User %s's name is not in the password database. cc=%d", fname,
                               user, -1);
                return nullptr;
            }
        }
        if (qwzerrno != QWZE_TIME_OUT || retry >= retries)
            break;
        randomPause();
    }
    if (logClassOn(LC_AUTH))
        logMessage(LOG_DEBUG, "%s: Cannot get user %s's password. Reason: %d", fname, user,
                   qwzerrno);
    return nullptr;
}

int updatePassword(const char *user, const char *newPasswd, const char *oldPasswd) {
    static const char fname[] = "updatePassword";
    if (pwrqNoMasterList()) {
        qwzerrno = QWZE_BAD_ENV;
        return -1;
    }
    int count = 0;
    char **cands = getMasterCandHosts(&count);
    if (cands == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fname, "getMasterCandHosts");
        return -1;
    }
    std::vector<pwrqHost> servers;
    if (!pwrqServerHosts(fname, &servers))
        return qwzerrno;
    int result = -1;
    for (int i = count - 1; i >= 0; --i) {
        if (pwrqPassedOver(servers, cands[i]))
            continue;
        if (pwrqCall(HXD_PASSWD_UPDATE, cands[i], user, newPasswd, oldPasswd) == 0) {
            if (logClassOn(LC_AUTH))
                logMessage(LOG_DEBUG, "%s: Passwd update successful for user %s.", fname, user);
            return 0;
        }
        result = qwzerrno != 0 ? qwzerrno : -1;
        if (logClassOn(LC_AUTH))
            logMessage(LOG_DEBUG1, "%s: Calling %s to update password for user %s.", fname,
                       cands[i], user);
    }
    if (logClassOn(LC_AUTH))
        logMessage(LOG_DEBUG, "%s: Cannot update user %s's password. Reason: %s", fname, user,
                   getLibErrMsg());
    return result;
}

int removePassword(const char *user) {
    static const char fname[] = "removePassword";
    if (pwrqNoMasterList())
        return -1;
    int count = 0;
    char **cands = getMasterCandHosts(&count);
    if (cands == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", fname, "getMasterCandHosts");
        return -1;
    }
    std::vector<pwrqHost> servers;
    if (!pwrqServerHosts(fname, &servers))
        return -1;
    char account[HXD_PASSWD_BLOCK];
    formatAccountName(user, account, sizeof account);
    for (int i = count - 1; i >= 0; --i) {
        if (pwrqPassedOver(servers, cands[i]))
            continue;
        passwdAuthReq req{};
        req.userName = account;
        xidentEnv env{};
        env.client = "user";
        env.server = "hxd";
        if (getAuth(&req.auth, cands[i], &env) != 0) {
            std::free(req.auth.data);
            continue;
        }
        const int rc = callHxd_(HXD_PASSWD_REMOVE, &req, pwrqAuthReqBody, nullptr, nullptr,
                                cands[i], 0, nullptr);
        std::free(req.auth.data);
        if (rc == 0) {
            if (logClassOn(LC_AUTH))
                logMessage(LOG_DEBUG, "%s: Remove passwd entry for user %s.", fname, user);
            return 0;
        }
        if (qwzerrno == QWZE_NO_USER_PASSWD) {
            if (logClassOn(LC_AUTH))
                logMessage(LOG_DEBUG, "%s: User %s's name is not in the password database. cc=%d",
                           fname, user, -1);
            return -1;
        }
    }
    if (logClassOn(LC_AUTH))
        logMessage(LOG_DEBUG, "%s: Cannot remove user %s's password. Reason: %d", fname, user,
                   qwzerrno);
    return -1;
}

int promptSessionPassword(char *buf, int size) {
    qwzerrno = QWZE_NO_ERR;
    if (buf == nullptr || size <= 0)
        return 1;
    buf[0] = '\0';
    const char *envDir = std::getenv("ZQV_ENVDIR");
    if (envDir == nullptr || readPasswordCipher(envDir) != 0) {
        std::fputs("\nCannot determine the ZQV environment.\n", stderr);
        return 1;
    }
    char user[512] = "";
    if (getZQVUser_(user, sizeof user) != 0 || user[0] == '\0') {
        std::fputs("\nCannot determine your user name.\n", stderr);
        return 1;
    }

    pwrqText stored(getPassword(user));
    if (stored != nullptr) {
        if (checkPassword(user, stored.get()) == 0) {
            pwrqText plain(pwrqDecrypt(stored.get()));
            // A stored password that does not fit the buffer is not used.
            if (plain != nullptr && std::strlen(plain.get()) < static_cast<std::size_t>(size)) {
                std::snprintf(buf, static_cast<std::size_t>(size), "%s", plain.get());
                return 0;
            }
        }
    } else if (qwzerrno != QWZE_NO_USER_PASSWD) {
        std::fputs("\nZQV failed to get the password.\n", stderr);
        return 1;
    }

    std::fputs("\nType in your password to display the job's session:\n", stdout);
    std::fflush(stdout);
    for (int attempt = 0; attempt < PWRQ_PROMPT_TRIES; ++attempt) {
        // Room for one character past the longest password, so that a longer
        // line is seen as too long and not cut to a valid one.
        char line[PWRQ_PASSWD_MAX + 2];
        pwrqReadLine(line, sizeof line);
        if (std::strlen(line) > PWRQ_PASSWD_MAX) {
            std::printf("\nPassword is too long, maximum length is <%d> characters.\n",
                        PWRQ_PASSWD_MAX);
            std::fflush(stdout);
            return 1;
        }
        pwrqText text(pwrqEncrypt(line));
        if (text == nullptr) {
            std::printf("\nCannot encrypt password.\n");
            std::fflush(stdout);
            return 1;
        }
        if (checkPassword(user, text.get()) == 0 &&
            updatePassword(user, text.get(), text.get()) == 0) {
            std::fputs("Your password is saved in ZQV.\n", stdout);
            std::fflush(stdout);
            std::snprintf(buf, static_cast<std::size_t>(size), "%s", line);
            return 0;
        }
        std::fputs("\nZQV cannot authenticate your password. Try typing your password again.\n",
                   stderr);
    }
    return 1;
}
