// The group sections of the users and hosts files.
#include "batchlib/conf/group_sections.h"

#include <sys/times.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/auth/ext_prog.h"
#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/user_info_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/cu_members.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_admins.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/member_words.h"
#include "batchlib/conf/neg_hosts.h"
#include "batchlib/conf/path_checks.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/conf/share_lists.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"
#include "winlib/qwz_errno.h"

namespace {

// The index addGroup enters a group of that table in, or null.
hTab *gsIndexOf(groupInfoRec *const *table) {
    if (table == userGroupTable())
        return userGroupReadIndex != nullptr && h_tabReady_(userGroupReadIndex) != 0
                   ? userGroupReadIndex
                   : nullptr;
    if (table == hostGroupTable())
        return nameIndexes.on != 0 && h_tabReady_(&nameIndexes.hostGroupNames) != 0
                   ? &nameIndexes.hostGroupNames
                   : nullptr;
    return nullptr;
}

}  // namespace

groupInfoRec *addGroup(groupInfoRec **table, const char *name, int *count, int insertBeforeLast) {
    if (table == nullptr || name == nullptr || count == nullptr || *count < 0 ||
        *count >= MAX_GROUPS)
        return nullptr;
    auto *group = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
    if (group != nullptr)
        group->groupName = strdup(name);
    if (group == nullptr || group->groupName == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "addGroup", "malloc",
                   static_cast<int>(sizeof(groupInfoRec)));
        std::free(group);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    const int last = *count;
    int slot = last;
    if (insertBeforeLast != 0 && last > 0) {
        slot = last - 1;
        table[last] = table[slot];
    }
    table[slot] = group;
    hTab *index = gsIndexOf(table);
    if (index != nullptr) {
        if (slot != last)
            indexGroupSlot(table, last);
        indexGroupSlot(table, slot);
        // The index empties itself when it cannot take a name.
        if (h_getEnt_(index, name) == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "addGroup", "h_addEnt_",
                       static_cast<int>(std::strlen(name) + 1));
            table[slot] = slot != last ? table[last] : nullptr;
            table[last] = nullptr;
            std::free(group->groupName);
            std::free(group);
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        if (table == userGroupTable())
            group->options =
                (group->options | GROUP_USER_INDEXED | GROUP_USER_INDEXED_MARK) & ~GROUP_REMOVED;
        else
            group->options |= GROUP_HOST_INDEXED;
    }
    (*count)++;
    return group;
}

void unindexGroup(groupInfoRec *group) {
    if (group == nullptr || group->groupName == nullptr)
        return;
    hTab *index = nullptr;
    if ((group->options & GROUP_USER_INDEXED) != 0)
        index = gsIndexOf(userGroupTable());
    else if ((group->options & GROUP_HOST_INDEXED) != 0)
        index = gsIndexOf(hostGroupTable());
    if (index != nullptr)
        h_removeEntKeepData_(index, h_getEnt_(index, group->groupName));
}

int addGroupInfo(const char *groupName, int maxJobs, float pJobLimit, int maxPendJobs,
                 int maxPendSlots, int priority) {
    static const char fn[] = "addGroupInfo";
    if (groupName == nullptr)
        return 0;
    logMessage(LOG_DEBUG2,
               "%s: Keep record for user group %s maxJobs=%d pJobLimit=%f maxPendJobs=%d "
               "maxPendSlots=%d priority=%d",
               fn, groupName, maxJobs, static_cast<double>(pJobLimit), maxPendJobs, maxPendSlots,
               priority);
    hTab *limits = &nameIndexes.groupLimits;
    if (h_tabReady_(limits) == 0)
        h_initTab(limits, 43);
    hEnt *e = h_getEnt_(limits, groupName);
    auto *rec = e != nullptr ? static_cast<userInfoEnt *>(e->data) : nullptr;
    if (rec == nullptr) {
        rec = static_cast<userInfoEnt *>(std::calloc(1, sizeof(userInfoEnt)));
        if (rec != nullptr)
            rec->user = strdup(groupName);
        if (rec != nullptr && rec->user != nullptr && e == nullptr)
            e = h_addEnt_(limits, groupName, nullptr);
        if (rec == nullptr || rec->user == nullptr || e == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "calloc",
                       static_cast<int>(sizeof(userInfoEnt)));
            if (rec != nullptr)
                std::free(rec->user);
            std::free(rec);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
        e->data = rec;
    }
    rec->maxJobs = maxJobs;
    rec->procJobLimit = pJobLimit;
    rec->maxPendJobs = maxPendJobs;
    rec->maxPendSlots = maxPendSlots;
    rec->priority = priority;
    return 0;
}

