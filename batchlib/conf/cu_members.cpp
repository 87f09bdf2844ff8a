// Members of compute units: level checks, pattern members and recording.
#include "batchlib/conf/cu_members.h"

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "batchlib/client/name_lists.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/neg_hosts.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

constexpr int cuErrOverlap = 390;
constexpr int cuErrHasCu = 391;
constexpr int cuErrHasHost = 392;
constexpr int cuErrAlreadyMember = 232;

std::vector<std::string> cuWords(const char *text) {
    std::vector<std::string> words;
    std::istringstream in(text != nullptr ? text : "");
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The groups a walk has entered: each is walked once, so membership
// cycles end and shared subgroups cost nothing more.
using CuSeen = std::vector<const groupInfoRec *>;

bool cuFirstVisit(CuSeen &seen, const groupInfoRec *g) {
    for (const groupInfoRec *s : seen)
        if (s == g)
            return false;
    seen.push_back(g);
    return true;
}

bool cuIsUnit(const groupInfoRec *g) {
    return g != nullptr && (g->options & CU_GROUP_IS_CU) != 0;
}

// The member-table key of a name: the name of a compute unit, else its
// official form (empty when there is none).
std::string cuOfficialKey(const char *name) {
    if (isCuName(name))
        return name;
    char *official = generateHostOfficialName(name);
    if (official == nullptr)
        return "";
    std::string key = official;
    std::free(official);
    return key;
}

const char *cuTypeName(int position) {
    char **list = getCuTypeList();
    if (list == nullptr || position < 1 || position > getCuTypeCount() ||
        list[position - 1] == nullptr)
        return "null";
    return list[position - 1];
}

void cuSetOffending(char **offending, const char *name) {
    if (offending != nullptr && *offending == nullptr)
        *offending = strdup(name);
}

// The words of a group for the walks: its member list, or the expanded
// hosts of a host group with pattern members.  False when expansion fails.
bool cuGroupWords(groupInfoRec *group, std::vector<std::string> *words) {
    if ((group->options & CU_GROUP_HAS_PATTERN) != 0 && !cuIsUnit(group)) {
        char *hosts = nullptr;
        if (expandHostgroup(&hosts, group->groupName) < 0)
            return false;
        *words = cuWords(hosts);
        std::free(hosts);
        return true;
    }
    *words = cuWords(group->memberList);
    return true;
}

bool cuGrow(char **text, int *size, int need) {
    if (*text != nullptr && need <= *size)
        return true;
    void *grown = std::realloc(*text, need);
    if (grown == nullptr)
        return false;
    if (*text == nullptr)
        static_cast<char *>(grown)[0] = '\0';
    *text = static_cast<char *>(grown);
    *size = need;
    return true;
}

void cuNoMemory(const char *reporter, const char *call) {
    logMessage(LOG_ERR, "%s: %s() failed, %m.", reporter, call);
    zjqerrno = ZJQE_NO_MEM;
}

// Replaces an expression of the unit by toHostRegExp of text.  0, or
// CU_MEMBER_BAD_PATTERN; *empty tells an empty expression.
int cuConvert(const std::string &text, char **expression, bool *empty) {
    *expression = toHostRegExp(text.c_str());
    if (*expression == nullptr) {
        if (zjqerrno == ZJQE_NO_MEM)
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "parseCU_memberRegExp", "getCU_regExp");
        return CU_MEMBER_BAD_PATTERN;
    }
    *empty = **expression == '\0';
    return 0;
}

int cuGroupWalk(groupInfoRec *unit, groupInfoRec *group, CuSeen &seen);

int cuWordsExcluded(groupInfoRec *unit, groupInfoRec *group, CuSeen &seen) {
    std::vector<std::string> words;
    if (!cuGroupWords(group, &words))
        return -1;
    for (const std::string &w : words) {
        groupInfoRec *inner = findHostGrp(w.c_str());
        const int rc =
            inner != nullptr ? cuGroupWalk(unit, inner, seen) : isCuExcluded(unit, w.c_str());
        if (rc != 0)
            return rc;
    }
    return 0;
}

