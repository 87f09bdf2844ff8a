// The user's account map file.
#include "batchlib/submit/acct_map.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"
#include "winlib/security.h"
#include "winlib/win_path.h"

// Turns the user's .zqvhosts file into one text of "host user " pairs. acctMapGet finds the home
// directory, opens the file, has acctFileTrusted judge the open descriptor and then reads line by
// line. splitAcctMapLine cuts each line into heap texts, and acctMapReserve must make room before
// acctMapPut appends, because acctMapPut does no bounds check. Invalid lines are skipped, but
// running out of memory discards the whole map. The functions here return the text and do not
// touch acctMapText.
char *acctMapText = nullptr;

namespace {

constexpr const char *kAcctFn = "acctMapGet()";

// The cast matters: isspace is undefined for negative values other than EOF, and a plain char
// above 127 can be negative.
bool acctIsBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

const char *acctSkipBlanks(const char *p) {
    while (*p != '\0' && acctIsBlank(*p)) ++p;
    return p;
}

// The system's temporary directory, the home the account lookup hands back
// when it finds no real one.
const char *acctTempDir() {
    const char *dir = std::getenv("TMPDIR");
    return dir != nullptr && dir[0] != '\0' ? dir : "/tmp";
}

// The account part of a name that may carry a domain.
const char *acctAccountPart(const char *name) {
    const char *slash = std::strrchr(name, '\\');
    return slash != nullptr ? slash + 1 : name;
}

// 1 when the opened file belongs to the user (or the Administrators) and its
// access list holds the user alone.
bool acctFileTrusted(int fd, const char *userName) {
    // The security query takes a path. /proc/self/fd/N names the file that is already open, so the
    // answer concerns the very file that is read later, even if the name in the home directory is
    // replaced meanwhile.
    char procPath[64];
    std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
    securityDescriptorInfo *sd = getQWZSecurityDescriptor(nullptr, procPath, SD_OBJECT_FILE);
    if (sd == nullptr) {
        logMessage(LOG_ERR, "%s: getQWZSecurityDescriptor failed.", kAcctFn);
        return false;
    }
    char admins[40] = "";
    getAdminGroupName(admins);
    const char *user = acctAccountPart(userName);
    // The group name counts only when one was found; otherwise an empty name would match an empty
    // owner.
    const bool ownerOk = strcasecmp(sd->owner, user) == 0 ||
                         (admins[0] != '\0' && strcasecmp(sd->owner, admins) == 0);
    // Exactly one entry passes, so an extra entry for the administrators fails the file just as a
    // missing list does. The result is worked out before sd is freed because it reads strings
    // inside it.
    const bool aclOk =
        sd->numAces == 1 && sd->aces != nullptr && strcasecmp(sd->aces[0].name, user) == 0;
    freeSecurityDescriptorInfo(sd);
    if (!ownerOk || !aclOk) {
        logMessage(LOG_ERR, "%s: Permissions on .zqvhosts incorrect.", kAcctFn);
        return false;
    }
    return true;
}

// The map text under construction: grows by doubling.
struct acctMapBuf {
    char *text = nullptr;
    std::size_t len = 0;
    std::size_t cap = 0;
};

// need leaves out the terminator, hence the + 1. The capacity must start above zero or the
// doubling would never end. With cap 256, len 200 and need 61 the sum is 262, so the buffer grows
// to 512.
bool acctMapReserve(acctMapBuf *b, std::size_t need) {
    if (b->len + need + 1 <= b->cap)
        return true;
    std::size_t cap = b->cap;
    while (b->len + need + 1 > cap) cap *= 2;
    // The result goes into its own pointer because a failed realloc leaves the old block valid; it
    // stays in b->text for acctMapGet to free.
    char *grown = static_cast<char *>(std::realloc(b->text, cap));
    if (grown == nullptr)
        return false;
    b->text = grown;
    b->cap = cap;
    return true;
}

// Appends at most ACCT_MAP_NAME_MAX characters of a name and a blank, with
// white space turned into ',' when asked.
void acctMapPut(acctMapBuf *b, const char *name, bool commas) {
    // acctMapGet applies the same cut when it works out the room. The commas keep a name of
    // several words in one field: "big user" is stored as "big,user " with the final blank as
    // separator.
    const std::size_t n = strnlen(name, ACCT_MAP_NAME_MAX);
    for (std::size_t i = 0; i < n; ++i)
        b->text[b->len++] = commas && acctIsBlank(name[i]) ? ',' : name[i];
    b->text[b->len++] = ' ';
    b->text[b->len] = '\0';
}

}  // namespace

