// Share lists.
#include "batchlib/conf/share_lists.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

int defaultSharesUsed = 0;

namespace {

constexpr const char *SHARES_FN = "zjq_parseShares";
constexpr int SHARES_MAX_NAME = 511;
constexpr std::size_t SHARES_KEPT_ENTRY = 1024;

// Formats a check-mode message, logs it at LOG_DEBUG under the reporting name
// and appends it, with a newline, to the heap text *buffer.
void sharesAppendMsg(const char *who, char **buffer, const char *fmt, ...) {
    if (buffer == nullptr)
        return;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    logMessage(LOG_DEBUG, "%s: %s", who != nullptr ? who : "", text);
    std::size_t old = *buffer != nullptr ? std::strlen(*buffer) : 0;
    std::size_t add = std::strlen(text);
    auto *grown = static_cast<char *>(std::realloc(*buffer, old + add + 2));
    if (grown == nullptr)
        return;
    std::memcpy(grown + old, text, add);
    grown[old + add] = '\n';
    grown[old + add + 1] = '\0';
    *buffer = grown;
}

bool sharesBlank(const char *text) {
    if (text == nullptr)
        return true;
    for (; *text != '\0'; text++)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

bool sharesIsCatchAll(const std::string &owner) {
    return owner == "others" || owner == "default" || owner == "others@" || owner == "default@";
}

// A decimal share count from 1 to MAX_USER_SHARES, or 0.
int sharesValue(const std::string &word) {
    long long value = 0;
    const char *end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1 || value > MAX_USER_SHARES)
        return 0;
    return static_cast<int>(value);
}

// The words of s split at blanks and tabs.
std::vector<std::string> sharesWords(const std::string &s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') i++;
        if (i > start)
            words.emplace_back(s, start, i - start);
    }
    return words;
}

struct sharesResult {
    std::vector<std::string> names;
    std::vector<int> shares;
};

// Moves the result into two new arrays; false (logged, zjqerrno 55) when
// memory runs out.
bool sharesHandOut(const sharesResult &res, char ***names, int **shares) {
    *names = nullptr;
    *shares = nullptr;
    std::size_t n = res.names.size();
    if (n == 0)
        return true;
    auto *nameArr = static_cast<char **>(std::calloc(n, sizeof(char *)));
    auto *shareArr = static_cast<int *>(std::malloc(n * sizeof(int)));
    bool ok = nameArr != nullptr && shareArr != nullptr;
    for (std::size_t i = 0; ok && i < n; i++) {
        nameArr[i] = strdup(res.names[i].c_str());
        shareArr[i] = res.shares[i];
        ok = nameArr[i] != nullptr;
    }
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", SHARES_FN, "malloc",
                   static_cast<int>(n * sizeof(char *)));
        if (nameArr != nullptr)
            for (std::size_t i = 0; i < n; i++) std::free(nameArr[i]);
        std::free(nameArr);
        std::free(shareArr);
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    *names = nameArr;
    *shares = shareArr;
    return true;
}

}  // namespace