// The walk of groupHasCuExcluded.
int cuGroupWalk(groupInfoRec *unit, groupInfoRec *group, CuSeen &seen) {
    if (!cuFirstVisit(seen, group))
        return 0;
    if (isCuExcluded(unit, group->groupName))
        return 1;
    return cuWordsExcluded(unit, group, seen);
}

int cuCheckGroupWords(groupInfoRec *unit, groupInfoRec *group, char **offending, CuSeen &seen) {
    if (!cuFirstVisit(seen, group))
        return 0;
    for (const std::string &w : cuWords(group->memberList)) {
        groupInfoRec *inner = findHostGrp(w.c_str());
        int rc = 0;
        if (isCuName(w.c_str()) || cuIsUnit(inner)) {
            rc = CU_MEMBER_IS_CU;
            cuSetOffending(offending, w.c_str());
        } else if (inner != nullptr) {
            rc = checkCuMemberName(unit->cuType, inner->groupName, offending);
            if (rc >= 0)
                rc = cuCheckGroupWords(unit, inner, offending, seen);
        } else {
            rc = checkCuMemberName(unit->cuType, w.c_str(), offending);
        }
        if (rc < 0)
            return rc;
    }
    return 0;
}

void cuRecordGroup(const char *unitName, groupInfoRec *group, CuSeen &seen) {
    if (!cuFirstVisit(seen, group))
        return;
    for (const std::string &w : cuWords(group->memberList)) {
        recordCuMember(unitName, w.c_str());
        groupInfoRec *inner = findHostGrp(w.c_str());
        if (inner != nullptr)
            cuRecordGroup(unitName, inner, seen);
    }
}

int cuExpandGroup(groupInfoRec *unit, groupInfoRec *group, char **text, int *size, int *length,
                  char **offending, CuSeen &seen) {
    if (!cuFirstVisit(seen, group))
        return 0;
    std::vector<std::string> words;
    if (!cuGroupWords(group, &words))
        return -1;
    for (const std::string &w : words) {
        groupInfoRec *inner = findHostGrp(w.c_str());
        if (inner != nullptr) {
            const int rc = cuExpandGroup(unit, inner, text, size, length, offending, seen);
            if (rc < 0) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", "expandCU_aGroupWithoutNegExp",
                           "expandCU_aGroupWithoutNegExp");
                return rc;
            }
        } else if (!isCuExcluded(unit, w.c_str())) {
            const int rc =
                copyCU_aMemberWithoutNegExp(unit, w.c_str(), text, size, length, offending);
            if (rc < 0) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", "expandCU_aGroupWithoutNegExp",
                           "copyCU_aMemberWithoutNegExp");
                return rc;
            }
        }
    }
    return 0;
}

bool cuTablesReady() {
    return getCuTypeTable() != nullptr && getCuNameTable() != nullptr &&
           getCuMemberTable() != nullptr;
}

}  // namespace

int buildCuMemberText(groupInfoRec *unit, const char *memberText) {
    if (unit == nullptr)
        return 0;
    // addWordToText grows an existing text only.
    char *result = strdup("");
    if (result == nullptr)
        return 0;
    for (const std::string &w : cuWords(memberText)) {
        if (isHostPattern(w.c_str()))
            continue;
        if (w[0] != '~') {
            addWordToText(&result, w.c_str(), 0);
            continue;
        }
        const std::string name = w.substr(1);
        if (findHostGrp(name.c_str()) != nullptr || name.find('@') != std::string::npos) {
            addWordToText(&result, w.c_str(), 0);
            continue;
        }
        char official[NS_MAX_NAME + 1];
        if (ns_getHostNameByName_(name.c_str(), official, sizeof official) == nullptr)
            continue;
        if (hostTableCount() > 0 && findHostEnt(official) == nullptr)
            continue;
        if (isStaticServerHost(official))
            addWordToText(&result, ("~" + std::string(official)).c_str(), 0);
    }
    for (int i = 0; i < readerTabs.numHgroups; i++) {
        const groupInfoRec *g = readerTabs.hgroups[i];
        if (g == nullptr || g == unit || g->groupName == nullptr)
            continue;
        if (unit->patternExcluded != nullptr && *unit->patternExcluded != '\0' &&
            matchHostRegExp(unit->patternExcluded, g->groupName) == 1)
            addWordToText(&result, ("~" + std::string(g->groupName)).c_str(), 0);
        else if (unit->patternIncluded != nullptr && *unit->patternIncluded != '\0' &&
                 matchHostRegExp(unit->patternIncluded, g->groupName) == 1)
            addWordToText(&result, g->groupName, 0);
    }
    if (*result == '\0') {
        std::free(result);
        result = nullptr;
    }
    std::free(unit->memberText);
    unit->memberText = result;
    return 0;
}