namespace {

const char gsFn[] = "do_Groups";

// Longest group, compute-unit, member and administrator name.
constexpr std::size_t GS_MAX_NAME = 511;

// The slots of a section's keyword table.
enum gsSlot {
    GS_NAME,
    GS_MEMBER,
    GS_SHARES,
    GS_POLICY,
    GS_CONDENSE,
    GS_ADMIN,
    GS_PRIORITY,
    GS_TYPE,
};

// The keyword table of one section kind; the values are freed with it.
struct gsKeys {
    sectKey rows[9];
    gsKeys(bool userGroups, bool computeUnits) {
        static const char *const groupKeys[] = {"GROUP_NAME", "GROUP_MEMBER", "USER_SHARES",
                                                "FS_POLICY",  "CONDENSE",     "GROUP_ADMIN",
                                                "PRIORITY"};
        static const char *const unitKeys[] = {"NAME",     "MEMBER", "USER_SHARES", "",
                                               "CONDENSE", "ADMIN",  "PRIORITY",    "TYPE"};
        const int n = computeUnits ? 8 : 7;
        for (int i = 0; i < 9; i++) rows[i] = {nullptr, nullptr, -1};
        for (int i = 0; i < n; i++) rows[i].key = computeUnits ? unitKeys[i] : groupKeys[i];
        // Host groups and compute units have no FS_POLICY: no column matches.
        if (!userGroups)
            rows[GS_POLICY].key = "";
    }
    ~gsKeys() { freeKeyValues(rows); }
    gsKeys(const gsKeys &) = delete;
    gsKeys &operator=(const gsKeys &) = delete;
    char *value(int slot) const { return rows[slot].value; }
    bool set(int slot) const { return rows[slot].value != nullptr && rows[slot].value[0] != '\0'; }
};

// What the section is, for the row steps.
struct gsSection {
    groupInfoRec **table;
    int *count;
    parsedConf *conf;
    const char *fileName;
    int *lineNum;
    int options;
    bool userGroups;
    bool computeUnits;
    const char *name;  // as the messages print it
    bool limitReported;
    // The xmembers runs of this call.
    int xmembersRuns;
    double xmembersReal, xmembersUser, xmembersSys;  // ms
};

int gsKind(const gsSection &s) {
    return s.userGroups ? MEMBER_LIST_USERS : MEMBER_LIST_HOSTS;
}

const char *gsFile(const gsSection &s) {
    return getConfFileName(s.conf);
}

bool gsIsReserved(const char *name) {
    for (const char *word : {"all", "default", "others", "allremote"})
        if (std::strcmp(name, word) == 0)
            return true;
    return false;
}

std::vector<std::string> gsWords(const char *text) {
    std::vector<std::string> words;
    if (text == nullptr)
        return words;
    static const char blanks[] = " \t\n\v\f\r";
    const char *p = text + std::strspn(text, blanks);
    while (*p != '\0') {
        const std::size_t len = std::strcspn(p, blanks);
        words.emplace_back(p, len);
        p += len;
        p += std::strspn(p, blanks);
    }
    return words;
}

// Takes the group out of the table again and frees it; the groups after it
// move down one place.
void gsDropGroup(const gsSection &s, groupInfoRec *group) {
    int slot = -1;
    for (int i = 0; i < *s.count; i++)
        if (s.table[i] == group)
            slot = i;
    if (slot < 0)
        return;
    unindexGroup(group);
    destroyGroupInfoRec(group);
    std::free(group);
    for (int i = slot; i + 1 < *s.count; i++) {
        s.table[i] = s.table[i + 1];
        indexGroupSlot(s.table, i);
    }
    s.table[--(*s.count)] = nullptr;
}

// Milliseconds of user and system time the process has used.
void gsProcessTimes(double *user, double *sys) {
    struct tms t {};
    times(&t);
    const long ticks = sysconf(_SC_CLK_TCK);
    *user = ticks > 0 ? static_cast<double>(t.tms_utime) * 1000.0 / ticks : 0.0;
    *sys = ticks > 0 ? static_cast<double>(t.tms_stime) * 1000.0 / ticks : 0.0;
}

// Runs the group-membership program for the group: its output replaces the
// member value (empty when it gave nothing).  False when memory runs out.
bool gsRunXMembers(gsSection &s, gsKeys &keys) {
    static std::uint32_t site = 0;
    const char *option = s.userGroups ? "-u" : "-m";
    const char *name = keys.value(GS_NAME);
    const bool timed = sysconf(_SC_CLK_TCK) > 0 && (timeLevel > 1 || funcProfile_isOn(1) != 0);
    const bool profiled = timed && funcProfile_isOn(1) != 0;
    std::chrono::steady_clock::time_point start;
    double user0 = 0, sys0 = 0;
    if (timed) {
        if (profiled)
            funcProfile_enter(&site);
        gsProcessTimes(&user0, &sys0);
        start = std::chrono::steady_clock::now();
    }
    // The name is one argument of the program, whatever it holds: no shell
    // reads it.
    char *members = runXMembers(option, name, nullptr);
    if (timed) {
        double user1 = 0, sys1 = 0;
        gsProcessTimes(&user1, &sys1);
        const double real =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        s.xmembersRuns++;
        s.xmembersReal += real;
        s.xmembersUser += user1 - user0;
        s.xmembersSys += sys1 - sys0;
        if (profiled)
            funcProfile_leave(&site,
                              "members = runXMembers_(type == USER_GRP ? \"-u\" : \"-m\", "
                              "keylist[0].val, NULL)",
                              static_cast<int>(real * 1000.0),
                              static_cast<int>((user1 - user0) * 1000.0),
                              static_cast<int>((sys1 - sys0) * 1000.0));
    }
    if (members == nullptr) {
        members = strdup("");
        if (members == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", gsFn, "malloc", 1);
            zjqerrno = ZJQE_NO_MEM;
            return false;
        }
    }
    std::free(keys.rows[GS_MEMBER].value);
    keys.rows[GS_MEMBER].value = members;
    if (GroupAddedHook hook = getGroupAddedHook(); hook != nullptr)
        hook(name, s.userGroups ? 1 : 2, members);
    return true;
}

// The checks of the group name, steps that refuse a row before any record
// is made.  True when the row may go on.
bool gsNameAccepted(gsSection &s, const char *name) {
    const char *file = gsFile(s);
    const int line = *s.lineNum;
    if (name == nullptr || *name == '\0') {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Group name is mandatory; ignoring line",
                   gsFn, file, line);
        return false;
    }
    if (gsIsReserved(name)) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Group name <%s> conflicts with reserved word "
                   "<all/default/others/allremote>; ignoring line",
                   gsFn, file, line, name);
        return false;
    }
    if (std::strlen(name) > GS_MAX_NAME) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: %s <%s> cannot be longer than %d characters. Ignoring "
                   "line.",
                   gsFn, file, line, s.computeUnits ? "The compute unit name" : "The group name",
                   name, static_cast<int>(GS_MAX_NAME));
        return false;
    }
    if (s.userGroups) {
        const char *slash = std::strchr(name, '/');
        if (std::strcmp(name, "/") == 0 || (slash != nullptr && slash[1] != '\0')) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: User group name <%s> cannot contain '/' except at "
                       "the end of the name. Ignoring line.",
                       gsFn, file, line, name);
            return false;
        }
    } else if (const char *bad = std::strpbrk(name, "[]"); bad != nullptr) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d:  Invalid character <%c> is used in group name <%s>. "
                   "Ignoring line.",
                   gsFn, file, line, *bad, name);
        return false;
    }
    return true;
}

