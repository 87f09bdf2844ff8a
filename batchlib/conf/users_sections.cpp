// The User section of the users file: per-user job limits for users, user
// groups, operating-system groups and the user "default".
#include "batchlib/conf/users_sections.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/section_messages.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

// Name that opens each log message of this section, also from the helpers, so the log shows one
// reader whichever helper refused the line.
const char userSectionFn[] = "do_Users";

// Columns of the User section, in the order of its key table.
enum UserKey { UK_NAME, UK_MAX_JOBS, UK_JLP, UK_MAX_PEND_JOBS, UK_MAX_PEND_SLOTS, UK_PRIORITY };

// Option bits of the User section.
constexpr int USERS_OPT_UNIX_GROUPS = 0x1 | 0x2 | 0x8;  // OS groups become user groups
// Shares its bits with USERS_OPT_UNIX_GROUPS, so an operating-system group found under 0x2 or 0x8
// is registered as a user group before its line is stored as a group line.
constexpr int USERS_OPT_ALL_GROUPS = 0x2 | 0x8;         // every line is a group line
constexpr int USERS_OPT_GROUP_RECORD = 0x8;             // one record under the group's name

// Longest user name a line may give.
constexpr std::size_t USER_NAME_LIMIT = 511;

// Mark for a JL/P limit that was not given. It is 2 to the power 31, which is also what INT_MAX
// becomes as a float, so it plays the part that INT_MAX plays for the integer limits.
constexpr float USER_UNDEF_FLOAT = 2147483648.0f;

// The five limits of one line.
struct UserLimits {
    // INT_MAX stands for "no limit given" in the three job and slot limits. An absent or empty
    // column leaves it in place.
    int maxJobs = INT_MAX;
    float jlp = USER_UNDEF_FLOAT;
    int maxPendJobs = INT_MAX;
    int maxPendSlots = INT_MAX;
    // Unlike the other limits, a priority that is not given is 0.
    int priority = 0;
};

// The two name tables of one section, released with their entries.
struct UserNameTables {
    // Used only to refuse repeated lines. Because the '@' is kept, "dev" and "dev@" are two names
    // and may both appear in one section.
    hTab names{};      // every USER_NAME as written, '@' kept
    // Looked up by later group lines, which leave these users alone.
    hTab explicit_{};  // names a line added as plain users
    // do_Users has several early returns once the tables exist; the destructor releases both on
    // each of them.
    ~UserNameTables() {
        h_releaseTab_(&names);
        h_releaseTab_(&explicit_);
    }
};

// A key counts as set only when the key line has its column (column is -1 otherwise) and this line
// gives it a text. An empty value therefore keeps the default without a message.
bool userKeySet(const sectKey &key) {
    return key.column >= 0 && key.value != nullptr && key.value[0] != '\0';
}

// Converts the five values of the line; every refused value is logged and
// sets 98.
UserLimits userLineLimits(const sectKey *keys, const char *fileName, int lineNum) {
    UserLimits out;
    // Shared conversion of the integer limits; the format is passed in because the message texts
    // differ slightly. INT_MAX from strToIntInRange marks a refused value, and since it is also
    // the "not given" mark, a refused limit ends up as if its column were empty and the rest of
    // the line is still used.
    auto integer = [&](int index, int *member, const char *format) {
        if (!userKeySet(keys[index]))
            return;
        *member = strToIntInRange(keys[index].value, INT_MAX, -1);
        if (*member == INT_MAX) {
            logMessage(LOG_ERR, format, userSectionFn, fileName, lineNum, keys[index].value,
                       keys[index].key);
            zjqerrno = ZJQE_ERROR_98;
        }
    };
    integer(UK_MAX_JOBS, &out.maxJobs,
            "%s: File %s at line %d: Invalid value <%s> for key <%s>; ignored.");
    if (userKeySet(keys[UK_JLP])) {
        out.jlp = strToFloatInRange(keys[UK_JLP].value, USER_UNDEF_FLOAT, -1.0f);
        // Same idea as for the integers: a result at or above the mark means the value was
        // refused, and the member then already holds the "not given" value.
        if (out.jlp >= USER_UNDEF_FLOAT) {
            logMessage(LOG_ERR, "%s: File %s at line %d: Invalid value <%s> for key %s; ignored.",
                       userSectionFn, fileName, lineNum, keys[UK_JLP].value, keys[UK_JLP].key);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    integer(UK_MAX_PEND_JOBS, &out.maxPendJobs,
            "%s: File %s at line %d: Invalid value <%s> for key %s; ignored.");
    integer(UK_MAX_PEND_SLOTS, &out.maxPendSlots,
            "%s: File %s at line %d: Invalid value <%s> for key %s; ignored.");
    if (userKeySet(keys[UK_PRIORITY])) {
        out.priority = strToIntInRange(keys[UK_PRIORITY].value, INT_MAX, -1);
        if (out.priority == INT_MAX) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: The value (<%s>) for key %s must be an integer "
                       "between 0 and %d. Ignoring key...",
                       userSectionFn, fileName, lineNum, keys[UK_PRIORITY].value,
                       keys[UK_PRIORITY].key, INT_MAX - 1);
            zjqerrno = ZJQE_ERROR_98;
        }
    }
    return out;
}

