// Host lists with exclusions.
#include "batchlib/conf/neg_hosts.h"

#include <cstdlib>
#include <cstring>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

namespace {

const char *const negHostsCaller = "resolveBatchNegHosts()";

// The growth step of the working arrays: the cluster's host count, at
// least 1.
int negHostsStep() {
    // The minimum matters: with a step of 0 a full array would not grow, and the next element
    // would be written past its end.
    return readerClusterConf.numHosts > 0 ? readerClusterConf.numHosts : 1;
}

// Makes room for one more element in a malloc'd array of capacity *room.
template <typename T>
bool negHostsReserve(T **array, int count, int *room) {
    if (count < *room)
        return true;
    // With four hosts in the cluster the capacity goes 0, 4, 8. The result of realloc is held
    // apart, so after a failure *array still points to the old block and release() can free it.
    const int want = *room + negHostsStep();
    auto *grown = static_cast<T *>(std::realloc(*array, sizeof(T) * static_cast<size_t>(want)));
    if (grown == nullptr)
        return false;
    *array = grown;
    *room = want;
    return true;
}

// The working state of one resolution; everything freed by release().
struct NegHostsWork {
    // Each cell owns one block, text; its preference points into that block and is never freed by
    // itself.
    hostCell *cells = nullptr;
    int numCells = 0;
    int cellRoom = 0;
    char **excluded = nullptr;
    int numExcluded = 0;
    int excludedRoom = 0;
    char *patterns = nullptr;  // blank-separated, "~" stripped
    size_t patternLen = 0;
    // This has to stay equal to the sum of what fillCell returned for the cells present:
    // negHostsJoinCells sizes its buffer by it, and resolveBatchNegHosts tests it for an empty
    // result.
    int size = 0;         // the sizes of the cells that remain
    bool logged = false;  // a memory failure was logged where it happened

    // Leaves the pointers as they are, so it may run only once for each resolution.
    void release() {
        for (int i = 0; i < numCells; i++) std::free(cells[i].text);
        std::free(cells);
        for (int i = 0; i < numExcluded; i++) std::free(excluded[i]);
        std::free(excluded);
        std::free(patterns);
    }

    bool addCell(const char *name, const char *preference) {
        if (!negHostsReserve(&cells, numCells, &cellRoom))
            return false;
        // The cell is counted only after fillCell succeeded, so release() never frees a cell that
        // was not filled.
        const int cellSize = fillCell(&cells[numCells], name, preference);
        if (cellSize == 0)
            return false;
        numCells++;
        size += cellSize;
        return true;
    }

    // addAllHostCells adds to the size and the count itself, so neither is changed again here.
    bool addAll(const char *preference) {
        if (!addAllHostCells(&size, &numCells, &cells, preference))
            return false;
        if (cellRoom < numCells)
            cellRoom = numCells;
        return true;
    }

    // The name is copied, because callers pass words of the walked text or members that are freed
    // soon after.
    bool exclude(const char *name) {
        if (!negHostsReserve(&excluded, numExcluded, &excludedRoom))
            return false;
        excluded[numExcluded] = strdup(name);
        if (excluded[numExcluded] == nullptr)
            return false;
        numExcluded++;
        return true;
    }

    // Appends " " and the pattern alternatives of word; false when memory
    // runs out.
    bool addPattern(const char *word) {
        char *alternatives = nullptr;
        split_multi_pattern(word, &alternatives);
        if (alternatives == nullptr)
            return false;
        const size_t add = std::strlen(alternatives);
        // On the first pattern the pointer is null and realloc acts as malloc. The closing NUL is
        // copied but not counted in patternLen, so the next pattern starts on top of it and the
        // text stays one string.
        char *grown = static_cast<char *>(std::realloc(patterns, patternLen + add + 1));
        if (grown == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "resolveBatchNegHosts", "realloc",
                       static_cast<int>(patternLen + add + 1));
            zjqerrno = ZJQE_ERROR_97;
            logged = true;
            std::free(alternatives);
            return false;
        }
        patterns = grown;
        std::memcpy(patterns + patternLen, alternatives, add + 1);
        patternLen += add;
        std::free(alternatives);
        return true;
    }
};