int addExcludedGroupHosts(groupInfoRec *unit, char **excluded, int *size, int *length,
                          groupInfoRec **groups, int numGroups) {
    (void)unit;
    const std::string patterns = *excluded != nullptr ? *excluded : "";
    std::vector<groupInfoRec *> chosen;
    if (patterns.find_first_of("*[") != std::string::npos) {
        char *expression = toHostRegExp(patterns.c_str());
        for (int i = 0; expression != nullptr && i < numGroups; i++)
            if (groups[i] != nullptr && !cuIsUnit(groups[i]) &&
                matchHostRegExp(expression, groups[i]->groupName) == 1)
                chosen.push_back(groups[i]);
        std::free(expression);
    } else {
        for (const std::string &w : cuWords(patterns.c_str())) {
            groupInfoRec *g = findGroupEnt(groups, w.c_str(), numGroups);
            if (g != nullptr && !cuIsUnit(g))
                chosen.push_back(g);
        }
    }
    for (groupInfoRec *g : chosen) {
        char *hosts = nullptr;
        if (expandHostgroup(&hosts, g->groupName) < 0)
            return -1;
        for (const std::string &h : cuWords(hosts))
            if (constructExpanded(excluded, h.c_str(), size, length) < 0) {
                std::free(hosts);
                return -1;
            }
        std::free(hosts);
    }
    return 0;
}

int constructExpanded(char **text, const char *word, int *size, int *length) {
    const int wordLength = static_cast<int>(std::strlen(word));
    if (!cuGrow(text, size, *length + wordLength + 2))
        return -1;
    (*text)[(*length)++] = ' ';
    std::memcpy(*text + *length, word, wordLength + 1);
    *length += wordLength;
    return 0;
}

int parseCU_memberRegExp(char **memberText, groupInfoRec *unit, groupInfoRec **groups,
                         int numGroups) {
    std::string plain, included, excluded;
    auto join = [](std::string &to, const std::string &word) {
        if (!to.empty())
            to += ' ';
        to += word;
    };
    for (const std::string &w : cuWords(*memberText)) {
        const bool pattern = isHostPattern(w.c_str()) || w[0] == '~';
        if (!pattern) {
            plain += w + " ";
            continue;
        }
        const std::string body = w[0] == '~' ? w.substr(1) : w;
        std::string &to = w[0] == '~' ? excluded : included;
        if (body.find(',') != std::string::npos) {
            int count = 0;
            char *split = expandHostPatternList(body.c_str(), &count);
            for (const std::string &part : cuWords(split != nullptr ? split : body.c_str()))
                join(to, part);
            std::free(split);
        } else {
            join(to, body);
        }
    }
    std::free(unit->patternIncluded);
    unit->patternIncluded = nullptr;
    std::free(unit->patternExcluded);
    unit->patternExcluded = nullptr;
    if (!excluded.empty() &&
        (excluded.find('*') != std::string::npos || excluded.find('[') != std::string::npos)) {
        char *text = strdup(excluded.c_str());
        if (text == nullptr) {
            cuNoMemory("parseCU_memberRegExp", "strdup");
            return CU_MEMBER_NO_MEMORY;
        }
        int size = static_cast<int>(excluded.size()) + 1;
        int length = size - 1;
        if (addExcludedGroupHosts(unit, &text, &size, &length, groups, numGroups) < 0) {
            std::free(text);
            cuNoMemory("parseCU_memberRegExp", "realloc");
            return CU_MEMBER_NO_MEMORY;
        }
        bool empty = false;
        const int rc = cuConvert(text, &unit->patternExcluded, &empty);
        std::free(text);
        if (rc < 0)
            return rc;
        if (empty)
            return CU_MEMBER_NOT_STAR;
        unit->options |= CU_GROUP_HAS_PATTERN;
    }
    if (!included.empty()) {
        bool empty = false;
        const int rc = cuConvert(included, &unit->patternIncluded, &empty);
        if (rc < 0)
            return rc;
        if (empty)
            return CU_MEMBER_STAR;
        unit->options |= CU_GROUP_HAS_PATTERN;
    }
    char *replaced = strdup(plain.c_str());
    if (replaced == nullptr) {
        cuNoMemory("parseCU_memberRegExp", "strdup");
        return CU_MEMBER_NO_MEMORY;
    }
    std::free(*memberText);
    *memberText = replaced;
    return 0;
}