// False is not always the end of the section. The callers stop only when zjqerrno is then
// ZJQE_NO_MEM; after other refusals they carry on with the next member or line.
bool addUserLimits(const char *name, const UserLimits &v, const char *fileName) {
    return addUser(name, v.maxJobs, v.jlp, v.maxPendJobs, v.maxPendSlots, fileName, 1, v.priority);
}

// What one line asks of the section: go on, or end it (out of memory or a
// failed group expansion).
enum class UserLine { Next, Fail };

// A group line: each member that no plain line named gets the line's
// limits, and the group keeps them in the group-limits table; with option 8
// the group gets one record under its own name instead.
UserLine storeUserGroupLine(const std::string &name, bool hadAt, const UserLimits &v,
                            UserNameTables &tables, const char *fileName, int lineNum,
                            int options) {
    // Cuts nothing that readUserLine passes on: at most 511 characters of name plus one '@' put
    // back make 512.
    std::string groupName = name.substr(0, 512);
    // Groups are expanded under their plain name, so "dev@" is looked up as "dev".
    if (!groupName.empty() && groupName.back() == '@')
        groupName.pop_back();
    int count = 0;
    // The array and its names belong to this function from here on, and count tells freeWordArray
    // how many there are. Null is a failed expansion and ends the section; there is nothing to
    // release then.
    char **members = expandGrp(groupName.c_str(), &count, 1);
    if (members == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", userSectionFn, "expandGrp");
        return UserLine::Fail;
    }
    UserLine result = UserLine::Next;
    // A first member "all" is taken as a group without members. The line is dropped with 98, but
    // the section goes on.
    if (count > 0 && std::strcmp(members[0], "all") == 0) {
        logMessage(LOG_ERR, "%s: File %s at line %d: user group <%s> with no members is ignored",
                   userSectionFn, fileName, lineNum, groupName.c_str());
        zjqerrno = ZJQE_ERROR_98;
    } else if ((options & USERS_OPT_GROUP_RECORD) != 0) {
        // Puts the '@' back when the line had one, so "dev@" is recorded as "dev@" and "dev" as
        // "dev".
        const std::string recordName = hadAt ? groupName + "@" : groupName;
        if (!addUserLimits(recordName.c_str(), v, fileName) && zjqerrno == ZJQE_NO_MEM)
            result = UserLine::Fail;
    } else {
        for (int i = 0; i < count && result == UserLine::Next; i++) {
            // Only plain lines read before this one are in the table. If "alice" has her own line
            // with 5 jobs and a later "dev@" line gives 2 to alice and bob, bob gets 2 and alice
            // keeps 5.
            if (members[i] == nullptr || h_getEnt_(&tables.explicit_, members[i]) != nullptr)
                continue;
            if (!addUserLimits(members[i], v, fileName) && zjqerrno == ZJQE_NO_MEM) {
                result = UserLine::Fail;
                break;
            }
            // Reached only for a member that was not skipped, so a group whose members all have
            // earlier plain lines gets no entry in the group-limits table.
            if (addGroupInfo(groupName.c_str(), v.maxJobs, v.jlp, v.maxPendJobs, v.maxPendSlots,
                             v.priority) != 0) {
                result = UserLine::Fail;
                break;
            }
        }
    }
    // The failures above leave the loop with break rather than return, so the member array is
    // released on those paths too.
    freeWordArray(members, count);
    return result;
}