enum NegHostsStatus { negHostsGoOn, negHostsNoMemory, negHostsEverything };

// The group or partition expansion of name (kind 2).  *members null with
// negHostsGoOn means the group is empty.
NegHostsStatus negHostsExpand(const char *name, char ***members, int *count) {
    // Zeroing zjqerrno first makes sure that a "no memory" value found afterwards comes from this
    // expansion. Otherwise the earlier value is put back, so an empty group leaves no error
    // behind.
    const int savedErrno = zjqerrno;
    zjqerrno = 0;
    *count = 0;
    *members = expandGrp(name, count, 2);
    const bool noMemory = *members == nullptr && zjqerrno == ZJQE_NO_MEM;
    if (!noMemory)
        zjqerrno = savedErrno;
    if (*members == nullptr && !noMemory)
        logMessage(LOG_DEBUG, "The member list of group '%s' is empty and just ignore it", name);
    return noMemory ? negHostsNoMemory : negHostsGoOn;
}

// These words are no groups or partitions, yet negHostsExcludeWord has to accept their expansion
// instead of reporting an unknown name.
bool negHostsSpecialWord(const char *word) {
    static const char *const words[] = {"all", "others", "none", "allremote"};
    for (const char *w : words)
        if (std::strcmp(word, w) == 0)
            return true;
    return false;
}

// An exclusion word (without its "~") that is no pattern.
NegHostsStatus negHostsExcludeWord(NegHostsWork &work, const char *word, const char *written,
                                   char **textAsWritten) {
    // A plain host is excluded as written. Only names that are not hosts go through the group
    // expansion.
    if (isHostName(word))
        return work.exclude(word) ? negHostsGoOn : negHostsNoMemory;
    char **members = nullptr;
    int count = 0;
    if (negHostsExpand(word, &members, &count) == negHostsNoMemory)
        return negHostsNoMemory;
    if (members == nullptr)
        return negHostsGoOn;
    NegHostsStatus status = negHostsGoOn;
    if (findHostGrp(word) != nullptr || findHpartEnt(word) != nullptr ||
        negHostsSpecialWord(word)) {
        // An expansion that holds "all" excludes everything, so the call can end at once with -3.
        // The break still passes the release of the members below.
        for (int i = 0; i < count && status == negHostsGoOn; i++) {
            if (std::strcmp(members[i], "all") == 0) {
                status = negHostsEverything;
                break;
            }
            char official[HOST_NAME_SIZE];
            const char *name = ns_getHostNameByName_(members[i], official, sizeof official);
            if (name == nullptr) {
                logMessage(LOG_WARNING, "%s:Failed to official name for %s. Bad host",
                           "resolveBatchNegHosts", members[i]);
                // A member that does not resolve is excluded under its own name, so it can still
                // match a cell written the same way.
                name = members[i];
            }
            if (!work.exclude(name))
                status = negHostsNoMemory;
        }
    } else {
        // The unknown name is dropped with its '~' from the caller's text and the walk goes on;
        // only zjqerrno 98 tells the caller about it.
        logMessage(LOG_ERR, "%s: host/group name \"%s\" is ignored.", negHostsCaller, written);
        zjqerrno = ZJQE_ERROR_98;
        if (textAsWritten != nullptr && *textAsWritten != nullptr)
            removeWordFromText(textAsWritten, written, 0);
    }
    freeWordArray(members, count);
    return status;
}