int checkCU_memberRegExp(char **memberText, groupInfoRec *unit, const char *fileName, int *lineNum,
                         hostInfoEnt **hosts, int numHosts, groupInfoRec **groups, int numGroups) {
    if (memberText == nullptr || *memberText == nullptr || unit == nullptr ||
        std::strpbrk(*memberText, "*[]~") == nullptr)
        return 0;
    const bool hadTilde = std::strchr(*memberText, '~') != nullptr;
    const char *reporter = "checkCU_memberRegExp";
    const std::string asWritten = *memberText;
    int rc = parseCU_memberRegExp(memberText, unit, groups, numGroups);
    if (rc < 0) {
        reportCuMemberError(fileName, lineNum, reporter, unit, asWritten.c_str(), rc, 2, nullptr);
        return rc;
    }
    if (unit->patternIncluded == nullptr && unit->patternExcluded == nullptr && !hadTilde)
        return 0;
    int size = static_cast<int>(std::strlen(*memberText)) + 2;
    int length = 0;
    char *text = static_cast<char *>(std::calloc(size, 1));
    if (text == nullptr) {
        cuNoMemory(reporter, "calloc");
        return CU_MEMBER_NO_MEMORY;
    }
    auto fail = [&](int code, const char *name, char *offending) {
        if (code != CU_MEMBER_NO_MEMORY)
            reportCuMemberError(fileName, lineNum, reporter, unit, name, code, 2, offending);
        std::free(offending);
        std::free(text);
        return code;
    };
    if (unit->patternIncluded != nullptr && unit->cuType == 1) {
        for (int i = 0; i < numGroups; i++) {
            groupInfoRec *g = groups[i];
            if (g == nullptr || g == unit || std::strcmp(g->groupName, unit->groupName) == 0 ||
                matchHostRegExp(unit->patternIncluded, g->groupName) != 1)
                continue;
            char *offending = nullptr;
            rc = addCuMemberWord(unit, g->groupName, &text, &size, &length, &offending);
            if (rc < 0)
                return fail(rc, g->groupName, offending);
        }
        for (int i = 0; i < numHosts; i++) {
            const char *host = hosts[i] != nullptr ? hosts[i]->host : nullptr;
            if (host == nullptr || std::strcmp(host, unit->groupName) == 0 ||
                matchHostRegExp(unit->patternIncluded, host) != 1)
                continue;
            char *offending = nullptr;
            rc = addCuMemberWord(unit, host, &text, &size, &length, &offending);
            if (rc < 0)
                return fail(rc, host, offending);
        }
    } else if (unit->patternIncluded != nullptr) {
        hTab *names = getCuNameTable();
        // The group reader gives this code its own message.
        if (names == nullptr || h_tabEmpty_(names)) {
            std::free(text);
            return CU_MEMBER_IS_HOST;
        }
        hWalk walk;
        for (hEnt *e = h_iterFirst_(names, &walk); e != nullptr; e = h_iterNext_(&walk)) {
            if (e->data == nullptr || *static_cast<int *>(e->data) != unit->cuType - 1 ||
                matchHostRegExp(unit->patternIncluded, e->key) != 1 || isCuExcluded(unit, e->key))
                continue;
            char *offending = nullptr;
            rc = copyCU_aMemberWithoutNegExp(unit, e->key, &text, &size, &length, &offending);
            if (rc < 0)
                return fail(rc, e->key, offending);
        }
    }
    for (const std::string &w : cuWords(*memberText)) {
        char *offending = nullptr;
        rc = addCuMemberWord(unit, w.c_str(), &text, &size, &length, &offending);
        if (rc == CU_MEMBER_NO_MEMORY) {
            std::free(offending);
            std::free(text);
            return CU_MEMBER_NO_MEMORY;
        }
        if (rc < 0)
            reportCuMemberError(fileName, lineNum, reporter, unit, w.c_str(), rc, 0, offending);
        std::free(offending);
    }
    std::free(*memberText);
    *memberText = text;
    return 0;
}

