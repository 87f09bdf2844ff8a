// Queue and partition member lists.
//
// Each word of the list is checked on its own and the survivors pass the
// group member machinery through a temporary group record.  A queue host
// list also keeps each accepted word as written (host preference and
// first-execution mark included) in a result list of its own, which is
// what the caller gets back for that kind.
#include "batchlib/conf/group_lists.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/conf/cluster_host.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "batchlib/conf/first_exec_hosts.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/transport/errors.h"
#include "winlib/identity.h"

// File-local helpers under a name of their own: the library is built in
// unity batches.
namespace {
namespace grouplists {

constexpr const char *FN = "parseGroups";
// Option bits read here.
constexpr int OPT_UNIX_GROUPS = 0x02;
constexpr int OPT_KEEP_EXCLUSIONS = 0x08;
constexpr int OPT_NO_REMOTE = 0x4000;
// A queue host word must be shorter than this.
constexpr std::size_t QUEUE_HOST_WORD_MAX = 63;
constexpr int RESULT_START = 512;
constexpr int SET_BUCKETS = 16;
constexpr const char *HOSTS_LABEL = "in queue's HOSTS list";

// The blank-separated words of text.
std::vector<std::string> wordsOf(const char *text) {
    std::vector<std::string> words;
    std::string_view rest(text != nullptr ? text : "");
    constexpr const char *blanks = " \t\n\v\f\r";
    for (;;) {
        const auto start = rest.find_first_not_of(blanks);
        if (start == std::string_view::npos)
            break;
        rest.remove_prefix(start);
        const auto end = rest.find_first_of(blanks);
        words.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        rest.remove_prefix(end);
    }
    return words;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

enum class prefVerdict { none, cut, bad };

// The host preference of a queue host word ("name+3"): cut off in place
// when well formed.  A word ending in "++" and a digit is refused; one
// ending in '+' and a digit loses those two; otherwise, from a first '+'
// that does not begin the word, only '+' characters and then digits may
// follow.
prefVerdict cutPreference(std::string &word) {
    const std::size_t n = word.size();
    if (n >= 3 && word[n - 3] == '+' && word[n - 2] == '+' && isDigit(word[n - 1]))
        return prefVerdict::bad;
    if (n >= 2 && word[n - 2] == '+' && isDigit(word[n - 1])) {
        word.resize(n - 2);
        return prefVerdict::cut;
    }
    const std::size_t plus = word.find('+');
    if (plus == std::string::npos || plus == 0)
        return prefVerdict::none;
    std::size_t i = plus;
    while (i < n && word[i] == '+') i++;
    while (i < n && isDigit(word[i])) i++;
    if (i != n)
        return prefVerdict::bad;
    word.resize(plus);
    return prefVerdict::cut;
}

// The state of one call.
struct listCall {
    const char *fileName;
    int lineNo;
    const char *fileSuffix;
    int kind;
    int options;
    hTab set{};
    char *result = nullptr;  // kind 2: the words as written, each and a blank
    int resultCapacity = 0;
    bool noneGiven = false;
    bool othersTaken = false;
    int firstExec = 0;
    bool noMemory = false;
    // The words of the caller's text as written, for the edits below.
    char **written = nullptr;
    int writtenCount = 0;
    bool writtenEdited = false;

    ~listCall() {
        h_releaseTab_(&set);
        std::free(result);
        freeWordArray(written, writtenCount);
    }

    // Logs "parseGroups: File <file><suffix> at line <n>: <tail>" and marks
    // the read as corrected.
    template <typename... A>
    void refuse(const char *tail, A... args) {
        const std::string fmt = std::string("%s: File %s%s at line %d: ") + tail;
        logMessage(LOG_ERR, fmt.c_str(), FN, fileName, fileSuffix, lineNo, args...);
        zjqerrno = ZJQE_ERROR_98;
    }

    bool memFail(const char *call, std::size_t size) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", FN, call, static_cast<int>(size));
        zjqerrno = ZJQE_NO_MEM;
        noMemory = true;
        return false;
    }

    bool enterSet(const std::string &word) {
        if (h_addEnt_(&set, word.c_str(), nullptr) == nullptr)
            return memFail("malloc", word.size() + 1);
        return true;
    }

    // Kind 2: the word as written joins the result list.
    bool enterResult(const std::string &asWritten) {
        if (kind != GROUP_LIST_QUEUE_HOSTS)
            return true;
        result = putIntoList(result, &resultCapacity, asWritten.c_str(), HOSTS_LABEL);
        if (result == nullptr) {
            noMemory = true;
            return false;
        }
        return true;
    }

    void takeOutOfWritten(const char *word) {
        const int at = findWordInList(written, writtenCount, word, 0);
        if (at < 0)
            return;
        std::free(written[at]);
        written[at] = nullptr;
        writtenEdited = true;
    }

    // Rebuilds the caller's text as written from the words left in it.
    bool rewriteWritten(char **textAsWritten) {
        if (!writtenEdited || textAsWritten == nullptr)
            return true;
        std::string joined;
        for (int i = 0; i < writtenCount; i++)
            if (written[i] != nullptr)
                joined.append(written[i]).append(" ");
        char *copy = nullptr;
        if (!joined.empty() && (copy = strdup(joined.c_str())) == nullptr)
            return memFail("malloc", joined.size() + 1);
        std::free(*textAsWritten);
        *textAsWritten = copy;
        writtenEdited = false;
        return true;
    }
};

// A user-list word: users, user groups and operating-system groups are
// kept; an unknown name is kept with a warning (it may be an account of
// another domain).  False when memory ran out.
bool userWord(listCall &c, const std::string &check, const std::string &stored) {
    if (c.options == 0 || getpwzqvuserEnh(check.c_str()) != nullptr ||
        findUserGrp(check.c_str()) != nullptr)
        return c.enterSet(stored);
    std::string lookup = check;
    if (!lookup.empty() && lookup.back() == '/')
        lookup.pop_back();
    group *os = confGetgrnam(lookup.c_str());
    if (os == nullptr) {
        if (check != "all")
            logMessage(LOG_WARNING,
                       "%s: File %s%s at line %d: Unknown user or user group <%s>; Maybe a "
                       "windows user or of another domain",
                       FN, c.fileName, c.fileSuffix, c.lineNo, check.c_str());
        return c.enterSet(stored);
    }
    if ((c.options & OPT_UNIX_GROUPS) == 0)
        return c.enterSet(stored);
    const bool slash = !check.empty() && check.back() == '/';
    const int before = zjqerrno;
    if (addUnixGrp(os, slash ? check.c_str() : nullptr, c.fileName, c.lineNo, c.fileSuffix, 0) ==
        nullptr) {
        if (zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM) {
            c.noMemory = true;
            return false;
        }
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: No valid users defined in Unix group <%s>; ignoring",
                   FN, c.fileName, c.lineNo, check.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    return c.enterSet(stored);
}

// A word of a partition host list that overlaps an earlier partition is
// dropped.  True when the word may go on; false when it is dropped or
// memory ran out while a group was expanded for the test (c.noMemory).
bool partitionWordFree(listCall &c, const std::string &check) {
    if (hpartTableCount() == 0)
        return true;
    const groupInfoRec *g = findHostGrp(check.c_str());
    if (g != nullptr && g->memberList != nullptr && std::strcmp(g->memberList, "all") == 0) {
        c.refuse(
            "Some hosts of host group <%s> is defined in more than one host partition; ignoring "
            "second definition",
            check.c_str());
        return false;
    }
    const int before = zjqerrno;
    for (int i = 0; i < hpartTableCount(); i++) {
        const int shared = hostInPartition(check.c_str(), hpartTableRecord(i));
        // The overlap test answers no when an expansion runs out of memory.
        if (zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM) {
            c.noMemory = true;
            return false;
        }
        if (shared != 0) {
            c.refuse(
                "Host /Host group <%s> is defined in more than one host partition; ignoring "
                "second definition",
                check.c_str());
            return false;
        }
    }
    return true;
}

// 1 when the host group's expansion is all, 0 when not, -1 when memory ran
// out.
int groupExpandsToAll(const char *name) {
    int count = 0;
    const int before = zjqerrno;
    char **members = expandGrp(name, &count, 2);
    if (members == nullptr)
        return zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM ? -1 : 0;
    const bool all = count > 0 && members[0] != nullptr && std::strcmp(members[0], "all") == 0;
    freeWordArray(members, count);
    return all ? 1 : 0;
}

// The host-word step of host lists: groups, partitions, all and remote
// members are kept as they are, host names must be static server hosts of
// the batch system.  False when memory ran out.
bool hostWord(listCall &c, const std::string &check, const std::string &stored,
              const std::string &asWritten) {
    const char *w = check.c_str();
    if (check.find('@') != std::string::npos || isHostName(w) == 0) {
        const bool isGroup = findHostGrp(w) != nullptr;
        if (isGroup || findHpartEnt(w) != nullptr || check == "all") {
            if (c.kind == GROUP_LIST_QUEUE_HOSTS && isGroup && check != "all") {
                const int all = groupExpandsToAll(w);
                if (all < 0)
                    return c.memFail("malloc", check.size() + 1);
                if (all == 1 && c.othersTaken) {
                    c.refuse(
                        "More than one host group with <all> as its members or <others> "
                        "specified; <%s> is ignored",
                        w);
                    return true;
                }
                if (all == 1)
                    c.othersTaken = true;
            }
            return c.enterSet(stored) && c.enterResult(asWritten);
        }
        if (isRemoteMember(w) != 0 && (c.options & OPT_NO_REMOTE) == 0)
            return c.enterSet(stored) && c.enterResult(asWritten);
        c.refuse("Unknown host, host group or host partition <%s>; ignored", w);
        return true;
    }
    char official[1025];
    if (ns_getHostNameByName_(w, official, sizeof official) == nullptr) {
        c.refuse("Host name <%s> cannot be found; ignored", w);
        return true;
    }
    if (hostTableCount() > 0 && findHostEnt(official) == nullptr) {
        c.refuse("Host <%s> is not used by the batch system; ignored", w);
        return true;
    }
    if (isStaticServerHost(w) != 0) {
        const bool keepWritten =
            (c.options & OPT_KEEP_EXCLUSIONS) != 0 && asWritten.find('+') == std::string::npos;
        return c.enterSet(keepWritten ? asWritten : stored) && c.enterResult(asWritten);
    }
    // A host the cluster file knows as not static is reported; one it does
    // not know at all is dropped silently.
    for (int i = 0; readerClusterConf.hosts != nullptr && i < readerClusterConf.numHosts; i++) {
        if (equalHostName_(readerClusterConf.hosts[i].hostName, w) != 0) {
            c.refuse("Host <%s> is not a static server; ignored", w);
            break;
        }
    }
    return true;
}

// The preference and first-execution step of a queue host word.  False
// when the word is dropped; check and stored are cut as needed.
bool queueHostMarks(listCall &c, const std::string &asWritten, std::string &check,
                    std::string &stored) {
    const prefVerdict v = cutPreference(check);
    if (v == prefVerdict::bad) {
        c.refuse("Host <%s> is specified with bad host preference expression; ignored",
                 asWritten.c_str());
        return false;
    }
    if ((c.options & OPT_KEEP_EXCLUSIONS) != 0) {
        // The stored form carries the '~'; it is cut alike.
        if (cutPreference(stored) == prefVerdict::bad)
            return false;
    } else {
        stored = check;
    }
    if (v != prefVerdict::none)
        return true;
    char *word = strdup(check.c_str());
    if (word == nullptr) {
        c.memFail("malloc", check.size() + 1);
        return false;
    }
    const int before = zjqerrno;
    const int refused =
        checkFirstExecHost(word, &c.firstExec, FN, c.lineNo, c.fileName, c.fileSuffix);
    // A group's expansion that ran out of memory reads as no group there.
    if (zjqerrno == ZJQE_NO_MEM && before != ZJQE_NO_MEM) {
        if (refused == 0)
            std::free(word);
        c.noMemory = true;
        return false;
    }
    if (refused != 0)
        return false;  // refused and freed there
    if (check != word) {
        // The mark was cut: the checks and the set see the bare host.
        const std::size_t cut = check.size() - std::strlen(word);
        check = word;
        if (stored.size() >= cut)
            stored.resize(stored.size() - cut);
    }
    std::free(word);
    return true;
}

// One word of the list.  False when memory ran out.
bool oneWord(listCall &c, const std::string &asWritten) {
    std::string check = asWritten;
    if ((c.options & OPT_KEEP_EXCLUSIONS) != 0 && !check.empty() && check[0] == '~')
        check.erase(0, 1);
    std::string stored = (c.options & OPT_KEEP_EXCLUSIONS) != 0 ? asWritten : check;

    if (c.kind == GROUP_LIST_QUEUE_USERS)
        return userWord(c, check, stored);

    if (c.kind == GROUP_LIST_PARTITION_HOSTS && !partitionWordFree(c, check))
        return !c.noMemory;

    if (c.kind == GROUP_LIST_QUEUE_HOSTS) {
        if (!queueHostMarks(c, asWritten, check, stored))
            return !c.noMemory;
        if (check == "none") {
            c.noneGiven = true;
            return true;
        }
        if (check == "others") {
            if (c.othersTaken) {
                c.refuse(
                    "More than one <others> or host group with <all> as its member specified; "
                    "<%s> is ignored",
                    asWritten.c_str());
                return true;
            }
            if (!c.enterResult(asWritten))
                return false;
            c.takeOutOfWritten("others");
            c.othersTaken = true;
            return true;
        }
    }
    return hostWord(c, check, stored, asWritten);
}

}  // namespace grouplists
}  // namespace

char *parseGroups(const char *text, const char *fileName, int lineNo, const char *fileSuffix,
                  int kind, int options, char **textAsWritten) {
    using namespace grouplists;
    listCall c{fileName != nullptr ? fileName : "", lineNo, fileSuffix != nullptr ? fileSuffix : "",
               kind, options};

    if (kind == GROUP_LIST_QUEUE_USERS && *userGroupTableCount() >= MAX_GROUPS) {
        c.refuse(
            "number of %s group <%d> is equal to or greater than MAX_GROUPS <%d>; ignored the "
            "group <%s>",
            "user", *userGroupTableCount(), MAX_GROUPS, text != nullptr ? text : "");
        return nullptr;
    }
    if (textAsWritten != nullptr && *textAsWritten != nullptr && **textAsWritten != '\0') {
        c.writtenCount = splitWordList(*textAsWritten, &c.written);
        if (c.written == nullptr && zjqerrno == ZJQE_NO_MEM) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "addMember", "Str2ArrayList",
                       static_cast<int>(std::strlen(*textAsWritten)));
            return nullptr;
        }
    }
    h_initTab(&c.set, SET_BUCKETS);
    if (kind == GROUP_LIST_QUEUE_HOSTS) {
        c.result = static_cast<char *>(std::malloc(RESULT_START));
        if (c.result == nullptr) {
            c.memFail("malloc", RESULT_START);
            return nullptr;
        }
        c.result[0] = '\0';
        c.resultCapacity = RESULT_START;
    }

    for (const std::string &word : wordsOf(text)) {
        if (kind == GROUP_LIST_QUEUE_HOSTS && word.size() >= QUEUE_HOST_WORD_MAX) {
            zjqerrno = ZJQE_BAD_HOST;
            zjq_printerr(word.c_str());
            return nullptr;
        }
        if (!oneWord(c, word))
            return nullptr;
    }
    if (!c.rewriteWritten(textAsWritten))
        return nullptr;

    groupInfoRec members;
    initGroupInfoRec(&members);
    struct releaseRecord {
        groupInfoRec *g;
        ~releaseRecord() { destroyGroupInfoRec(g); }
    } release{&members};
    const bool hadWritten = textAsWritten != nullptr && *textAsWritten != nullptr;
    if (!h_tabEmpty_(&c.set)) {
        if (addMember(&members, &c.set, kind, c.fileName, lineNo, c.fileSuffix, options,
                      kind == GROUP_LIST_QUEUE_HOSTS ? 0 : 1, textAsWritten) == 0)
            return nullptr;
        // The rewrite of the text as written lost it: memory ran out there.
        if (hadWritten && *textAsWritten == nullptr) {
            c.memFail("malloc", 0);
            return nullptr;
        }
    }

    if (kind != GROUP_LIST_QUEUE_HOSTS) {
        char *list = members.memberList;
        members.memberList = nullptr;
        return list;
    }
    if (!c.noneGiven && members.memberList == nullptr)
        return nullptr;
    if (c.noneGiven) {
        if (c.result[0] != '\0') {
            logMessage(LOG_ERR,
                       "%s: file <%s> line <%d> host names <%s> should not be specified together "
                       "with \"none\", ignored",
                       FN, c.fileName, lineNo, c.result);
            zjqerrno = ZJQE_ERROR_98;
        }
        std::strcpy(c.result, "none");
    }
    char *list = c.result;
    c.result = nullptr;
    return list;
}