int zjq_parseShares(const char *text, const char *fileName, const int *lineNo, char ***names,
                    int **shares, const char *fileSuffix, char **messageBuffer, int options) {
    const char *file = fileName != nullptr ? fileName : "";
    const char *suffix = fileSuffix != nullptr ? fileSuffix : "";
    const int line = lineNo != nullptr ? *lineNo : 0;
    const bool strict = (options & SHARES_STRICT) != 0;
    *names = nullptr;
    *shares = nullptr;

    if (sharesBlank(text)) {
        if (options & SHARES_EMPTY_IS_MISSING) {
            sharesAppendMsg(fileName, messageBuffer,
                            "Missing a valid value for keyword <FAIRSHARE>");
            if (strict) {
                zjqerrno = ZJQE_NO_MEM;
                return -1;
            }
        }
        if (!(options & SHARES_EMPTY_QUIET))
            logMessage(LOG_INFO,
                       "%s: File %s Line %d: USER_SHARES not specified. All users are eligible "
                       "and possess the same amount of shares",
                       SHARES_FN, file, line);
        sharesResult def;
        def.names.emplace_back("default");
        def.shares.push_back(1);
        if (!sharesHandOut(def, names, shares))
            return -1;
        defaultSharesUsed = 1;
        return 1;
    }

    std::unordered_set<std::string> ownersSeen;
    std::unordered_set<std::string> producedPlain;  // produced without expansion
    sharesResult res;
    bool catchAllTaken = false;
    bool failed = false;
    const std::string all(text);
    std::size_t cur = 0;

    auto produce = [&](const std::string &name, int share) {
        res.names.push_back(name);
        res.shares.push_back(share);
    };

    while (!failed) {
        std::size_t lb = all.find('[', cur);
        if (lb == std::string::npos) {
            if (!sharesBlank(all.c_str() + cur)) {
                logMessage(LOG_ERR,
                           "%s: File %s%s at line %d: Bad share definition <%s> - expecting '[' "
                           "but got none; ignored",
                           SHARES_FN, file, suffix, line, all.c_str() + cur);
                zjqerrno = ZJQE_ERROR_98;
            }
            break;
        }
        std::size_t rb = all.find(']', lb);
        if (rb == std::string::npos) {
            if (strict) {
                failed = true;
                break;
            }
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Bad share definition <%s> - unmatched [; ignored",
                       SHARES_FN, file, suffix, line, all.c_str() + lb);
            zjqerrno = ZJQE_ERROR_98;
            break;
        }
        std::size_t comma = all.find(',', lb);
        if (comma == std::string::npos || comma > rb) {
            if (strict) {
                failed = true;
                break;
            }
            std::string quoted =
                comma == std::string::npos ? all.substr(lb) : all.substr(lb, rb - lb + 1);
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Bad share definition <%s> - expecting ',' but "
                       "got none; ignored",
                       SHARES_FN, file, suffix, line, quoted.c_str());
            zjqerrno = ZJQE_ERROR_98;
            if (comma == std::string::npos)
                break;
            cur = rb + 1;
            continue;
        }
        cur = rb + 1;
        std::string entry = all.substr(lb, rb - lb + 1);
        if (entry.size() >= SHARES_KEPT_ENTRY)
            entry = entry.substr(0, 1018) + "...]";
        std::string inner = all.substr(lb + 1, rb - lb - 1);
        inner[comma - lb - 1] = ' ';
        std::vector<std::string> words = sharesWords(inner);
        std::string owner = words.empty() ? std::string() : words[0];

        if (!(options & SHARES_REPEAT_CATCH_ALL) && sharesIsCatchAll(owner)) {
            if (catchAllTaken) {
                if (strict) {
                    failed = true;
                    break;
                }
                logMessage(LOG_ERR,
                           "%s: File %s%s at line %d: <others> or <default> is multiply defined; "
                           "ignoring <%s>",
                           SHARES_FN, file, suffix, line, owner.c_str());
                zjqerrno = ZJQE_ERROR_98;
                continue;
            }
            catchAllTaken = true;
        }

        if (words.size() < 2) {
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Bad share definition <%s> - define one user "
                       "share for each user. User shares ignored.",
                       SHARES_FN, file, suffix, line, entry.c_str());
            zjqerrno = ZJQE_ERROR_98;
            break;
        }
        int share = sharesValue(words[1]);
        if (share == 0) {
            if (strict) {
                failed = true;
                break;
            }
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Share value <%s> is not a positive integer "
                       "between 1 and %d; ignored",
                       SHARES_FN, file, suffix, line, words[1].c_str(), MAX_USER_SHARES);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }

        bool expand = owner.size() >= 2 && owner.back() == '@';
        std::string name = expand ? owner.substr(0, owner.size() - 1) : owner;
        if (name.size() > SHARES_MAX_NAME) {
            if (strict) {
                failed = true;
                break;
            }
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: The user/group name <%s> in USER_SHARES cannot be "
                       "longer than %d characters. Ignoring the user/group.",
                       SHARES_FN, file, line, name.c_str(), SHARES_MAX_NAME);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (!ownersSeen.insert(owner).second) {
            if (strict) {
                failed = true;
                break;
            }
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: User name <%s> cannot be specified more than "
                       "once; ignoring line.",
                       SHARES_FN, file, line, owner.c_str());
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (options & SHARES_CHECK_ONLY)
            continue;

        groupInfoRec *grp = findUserGrp(name.c_str());
        if (grp != nullptr && (grp->options & GROUP_REMOVED))
            grp = nullptr;
        bool isUser = name != "default" && getpwzqvuserEnh(name.c_str()) != nullptr;
        bool osGroup = false;
        bool slash = name.size() >= 2 && name.back() == '/';
        if (options != 0 && grp == nullptr &&
            (slash || (!isUser && name != "default" && name != "others"))) {
            std::string lookup = slash ? name.substr(0, name.size() - 1) : name;
            group *og = confGetgrnam(lookup.c_str());
            if (og != nullptr && (options & SHARES_ADD_UNIX_GROUPS)) {
                grp = addUnixGrp(og, slash ? name.c_str() : nullptr, file, line, suffix, 0);
                if (grp == nullptr) {
                    if (zjqerrno == ZJQE_NO_MEM || strict) {
                        failed = true;
                        break;
                    }
                    logMessage(LOG_WARNING,
                               "%s: File %s at line %d: No valid users defined in Unix group "
                               "<%s>; ignoring",
                               SHARES_FN, file, line, name.c_str());
                    zjqerrno = ZJQE_ERROR_98;
                    ownersSeen.erase(owner);
                    continue;
                }
            } else if (og != nullptr) {
                osGroup = true;
            } else if (!(options & SHARES_UNKNOWN_QUIET)) {
                sharesAppendMsg(fileName, messageBuffer,
                                "Unknown name <%s> in [user, share]; May be a Windows user or of "
                                "another domain.",
                                name.c_str());
                if (strict) {
                    failed = true;
                    break;
                }
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: Unknown name <%s> in [user, share]; May be a "
                           "Windows user or of another domain.",
                           SHARES_FN, file, line, name.c_str());
                zjqerrno = ZJQE_ERROR_98;
            }
        }
        const bool isGroup = grp != nullptr || osGroup;

        if (expand && isGroup && (options & SHARES_ADD_UNIX_GROUPS)) {
            const char *groupName = grp != nullptr ? grp->groupName : name.c_str();
            int count = 0;
            zjqerrno = 0;
            char **members = expandGrp(groupName, &count, 1);
            if (members == nullptr && zjqerrno == ZJQE_NO_MEM) {
                failed = true;
                break;
            }
            bool none = members == nullptr || count <= 0 ||
                        (count == 1 && std::strcmp(members[0], "all") == 0);
            if (none) {
                sharesAppendMsg(fileName, messageBuffer,
                                "User group <%s> with no members is ignored.", name.c_str());
                if (!strict) {
                    logMessage(LOG_ERR,
                               "%s: File %s at line %d: user group <%s> with no members is "
                               "ignored",
                               SHARES_FN, file, line, name.c_str());
                    zjqerrno = ZJQE_ERROR_98;
                }
            } else {
                for (int i = 0; i < count; i++)
                    if (producedPlain.count(members[i]) == 0)
                        produce(members[i], share);
            }
            for (int i = 0; members != nullptr && i < count; i++) std::free(members[i]);
            std::free(members);
            if (none && strict) {
                failed = true;
                break;
            }
            continue;
        }

        if (expand && !isGroup) {
            sharesAppendMsg(fileName, messageBuffer,
                            "Name <%s@> in [user, share] is not a user group name. To use the "
                            "\"@\" syntax for user shares, you must specify a user group name.",
                            name.c_str());
            if (strict) {
                failed = true;
                break;
            }
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: Name <%s@> in [user, share] is not a user group "
                       "name. To use the \"@\" syntax for user shares, you must specify a user "
                       "group name.",
                       SHARES_FN, file, line, name.c_str());
            zjqerrno = ZJQE_ERROR_98;
        }
        std::string produced = name;
        if (expand && (isGroup || (options & SHARES_REPEAT_CATCH_ALL)))
            produced += '@';
        if (producedPlain.insert(produced).second)
            produce(produced, share);
    }

    if (failed) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    if (!(options & SHARES_ALLOW_LONE_OTHERS) && res.names.size() == 1 &&
        res.names[0] == "others") {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Bad share definition as a singleton [others, %d] "
                   "results, ignored",
                   SHARES_FN, file, suffix, line, res.shares[0]);
        zjqerrno = ZJQE_ERROR_98;
        return 0;
    }
    if (!sharesHandOut(res, names, shares))
        return -1;
    return static_cast<int>(res.names.size());
}