// A word that adds candidates, with its preference (may be null).
NegHostsStatus negHostsIncludeWord(NegHostsWork &work, const char *name, const char *preference) {
    // Hosts are tried before groups, so a name that is both counts as the host. The preference is
    // repeated on each host that the word brings in: a group of h1 and h2 written as "grp+3" gives
    // "h1+3" and "h2+3".
    if (std::strcmp(name, "all") == 0 || std::strcmp(name, "*") == 0)
        return work.addAll(preference) ? negHostsGoOn : negHostsNoMemory;
    if (isHostName(name))
        return work.addCell(name, preference) ? negHostsGoOn : negHostsNoMemory;
    char **members = nullptr;
    int count = 0;
    if (negHostsExpand(name, &members, &count) == negHostsNoMemory)
        return negHostsNoMemory;
    if (members == nullptr)
        return negHostsGoOn;
    bool ok = true;
    // Only the first member is tested for "all". When it matches, the cells of all hosts stand for
    // the group and the loop below adds nothing.
    if (count > 0 && std::strcmp(members[0], "all") == 0)
        ok = work.addAll(preference);
    for (int i = 0; ok && i < count && std::strcmp(members[0], "all") != 0; i++)
        ok = work.addCell(members[i], preference);
    freeWordArray(members, count);
    return ok ? negHostsGoOn : negHostsNoMemory;
}

// Every cell the collected patterns match joins the excluded names; false
// when memory runs out.
bool negHostsMatchPatterns(NegHostsWork &work) {
    // Without both regular-expression hooks the patterns exclude nothing, and that is not an
    // error.
    if (work.patterns == nullptr || getRegExpCompileHook() == nullptr ||
        getRegExpMatchHook() == nullptr)
        return true;
    const int savedErrno = zjqerrno;
    zjqerrno = 0;
    char *compiled = convertToRegExp(work.patterns);
    const bool noMemory = compiled == nullptr && zjqerrno == ZJQE_NO_MEM;
    if (!noMemory)
        zjqerrno = savedErrno;
    bool ok = !noMemory;
    // Runs after the whole text was walked, so the place of a pattern does not matter: "~h* h1 k1"
    // and "h1 k1 ~h*" see the same cells. Matches are only noted as excluded; negHostsRemove takes
    // them out.
    for (int i = 0; ok && compiled != nullptr && i < work.numCells; i++)
        if (matchHostRegExp(compiled, work.cells[i].text) >= 1)
            ok = work.exclude(work.cells[i].text);
    std::free(compiled);
    return ok;
}

// Whether cell is the host name; a first-execution mark '!' at the end of a
// cell without preference that is no host of its own is not compared.
bool negHostsCellIs(const hostCell &cell, const char *name) {
    const size_t len = std::strlen(cell.text);
    if (len > 1 && cell.text[len - 1] == '!' && cell.preference == nullptr &&
        !isHostName(cell.text)) {
        // With a cell "hostA!" that is no host itself, "~hostA" is compared with "hostA" and so
        // removes the cell, mark included.
        char *bare = strndup(cell.text, len - 1);
        const bool same = bare != nullptr && equalHostName_(bare, name);
        std::free(bare);
        return same;
    }
    return equalHostName_(cell.text, name) != 0;
}

// Removes the cells of every excluded name; the number removed.
int negHostsRemove(NegHostsWork &work) {
    int removed = 0;
    // The list is compacted in place once for each excluded name. A name removes each cell it
    // matches, so a host listed twice counts as two.
    for (int e = 0; e < work.numExcluded; e++) {
        int kept = 0;
        for (int i = 0; i < work.numCells; i++) {
            hostCell &cell = work.cells[i];
            if (negHostsCellIs(cell, work.excluded[e])) {
                // Mirrors the size from fillCell: "hostA" with preference "3" took 6 + 2 = 8
                // bytes, and 8 are subtracted here. Both places have to change together.
                work.size -=
                    static_cast<int>(std::strlen(cell.text)) + 1 +
                    (cell.preference != nullptr ? static_cast<int>(std::strlen(cell.preference)) + 1
                                                : 0);
                std::free(cell.text);
                removed++;
            } else {
                // A plain copy is enough, since the preference points into the text block, which
                // does not move.
                work.cells[kept++] = cell;
            }
        }
        work.numCells = kept;
    }
    return removed;
}

