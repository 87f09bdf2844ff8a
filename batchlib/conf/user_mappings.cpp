// The UserMap section of the users file and the reader's user mappings.
#include "batchlib/conf/user_mappings.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/users_sections.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// Passed to the end test, the skip and the messages, so that they all speak of the same section.
const char kUserMapSection[] = "usermap";

// The section's key table, in the order of its columns; the values are
// freed when the object goes.
struct UserMapKeys {
    // These values index rows, so a new key needs its place in both, in the same order.
    enum { LOCAL, REMOTE, DIRECTION };
    // The row with a null key closes the table; the functions that get rows are not told its
    // length.
    sectKey rows[4] = {{"LOCAL", nullptr, -1},
                       {"REMOTE", nullptr, -1},
                       {"DIRECTION", nullptr, -1},
                       {nullptr, nullptr, -1}};
    UserMapKeys() = default;
    // Covers every return of do_UserMapping, including those in the middle of a line's checks.
    ~UserMapKeys() { freeKeyValues(rows); }
    // A copy would hold the same value pointers, and both destructors would free them.
    UserMapKeys(const UserMapKeys &) = delete;
    UserMapKeys &operator=(const UserMapKeys &) = delete;
};

// True when the name is a configured user or user group, "all" where that
// is allowed, or an account of the operating system.
bool userMapKnownUser(const std::string &name, int allowAll) {
    // The configured tables are asked first; the account lookup runs only for names that neither
    // table holds and that are not an accepted "all".
    if (findUserEnt(name.c_str()) != nullptr || findUserGrp(name.c_str()) != nullptr)
        return true;
    if (allowAll != 0 && name == "all")
        return true;
    return getpwzqvuserEnh(name.c_str()) != nullptr;
}

}  // namespace

void initUserMapEnt(userMapEnt *map) {
    if (map == nullptr)
        return;
    map->local = nullptr;
    map->remote = nullptr;
    map->direction = nullptr;
}

void freeUserMapEnt(userMapEnt *map) {
    if (map == nullptr)
        return;
    std::free(map->local);
    std::free(map->remote);
    std::free(map->direction);
    // Setting the fields to null again makes a second call harmless. The record itself is not
    // freed; that is left to its owner.
    initUserMapEnt(map);
}

// Rebuilds the value from the words that pass the checks and puts the new text in place of the
// old. A refused word is logged and left out without failing the call; -1 means only that memory
// ran out, and *value is then unchanged. The old text is released with free, so it must come from
// malloc or a relative.
int checkUMapUserEntry(char **value, const char *fileName, int *lineNum, int checkUsers,
                       int allowAll, int needCluster) {
    static const char fn[] = "checkUMapUserEntry";
    if (value == nullptr || *value == nullptr)
        return 0;
    // Every accepted word is a word of the value followed by one blank, so
    // the value's length and 2 hold them all with the terminator.
    const size_t size = std::strlen(*value) + 2;
    char *result = static_cast<char *>(std::malloc(size));
    if (result == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc", static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    size_t used = 0;
    const int line = lineNum != nullptr ? *lineNum : 0;
    // Words are whole runs of non-blanks, however long: the user part of one
    // is as long as the word needs.
    const std::string text(*value);
    const char *blanks = " \t\n\v\f\r";
    for (size_t start = text.find_first_not_of(blanks); start != std::string::npos;) {
        // The last word may have no blank behind it; find_first_of then gives npos, which min
        // turns into the end of the text.
        const size_t end = std::min(text.find_first_of(blanks, start), text.size());
        const std::string word = text.substr(start, end - start);
        // The next word is found before the checks, so that each continue below goes on with it
        // and not with the same word again.
        start = text.find_first_not_of(blanks, end);
        std::string user = word;
        if (needCluster != 0) {
            const size_t at = word.find('@');
            // Both "ann" and "ann@" are refused, since a cluster name must follow the '@'.
            if (at == std::string::npos || at + 1 == word.size()) {
                logMessage(LOG_WARNING, "%s: File %s at line %d: invalid entry: %s", fn, fileName,
                           line, word.c_str());
                zjqerrno = ZJQE_ERROR_98;
                continue;
            }
            const std::string cluster = word.substr(at + 1);
            if (findCluster(cluster.c_str()) == nullptr) {
                logMessage(LOG_ERR,
                           "%s: File %s UserMap at line %d: %s is not a recognizable cluster name",
                           fn, fileName, line, cluster.c_str());
                zjqerrno = ZJQE_ERROR_98;
                continue;
            }
            // Cut down to the part before the '@' for the user check only; the word itself stays
            // whole.
            user.resize(at);
        }
        if (checkUsers != 0 && !userMapKnownUser(user, allowAll)) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: invalid user or user group name: %s; ignoring "
                       "entry",
                       fn, fileName, line, user.c_str());
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        // The whole word is copied, so "ann@c1" keeps its cluster in the result.
        std::memcpy(result + used, word.data(), word.size());
        used += word.size();
        result[used++] = ' ';
    }
    // When every word was refused the value becomes an empty text and the call still returns 0;
    // addUserMapping refuses such a text later.
    result[used] = '\0';
    std::free(*value);
    *value = result;
    return 0;
}