int addCuMemberWord(groupInfoRec *unit, const char *word, char **text, int *size, int *length,
                    char **offending) {
    const int excluded = hasCuExcludedPart(unit, word);
    if (excluded < 0)
        return excluded;
    if (excluded == 1)
        return unit->cuType > 1 ? 0
                                : expandCuGroupMembers(unit, word, text, size, length, offending);
    return copyCU_aMemberWithoutNegExp(unit, word, text, size, length, offending);
}

int copyCU_aMemberWithoutNegExp(groupInfoRec *unit, const char *word, char **text, int *size,
                                int *length, char **offending) {
    const int rc = checkCuMemberEntry(unit, word, offending);
    if (rc < 0)
        return rc;
    const int wordLength = static_cast<int>(std::strlen(word));
    if (!cuGrow(text, size, *length + wordLength + 2)) {
        cuNoMemory("copyCU_aMemberWithoutNegExp", "realloc");
        return CU_MEMBER_NO_MEMORY;
    }
    std::memcpy(*text + *length, word, wordLength);
    *length += wordLength;
    (*text)[(*length)++] = ' ';
    (*text)[*length] = '\0';
    return 0;
}

int expandCU_aGroupWithoutNegExp(groupInfoRec *unit, groupInfoRec *group, char **text, int *size,
                                 int *length, char **offending) {
    CuSeen seen;
    return cuExpandGroup(unit, group, text, size, length, offending, seen);
}

int expandCuGroupMembers(groupInfoRec *unit, const char *word, char **text, int *size, int *length,
                         char **offending) {
    groupInfoRec *group = findHostGrp(word);
    if (group == nullptr || isCuExcluded(unit, word))
        return 0;
    CuSeen seen{group};
    for (const std::string &w : cuWords(group->memberList)) {
        groupInfoRec *inner = findHostGrp(w.c_str());
        int rc = 0;
        if (inner != nullptr)
            rc = cuExpandGroup(unit, inner, text, size, length, offending, seen);
        else if (!isCuExcluded(unit, w.c_str()))
            rc = copyCU_aMemberWithoutNegExp(unit, w.c_str(), text, size, length, offending);
        if (rc < 0)
            return rc;
    }
    return 0;
}

int isCuExcluded(groupInfoRec *unit, const char *name) {
    if (isExcludedByList(unit->memberText, name))
        return 1;
    return unit->patternExcluded != nullptr && *unit->patternExcluded != '\0' &&
                   matchHostRegExp(unit->patternExcluded, name) == 1
               ? 1
               : 0;
}