// The remaining cells, each "name" or "name+preference", one blank apart.
char *negHostsJoinCells(const NegHostsWork &work) {
    // Each cell's size already covers a blank or '+' for every part. "a1+2 b1" has cells of 5 and
    // 3 bytes, so 9 are reserved for 7 characters and the NUL.
    char *text = static_cast<char *>(std::malloc(static_cast<size_t>(work.size) + 1));
    if (text == nullptr)
        return nullptr;
    char *at = text;
    for (int i = 0; i < work.numCells; i++) {
        const hostCell &cell = work.cells[i];
        if (i > 0)
            *at++ = ' ';
        const size_t len = std::strlen(cell.text);
        std::memcpy(at, cell.text, len);
        at += len;
        if (cell.preference != nullptr) {
            *at++ = '+';
            const size_t plen = std::strlen(cell.preference);
            std::memcpy(at, cell.preference, plen);
            at += plen;
        }
    }
    *at = '\0';
    return text;
}

// The words of text that do not begin with "~", one blank apart.
char *negHostsJoinIncluded(const char *text) {
    // The result is never longer than the text: words are copied unchanged, and the single blank
    // between two of them replaces at least one separator.
    char *joined = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    if (joined == nullptr)
        return nullptr;
    char *at = joined;
    const char *p = text;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t') p++;
        const char *end = p;
        while (*end != '\0' && *end != ' ' && *end != '\t') end++;
        if (end > p && *p != '~') {
            if (at != joined)
                *at++ = ' ';
            std::memcpy(at, p, static_cast<size_t>(end - p));
            at += end - p;
        }
        p = end;
    }
    *at = '\0';
    return joined;
}

// Walks the words of copy; negHostsGoOn, or the result that ends the call.
int negHostsWalk(NegHostsWork &work, char *copy, int withPreferences, char **textAsWritten) {
    // strtok_r writes NULs into the text, and the '+' is cut out below, so copy must be a private
    // buffer. Returns 0 to go on, -1 without memory, -2 for a malformed word and -3 when
    // everything is excluded.
    char *save = nullptr;
    for (char *word = strtok_r(copy, " \t", &save); word != nullptr;
         word = strtok_r(nullptr, " \t", &save)) {
        NegHostsStatus status = negHostsGoOn;
        if (word[0] == '~') {
            const char *bare = word + 1;
            // A '~' with nothing after it is malformed and ends the call without a message.
            if (*bare == '\0')
                return -2;
            if (isHostPattern(bare))
                status = work.addPattern(bare) ? negHostsGoOn : negHostsNoMemory;
            else
                status = negHostsExcludeWord(work, bare, word, textAsWritten);
        } else {
            const char *preference = nullptr;
            // The word is cut at its first '+'. "hostA+" is accepted with an empty preference,
            // which is written back as "hostA+", while "hostA+x" ends the call with -2. Without
            // withPreferences the '+' stays part of the name.
            char *plus = withPreferences ? std::strchr(word, '+') : nullptr;
            if (plus != nullptr) {
                *plus = '\0';
                preference = plus + 1;
                if (*preference != '\0' && (*preference < '0' || *preference > '9'))
                    return -2;
            }
            status = negHostsIncludeWord(work, word, preference);
        }
        if (status == negHostsNoMemory)
            return -1;
        if (status == negHostsEverything)
            return -3;
    }
    return negHostsGoOn;
}

}  // namespace

// Puts name and preference into one block, each with its own NUL, so a single free of text
// releases both. Returns the bytes used, which are at least 1, so 0 can only mean that memory ran
// out.
int fillCell(hostCell *cell, const char *name, const char *preference) {
    const size_t nameLen = std::strlen(name);
    const size_t size = nameLen + 1 + (preference != nullptr ? std::strlen(preference) + 1 : 0);
    cell->text = static_cast<char *>(std::malloc(size));
    cell->preference = nullptr;
    if (cell->text == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "fillCell()", "malloc");
        qwzerrno = 23;
        return 0;
    }
    std::memcpy(cell->text, name, nameLen + 1);
    if (preference != nullptr) {
        cell->preference = cell->text + nameLen + 1;
        std::memcpy(cell->preference, preference, std::strlen(preference) + 1);
    }
    return static_cast<int>(size);
}