int doUserGroupShares(groupInfoRec *group, const char *text, const char *fileName,
                      const int *lineNo, int options) {
    char **names = nullptr;
    int *shares = nullptr;
    int count =
        zjq_parseShares(text, fileName, lineNo, &names, &shares, " UserGroup", nullptr, options);
    if (count < 0)
        return 0;
    for (int i = 0; i < group->numUserShares; i++) std::free(group->userShares[i].shareUser);
    std::free(group->userShares);
    group->userShares = nullptr;
    group->numUserShares = 0;

    bool recursive = false;
    for (int i = 0; i < count && !recursive; i++)
        recursive = group->groupName != nullptr && std::strcmp(names[i], group->groupName) == 0;
    groupShareEnt *ents = nullptr;
    if (!recursive && count > 0)
        ents = static_cast<groupShareEnt *>(std::calloc(count, sizeof(groupShareEnt)));
    if (recursive || (count > 0 && ents == nullptr)) {
        for (int i = 0; i < count; i++) std::free(names[i]);
        std::free(names);
        std::free(shares);
        if (recursive) {
            logMessage(LOG_ERR,
                       "%s: Recursive user group(%s) reference in user share definition,ignored.",
                       "doUserGroupShares()", group->groupName);
            zjqerrno = ZJQE_ERROR_98;
        } else {
            zjqerrno = ZJQE_NO_MEM;
        }
        return 0;
    }
    for (int i = 0; i < count; i++) {
        ents[i].shareUser = names[i];  // the array takes the names over
        ents[i].shares = shares[i];
    }
    std::free(names);
    std::free(shares);
    group->userShares = ents;
    group->numUserShares = count;
    return 1;
}

int doUserGroupSharesNoFile(groupInfoRec *group, const char *text, const int *lineNo, int options) {
    return doUserGroupShares(group, text, "doUserGroupShares()", lineNo, options);
}

group *lookupShareOwnerGroup(const char *name) {
    if (name == nullptr)
        return nullptr;
    // Each lookup is timed under its own label.
    static std::uint32_t userSite = 0, slashGroupSite = 0, groupSite = 0;
    const bool isUser = timedCall(0, &userSite, "parseShares_getpwnam",
                                  [&] { return getpwzqvuserEnh(name) != nullptr; });
    const std::size_t len = std::strlen(name);
    if (len >= 2 && name[len - 1] == '/') {
        const std::string bare(name, len - 1);
        return timedCall(0, &slashGroupSite, "parseShares_getprnam",
                         [&] { return confGetgrnam(bare.c_str()); });
    }
    if (isUser || std::strcmp(name, "default") == 0 || std::strcmp(name, "others") == 0)
        return nullptr;
    return timedCall(0, &groupSite, "parseShares_getgrnam", [&] { return confGetgrnam(name); });
}