int hasCuExcludedPart(groupInfoRec *unit, const char *word) {
    if (isCuExcluded(unit, word))
        return 1;
    groupInfoRec *group = findHostGrp(word);
    if (group == nullptr)
        return 0;
    CuSeen seen{group};
    return cuWordsExcluded(unit, group, seen);
}

int groupHasCuExcluded(groupInfoRec *unit, groupInfoRec *group) {
    CuSeen seen;
    return cuGroupWalk(unit, group, seen);
}

int checkCuMemberName(int position, const char *name, char **offending) {
    const std::string key = cuOfficialKey(name);
    hTab *members = getCuMemberTable();
    if (members != nullptr && h_getEnt_(members, key.empty() ? name : key.c_str()) != nullptr) {
        cuSetOffending(offending, name);
        return CU_MEMBER_TAKEN;
    }
    if (position != 1)
        return 0;
    int rc = 0;
    if (std::strcmp(name, "all") == 0)
        rc = CU_MEMBER_ALL;
    else if (std::strcmp(name, "allremote") == 0)
        rc = CU_MEMBER_ALLREMOTE;
    else if (std::strncmp(name, "all@", 4) == 0)
        rc = CU_MEMBER_ALL_AT;
    if (rc < 0)
        cuSetOffending(offending, name);
    return rc;
}

int checkCuMemberGroup(groupInfoRec *unit, groupInfoRec *group, char **offending) {
    if (unit == nullptr || group == nullptr || group->memberList == nullptr)
        return 0;
    if (!cuIsUnit(unit) || unit->cuType == 0)
        return CU_MEMBER_NO_MEMORY;
    const int rc = checkCuMemberName(unit->cuType, group->groupName, offending);
    if (rc < 0)
        return rc;
    if (unit->cuType == 1) {
        if (cuIsUnit(group)) {
            cuSetOffending(offending, group->groupName);
            return CU_MEMBER_IS_CU;
        }
        CuSeen seen;
        return cuCheckGroupWords(unit, group, offending, seen);
    }
    if (cuIsUnit(group)) {
        if (group->cuType == unit->cuType - 1)
            return 0;
        cuSetOffending(offending, group->groupName);
        return CU_MEMBER_WRONG_LEVEL;
    }
    cuSetOffending(offending, group->groupName);
    return CU_MEMBER_IS_HOST;
}

int checkCuMemberEntry(groupInfoRec *unit, const char *word, char **offending) {
    groupInfoRec *group = findHostGrp(word);
    if (group == nullptr && unit->cuType > 1) {
        cuSetOffending(offending, word);
        return CU_MEMBER_IS_HOST;
    }
    int rc = checkCuMemberName(unit->cuType, word, offending);
    if (rc < 0 || group == nullptr)
        return rc < 0 ? rc : 0;
    rc = checkCuMemberGroup(unit, group, offending);
    switch (rc) {
        case CU_MEMBER_TAKEN:
            return CU_MEMBER_GROUP_TAKEN;
        case CU_MEMBER_ALL_AT:
            return CU_MEMBER_GROUP_ALL_AT;
        case CU_MEMBER_ALLREMOTE:
            return CU_MEMBER_GROUP_ALLREMOTE;
        case CU_MEMBER_ALL:
            return CU_MEMBER_GROUP_ALL;
        default:
            return rc < 0 ? rc : 0;
    }
}

void recordCuMember(const char *unitName, const char *word) {
    hTab *members = getCuMemberTable();
    if (members == nullptr || unitName == nullptr || word == nullptr)
        return;
    std::string key = cuOfficialKey(word);
    if (key.empty()) {
        if (std::strcmp(word, "all") == 0)
            *cuAllSeenMark() = 1;
        else if (std::strcmp(word, "allremote") == 0)
            *cuAllRemoteSeenMark() = 1;
        key = word;
    }
    int isNew = 0;
    hEnt *e = h_addEnt_(members, key.c_str(), &isNew);
    if (e != nullptr && isNew)
        e->data = strdup(unitName);
}