// Steps 10 to 14: conflicts with users, hosts and earlier groups, and the
// table limits.
bool gsPlaceAccepted(gsSection &s, const char *name) {
    const char *file = gsFile(s);
    const int line = *s.lineNum;
    if (s.options != 0 && s.userGroups && getpwzqvuserEnh(name) != nullptr) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Group name <%s> conflicts with user login name; "
                   "ignoring line",
                   gsFn, file, line, name);
        return false;
    }
    if (s.options != 0 && !s.userGroups && isHostName(name) != 0) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Group name <%s> conflicts with host name; ignoring "
                   "line",
                   gsFn, file, line, name);
        return false;
    }
    if (s.options != 0 && findGroupEnt(s.table, name, *s.count) != nullptr) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Group name <%s> cannot be specified more than once; "
                   "ignoring line.",
                   gsFn, file, line, name);
        return false;
    }
    const hTab *memberIndex = nullptr;
    if (nameIndexes.on != 0)
        memberIndex = s.userGroups ? &nameIndexes.groupMembers : &nameIndexes.groupNames;
    if (isMemberOfEarlier(name, s.table, *s.count, memberIndex) != 0 ||
        (s.userGroups && isAdminOfEarlier(name, s.table, *s.count) != 0)) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: You specified a user group with the same name as a "
                   "group member that may be an unknown user account or windows user account. "
                   "This user group will be ignored until you changed the name of user group <%s> "
                   "to resolve this problem. ",
                   gsFn, file, line, name);
        return false;
    }
    if (*s.count >= MAX_GROUPS) {
        if (!s.limitReported)
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: The number of configured groups reaches the limit "
                       "<%d>; ignoring the rest of groups defined",
                       gsFn, file, line, MAX_GROUPS);
        s.limitReported = true;
        return false;
    }
    if (!s.userGroups && *s.count + hpartTableCount() >= MAX_GROUPS) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: The number of configured host groups and host "
                   "partitions reaches the limit <%d>; ignoring the rest of groups defined",
                   gsFn, file, line, MAX_GROUPS);
        return false;
    }
    return true;
}

