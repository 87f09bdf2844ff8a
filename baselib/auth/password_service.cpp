// Client of the password service behind its named pipe (requests 30 and 3).
#include "baselib/auth/password_service.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/params.h"
#include "winlib/identity.h"
#include "winlib/password_cipher.h"
#include "winlib/password_pipe.h"

namespace {

constexpr int PWSV_SET = 3;
constexpr int PWSV_LOOKUP = 30;
// Results of the service that count as an answer to a lookup.
constexpr int PWSV_REFUSED = 6;
constexpr int PWSV_UNKNOWN_REQUEST = 7;
constexpr int PWSV_NO_STORED_TEXT = 31;

// One exchange: the service, the host that answered (empty: the local
// machine), the user and the two password texts.
struct pwsvExchange {
    char serviceName[1024];
    char host[512];
    char userName[512];
    char oldPasswd[512];
    char newPasswd[512];
};

// The record of resendPassword.
pwsvExchange pwsvResend;

// ZQV_CLUSTER_ID as loadClusterId read it last (empty when unset).
std::string pwsvClusterId;

// The texts of the exchange's results, one row each; the result 6 text
// takes the service's message and falls back to the generic text.
struct pwsvTextRow {
    int result;
    const char *text;
};
const pwsvTextRow pwsvTexts[] = {
    {PWSV_REFUSED, "Error: %s"},
    {PWSV_UNKNOWN_REQUEST, "Unknown request."},
    {PASSWD_PIPE_OPEN_FAILED, "Cannot connect to ZQV service."},
    {PASSWD_PIPE_EXCHANGE_FAILED, "Failed in sending/receiving message."},
    {PASSWD_PIPE_BAD_REPLY, "Protocol error with ZQV service."},
    {PASSWD_PIPE_REQUEST_TOO_LONG, "Bad request parameter."},
};
constexpr char PWSV_GENERIC_TEXT[] = "Failed with error %d.";

void pwsvWrite(char *buf, std::size_t size, const char *text) {
    if (buf != nullptr && size > 0)
        std::snprintf(buf, size, "%s", text);
}

template <std::size_t N>
void pwsvCopy(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text != nullptr ? text : "");
}

void pwsvServiceName(pwsvExchange *ex) {
    if (pwsvClusterId.empty())
        pwsvCopy(ex->serviceName, "hxd");
    else
        std::snprintf(ex->serviceName, sizeof ex->serviceName, "hxd-%s", pwsvClusterId.c_str());
}

bool pwsvAnswered(int rc) {
    return rc == 0 || rc == PWSV_NO_STORED_TEXT;
}

// Request 30 for the record's user, at the local service and then at the
// hosts of ZQV_SERVER_HOSTS in order; the stored text (result 0) becomes
// the record's old text.  False with the last failure's text written.
bool pwsvLookup(pwsvExchange *ex, char *errBuf, std::size_t size) {
    char reply[PASSWD_PIPE_REPLY_SIZE] = "";
    ex->host[0] = '\0';
    int rc = callPasswdService(nullptr, ex->serviceName, PWSV_LOOKUP, ex->userName, reply);
    if (!pwsvAnswered(rc)) {
        const char *servers = baseParams[BP_ZQV_SERVER_HOSTS].value;
        if (servers != nullptr) {
            std::string list = servers;
            std::size_t pos = 0;
            while (!pwsvAnswered(rc)) {
                pos = list.find_first_not_of(' ', pos);
                if (pos == std::string::npos)
                    break;
                std::size_t end = list.find(' ', pos);
                if (end == std::string::npos)
                    end = list.size();
                std::string host = list.substr(pos, std::min<std::size_t>(end - pos, 511));
                pos = end;
                reply[0] = '\0';
                rc = callPasswdService(host.c_str(), ex->serviceName, PWSV_LOOKUP, ex->userName,
                                       reply);
                if (pwsvAnswered(rc))
                    pwsvCopy(ex->host, host.c_str());
            }
        }
        if (!pwsvAnswered(rc)) {
            passwdServiceErrorText(rc, reply, errBuf, size);
            return false;
        }
    }
    ex->oldPasswd[0] = '\0';
    if (rc == 0)
        parsePasswdLookupReply_(reply, ex->oldPasswd, sizeof ex->oldPasswd);
    return true;
}

// Request 3 with the record's texts, each standing in for the other when it
// is empty, to the host that answered the lookup.
int pwsvSet(pwsvExchange *ex, char *errBuf, std::size_t size) {
    const char *newText = ex->newPasswd[0] != '\0' ? ex->newPasswd : ex->oldPasswd;
    const char *oldText = ex->oldPasswd[0] != '\0' ? ex->oldPasswd : ex->newPasswd;
    if (newText[0] == '\0') {
        pwsvWrite(errBuf, size, "Unable to obtain password from ZQV database.");
        return -1;
    }
    std::string request = std::string(ex->userName) + " " + newText + " " + oldText;
    char reply[PASSWD_PIPE_REPLY_SIZE] = "";
    int rc = callPasswdService(ex->host[0] != '\0' ? ex->host : nullptr, ex->serviceName, PWSV_SET,
                               request.c_str(), reply);
    if (rc != 0) {
        passwdServiceErrorText(rc, reply, errBuf, size);
        return -1;
    }
    return 0;
}