void recordCuGroupMembers(const char *unitName, groupInfoRec *group) {
    if (group == nullptr)
        return;
    CuSeen seen;
    cuRecordGroup(unitName, group, seen);
}

void recordCuMemberAll(groupInfoRec *unit, const char *word) {
    if (!cuIsUnit(unit))
        return;
    recordCuMember(unit->groupName, word);
    groupInfoRec *group = unit->cuType == 1 ? findHostGrp(word) : nullptr;
    if (group != nullptr && !cuIsUnit(group))
        recordCuGroupMembers(unit->groupName, group);
}

int checkCU_member(groupInfoRec *unit, const char *word, const char *fileName, int *lineNum,
                   int options, int record) {
    (void)options;
    if (unit == nullptr || word == nullptr || unit->cuType == 0)
        return 0;
    char *offending = nullptr;
    const int rc = checkCuMemberEntry(unit, word, &offending);
    if (rc >= 0) {
        if ((record & 0x1) != 0)
            recordCuMemberAll(unit, word);
        return 1;
    }
    if (fileName != nullptr)
        reportCuMemberError(fileName, lineNum, "checkCU_member", unit, word, rc, 0, offending);
    std::free(offending);
    zjqerrno = ZJQE_ERROR_98;
    return 0;
}

void reportCuMemberError(const char *fileName, int *lineNum, const char *reporter,
                         groupInfoRec *unit, const char *word, int code, int kind,
                         const char *offending) {
    if (unit == nullptr || getCuTypeList() == nullptr)
        return;
    const char *file = fileName != nullptr ? fileName : "null";
    const int line = lineNum != nullptr ? *lineNum : 0;
    const char *off = offending != nullptr ? offending : "null";
    const char *w = word != nullptr ? word : "null";
    if (kind == 2) {
        switch (code) {
            case CU_MEMBER_NOT_STAR:
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: <%s> contains \"~*\" which removes all compute "
                           "unit members and leaves the compute unit empty. Ignoring line.",
                           reporter, file, line, w);
                break;
            case CU_MEMBER_STAR:
                logMessage(
                    LOG_WARNING,
                    "%s: File %s at line %d: <%s> includes the member \"all\" and cannot be a "
                    "member of any compute unit. Ignoring line.",
                    reporter, file, line, w);
                break;
            case CU_MEMBER_BAD_PATTERN:
                logMessage(
                    LOG_WARNING,
                    "%s: File %s at line %d: Regular expression <%s> not valid; ignoring line.",
                    reporter, file, line, w);
                break;
            case CU_MEMBER_TAKEN:
            case CU_MEMBER_GROUP_TAKEN:
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: <%s> multiply specified. Ignoring line.",
                           reporter, file, line, off);
                break;
            default:
                logMessage(
                    LOG_WARNING,
                    "%s: File %s at line %d: <%s> belonging to the regular expression is not "
                    "valid. Ignoring line.",
                    reporter, file, line, off);
        }
        zjqerrno = ZJQE_ERROR_98;
        return;
    }
    const char *below = cuTypeName(unit->cuType - 1);
    switch (code) {
        case CU_MEMBER_GROUP_ALL_AT:
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: <%s> contains a member <%s>.  The host group with "
                       "member <%s> cannot be a member of any compute units. It will be ignored.",
                       reporter, file, line, w, off, off);
            break;
        case CU_MEMBER_GROUP_ALLREMOTE:
            logMessage(
                LOG_WARNING,
                "%s: File %s at line %d: <%s> contains a member \"allremote\". The host group "
                "with member \"allremote\" cannot be a member of any compute units. It will be "
                "ignored.",
                reporter, file, line, w);
            break;
        case CU_MEMBER_GROUP_ALL:
            logMessage(
                LOG_WARNING,
                "%s: File %s at line %d: <%s> contains the member \"all\". The host group with "
                "member \"all\" cannot be a member of any compute unit. It will be ignored.",
                reporter, file, line, w);
            break;
        case CU_MEMBER_GROUP_TAKEN:
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: Host group <%s> contains a member <%s> already "
                       "specified in a compute unit. Host group entry ignored.",
                       reporter, file, line, w, off);
            break;
        case CU_MEMBER_TAKEN:
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: <%s> appears in more than one compute unit of type "
                       "<%s> in zjq.hosts. Ignored after first entry.",
                       reporter, file, line, w, cuTypeName(unit->cuType));
            break;
        case CU_MEMBER_WRONG_LEVEL:
            logMessage(
                LOG_WARNING,
                "%s: File %s at line %d: The compute unit cannot contain compute unit <%s> as "
                "a member. This compute unit can only contain <%s> type.",
                reporter, file, line, w, below);
            break;
        case CU_MEMBER_IS_HOST:
            logMessage(
                LOG_WARNING,
                "%s: File %s at line %d: The compute unit cannot contain host or host group "
                "<%s> as a member. This compute unit can only contain <%s> type. Host or host "
                "group entry ignored.",
                reporter, file, line, w, below);
            break;
        case CU_MEMBER_IS_CU:
            logMessage(
                LOG_WARNING,
                "%s: File %s at line %d: The compute unit cannot contain compute unit <%s> as "
                "a member. This compute unit can only contain host or host group. Compute "
                "unit entry ignored.",
                reporter, file, line, w);
            break;
        case CU_MEMBER_ALL_AT:
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: <%s> cannot be a member of a compute unit. It will "
                       "be ignored.",
                       reporter, file, line, w);
            break;
        case CU_MEMBER_ALLREMOTE:
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: The keyword \"allremote\" cannot be a member of a "
                       "compute unit. It will be ignored.",
                       reporter, file, line);
            break;
        case CU_MEMBER_ALL:
            logMessage(
                LOG_WARNING,
                "%s: File %s at line %d: The keyword \"all\" cannot be a member of a compute "
                "unit. It will be ignored.",
                reporter, file, line);
            break;
        default:
            break;
    }
    zjqerrno = ZJQE_ERROR_98;
}