// Returns null for an empty side or a full table without touching zjqerrno, and for a lack of
// memory with ZJQE_NO_MEM. The texts are copied, so the caller keeps its own.
userMapEnt *addUserMapping(const char *local, const char *remote, const char *direction) {
    static const char fn[] = "addUserMapping";
    if (local == nullptr || *local == '\0' || remote == nullptr || *remote == '\0')
        return nullptr;
    if (readerTabs.numUserMaps >= MAX_USER_MAPPINGS)
        return nullptr;
    auto *map = static_cast<userMapEnt *>(std::malloc(sizeof(userMapEnt)));
    if (map == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "malloc",
                   static_cast<int>(sizeof(userMapEnt)));
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    initUserMapEnt(map);
    map->local = strdup(local);
    map->remote = strdup(remote);
    // A missing direction is stored as an empty text, so none of the three fields of a stored
    // mapping is null.
    map->direction = strdup(direction != nullptr ? direction : "");
    if (map->local == nullptr || map->remote == nullptr || map->direction == nullptr) {
        // Works on a half-filled record because free ignores the null that a failed strdup left.
        freeUserMapEnt(map);
        std::free(map);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    // The table owns the record from here on; the pointer returned is only for looking at it.
    readerTabs.userMaps[readerTabs.numUserMaps++] = map;
    return map;
}

// Reads the key line and then adds one mapping for each good line up to the End line. It returns 0
// when the start of the section cannot be used or memory runs out, and 1 once the lines have been
// read, even if some were dropped.
int do_UserMapping(parsedConf *conf, const char *fileName, int *lineNum, int) {
    static const char fn[] = "do_UserMapping";
    if (conf == nullptr || lineNum == nullptr)
        return 0;
    const char *file = fileName != nullptr ? fileName : "";
    UserMapKeys keys;

    char *line = getNextLineConf(conf, lineNum, 1);
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", fn, file, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return 0;
    }
    if (isSectionEnd(line, file, lineNum, kUserMapSection)) {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Empty %s section", fn, file, *lineNum,
                   kUserMapSection);
        zjqerrno = ZJQE_ERROR_98;
        return 0;
    }
    if (std::strchr(line, '=') != nullptr) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Horizontal %s section not implemented yet; use "
                   "vertical format; section ignored",
                   fn, file, *lineNum, kUserMapSection);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, file, kUserMapSection);
        return 0;
    }
    if (!mapSectionKeys(keys.rows, line, 1)) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Keyword line format error for section <%s>; ignoring "
                   "section",
                   fn, getConfFileName(conf), *lineNum, kUserMapSection);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, file, kUserMapSection);
        return 0;
    }

    sectKey &local = keys.rows[UserMapKeys::LOCAL];
    sectKey &remote = keys.rows[UserMapKeys::REMOTE];
    sectKey &direction = keys.rows[UserMapKeys::DIRECTION];
    for (;;) {
        // Done at the top so that every continue below releases the values of its line before the
        // next one is read.
        freeKeyValues(keys.rows);
        line = getNextLineConf(conf, lineNum, 1);
        if (line == nullptr) {
            logMessage(LOG_WARNING, "%s: File %s at line %d, premature EOF", fn,
                       getConfFileName(conf), *lineNum);
            zjqerrno = ZJQE_ERROR_98;
            // Unlike an end of file before the key line, this one returns 1; the mappings added so
            // far stay.
            return 1;
        }
        const char *lineFile = getConfFileName(conf);
        if (isSectionEnd(line, lineFile, lineNum, kUserMapSection))
            return 1;
        if (readSectionValues(keys.rows, line) < 0) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Values do not match keys in %s section; ignoring "
                       "line",
                       fn, lineFile, *lineNum, kUserMapSection);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        // A full table does not end the loop: the remaining lines must still be read up to the End
        // line, and each well-formed one is logged.
        if (userMappingTableCount() >= MAX_USER_MAPPINGS) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: the number of configured UserMapping reaches the "
                       "limit <%d>; ignoring the rest defined",
                       fn, lineFile, *lineNum, MAX_USER_MAPPINGS);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        // Local names must be known users or groups, or "all", and need no cluster. Remote names
        // must carry a known cluster, while their user part is not checked.
        if (checkUMapUserEntry(&local.value, lineFile, lineNum, 1, 1, 0) < 0 ||
            checkUMapUserEntry(&remote.value, lineFile, lineNum, 0, 0, 1) < 0)
            return 0;
        const char *dir = direction.value != nullptr ? direction.value : "";
        // The comparison is exact, so "Export" and a missing direction are both refused.
        if (std::strcmp(dir, "export") != 0 && std::strcmp(dir, "import") != 0) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: %s is an unknown direction specifier, should "
                       "either be import or export",
                       fn, lineFile, *lineNum, dir);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        // A line whose local or remote side lost all its words gives null here and is passed over;
        // only a lack of memory ends the section.
        if (addUserMapping(local.value, remote.value, dir) == nullptr && zjqerrno == ZJQE_NO_MEM)
            return 0;
    }
}
