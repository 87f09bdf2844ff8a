// The HostPartition section: HPART_NAME, HOSTS and USER_SHARES in the
// horizontal KEY = value form, checked and stored as one partition record.
#include "batchlib/conf/host_partition.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_cond.h"
#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "batchlib/codec/host_part_xdr.h"
#include "batchlib/conf/group_lists.h"
#include "batchlib/conf/hvalues.h"
#include "batchlib/conf/member_words.h"
#include "batchlib/conf/neg_hosts.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/conf/share_lists.h"
#include "batchlib/records/zjq_errno.h"

// File-local helpers under a name of their own: the library is built in
// unity batches.
namespace {
namespace hostpartition {

// Reads one HostPartition section into a partition record and hands it to the partition table.
// do_hPartition refuses an empty or vertical section by its first line, has readHvalues_conf fill
// the keyword table, checks the name, and then fills hosts and shares before addHpart takes the
// record. The steps signal failure by false, with zjqerrno telling exhausted memory from a refused
// section. Local objects own the keyword values, the unfinished record and the parsed lists, so an
// early return releases them.
constexpr const char *FN = "do_hPartition";
constexpr const char *SECTION = "hostpartition";
constexpr const char *LIST_SUFFIX = " in section Hostpartition ending";
// Partition names are shorter than this.
constexpr std::size_t NAME_LIMIT = 60;
// The options bit that keeps "~" exclusions as written.
constexpr int OPT_KEEP_EXCLUSIONS = 0x08;

enum keyIndex { K_HPART_NAME, K_HOSTS, K_USER_SHARES, K_COUNT };

// The section's keyword table; the values are freed with it.
struct partitionKeys {
    // The rows stand in keyIndex order, because set() indexes them by it; the extra row with a
    // null keyword closes the table.
    sectKey rows[K_COUNT + 1] = {{"HPART_NAME", nullptr, -1},
                                 {"HOSTS", nullptr, -1},
                                 {"USER_SHARES", nullptr, -1},
                                 {nullptr, nullptr, -1}};
    partitionKeys() = default;
    // A copy would free the same values a second time.
    partitionKeys(const partitionKeys &) = delete;
    partitionKeys &operator=(const partitionKeys &) = delete;
    ~partitionKeys() { freeKeyValues(rows); }
    // The value when set: given and not empty ("-" asks for the default).
    const char *set(keyIndex k) const {
        // An empty HOSTS or USER_SHARES thus gets its default, while an empty HPART_NAME is
        // refused as missing. The pointer returned belongs to the table and is good only while the
        // table lives.
        const char *v = rows[k].value;
        return v != nullptr && *v != '\0' ? v : nullptr;
    }
};

// The record being built, released unless handed to the table.
struct pendingPartition {
    hostPartitionRec rec;
    pendingPartition() { initHpartRec(&rec); }
    pendingPartition(const pendingPartition &) = delete;
    pendingPartition &operator=(const pendingPartition &) = delete;
    ~pendingPartition() { freeHpartRec(&rec); }
};

// The share lists of one parse, freed with the object.
struct parsedShares {
    char **names = nullptr;
    int *shares = nullptr;
    int count = 0;
    parsedShares() = default;
    parsedShares(const parsedShares &) = delete;
    parsedShares &operator=(const parsedShares &) = delete;
    ~parsedShares() {
        // Names that fillShares moved into the record are null by now, which free ignores. A
        // negative count skips the loop, and the two arrays are still freed.
        for (int i = 0; names != nullptr && i < count; i++) std::free(names[i]);
        std::free(names);
        std::free(shares);
    }
};

// A refusal: the message at LOG_ERR (or the level given), zjqerrno 98.
bool refuse(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
// The result is false in every case, so that a caller can log, set the error and leave with one
// return statement.
bool refuse(int level, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vlogMessage(level, fmt, ap);
    va_end(ap);
    zjqerrno = ZJQE_ERROR_98;
    return false;
}

bool outOfMemory(std::size_t size) {
    logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", FN, "malloc", static_cast<int>(size));
    zjqerrno = ZJQE_NO_MEM;
    return false;
}

char *copyText(const char *text, bool *failed) {
    char *copy = strdup(text);
    // outOfMemory returns false, so this sets the flag to true. Success leaves the flag alone,
    // which lets one flag cover several copies in a row.
    if (copy == nullptr)
        *failed = !outOfMemory(std::strlen(text) + 1);
    return copy;
}

// Host groups and host partitions count together against the one limit MAX_GROUPS.
int groupsAndPartitions() {
    return hpartTableCount() + *hostGroupTableCount();
}

// The name checks, in their order.  True when the name may be used.
bool nameAccepted(const char *name, const char *file, int line) {
    if (std::strpbrk(name, " \t") != nullptr)
        return refuse(LOG_ERR,
                      "%s: File <%s> in section <HostPartition> ending at line <%d>: Host "
                      "partition name <%s> has a space; ignoring section",
                      FN, file, line, name);
    // The comparison minds case: "all" is reserved, "All" is not.
    if (std::strcmp(name, "all") == 0 || std::strcmp(name, "default") == 0 ||
        std::strcmp(name, "others") == 0)
        return refuse(LOG_ERR,
                      "%s: File <%s> in section <HostPartition> ending at line <%d>: Host "
                      "partition name <%s> conflicts whith reserved word <all/default/others>; "
                      "ignoring section",
                      FN, file, line, name);
    if (const char *bracket = std::strpbrk(name, "[]"); bracket != nullptr)
        return refuse(LOG_ERR,
                      "%s: File %s at line %d:  Invalid character <%c> is used in partation name "
                      "<%s>. Ignoring line.",
                      FN, file, line, *bracket, name);
    if (isHostName(name) != 0 || findHostGrp(name) != nullptr)
        return refuse(LOG_ERR,
                      "%s: File %s in section HostPartition ending at line %d: Host partition name "
                      "<%s> conflicts with host name or other group name; ignoring section",
                      FN, file, line, name);
    // A name of 59 characters passes, one of 60 is refused.
    if (std::strlen(name) >= NAME_LIMIT)
        return refuse(LOG_ERR,
                      "%s: File %s in section HostPartition ending at line %d: Host partition name "
                      "<%s> too long; ignoring section",
                      FN, file, line, name);
    if (findHpartEnt(name) != nullptr)
        return refuse(LOG_ERR,
                      "%s: File %s at line %d: Host partition name <%s> multiply specified; "
                      "ignoring line",
                      FN, file, line, name);
    // The new partition is not counted yet, hence >=: with MAX_GROUPS - 1 entries it takes the
    // last place, with MAX_GROUPS it is refused.
    if (groupsAndPartitions() >= MAX_GROUPS)
        return refuse(LOG_ERR,
                      "%s: File %s at line %d: Number of host group and host partition  <%d> is "
                      "equal to or greater than MAX_GROUPS <%d>; ignoring host partition <%s>",
                      FN, file, line, groupsAndPartitions(), MAX_GROUPS, name);
    return true;
}

// Resolves the "~" exclusions of HOSTS into *hosts (a new text), keeping the
// list as written in *asWritten.  True when the partition goes on.
bool resolveExclusions(const char *name, const char *hosts, char **resolved, char **asWritten,
                       const char *file, int line) {
    logMessage(LOG_DEBUG, "resolveBatchNegHosts in do_hPartition: '%s':the string is '%s'", name,
               hosts);
    bool failed = false;
    *asWritten = copyText(hosts, &failed);
    if (failed)
        return false;
    // A result of -1 is exhausted memory, and anything lower means that no usable member is left,
    // with -3 adding a warning that all hosts would be excluded. With 0 nothing was found to
    // exclude, which only logs a warning; the partition goes on with the resolved text, as it does
    // for a positive result.
    const int rc = resolveBatchNegHosts(hosts, resolved, 0, asWritten);
    if (rc == -1) {
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    if (rc < -1) {
        if (rc == -3)
            logMessage(LOG_WARNING,
                       "%s: '%s': '%s' The result is that all the hosts are to be "
                       "excluded.",
                       FN, name, hosts);
        return refuse(LOG_WARNING,
                      "%s: File %s at line %d: No valid member in group <%s>; ignoring line", FN,
                      file, line, name);
    }
    if (rc > 0)
        logMessage(LOG_DEBUG,
                   "resolveBatchNegHosts in do_hPartition: '%s':the string is replaced with '%s'",
                   name, *resolved);
    else
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: there are no hosts found to exclude, replaced with "
                   "'%s'",
                   FN, file, line, *resolved);
    return true;
}

// The host list of the record from HOSTS (null: not set, all hosts).
bool fillHosts(hostPartitionRec &rec, const char *hostsValue, int options, const char *file,
               int line) {
    const char *hosts = hostsValue != nullptr ? hostsValue : "all";
    char *resolved = nullptr;
    char *asWritten = nullptr;
    // Holds the addresses of the two pointers, not their values, so it frees whatever they point
    // to on return. Setting a pointer to null after handing its text to the record takes that text
    // out of the cleanup.
    struct releaseTexts {
        char **a, **b;
        ~releaseTexts() {
            std::free(*a);
            std::free(*b);
        }
    } release{&resolved, &asWritten};

    // With the option bit set, a list with "~" skips this step and the branch for all hosts, and
    // reaches parseGroups as written.
    if (std::strchr(hosts, '~') != nullptr && (options & OPT_KEEP_EXCLUSIONS) == 0) {
        if (!resolveExclusions(rec.hostPart, hosts, &resolved, &asWritten, file, line))
            return false;
        // hosts now points into resolved, which therefore must stay allocated until the function
        // returns.
        hosts = resolved != nullptr ? resolved : "";
    }

    bool failed = false;
    if (hasAllWord(hosts) != 0 && std::strchr(hosts, '~') == nullptr) {
        // A list with the word all would overlap any partition already stored, so it is accepted
        // only while the table is empty.
        if (hpartTableCount() > 0)
            return refuse(LOG_ERR,
                          "%s: File %s in section HostPartition ending at line %d: Hosts are "
                          "repeatedly used; ignoring section",
                          FN, file, line);
        rec.hostList = copyText(hosts, &failed);
        // When exclusions were resolved, asWritten already holds the original list. Otherwise the
        // plain word all is recorded, whatever else HOSTS names besides it.
        if (!failed && asWritten == nullptr)
            asWritten = copyText("all", &failed);
        // Handed over even when a copy failed: the record then owns what there is, and
        // pendingPartition releases it.
        rec.hostsAsWritten = asWritten;
        asWritten = nullptr;
        return !failed;
    }

    if (asWritten == nullptr)
        asWritten = copyText(hosts, &failed);
    if (failed)
        return false;
    // The text moves into the record before parseGroups is called, because that call gets the
    // address of the record's field. Clearing asWritten keeps releaseTexts from freeing the same
    // text.
    rec.hostsAsWritten = asWritten;
    asWritten = nullptr;
    // Nothing here resets zjqerrno, so its earlier value is remembered: a ZJQE_NO_MEM left from
    // before must not be taken for a failure of parseGroups.
    const int before = zjqerrno;
    rec.hostList = parseGroups(hosts, file, line, LIST_SUFFIX, GROUP_LIST_PARTITION_HOSTS, options,
                               &rec.hostsAsWritten);
    if (rec.hostList != nullptr)
        return true;
    if (zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", FN, "malloc");
        return false;
    }
    // A null list is explained here only when the shared limit is reached; in other cases just the
    // error number is set.
    if (groupsAndPartitions() >= MAX_GROUPS)
        logMessage(LOG_ERR,
                   "do_hPartition: Number of host group and host partition <%d> is equal to or "
                   "greater than MAX_GROUPS <%d>; ignoring host partition <%s>",
                   groupsAndPartitions(), MAX_GROUPS, rec.hostPart);
    zjqerrno = ZJQE_ERROR_98;
    return false;
}

// The share entries of the record from USER_SHARES (null: not set, the one
// entry default with 1 share).
bool fillShares(hostPartitionRec &rec, const char *sharesValue, int options, const char *file,
                int *lineNum) {
    if (sharesValue != nullptr) {
        const char *p = sharesValue + std::strspn(sharesValue, " \t");
        // Only the first character after the blanks is checked: "[default, 1]" goes on to the
        // parser, "default, 1" is refused. An unset value skips the test and reaches
        // zjq_parseShares as null.
        if (*p != '[')
            return refuse(LOG_ERR,
                          "%s: File %s in section HostPartition ending at line %d: USER_SHARES "
                          "syntax not valid. <%s> in USER_SHARES has missing or mismatched square "
                          "brackets; ignoring section",
                          FN, file, *lineNum, sharesValue);
    }
    parsedShares parsed;
    const int before = zjqerrno;
    parsed.count = zjq_parseShares(sharesValue, file, lineNum, &parsed.names, &parsed.shares,
                                   LIST_SUFFIX, nullptr, options);
    if (parsed.count < 0) {
        if (zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM)
            return false;
        // A parse error that is not exhausted memory becomes an empty result, so the refusal below
        // covers both.
        parsed.count = 0;
    }
    if (parsed.count == 0)
        return refuse(LOG_ERR,
                      "%s: File %s in section HostPartition ending at line %d: No valid host "
                      "and/or user are defined; ignoring section",
                      FN, file, *lineNum);
    // The count is at least 1 here, so the size is not zero and a null from calloc does mean a
    // failure.
    const std::size_t size = sizeof(userShareEnt) * static_cast<std::size_t>(parsed.count);
    auto *users = static_cast<userShareEnt *>(std::calloc(1, size));
    if (users == nullptr)
        return outOfMemory(size);
    for (int i = 0; i < parsed.count; i++) {
        // The names are moved, not copied. Clearing each slot leaves the record as the only owner,
        // while parsedShares still frees the arrays themselves.
        users[i].name = parsed.names[i];
        parsed.names[i] = nullptr;
        users[i].counter1 = parsed.shares[i];
    }
    // Set only when the entries are complete; from here on, releasing the record releases them.
    rec.users = users;
    rec.numUsers = parsed.count;
    return true;
}

}  // namespace hostpartition
}  // namespace

bool do_hPartition(parsedConf *conf, const char *fileName, int *lineNum, int options) {
    using namespace hostpartition;
    // The name is printed with %s in the messages, so a null one is replaced by empty text.
    const char *file = fileName != nullptr ? fileName : "";
    char *line = getNextLineConf(conf, lineNum, 1);
    if (line == nullptr)
        return refuse(LOG_ERR, "%s: File %s at line %d, premature EOF", FN, file, *lineNum);
    if (isSectionEnd(line, file, lineNum, SECTION))
        return refuse(LOG_WARNING, "%s: File %s at line %d: Empty %s section", FN, file, *lineNum,
                      SECTION);
    // The first line decides the form: a KEY = value line has an '=', the heading line of a
    // vertical table has none.
    if (mbStrChr(line, '=') == nullptr)
        return refuse(LOG_ERR,
                      "%s: File %s at line %d: Vertical format not supported; use horizontal "
                      "format; section ignored",
                      FN, file, *lineNum);

    partitionKeys keys;
    const int before = zjqerrno;
    // The first line is passed along because it has already been taken from conf. The call moves
    // *lineNum on, which is why the later messages speak of the line where the section ends.
    if (readHvalues_conf(keys.rows, line, conf, lineNum, 0, SECTION) < 0)
        return refuse(LOG_ERR,
                      "%s: File <%s> in section <HostPartition> ending at line <%d>: Incorrect "
                      "section; ignored",
                      FN, file, *lineNum);
    // A value the table could not keep ends the read rather than change the
    // partition silently.
    if (zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM)
        return false;

    // Points into keys, which is declared in this scope and so outlives each use of the name.
    const char *name = keys.set(K_HPART_NAME);
    if (name == nullptr)
        return refuse(LOG_ERR,
                      "%s: File %s in section HostPartition ending at line %d: Host partition "
                      "name is not given; ignoring section",
                      FN, file, *lineNum);
    if (!nameAccepted(name, file, *lineNum))
        return false;

    pendingPartition part;
    // The name goes in first, because fillHosts takes it from the record for its messages.
    std::snprintf(part.rec.hostPart, sizeof part.rec.hostPart, "%s", name);
    if (!fillHosts(part.rec, keys.set(K_HOSTS), options, file, *lineNum))
        return false;
    if (!fillShares(part.rec, keys.set(K_USER_SHARES), options, file, lineNum))
        return false;
    // A shallow copy: handed takes over the pointers, and resetting part.rec leaves its destructor
    // nothing to release. Without the reset the lists would be freed twice, whether addHpart
    // stores the record or releases it.
    hostPartitionRec handed = part.rec;
    initHpartRec(&part.rec);
    // addHpart releases the record when it cannot store it.
    if (!addHpart(&handed)) {
        // Any failure of addHpart is reported as exhausted memory.
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    return true;
}