// parseAcctMapLine, telling a line that could not be split for want of
// memory (*noMem) from an invalid one.
static int splitAcctMapLine(const char *line, char **host, char **user, char **direction,
                            bool *noMem) {
    *host = *user = *direction = nullptr;
    *noMem = false;
    if (line == nullptr)
        return -1;
    const std::size_t size = std::strlen(line) + 1;
    // Each text has room for the whole line, so no piece can overrun it, and the zeros from calloc
    // terminate what is copied in.
    char *h = static_cast<char *>(std::calloc(size, 1));
    char *u = static_cast<char *>(std::calloc(size, 1));
    char *d = static_cast<char *>(std::calloc(size, 1));
    // The outputs are still null whenever this runs, so the caller has nothing to free after a
    // failure.
    auto fail = [&]() {
        std::free(h);
        std::free(u);
        std::free(d);
        return -1;
    };
    if (h == nullptr || u == nullptr || d == nullptr) {
        *noMem = true;
        return fail();
    }
    const char *p = acctSkipBlanks(line);
    std::size_t n = 0;
    while (p[n] != '\0' && !acctIsBlank(p[n])) ++n;
    // An empty line has n of 0 and counts as invalid. Quotes may enclose a user but not appear in
    // a host.
    if (n == 0 || std::memchr(p, '"', n) != nullptr)
        return fail();
    std::memcpy(h, p, n);
    p = acctSkipBlanks(p + n);
    if (*p == '\0')
        return fail();
    // Quotes let a user contain blanks. The closing quote must end the word, so "a b"x is refused.
    // Outer blanks are trimmed, so " a b " gives a b, and quotes around blanks alone are invalid.
    if (*p == '"') {
        const char *close = std::strchr(p + 1, '"');
        if (close == nullptr || (close[1] != '\0' && !acctIsBlank(close[1])))
            return fail();
        const char *from = acctSkipBlanks(p + 1);
        const char *to = close;
        while (to > from && acctIsBlank(to[-1])) --to;
        if (to <= from)
            return fail();
        std::memcpy(u, from, static_cast<std::size_t>(to - from));
        p = close + 1;
    } else {
        n = 0;
        while (p[n] != '\0' && !acctIsBlank(p[n])) ++n;
        if (std::memchr(p, '"', n) != nullptr)
            return fail();
        std::memcpy(u, p, n);
        p += n;
    }
    p = acctSkipBlanks(p);
    n = 0;
    while (p[n] != '\0' && !acctIsBlank(p[n])) ++n;
    // The third word is optional but must be exactly send or recv. Text after it is not looked at.
    if (n > 0) {
        std::memcpy(d, p, n);
        if (std::strcmp(d, "send") != 0 && std::strcmp(d, "recv") != 0)
            return fail();
    }
    *host = h;
    *user = u;
    if (n > 0) {
        *direction = d;
    } else {
        std::free(d);
    }
    return 0;
}

// acctMapGet calls splitAcctMapLine directly instead, since it skips an invalid line but gives up
// when memory is short.
int parseAcctMapLine(const char *line, char **host, char **user, char **direction) {
    bool noMem = false;
    const int rc = splitAcctMapLine(line, host, user, direction, &noMem);
    if (noMem)
        zjqerrno = ZJQE_NO_MEM;
    return rc;
}