// Takes one line from its raw values to the tables: checks and records the name, finds out whether
// it is a group, converts the limits, then stores them for a group or a plain user. A bad line
// gives Next, so one mistake does not cost the rest of the section.
UserLine readUserLine(const sectKey *keys, UserNameTables &tables, const char *fileName,
                      int lineNum, int options) {
    std::string name = keys[UK_NAME].value != nullptr ? keys[UK_NAME].value : "";
    if (name.empty()) {
        // A row without a user name cannot be stored under any name.
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Values do not match keys in User section; ignoring "
                   "line",
                   userSectionFn, fileName, lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return UserLine::Next;
    }
    bool hadAt = false;
    // The size test keeps a lone "@" as a name instead of turning it into an empty one.
    if (name.size() > 1 && name.back() == '@') {
        hadAt = true;
        name.pop_back();
    }
    // Measured without the '@', so a group name of 511 characters followed by '@' still passes.
    if (name.size() > USER_NAME_LIMIT) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: The user name <%s> cannot be longer than %d "
                   "characters. Ignoring line.",
                   userSectionFn, fileName, lineNum, name.c_str(),
                   static_cast<int>(USER_NAME_LIMIT));
        zjqerrno = ZJQE_ERROR_98;
        return UserLine::Next;
    }
    const std::string written = hadAt ? name + "@" : name;
    int isNew = 0;
    // The name is recorded before anything is looked up. A line that is dropped further down
    // therefore still blocks a second line with the same name.
    if (h_addEnt_(&tables.names, written.c_str(), &isNew) == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", userSectionFn, "malloc",
                   static_cast<int>(written.size() + 1));
        zjqerrno = ZJQE_NO_MEM;
        return UserLine::Fail;
    }
    if (!isNew) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: User name <%s> cannot be specified more than once; "
                   "ignoring line.",
                   userSectionFn, fileName, lineNum, written.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return UserLine::Next;
    }
    // A trailing '/' asks for an operating-system group. For "dev/" the system is asked for "dev",
    // while name keeps the slash and is what the group is registered under.
    const bool hadSlash = name.size() > 1 && name.back() == '/';
    const std::string lookupName = hadSlash ? name.substr(0, name.size() - 1) : name;

    // Configured user groups are tried first; a match here skips the operating-system lookups
    // altogether.
    groupInfoRec *group = findUserGrp(name.c_str());
    // With options 0 no system lookup is made and the name is taken as it stands. Otherwise a name
    // with a slash goes straight to the group lookup, and any other name except "default" goes
    // there only when no such user exists.
    if (options != 0 && group == nullptr &&
        (hadSlash || (name != "default" && getpwzqvuserEnh(name.c_str()) == nullptr))) {
        struct group *osGroup = confGetgrnam(lookupName.c_str());
        // An unknown name is only warned about. The line is not dropped: it goes on to the storing
        // steps below.
        if (osGroup == nullptr) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: Unknown user <%s>; Maybe a windows user or of "
                       "another domain.",
                       userSectionFn, fileName, lineNum, name.c_str());
            zjqerrno = ZJQE_ERROR_98;
        } else if ((options & USERS_OPT_UNIX_GROUPS) != 0) {
            group = addUnixGrp(osGroup, name.c_str(), fileName, lineNum, " in User section", 0);
            if (group == nullptr) {
                // Null has two meanings here: lack of memory ends the section, anything else drops
                // just this line.
                if (zjqerrno == ZJQE_NO_MEM)
                    return UserLine::Fail;
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: No valid users defined in Unix group <%s>; "
                           "ignored",
                           userSectionFn, fileName, lineNum, name.c_str());
                zjqerrno = ZJQE_ERROR_98;
                return UserLine::Next;
            }
        }
    }
    // The '@' alone does not make a group line; the name must also be a known group by now. A
    // group written without '@' is stored under its own name like a user, unless 0x2 or 0x8 is
    // set.
    const bool groupLineAt = hadAt && group != nullptr;
    // A name that is no group gets its '@' back and is stored with it. For a group line
    // storeUserGroupLine takes it off again. Under 0x2 or 0x8 the '@' travels only in hadAt.
    if (hadAt && (options & USERS_OPT_ALL_GROUPS) == 0)
        name += '@';

    // Converted only after the name has passed, so a dropped line logs no complaints about its
    // limits.
    const UserLimits limits = userLineLimits(keys, fileName, lineNum);
    if (groupLineAt || (options & USERS_OPT_ALL_GROUPS) != 0)
        return storeUserGroupLine(name, hadAt, limits, tables, fileName, lineNum, options);

    // Entered before the limits are stored, so that group lines further down skip this user.
    if (h_addEnt_(&tables.explicit_, name.c_str(), nullptr) == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", userSectionFn, "malloc",
                   static_cast<int>(name.size() + 1));
        zjqerrno = ZJQE_NO_MEM;
        return UserLine::Fail;
    }
    if (!addUserLimits(name.c_str(), limits, fileName) && zjqerrno == ZJQE_NO_MEM)
        return UserLine::Fail;
    return UserLine::Next;
}

}  // namespace