// What the pattern and exclusion steps leave for the member step.
struct gsMembers {
    std::string asWritten;  // the member value before "~" resolution
    bool inherits = false;  // a member group has pattern members
    char *included = nullptr;
    char *excluded = nullptr;
    bool allRemoteOnly = false;
    int resolveResult = 0;
    ~gsMembers() {
        std::free(included);
        std::free(excluded);
    }
};

enum class gsStep { Go, Skip, Fail };

// Step 15: the host-name patterns of a host group's or compute unit's
// member value.
gsStep gsPatterns(gsSection &s, gsKeys &keys, gsMembers &m) {
    char *&value = keys.rows[GS_MEMBER].value;
    bool hasPattern = false;
    for (const std::string &word : gsWords(value)) {
        const std::string bare = word[0] == '~' ? word.substr(1) : word;
        if (isHostPattern(bare.c_str()) != 0) {
            hasPattern = true;
            continue;
        }
        if (isHostName(bare.c_str()) != 0)
            continue;
        const groupInfoRec *g = findHostGrp(bare.c_str());
        if (g != nullptr && (g->options & GROUP_HAS_PATTERNS) != 0)
            m.inherits = true;
    }
    if (!hasPattern)
        return gsStep::Go;
    const int saved = zjqerrno;
    zjqerrno = 0;
    // handleRegMember fails only when memory runs out.
    if (handleRegMember(value, &m.included, &m.excluded) < 0) {
        zjqerrno = ZJQE_NO_MEM;
        return gsStep::Fail;
    }
    if (zjqerrno == ZJQE_BAD_REGEX) {
        std::free(m.included);
        std::free(m.excluded);
        m.included = m.excluded = nullptr;
        char *rewritten = nullptr;
        zjqerrno = 0;
        bool ok = preprocess_reg_exp(value, &rewritten) != 0 && rewritten != nullptr &&
                  *rewritten != '\0';
        if (ok) {
            if (handleRegMember(rewritten, &m.included, &m.excluded) < 0) {
                std::free(rewritten);
                zjqerrno = ZJQE_NO_MEM;
                return gsStep::Fail;
            }
            ok = zjqerrno != ZJQE_BAD_REGEX;
        }
        if (!ok) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: Invalid regular expression <%s>; ignoring line",
                       gsFn, gsFile(s), *s.lineNum, value);
            std::free(rewritten);
            zjqerrno = ZJQE_ERROR_98;
            return gsStep::Skip;
        }
        std::free(value);
        value = rewritten;
    }
    zjqerrno = saved;
    return gsStep::Go;
}

// Step 16: the "~" exclusions of a host group's member value.
gsStep gsExclusions(gsSection &s, gsKeys &keys, gsMembers &m) {
    char *&value = keys.rows[GS_MEMBER].value;
    const char *name = keys.value(GS_NAME);
    if (s.userGroups || s.computeUnits || (s.options & MEMBER_KEEP_EXCLUSIONS) != 0 ||
        value == nullptr || std::strchr(value, '~') == nullptr)
        return gsStep::Go;
    logMessage(LOG_DEBUG, "resolveBatchNegHosts in do_Groups '%s':the string is '%s'", name, value);
    char *asWritten = strdup(value);
    if (asWritten == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", gsFn, "malloc",
                   static_cast<int>(std::strlen(value) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return gsStep::Fail;
    }
    char *result = nullptr;
    const int rc = resolveBatchNegHosts(value, &result, 0, &asWritten);
    if (asWritten != nullptr)
        m.asWritten = asWritten;
    std::free(asWritten);
    const bool patterns = m.included != nullptr || m.excluded != nullptr;
    if (rc >= 0) {
        if (rc > 0)
            logMessage(LOG_DEBUG,
                       "resolveBatchNegHosts in do_Groups '%s' the string is replaced "
                       "with '%s'",
                       name, result != nullptr ? result : "");
        else if (!patterns) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: there are no hosts found to exclude, replaced with "
                       "'%s'",
                       gsFn, gsFile(s), *s.lineNum, result != nullptr ? result : "");
            zjqerrno = ZJQE_ERROR_98;
        }
        if (result != nullptr) {
            std::free(value);
            value = result;
        }
        return gsStep::Go;
    }
    std::free(result);
    if (rc == -1) {
        zjqerrno = ZJQE_NO_MEM;
        return gsStep::Fail;
    }
    m.resolveResult = rc;
    if (hasAllRemoteWord(value) != 0) {
        m.allRemoteOnly = true;
        return gsStep::Go;
    }
    if (hasStarWord(value) != 0)
        return gsStep::Go;
    if (rc == -3)
        logMessage(LOG_WARNING,
                   "%s: '%s': '%s' The result is that all the hosts are to be excluded.", gsFn,
                   name, value);
    logMessage(LOG_WARNING, "%s: File %s at line %d: No valid member in group <%s>; ignoring line",
               gsFn, gsFile(s), *s.lineNum, name);
    zjqerrno = ZJQE_ERROR_98;
    return gsStep::Skip;
}