int checkCuMemberByName(const char *unitName, const char *word, char **offending) {
    groupInfoRec *unit =
        unitName != nullptr && isCuName(unitName) ? findHostGrp(unitName) : nullptr;
    if (unit == nullptr || word == nullptr)
        return -1;
    return checkCuMemberEntry(unit, word, offending);
}

int recordCuMemberByName(const char *unitName, const char *word) {
    recordCuMember(unitName, word);
    return 0;
}

int checkAddCuMember(groupInfoRec *group, const char *word) {
    if (!cuTablesReady() || group == nullptr || word == nullptr)
        return 0;
    groupInfoRec *unit = group;
    if (!cuIsUnit(group)) {
        hEnt *e = h_getEnt_(getCuMemberTable(), group->groupName);
        const char *holder = e != nullptr ? static_cast<const char *>(e->data) : nullptr;
        if (holder == nullptr || !isCuName(holder))
            return 0;
        unit = findHostGrp(holder);
        if (unit == nullptr)
            return 0;
    }
    char *offending = nullptr;
    const int rc = checkCuMemberEntry(unit, word, &offending);
    std::free(offending);
    if (rc >= 0) {
        recordCuMemberAll(unit, word);
        return 0;
    }
    if (rc == CU_MEMBER_TAKEN || rc == CU_MEMBER_GROUP_TAKEN)
        return cuErrOverlap;
    if (rc == CU_MEMBER_IS_HOST)
        return cuErrHasHost;
    if (rc == CU_MEMBER_IS_CU)
        return cuErrHasCu;
    return cuErrAlreadyMember;
}

int removeCuMember(const char *hostName) {
    if (!cuTablesReady() || hostName == nullptr)
        return 0;
    std::string key = cuOfficialKey(hostName);
    if (key.empty())
        key = hostName;
    hEnt *e = h_getEnt_(getCuMemberTable(), key.c_str());
    if (e != nullptr)
        h_removeEnt_(getCuMemberTable(), e);
    return 0;
}