bool do_Users(parsedConf *conf, const char *fileName, int *lineNum, int options) {
    // The order must follow the UserKey enumeration, which indexes this array; the null entry ends
    // it. Column -1 means that the key line does not name the key.
    sectKey keys[] = {{"USER_NAME", nullptr, -1},      {"MAX_JOBS", nullptr, -1},
                      {"JL/P", nullptr, -1},           {"MAX_PEND_JOBS", nullptr, -1},
                      {"MAX_PEND_SLOTS", nullptr, -1}, {"PRIORITY", nullptr, -1},
                      {nullptr, nullptr, -1}};
    // Frees the values of the last line read on each return below.
    struct KeyRelease {
        sectKey *keys;
        ~KeyRelease() { freeKeyValues(keys); }
    } keyRelease{keys};

    char *line = verticalSectionKeyLine(conf, userSectionFn, fileName, lineNum, "user");
    if (line == nullptr)
        return false;
    // A refused section is skipped to its end, so that the caller goes on reading behind it and
    // not in the middle of its lines.
    if (!mapSectionKeys(keys, line, 0)) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Keyword line format error for User section; ignoring "
                   "section",
                   userSectionFn, fileName, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, fileName, "user");
        return false;
    }
    // USER_NAME is the only required column; the others fall back to the defaults of UserLimits.
    if (keys[UK_NAME].column < 0) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: User name required for User section; ignoring section",
                   userSectionFn, fileName, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, fileName, "user");
        return false;
    }
    UserNameTables tables;
    h_initTab(&tables.names, 32);
    h_initTab(&tables.explicit_, 16);
    // A table that could not be set up shows only in its null bucket array.
    if (tables.names.buckets == nullptr || tables.explicit_.buckets == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", userSectionFn, "malloc",
                   static_cast<int>(sizeof(hTab)));
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    for (;;) {
        // Drops the previous line's values first. This also covers the lines left with continue,
        // and no value can carry over into the next line.
        freeKeyValues(keys);
        line = getNextLineConf(conf, lineNum, 1);
        if (line == nullptr) {
            logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", userSectionFn, fileName,
                       *lineNum);
            zjqerrno = ZJQE_ERROR_98;
            return false;
        }
        if (isSectionEnd(line, fileName, lineNum, "user"))
            return true;
        // Cleared so that a memory error left by an earlier call is not taken for a failure of
        // this line.
        qwzerrno = QWZE_NO_ERR;
        if (readSectionValues(keys, line) < 0) {
            // A value that could not be copied is a lack of memory, not a
            // bad line.
            if (qwzerrno == QWZE_MALLOC || qwzerrno == QWZE_NO_MEM) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", userSectionFn, "readSectionValues");
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Values do not match keys in User section; "
                       "ignoring line",
                       userSectionFn, fileName, *lineNum);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (readUserLine(keys, tables, fileName, *lineNum, options) == UserLine::Fail)
            return false;
    }
}