// Step 18: the name, type and members of a compute unit.  Skip drops the
// record.
gsStep gsComputeUnit(gsSection &s, gsKeys &keys, groupInfoRec *unit) {
    const char *file = gsFile(s);
    const char *name = keys.value(GS_NAME);
    const char *type = keys.value(GS_TYPE);
    const int nameCheck = checkCU_name(name, file, s.lineNum, s.options);
    if (nameCheck < 0) {
        if (nameCheck == CU_NAME_IS_PARTITION)
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: The compute unit name <%s> is not valid. No host "
                       "partition name is allowed. Ignoring line.",
                       gsFn, file, *s.lineNum, name);
        else if (nameCheck == CU_NAME_BAD)
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: The compute unit name <%s> is not valid. No "
                       "special characters are allowed. Ignoring line.",
                       gsFn, file, *s.lineNum, name);
        return gsStep::Skip;
    }
    if (type == nullptr || *type == '\0') {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: The type column in the ComputeUnit section is not "
                   "specified. Ignoring line.",
                   gsFn, file, *s.lineNum);
        return gsStep::Skip;
    }
    int position = 0;
    if (checkCU_type(type, file, s.lineNum, s.options, &position) == 0) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: The type <%s> in the ComputeUnit section is not found "
                   "in COMPUTE_UNIT_TYPES (zjq.params). Ignoring line.",
                   gsFn, file, *s.lineNum, type);
        return gsStep::Skip;
    }
    unit->options |= GROUP_IS_CU;
    unit->cuType = position;
    buildCuMemberText(unit, keys.value(GS_MEMBER));
    const int rc =
        checkCU_memberRegExp(&keys.rows[GS_MEMBER].value, unit, file, s.lineNum, readerTabs.hosts,
                             readerTabs.numHosts, readerTabs.hgroups, readerTabs.numHgroups);
    if (rc == CU_MEMBER_NO_MEMORY) {
        zjqerrno = ZJQE_NO_MEM;
        return gsStep::Fail;
    }
    if (rc == CU_MEMBER_IS_HOST)
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: The type <%s> is not a leaf node and some child nodes "
                   "do not contain a host or host group. Check the order defined in "
                   "COMPUTE_UNIT_TYPES (zjq.params). Ignoring line.",
                   gsFn, file, *s.lineNum, type);
    return rc < 0 ? gsStep::Skip : gsStep::Go;
}

// Step 26: the administrators.  Skip ends the row, the group kept.
gsStep gsAdministrators(gsSection &s, gsKeys &keys, groupInfoRec *group, const gsMembers &m) {
    const char *file = gsFile(s);
    const char *value = keys.value(GS_ADMIN);
    if (value == nullptr)
        return gsStep::Go;
    const char *name = group->groupName;
    const bool set = *value != '\0' && !gsWords(value).empty();
    const char *members = m.asWritten.c_str();
    if (set && !s.userGroups &&
        ((group->memberList != nullptr && std::strcmp(group->memberList, "all") == 0) ||
         groupHasAll(members, MEMBER_LIST_HOSTS) != 0 ||
         groupHasStarOrExcl(members, MEMBER_LIST_HOSTS) != 0)) {
        logMessage(LOG_WARNING,
                   "%s: FILE %s at line %d: You defined the keyword \"all\" as the group member "
                   "for group <%s>. For security reasons, you cannot assign an administrator when "
                   "a group is defined with \"all\". The administrative privileges for this group "
                   "will be ignored.",
                   gsFn, file, *s.lineNum, name);
        zjqerrno = ZJQE_ERROR_98;
        return gsStep::Skip;
    }
    if (set && !s.userGroups && groupHasAllRemote(members, MEMBER_LIST_HOSTS) != 0) {
        logMessage(LOG_WARNING,
                   "%s: FILE %s at line %d: You defined the keyword \"allremote\" as the group "
                   "member for group <%s>. For security reasons, you cannot assign an "
                   "administrator when a group is defined with \"allremote\". The administrative "
                   "privileges for this group will be ignored.",
                   gsFn, file, *s.lineNum, name);
        zjqerrno = ZJQE_ERROR_98;
        return gsStep::Skip;
    }
    if (std::strchr(value, '*') != nullptr) {
        logMessage(LOG_WARNING,
                   "%s: FILE %s at line %d: You cannot use an asterisk (*) wildcard character in "
                   "the GROUP_ADMIN in group <%s>. The administrative privileges for this group "
                   "will be ignored.",
                   gsFn, file, *s.lineNum, name);
        zjqerrno = ZJQE_ERROR_98;
        return gsStep::Skip;
    }
    // Each word starts an entry; a '[' without its ']' takes the following
    // words up to the one holding ']'.
    const std::vector<std::string> words = gsWords(value);
    for (std::size_t i = 0; i < words.size(); i++) {
        std::string entry = words[i];
        const std::string first = entry;
        if (entry.find('[') != std::string::npos && entry.find(']') == std::string::npos) {
            while (i + 1 < words.size()) {
                const std::string &next = words[++i];
                const char last = entry.back();
                if (last != ',' && last != '[' && next.front() != ',' && next.front() != ']')
                    entry += ' ';
                entry += next;
                if (next.find(']') != std::string::npos)
                    break;
            }
        }
        if (entry.substr(0, entry.find('[')).size() > GS_MAX_NAME) {
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: The user/group name <%s> in GROUP_ADMIN cannot be "
                       "longer than %d characters. Ignoring.",
                       gsFn, file, *s.lineNum, first.c_str(), static_cast<int>(GS_MAX_NAME));
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (addAdminMember(group, entry.c_str(), file, *s.lineNum, 0, nullptr) == 0 &&
            zjqerrno == ZJQE_NO_MEM)
            return gsStep::Fail;
    }
    return gsStep::Go;
}