// *error is written only when memory runs out, so the caller must preset it. A usable file without
// fitting lines gives an empty text, not null.
char *acctMapGet(int *error, const char *userName) {
    nt::passwd *pw = userName != nullptr ? getpwnamWithHome(userName) : nullptr;
    if (pw == nullptr || pw->pw_dir == nullptr) {
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Fail to get password dir for user %s", kAcctFn,
                       userName != nullptr ? userName : "");
        return nullptr;
    }
    char path[4096];
    if (std::strcmp(pw->pw_dir, acctTempDir()) == 0) {
        // No real home: the user's profile directory from the environment.
        const char *drive = std::getenv("HOMEDRIVE");
        const char *home = std::getenv("HOMEPATH");
        if (drive == nullptr || home == nullptr) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: Fail to get environment", kAcctFn);
            return nullptr;
        }
        char winPath[600];
        // The precisions bound the result: 256 + 256 + 10 characters and the terminator make 523
        // bytes, within the 600.
        std::snprintf(winPath, sizeof winPath, "%.256s%.256s\\.zqvhosts", drive, home);
        if (winPathToLinux(winPath, path, sizeof path) == nullptr)
            return nullptr;
    } else {
        std::snprintf(path, sizeof path, "%s/.zqvhosts", pw->pw_dir);
    }
    // Opened first without following a symbolic link, then the opened file
    // is judged: a name tested and then opened could be swapped in between.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    struct stat st {};
    // O_NONBLOCK kept the open from hanging on a named pipe; the test for a regular file now turns
    // away pipes, devices and directories.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            close(fd);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: %s doesn't exist", kAcctFn, path);
        return nullptr;
    }
    if (!acctFileTrusted(fd, userName)) {
        close(fd);
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both. On failure fd is still
    // ours to close.
    FILE *fp = fdopen(fd, "r");
    if (fp == nullptr) {
        close(fd);
        if (logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG, "%s: Fail to open file <%s>", kAcctFn, path);
        return nullptr;
    }
    acctMapBuf b;
    b.text = static_cast<char *>(std::malloc(256));
    b.cap = 256;
    bool noMem = b.text == nullptr;
    if (!noMem)
        b.text[0] = '\0';
    // A line reader that cannot make its buffer ends the file early: that is
    // memory running out, not the end of the map.
    qwzerrno = 0;
    for (char *line; !noMem && (line = getNextLine_(fp, 1)) != nullptr;) {
        char *host = nullptr, *user = nullptr, *dir = nullptr;
        bool lineNoMem = false;
        if (splitAcctMapLine(line, &host, &user, &dir, &lineNoMem) < 0) {
            if (lineNoMem) {
                noMem = true;
                break;
            }
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: invalid line <%s> in file <%s>", kAcctFn, line, path);
            continue;
        }
        // A line without a direction enters the map like a send line.
        if (dir != nullptr && std::strcmp(dir, "recv") == 0) {
            if (logClassOn(LC_TRACE))
                logMessage(LOG_DEBUG, "%s: Ignore line <%s> in file <%s>", kAcctFn, line, path);
        } else if (std::strcmp(user, "+") != 0) {
            // The 2 covers the blank after each name: h1 and usr need 2 + 3 + 2 = 7 characters for
            // "h1 usr ".
            const std::size_t need =
                strnlen(host, ACCT_MAP_NAME_MAX) + strnlen(user, ACCT_MAP_NAME_MAX) + 2;
            if (acctMapReserve(&b, need)) {
                acctMapPut(&b, host, false);
                acctMapPut(&b, user, true);
            } else {
                noMem = true;
            }
        }
        std::free(host);
        std::free(user);
        std::free(dir);
    }
    if (qwzerrno == QWZE_MALLOC)
        noMem = true;
    std::fclose(fp);
    // A map cut short would look complete to the caller, so it is dropped as a whole.
    if (noMem) {
        std::free(b.text);
        zjqerrno = ZJQE_NO_MEM;
        if (error != nullptr)
            *error = 1;
        return nullptr;
    }
    return b.text;
}