// The scheduler user name of a given name (through its account and domain)
// into ex->userName, cut to room bytes; false with the text written.
bool pwsvMapUser(const char *user, std::size_t room, pwsvExchange *ex, char *errBuf,
                 std::size_t size) {
    char account[128] = "";
    char domain[128] = "";
    if (getOSUserName_(user, account, sizeof account, domain, sizeof domain) != 0) {
        pwsvWrite(errBuf, size,
                  "Invalid user name. The name should be domain_name\\user_name for a domain "
                  "account, or .\\user_name for a local account.");
        return false;
    }
    if (getZQVUserByName_(account, domain, ex->userName, static_cast<int>(room)) != 0) {
        pwsvWrite(errBuf, size, "Cannot form ZQV user name.");
        return false;
    }
    return true;
}

}  // namespace

int parsePasswdLookupReply_(const char *reply, char *text, std::size_t size) {
    if (text == nullptr || size == 0)
        return -1;
    text[0] = '\0';
    if (reply == nullptr)
        return -1;
    int kind = 0;
    int code = 0;
    int used = 0;
    if (std::sscanf(reply, "%d %d%n", &kind, &code, &used) != 2 || code != 8)
        return -1;
    const char *p = reply + used;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    std::size_t n = 0;
    while (p[n] != '\0' && p[n] != ' ' && p[n] != '\t' && p[n] != '\n' && p[n] != '\r' &&
           p[n] != '\v' && p[n] != '\f')
        ++n;
    if (n == 0 || n >= size)
        return -1;
    std::memcpy(text, p, n);
    text[n] = '\0';
    return 0;
}

void passwdServiceErrorText(int result, const char *reply, char *buf, std::size_t size) {
    if (buf == nullptr || size == 0)
        return;
    buf[0] = '\0';
    if (pwsvAnswered(result))
        return;
    for (const pwsvTextRow &row : pwsvTexts) {
        if (row.result != result)
            continue;
        if (result == PWSV_REFUSED) {
            // The message follows the first blank at or after the fourth
            // character of the reply.
            const char *message = "";
            if (reply != nullptr && strnlen(reply, 3) == 3) {
                const char *blank = std::strchr(reply + 3, ' ');
                if (blank != nullptr)
                    message = blank + 1;
            }
            if (*message == '\0')
                break;
            std::snprintf(buf, size, row.text, message);
            return;
        }
        pwsvWrite(buf, size, row.text);
        return;
    }
    std::snprintf(buf, size, PWSV_GENERIC_TEXT, result);
}

int currentZQVUser(char *buf, int size) {
    if (buf == nullptr || size <= 0)
        return -1;
    buf[0] = '\0';
    return getZQVUser_(buf, size) == 0 ? 0 : -1;
}

int loadClusterId() {
    const char *dir = std::getenv("ZQV_ENVDIR");
    if (dir == nullptr)
        return -1;
    confParamEnt list[] = {{"ZQV_CLUSTER_ID", nullptr}, {nullptr, nullptr}};
    const int rc = initenv_(list, dir);
    pwsvClusterId = rc == 0 && list[0].value != nullptr ? list[0].value : "";
    std::free(list[0].value);
    return rc == 0 ? 0 : -1;
}

int changePassword(const char *user, const char *newPasswd, char *errBuf, std::size_t size) {
    pwsvWrite(errBuf, size, "");
    if (loadClusterId() != 0) {
        pwsvWrite(errBuf, size, "Unable to obtain ZQV environment.");
        return -1;
    }
    pwsvExchange ex{};
    pwsvServiceName(&ex);
    if (user != nullptr) {
        if (!pwsvMapUser(user, 128, &ex, errBuf, size))
            return -1;
    } else if (getZQVUser_(ex.userName, 128) != 0) {
        pwsvWrite(errBuf, size, "Unabel to get current user name.");
        return -1;
    }
    if (!pwsvLookup(&ex, errBuf, size))
        return -1;
    char *encrypted = desEncryptPassword(newPasswd != nullptr ? newPasswd : "");
    if (encrypted == nullptr) {
        pwsvWrite(errBuf, size, "Failed to encrypt password.");
        return -1;
    }
    pwsvCopy(ex.newPasswd, encrypted);
    std::free(encrypted);
    if (ex.oldPasswd[0] != '\0' && std::strcmp(ex.oldPasswd, ex.newPasswd) == 0) {
        pwsvWrite(errBuf, size, "The new password is the same as old one.");
        return -1;
    }
    if (ex.oldPasswd[0] == '\0')
        pwsvCopy(ex.oldPasswd, ex.newPasswd);
    return pwsvSet(&ex, errBuf, size);
}

int resendPassword(const char *user, char *errBuf, std::size_t size) {
    pwsvWrite(errBuf, size, "");
    pwsvResend = pwsvExchange{};
    if (loadClusterId() != 0) {
        pwsvWrite(errBuf, size, "Unable to obtain ZQV environment.");
        return -1;
    }
    if (user != nullptr) {
        if (!pwsvMapUser(user, sizeof pwsvResend.userName, &pwsvResend, errBuf, size))
            return -1;
    } else if (currentZQVUser(pwsvResend.userName, sizeof pwsvResend.userName) != 0 ||
               pwsvResend.userName[0] == '\0') {
        pwsvWrite(errBuf, size, "Unable to get current user.");
        return -1;
    }
    pwsvServiceName(&pwsvResend);
    if (!pwsvLookup(&pwsvResend, errBuf, size))
        return -1;
    return pwsvSet(&pwsvResend, errBuf, size);
}