// One row after its values were read.  False when the section must end
// (memory ran out or a called part failed).
// CONDENSE: y or n; any other value drops the group.
gsStep gsCondense(gsSection &s, gsKeys &keys, groupInfoRec *group) {
    const char *condense = keys.value(GS_CONDENSE);
    if (condense == nullptr || *condense == '\0')
        return gsStep::Go;
    if (*condense == 'Y' || *condense == 'y') {
        group->options |= GROUP_CONDENSE_Y;
        condensedGroupsSeen = 1;
    } else if (*condense == 'N' || *condense == 'n') {
        group->options |= GROUP_CONDENSE_N;
    } else {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Invalid value <%s> for key %s; ignored.",
                   gsFn, gsFile(s), *s.lineNum, condense, keys.rows[GS_CONDENSE].key);
        return gsStep::Skip;
    }
    return gsStep::Go;
}

// A host group keeps its patterns and its member value as written; a user
// group's over-long names are reported. False when memory runs out.
bool gsMemberText(gsSection &s, gsKeys &keys, groupInfoRec *group, gsMembers &m) {
    if (!s.userGroups) {
        if (!s.computeUnits) {
            if (m.included != nullptr || m.excluded != nullptr || m.inherits)
                group->options |= GROUP_HAS_PATTERNS;
            group->patternIncluded = m.included;
            group->patternExcluded = m.excluded;
            m.included = m.excluded = nullptr;
        }
        if (group->memberText == nullptr) {
            group->memberText = strdup(m.asWritten.c_str());
            if (group->memberText == nullptr) {
                logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", gsFn, "malloc",
                           static_cast<int>(m.asWritten.size() + 1));
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
        }
    } else if (!m.allRemoteOnly && m.resolveResult != -3) {
        for (const std::string &word : gsWords(keys.value(GS_MEMBER))) {
            if (word.size() > GS_MAX_NAME && isHostPattern(word.c_str()) == 0) {
                logMessage(LOG_WARNING,
                           "%s: File %s at line %d: The user/group name <%s> in GROUP_MEMBER "
                           "cannot be longer than %d characters. Ignoring the user/group.",
                           gsFn, gsFile(s), *s.lineNum, word.c_str(),
                           static_cast<int>(GS_MAX_NAME));
                zjqerrno = ZJQE_ERROR_98;
            }
        }
    }
    return true;
}

// Adds the members; a group left without members or patterns is dropped
// (Skip).
gsStep gsMemberList(gsSection &s, gsKeys &keys, groupInfoRec *group, const gsMembers &m,
                    const char *name) {
    if (addGroupMembers(group, keys.value(GS_MEMBER), gsFile(s), *s.lineNum, gsKind(s), s.options,
                        m.allRemoteOnly ? 1 : 0, m.resolveResult) < 0)
        return gsStep::Fail;
    if (group->memberList != nullptr)
        return gsStep::Go;
    const bool patternMembers =
        s.computeUnits ? group->patternIncluded != nullptr && *group->patternIncluded != '\0'
                       : group->patternIncluded != nullptr || group->patternExcluded != nullptr;
    if (!patternMembers) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: No valid member in group <%s>; ignoring line", gsFn,
                   gsFile(s), *s.lineNum, name);
        return gsStep::Skip;
    }
    if (!s.computeUnits || (group->options & GROUP_HAS_PATTERNS) != 0) {
        group->memberList = strdup("");
        if (group->memberList == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", gsFn, "malloc", 1);
            zjqerrno = ZJQE_NO_MEM;
            return gsStep::Fail;
        }
    }
    return gsStep::Go;
}

