// Path, command and list checks.
#include "batchlib/conf/path_checks.h"

#include <strings.h>
#include <sys/stat.h>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/records/zjq_errno.h"

// Heap array owned by setParamUidList, which frees and replaces it; null when there are no ids.
// The number of ids is not kept with it.
int *paramUidList = nullptr;

namespace {

// Lengths from this value on are refused, so the longest accepted path has 4094 characters.
constexpr std::size_t PATH_LEN_MAX = 4095;
const char pathWhite[] = " \t\n\v\f\r";

// Environment names a profile may not set: the system's own and the batch
// system's job variables.
const char *const reservedEnvNames[] = {
    "COMPUTERNAME",
    "COMSPEC",
    "NTRESKIT",
    "OS2LIBPATH",
    "PROCESSOR_ARCHITECTURE",
    "PROCESSOR_IDENTIFIER",
    "PROCESSOR_LEVEL",
    "PROCESSOR_REVISION",
    "SYSTEMDRIVE",
    "SYSTEMROOT",
    "TEMP",
    "TMP",
    "ZJQ_JOBID",
    "ZJQ_HOSTS",
    "ZJQ_QUEUE",
    "ZJQ_JOBNAME",
    "ZJQ_TRAPSIGS",
    "ZJQ_JOBFILENAME",
    "ZJQ_RESTART",
    "ZJQ_EXIT_PRE_ABORT",
    "ZJQ_EXIT_REQUEUE",
    "QWZ_JOBPID",
    "ZJQ_INTERACTIVE",
    "ZJQ_ACCT_MAP",
    "ZJQ_JOB_STARTER",
    "ZJQ_EVENT_ATTRIB",
    "ZQV_VERSION",
    "ZJQ_SUB_",
    "ZJQ_JOBGROUP",
    "ZJQ_INTERACTIVE_SSH",
    "ZJQ_XJOB_SSH",
    "ZJQ_INTERACTIVE_TTY",
    "HOME",
    "PWD",
    "USER",
};

// The whole name is compared, without case: "home" is reserved, "HOMEDIR" is not.
bool isReservedEnvName(const std::string &name) {
    for (const char *reserved : reservedEnvNames)
        if (strcasecmp(reserved, name.c_str()) == 0)
            return true;
    return false;
}

bool isWhiteChar(char c) {
    // strchr also finds the terminator of the set, so '\0' has to be excluded first.
    return c != '\0' && std::strchr(pathWhite, c) != nullptr;
}

void stripLeadingWhite(char *text) {
    const std::size_t skip = std::strspn(text, pathWhite);
    // Source and target overlap, hence memmove; the added 1 moves the terminator along.
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

bool isDrivePath(const char *text) {
    // The cast keeps isalpha defined for characters with a negative value. On an empty text the
    // first test fails, and text[1] is not read.
    return std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':';
}

bool isWindowsPath(const char *text) {
    // Two leading backslashes or a drive letter with a colon are enough; "C:" alone passes, a
    // single leading backslash does not.
    return std::strncmp(text, "\\\\", 2) == 0 || isDrivePath(text);
}

int barCount(const char *text) {
    int n = 0;
    for (const char *p = text; *p != '\0'; p++) n += *p == '|';
    return n;
}

// The debug lines of a Windows part, one per character.
void traceWindowsPart(const char *fn, const char *name, const char *part) {
    if ((logClassMask & LC_FILE) == 0)
        return;
    for (int i = 0; part[i] != '\0'; i++) {
        // A backslash is shown as "## " when another one follows and as "# " otherwise, so the
        // start of \\host is traced as "## " and then "# ".
        const std::string what = part[i] != '\\'       ? std::string(1, part[i])
                                 : part[i + 1] == '\\' ? "## "
                                                       : "# ";
        if (name != nullptr)
            logMessage(LOG_DEBUG3, "%s: NT's %s[%d] is %s\n", fn, name, i, what.c_str());
        else
            logMessage(LOG_DEBUG3, "%s: NT's JOB_SPOOL_DIR[%d] is %s\n", fn, i, what.c_str());
    }
}

// The checks of a UNIX|Windows value shared by both path checks: the UNIX
// part (before the bar) is judged by unixOk; the Windows part, without its
// leading white space, must be a Windows path unless it is shorter than two
// characters.
template <class UnixOk>
int checkPathPair(char *value, const char *fn, const char *name, UnixOk unixOk) {
    // The caller has counted exactly one bar, so the result is not null.
    char *bar = std::strchr(value, '|');
    const std::string unixPart(value, static_cast<std::size_t>(bar - value));
    if (logClassMask & LC_EXEC) {
        if (name != nullptr)
            logMessage(LOG_DEBUG, "%s: the UNIX's %s is %s \n", fn, name, unixPart.c_str());
        else
            logMessage(LOG_DEBUG, "%s: the UNIX's JOB_SPOOL_DIR is %s \n", fn, unixPart.c_str());
    }
    // A UNIX part shorter than two characters is accepted unjudged, so "|C:\tmp" passes. Its
    // leading white space is not removed, unlike that of the Windows part, so " /tmp" is judged
    // with the blank in front.
    if (!(unixPart.size() < 2 || unixOk(unixPart)))
        return -1;
    const char *winPart = bar + 1 + std::strspn(bar + 1, pathWhite);
    if (logClassMask & LC_EXEC) {
        if (name != nullptr)
            logMessage(LOG_DEBUG, "%s: the NT's %s is %s \n", fn, name, winPart);
        else
            logMessage(LOG_DEBUG, "%s: the NT's JOB_SPOOL_DIR is %s \n", fn, winPart);
    }
    if (std::strlen(winPart) < 2)
        return 0;
    traceWindowsPart(fn, name, winPart);
    return isWindowsPath(winPart) ? 0 : -1;
}

// A path value: too long or with more than one bar refused, empty
// accepted, a single path (leading white space removed in place) judged by
// singleOk, a UNIX|Windows pair by checkPathPair.  A null name writes the
// debug lines of JOB_SPOOL_DIR.
template <class SingleOk, class UnixOk>
int checkPathValue(char *path, const char *fn, const char *name, SingleOk singleOk, UnixOk unixOk) {
    const std::size_t len = std::strlen(path);
    if (logClassMask & LC_EXEC) {
        if (name != nullptr)
            logMessage(LOG_DEBUG, "%s: the %s is %s, and %d \n", fn, name, path,
                       static_cast<int>(len));
        else
            logMessage(LOG_DEBUG, "%s: the JOB_SPOOL_DIR is %s, and %d \n", fn, path,
                       static_cast<int>(len));
    }
    // The length is taken before white space is removed, so leading blanks count towards the
    // limit.
    if (len >= PATH_LEN_MAX)
        return -1;
    if (len == 0)
        return 0;
    const int bars = barCount(path);
    if (bars > 1)
        return -1;
    if (bars == 0) {
        // This changes the caller's buffer; a value with a bar is left as it is.
        stripLeadingWhite(path);
        return singleOk(path) ? 0 : -1;
    }
    return checkPathPair(path, fn, name, unixOk);
}

// The format has to take exactly three strings: the function name, the pair and the profile.
// Setting zjqerrno here keeps each refusal in checkEnvPair to one call and a return.
void logEnvPair(const char *format, const char *pair, const char *profile) {
    logMessage(LOG_ERR, format, "checkEnvPair", pair, profile != nullptr ? profile : "");
    zjqerrno = ZJQE_ERROR_98;
}

}  // namespace

// A single path may be absolute, a Windows path or a substitution pattern; in a pair the UNIX part
// may be absolute or a pattern. The null name selects the JOB_SPOOL_DIR wording of the debug
// lines.
int checkSpoolDir(char *path) {
    if (path == nullptr)
        return -1;
    return checkPathValue(
        path, "checkSpoolDir", nullptr,
        [](const char *single) {
            return single[0] == '/' || isWindowsPath(single) || isSubstPattern(single);
        },
        [](const std::string &unix) { return isSubstPattern(unix.c_str()) || unix[0] == '/'; });
}

// Returns 1 for an existing directory and 0 for everything else, a null or refused path included.
// An empty path passes the check but then fails in stat. The argument may be changed: leading
// white space and one trailing slash or backslash are removed.
int checkDirExists(char *dir) {
    if (checkSpoolDir(dir) != 0)
        return 0;
    std::size_t len = std::strlen(dir);
    // The length test keeps the root "/" from becoming an empty path.
    if (len > 1 && (dir[len - 1] == '/' || dir[len - 1] == '\\'))
        dir[--len] = '\0';
    std::string test = dir;
    // Counts the parts after the two leading backslashes, up to three. \\host has one part and
    // names no directory, so the result is 0; \\host\share has two and gets a "/" appended before
    // stat.
    if (test.size() > 2 && test.compare(0, 2, "\\\\") == 0) {
        int parts = 0;
        const std::string rest = test.substr(2);
        for (std::size_t at = rest.find_first_not_of("\\/"); at != std::string::npos && parts < 3;
             at = rest.find_first_not_of("\\/", at)) {
            parts++;
            at = rest.find_first_of("\\/", at);
            if (at == std::string::npos)
                break;
        }
        if (parts == 1)
            return 0;
        if (parts == 2)
            test += "/";
    }
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one.
    return stat(test.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? 1 : 0;
}

// More lenient than checkSpoolDir for a single path, where any text within the length limit
// passes, relative paths included. In a pair the UNIX part has to start with "/", so "work" is
// accepted and "work|C:\w" refused. The name only appears in the debug lines.
int checkJobCwdDir(char *path, const char *name) {
    if (path == nullptr || name == nullptr)
        return -1;
    return checkPathValue(
        path, "checkJobCwdDir", name, [](const char *) { return true; },
        [](const std::string &unix) { return unix[0] == '/'; });
}

// Returns a new string that the caller frees, or null for a null command or when memory runs out.
// One enclosing pair of double quotes is removed, with trimming before and after it.
char *stripCommandQuotes(const char *command) {
    if (command == nullptr)
        return nullptr;
    char *work = strdup(command);
    if (work == nullptr)
        return nullptr;
    trimBlanksInPlace(work);
    const std::size_t len = std::strlen(work);
    // The first quote after the opening one has to be the last character. A command like "a" "b"
    // therefore keeps its quotes, since they do not enclose the whole text.
    if (len > 1 && work[0] == '"' && work[len - 1] == '"' &&
        std::strchr(work + 1, '"') == work + len - 1) {
        work[len - 1] = '\0';
        // The len - 1 bytes are the inner text and its new terminator: "ab" in quotes has length
        // 4, and 3 bytes move.
        std::memmove(work, work + 1, len - 1);
        trimBlanksInPlace(work);
    }
    char *copy = strdup(work);
    std::free(work);
    return copy;
}

// Checks one NAME='value' piece. The result is 0 for a good or blank piece, -1 for a malformed
// one, already logged, and -2 for a well-formed piece whose name is reserved, which is left to the
// caller to report.
int checkEnvPair(const char *pair, const char *profile) {
    static const char generic[] =
        "%s: The defined environment variable <%s> in the <%s> must have no space around =. The "
        "value should be inside '' and the value should not contain a comma (,), single quotes "
        "(') or double quotes (\"). Parameter ENV_VARS ignored.";
    if (pair == nullptr)
        return 0;
    const std::string text = pair;
    const std::size_t first = text.find_first_not_of(pathWhite);
    if (first == std::string::npos)
        return 0;
    const std::size_t last = text.find_last_not_of(pathWhite);
    if (text[last] != '\'') {
        logEnvPair(generic, pair, profile);
        return -1;
    }
    // The first = separates name and value, so A='x=y' is a good pair with the name A.
    const std::size_t eq = text.find('=', first);
    if (eq == std::string::npos) {
        logEnvPair(
            "%s: The defined environment variable <%s> in the <%s> did not contain =. "
            "Parameter ENV_VARS ignored.",
            pair, profile);
        return -1;
    }
    // The search finds at least the closing quote checked above; a quote before the = means that
    // the name itself is quoted, as in 'A=b'.
    if (text.find('\'', first) < eq) {
        logEnvPair(generic, pair, profile);
        return -1;
    }
    if (eq == first) {
        logEnvPair(
            "%s: The defined environment variable <%s> in the <%s> did not contain a "
            "name. Parameter ENV_VARS ignored.",
            pair, profile);
        return -1;
    }
    const std::string rest = text.substr(eq + 1);
    const std::size_t open = rest.find('\'');
    const std::size_t close = rest.rfind('\'');
    // Equal positions mean that there is only one quote, as in A=' with nothing after it.
    if (isWhiteChar(rest.empty() ? '\0' : rest[0]) || open == close) {
        logEnvPair(generic, pair, profile);
        return -1;
    }
    // The second quote has to be the last one; A='x'y' has three and is refused.
    if (rest.find('\'', open + 1) != close) {
        logEnvPair(
            "%s: The defined environment variable <%s> in the <%s> contains too many '. "
            "Parameter ENV_VARS ignored.",
            pair, profile);
        return -1;
    }
    // The empty name was refused above, so eq is greater than first and the character before it
    // exists.
    if (isWhiteChar(text[eq - 1])) {
        logEnvPair(generic, pair, profile);
        return -1;
    }
    return isReservedEnvName(text.substr(first, eq - first)) ? -2 : 0;
}

// Checks a double-quoted, comma-separated list of pairs and rebuilds it without the reserved names
// and the white space around pairs. A malformed pair refuses the whole value, while a reserved one
// costs only itself: "A='1', HOME='/x' ,B='2'" becomes "A='1',B='2'". The caller frees *rebuilt;
// it can be null after a result of 0 when nothing was left to set.
int checkEnvVars(char *value, const char *profile, char **rebuilt) {
    static const char fn[] = "checkEnvVars";
    static const char emptyValue[] =
        "%s: The value for ENV_VARS is empty in the application profile <%s>. Parameter ENV_VARS "
        "ignored.";
    if (rebuilt != nullptr)
        *rebuilt = nullptr;
    if (value == nullptr)
        return 0;
    const char *who = profile != nullptr ? profile : "";
    const std::size_t len = std::strlen(value);
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s: the ENV_VARS is %s, and %d \n", fn, value,
                   static_cast<int>(len));
    if (len == 0)
        return 0;
    if (len < 2 || value[0] != '"' || value[len - 1] != '"') {
        logMessage(LOG_ERR,
                   "%s: The value for ENV_VARS <%s> in the application profile <%s> is not "
                   "defined inside \"\". Parameter ENV_VARS ignored.",
                   fn, value, who);
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    if (std::strchr(value + 1, '"') != value + len - 1) {
        logMessage(LOG_ERR,
                   "%s: The value for ENV_VARS  <%s> in the application profile <%s> contains too "
                   "many \". Parameter ENV_VARS ignored.",
                   fn, value, who);
        zjqerrno = ZJQE_ERROR_98;
        return -1;
    }
    const std::string inner(value + 1, len - 2);
    if (inner.find_first_not_of(pathWhite) == std::string::npos) {
        // The value has at least two characters here, so the two quotes and the terminator fit in
        // its buffer.
        std::strcpy(value, "\"\"");
        logMessage(LOG_WARNING, emptyValue, fn, who);
        zjqerrno = ZJQE_ERROR_98;
        return 0;
    }
    std::string pairs;
    std::size_t at = 0;
    while (true) {
        // The split ignores single quotes, so a comma inside a value cuts the pair: A='x,y' yields
        // the piece A='x, which lacks its closing quote and is refused.
        const std::size_t comma = inner.find(',', at);
        const std::string pair = inner.substr(at, comma - at);
        const int verdict = checkEnvPair(pair.c_str(), profile);
        if (verdict == -1)
            return -1;
        if (verdict == -2) {
            logMessage(LOG_WARNING,
                       "%s: The value for ENV_VARS <%s> in the application profile <%s> is not "
                       "valid. Ignoring ZQV internal/local specific environment variable %s",
                       fn, value, who, pair.c_str());
            zjqerrno = ZJQE_ERROR_98;
        } else if (const std::size_t b = pair.find_first_not_of(pathWhite);
                   b != std::string::npos) {
            if (!pairs.empty())
                pairs += ",";
            pairs += pair.substr(b, pair.find_last_not_of(pathWhite) - b + 1);
        }
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    if (pairs.empty()) {
        logMessage(LOG_WARNING, emptyValue, fn, who);
        zjqerrno = ZJQE_ERROR_98;
        return 0;
    }
    if (rebuilt != nullptr) {
        *rebuilt = strdup(("\"" + pairs + "\"").c_str());
        if (*rebuilt == nullptr) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    return 0;
}

// Returns the number of distinct words in order of first appearance, 0 for none and -1 when memory
// runs out; *words is set only for a positive result. The caller then owns the array and its
// strings.
int uniqueWordList(const char *text, char ***words) {
    if (text == nullptr)
        return 0;
    char **all = nullptr;
    const int count = splitWordList(text, &all);
    if (count <= 0)
        return 0;
    auto *kept = static_cast<char **>(std::calloc(static_cast<std::size_t>(count), sizeof(char *)));
    if (kept == nullptr) {
        for (int i = 0; i < count; i++) std::free(all[i]);
        std::free(all);
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    int n = 0;
    for (int i = 0; i < count; i++) {
        bool seen = false;
        for (int j = 0; j < n && !seen; j++) seen = std::strcmp(kept[j], all[i]) == 0;
        // Each string is either handed to kept or freed here, so only the array itself is left to
        // free afterwards. For the words a, b, a the result is 2, and the third slot stays null
        // from calloc.
        if (seen)
            std::free(all[i]);
        else
            kept[n++] = all[i];
    }
    std::free(all);
    *words = kept;
    return n;
}

int setParamUidList(const uidListRec *rec) {
    // The old list goes first, so a null or empty record clears it, and a failed allocation leaves
    // null instead of a stale pointer.
    std::free(paramUidList);
    paramUidList = nullptr;
    if (rec == nullptr || rec->count <= 0 || rec->uids == nullptr)
        return 0;
    paramUidList =
        static_cast<int *>(std::malloc(static_cast<std::size_t>(rec->count) * sizeof(int)));
    if (paramUidList == nullptr)
        return -1;
    std::memcpy(paramUidList, rec->uids, static_cast<std::size_t>(rec->count) * sizeof(int));
    return 0;
}