int addAllHostCells(int *size, int *count, hostCell **cells, const char *preference) {
    // The host table comes first, and the cluster's own host list is used only while that table is
    // empty. With neither there is nothing to add, and the call still succeeds.
    const int fromTable = hostTableCount();
    const int hosts = fromTable > 0                        ? fromTable
                      : readerClusterConf.hosts != nullptr ? readerClusterConf.numHosts
                                                           : 0;
    if (hosts == 0)
        return 1;
    auto *grown = static_cast<hostCell *>(
        std::realloc(*cells, sizeof(hostCell) * static_cast<size_t>(*count + hosts)));
    if (grown == nullptr)
        return 0;
    *cells = grown;
    for (int i = 0; i < hosts; i++) {
        const char *name =
            fromTable > 0 ? hostTableRecord(i)->host : readerClusterConf.hosts[i].hostName;
        // Size and count advance cell by cell, so after a failure halfway they cover exactly the
        // filled cells and the caller can free those.
        const int cellSize = fillCell(&(*cells)[*count], name, preference);
        if (cellSize == 0)
            return 0;
        *size += cellSize;
        (*count)++;
    }
    return 1;
}

// Collects candidates and exclusions in one walk, adds the pattern matches, then removes. Returns
// the number of cells removed, with the new text in *result for the caller to free, or a negative
// status with *result null: -1 no memory, -2 malformed word, -3 no host left. For hosts, "hostA
// hostB ~hostB" collects 12 bytes of cells, removes 6 and returns 1 with "hostA".
int resolveBatchNegHosts(const char *text, char **result, int withPreferences,
                         char **textAsWritten) {
    *result = nullptr;
    char *copy = strdup(text != nullptr ? text : "");
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", negHostsCaller, "malloc");
        return -1;
    }
    NegHostsWork work;
    int status = negHostsWalk(work, copy, withPreferences, textAsWritten);
    std::free(copy);
    // The patterns need the complete set of cells, and the removal needs the names that the
    // patterns add, so these steps cannot trade places.
    if (status == negHostsGoOn && !negHostsMatchPatterns(work))
        status = -1;
    int removed = 0;
    if (status == negHostsGoOn) {
        removed = negHostsRemove(work);
        // The running size counts every remaining cell, so it is 0 exactly
        // when no host is left.
        if (work.size <= 0)
            status = -3;
    }
    // With nothing removed and no pattern given, the words stay as written, so "all" and group
    // names are not expanded. Otherwise the text is built from the cells, even when a pattern
    // matched none of them and the count is 0.
    if (status == negHostsGoOn) {
        *result = removed > 0 || work.patterns != nullptr ? negHostsJoinCells(work)
                                                          : negHostsJoinIncluded(text);
        status = *result != nullptr ? removed : -1;
    }
    // addPattern may already have logged its own failure; the flag prevents a second message for
    // it.
    if (status == -1 && !work.logged)
        logMessage(LOG_ERR, "%s: %s() failed, %m.", negHostsCaller, "malloc");
    work.release();
    return status;
}

// Returns nonzero when a '~' word of the list names the host, directly or through a host group or
// partition. Included words are not looked at, so a host that is simply missing from the list
// gives 0. The first match ends the search.
int isExcludedByList(const char *memberText, const char *name) {
    if (memberText == nullptr || name == nullptr)
        return 0;
    while (*memberText == ' ' || *memberText == '\t') memberText++;
    if (*memberText == '\0')
        return 0;
    char **words = nullptr;
    const int count = splitWordList(memberText, &words);
    int excluded = 0;
    for (int i = 0; i < count && excluded == 0; i++) {
        const char *word = words[i];
        // Excluding patterns are passed over: "~host*" does not make "host1" excluded here.
        if (word[0] != '~' || isHostPattern(word))
            continue;
        // The exact comparison comes first and spares the lookups. A group or partition that does
        // not hold the host still falls through to isSameHost_, which compares the word as a host
        // name.
        const char *x = word + 1;
        if (std::strcmp(x, name) == 0)
            excluded = 1;
        else if ((findHostGrp(x) != nullptr || findHpartEnt(x) != nullptr) && groupHasHost(name, x))
            excluded = 1;
        else
            excluded = isSameHost_(x, name);
    }
    freeWordArray(words, count);
    return excluded;
}