// FS_POLICY of a user group with shares; without shares the key is
// ignored and the row ends there (Skip).
gsStep gsFsPolicies(gsSection &s, gsKeys &keys, groupInfoRec *group) {
    if (!s.userGroups || !keys.set(GS_POLICY))
        return gsStep::Go;
    if (group->numUserShares == 0) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: FS_POLICY is ignored because USER_SHARES is not "
                   "configured.",
                   gsFn, gsFile(s), *s.lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return gsStep::Skip;
    }
    char **policies = nullptr;
    const int before = zjqerrno;
    zjqerrno = 0;
    const int n = uniqueWordList(keys.value(GS_POLICY), &policies);
    // The value has words: none back means the split ran out of memory.
    if (n < 0 || (n == 0 && zjqerrno == ZJQE_NO_MEM)) {
        zjqerrno = ZJQE_NO_MEM;
        return gsStep::Fail;
    }
    zjqerrno = before;
    group->fsPolicies = policies;
    group->numFsPolicies = n;
    return gsStep::Go;
}

// PRIORITY, 0 when not given.
void gsPriority(gsSection &s, gsKeys &keys, groupInfoRec *group) {
    group->priority = 0;
    if (!keys.set(GS_PRIORITY))
        return;
    const int priority = strToIntInRange(keys.value(GS_PRIORITY), INT_MAX, -1);
    group->priority = priority;
    if (priority == INT_MAX) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: The value (<%s>) for key %s must be an integer "
                   "between 0 and %d. Ignoring key...",
                   gsFn, gsFile(s), *s.lineNum, keys.value(GS_PRIORITY), "PRIORITY", INT_MAX - 1);
        zjqerrno = ZJQE_ERROR_98;
    }
}

bool gsRow(gsSection &s, gsKeys &keys) {
    const char *name = keys.value(GS_NAME);
    if (!gsNameAccepted(s, name)) {
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    const bool external =
        keys.value(GS_MEMBER) != nullptr && std::strcmp(keys.value(GS_MEMBER), "!") == 0;
    if (external && !gsRunXMembers(s, keys))
        return false;
    if (!gsPlaceAccepted(s, name)) {
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    // The member value after xmembers: the administrator checks read it.
    gsMembers m;
    m.asWritten = keys.value(GS_MEMBER) != nullptr ? keys.value(GS_MEMBER) : "";
    const std::string memberValue = m.asWritten;
    if (!s.userGroups) {
        const gsStep patterns = gsPatterns(s, keys, m);
        if (patterns != gsStep::Go)
            return patterns == gsStep::Skip;
        const gsStep exclusions = gsExclusions(s, keys, m);
        if (exclusions != gsStep::Go)
            return exclusions == gsStep::Skip;
    }

    groupInfoRec *group = addGroup(s.table, name, s.count, 0);
    if (group == nullptr)
        return zjqerrno != ZJQE_NO_MEM;
    if (external)
        group->options |= GROUP_FROM_XMEMBERS;
    auto drop = [&] {
        gsDropGroup(s, group);
        zjqerrno = ZJQE_ERROR_98;
        return true;
    };
    if (s.computeUnits) {
        const gsStep unit = gsComputeUnit(s, keys, group);
        if (unit == gsStep::Fail)
            return false;
        if (unit == gsStep::Skip)
            return drop();
    }
    if (gsCondense(s, keys, group) == gsStep::Skip)
        return drop();
    if (!gsMemberText(s, keys, group, m))
        return false;
    const gsStep members = gsMemberList(s, keys, group, m, name);
    if (members == gsStep::Fail)
        return false;
    if (members == gsStep::Skip)
        return drop();
    if (nameIndexes.on != 0) {
        int slot = 0;
        while (slot < *s.count && s.table[slot] != group) slot++;
        indexGroupMembers(s.userGroups ? &nameIndexes.groupMembers : &nameIndexes.groupNames,
                          s.table, slot);
    }
    if (s.computeUnits && addCU_name(group) < 0) {
        logMessage(LOG_WARNING, "%s: %s() failed, %m.", s.fileName, "addCU_name");
        return false;
    }
    if (keys.set(GS_SHARES) &&
        doUserGroupShares(group, keys.value(GS_SHARES), gsFile(s), s.lineNum, s.options) == 0) {
        if (zjqerrno == ZJQE_NO_MEM) {
            logMessage(LOG_WARNING, "%s: %s() failed.", s.fileName, "doUserShares");
            return false;
        }
        return true;
    }
    m.asWritten = memberValue;
    const gsStep admins = gsAdministrators(s, keys, group, m);
    if (admins != gsStep::Go)
        return admins == gsStep::Skip;
    const gsStep policies = gsFsPolicies(s, keys, group);
    if (policies != gsStep::Go)
        return policies == gsStep::Skip;
    gsPriority(s, keys, group);
    return true;
}

}  // namespace

bool do_Groups(groupInfoRec **table, parsedConf *conf, const char *fileName, int *lineNum,
               int *count, int options) {
    if (table == nullptr || conf == nullptr || lineNum == nullptr || count == nullptr)
        return false;
    const bool userGroups = table == userGroupTable();
    const bool computeUnits = (options & GROUP_SECTION_CU) != 0;
    gsSection s{table,
                count,
                conf,
                fileName != nullptr ? fileName : "",
                lineNum,
                options,
                userGroups,
                computeUnits,
                computeUnits ? "ComputeUnit"
                : userGroups ? "usergroup"
                             : "hostgroup",
                false,
                0,
                0.0,
                0.0,
                0.0};
    // A table that starts empty starts a read: what the member index and
    // the expansion-hook set hold is from an earlier one.
    if (*count == 0) {
        resetMemberIndex(userGroups ? &nameIndexes.groupMembers : &nameIndexes.groupNames);
        if (!userGroups && nameIndexes.on != 0 && h_tabReady_(&nameIndexes.expandedGroups) != 0) {
            h_releaseTab_(&nameIndexes.expandedGroups);
            h_initTab(&nameIndexes.expandedGroups, 43);
        }
    }
    gsKeys keys(userGroups, computeUnits);
    char *line = getNextLineConf(conf, lineNum, 1);
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: File %s at line %d, premature EOF", gsFn, s.fileName, *lineNum);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (isSectionEnd(line, gsFile(s), lineNum, s.name)) {
        logMessage(LOG_WARNING, "%s: File %s at line %d: Empty %s section", gsFn, gsFile(s),
                   *lineNum, s.name);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (computeUnits && getCuTypeCount() <= 0) {
        logMessage(LOG_WARNING,
                   "%s: You must define COMPUTE_UNIT_TYPES in zjq.params before you can specify a "
                   "ComputeUnit section in zjq.hosts. ComputeUnit section ignored.",
                   gsFn);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, s.fileName, s.name);
        return false;
    }
    if (std::strchr(line, '=') != nullptr) {
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Horizontal %s section not implemented yet; use "
                   "vertical format; section ignored",
                   gsFn, gsFile(s), *lineNum, s.name);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, s.fileName, s.name);
        return false;
    }
    if (!mapSectionKeys(keys.rows, line, 0)) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Keyword line format error for section <%s>; ignoring "
                   "section",
                   gsFn, gsFile(s), *lineNum, s.name);
        zjqerrno = ZJQE_ERROR_98;
        doSkipSection_conf(conf, lineNum, s.fileName, s.name);
        return false;
    }
    for (;;) {
        freeKeyValues(keys.rows);
        line = getNextLineConf(conf, lineNum, 1);
        if (line == nullptr) {
            logMessage(LOG_WARNING, "%s: File %s at line %d, premature EOF", gsFn, gsFile(s),
                       *lineNum);
            zjqerrno = ZJQE_ERROR_98;
            return true;
        }
        if (isSectionEnd(line, gsFile(s), lineNum, s.name)) {
            if (timeLevel > 1)
                logMessage(LOG_INFO,
                           "L%d %s rtime %.2f ms, utime %.2f ms, stime %.2f ms, count %d %s", 1,
                           "do_Groups/runXMembers", s.xmembersReal, s.xmembersUser, s.xmembersSys,
                           s.xmembersRuns, userGroups ? "user xmembers" : "host xmembers");
            return true;
        }
        qwzerrno = QWZE_NO_ERR;
        if (readSectionValues(keys.rows, line) < 0) {
            // A value that could not be copied is no format fault: the read
            // cannot go on without it.
            if (qwzerrno == QWZE_NO_MEM || qwzerrno == QWZE_MALLOC) {
                logMessage(LOG_ERR, "%s: %s() failed, %m.", gsFn, "readSectionValues");
                zjqerrno = ZJQE_NO_MEM;
                return false;
            }
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Values do not match keys in %s section; ignoring "
                       "line",
                       gsFn, gsFile(s), *lineNum, s.name);
            zjqerrno = ZJQE_ERROR_98;
            continue;
        }
        if (!gsRow(s, keys))
            return false;
    }
}
