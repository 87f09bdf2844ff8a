// Queue user, host, administrator and remote-queue lists.
#include "batchlib/conf/queue_lists.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "batchlib/codec/host_info_xdr.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/cu_members.h"
#include "batchlib/conf/file_readers.h"
#include "batchlib/conf/group_lists.h"
#include "batchlib/conf/member_words.h"
#include "batchlib/conf/neg_hosts.h"
#include "batchlib/conf/queue_section.h"
#include "batchlib/conf/reader_state.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"

namespace {

bool isListBlank(char c) {
    return c != '\0' && std::isspace(static_cast<unsigned char>(c));
}

// Calls fn on each blank-separated word of text until it returns false.
template <typename Fn>
void eachListWord(const char *text, Fn fn) {
    for (const char *p = text != nullptr ? text : ""; *p != '\0';) {
        while (isListBlank(*p)) ++p;
        const char *end = p;
        while (*end != '\0' && !isListBlank(*end)) ++end;
        if (end > p && !fn(std::string_view(p, end - p)))
            return;
        p = end;
    }
}

bool hasListWord(const char *text) {
    bool any = false;
    eachListWord(text, [&](std::string_view) { return !(any = true); });
    return any;
}

// 1 when name is one of the blank-separated words of list, compared exactly.
bool listHoldsWord(const char *list, const char *name) {
    bool found = false;
    eachListWord(list, [&](std::string_view w) { return !(found = w == name); });
    return found;
}

// parseGroups for the queue lists: null without a member text.  *failed is
// set when memory ran out; an error number the call leaves otherwise is
// kept, and the earlier one comes back when it leaves none.
char *queueListGroups(const char *text, const char *fileName, int lineNum, const char *suffix,
                      int kind, int options, char **asWritten, bool *failed) {
    const int saved = zjqerrno;
    zjqerrno = 0;
    char *members = parseGroups(text, fileName, lineNum, suffix, kind, options, asWritten);
    *failed = members == nullptr && zjqerrno == ZJQE_NO_MEM;
    if (zjqerrno == 0)
        zjqerrno = saved;
    return members;
}

// The value given to a yes/no keyword says yes.
bool saysYes(const char *value) {
    return value != nullptr && (strcasecmp(value, "y") == 0 || strcasecmp(value, "yes") == 0);
}

// A malloc'd copy of a keyword value into *member; false after the memory
// failure of the block (zjqerrno 55).
bool copyListValue(char **member, const char *value) {
    char *copy = strdup(value);
    if (copy == nullptr)
        return queueMemFail("malloc", std::strlen(value) + 1);
    std::free(*member);
    *member = copy;
    return true;
}

const char *localClusterOfConf() {
    if (readerClusterConf.clinfo == nullptr || readerClusterConf.clinfo->clusterName[0] == '\0')
        return nullptr;
    return readerClusterConf.clinfo->clusterName;
}

}  // namespace

int isRemoteMember(const char *word) {
    if (word == nullptr)
        return 0;
    if (std::strcmp(word, "allremote") == 0)
        return 1;
    const char *at = std::strchr(word, '@');
    if (at == nullptr || findCluster(at + 1) == nullptr)
        return 0;
    const char *local = localClusterOfConf();
    return local != nullptr && std::strcmp(local, at + 1) != 0 ? 1 : 0;
}

int hasRemoteMember(const char *list) {
    int remote = 0;
    char word[512];
    eachListWord(list, [&](std::string_view w) {
        // No cluster name is this long, nor is "allremote".
        if (w.size() >= sizeof word)
            return true;
        std::memcpy(word, w.data(), w.size());
        word[w.size()] = '\0';
        remote = isRemoteMember(word);
        return remote == 0;
    });
    return remote;
}

void extractUserList(const char *text, char *included, char *excluded) {
    included[0] = excluded[0] = '\0';
    if (text == nullptr)
        return;
    const char *tilde = mbStrChr(text, '~');
    const std::size_t inLen = tilde != nullptr ? tilde - text : std::strlen(text);
    std::memcpy(included, text, inLen);
    included[inLen] = '\0';
    if (tilde == nullptr)
        return;
    char *out = excluded;
    eachListWord(tilde, [&](std::string_view w) {
        const int n = static_cast<int>(w.size());
        if (w[0] != '~') {
            logMessage(LOG_ERR,
                       "%s: Expect an exclusive user/user group '~%.*s' in queue user list, but "
                       "with '%.*s'",
                       "extractUserList", n, w.data(), n, w.data());
        } else if (w == "~all") {
            logMessage(LOG_ERR, "%s: %s is not allowed as a queue user", "extractUserList", "~all");
        } else {
            *out++ = ' ';
            std::memcpy(out, w.data() + 1, w.size() - 1);
            out += w.size() - 1;
            *out = '\0';
        }
        return true;
    });
}

char *parseUConfig(const char *text, const char *fileName, int *lineNum, int options) {
    const char *const fname = "parseUConfig";
    const char *suffix = " in section  Queue ending";
    const int line = lineNum != nullptr ? *lineNum : 0;
    if (text == nullptr)
        text = "";
    const std::size_t size = 2 * std::strlen(text) + 2;
    char *included = static_cast<char *>(std::calloc(size, 1));
    char *excluded = included != nullptr ? static_cast<char *>(std::calloc(size, 1)) : nullptr;
    if (excluded == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "calloc", static_cast<int>(size));
        std::free(included);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    extractUserList(text, included, excluded);
    bool failed = false;
    char *inPart = nullptr;
    char *exPart = nullptr;
    if (hasAllWord(included) == 0 && hasListWord(included))
        inPart = queueListGroups(included, fileName, line, suffix, GROUP_LIST_QUEUE_USERS, options,
                                 nullptr, &failed);
    if (!failed && hasListWord(excluded))
        exPart = queueListGroups(excluded, fileName, line, suffix, GROUP_LIST_QUEUE_USERS, options,
                                 nullptr, &failed);
    std::free(included);
    std::free(excluded);
    char *list = nullptr;
    if (!failed) {
        // The excluded part gains one '~' per word.
        const std::size_t inLen = inPart != nullptr ? std::strlen(inPart) : 0;
        const std::size_t exLen = exPart != nullptr ? std::strlen(exPart) : 0;
        const std::size_t listSize = inLen + 2 * exLen + 2;
        list = static_cast<char *>(std::calloc(listSize, 1));
        if (list == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "calloc",
                       static_cast<int>(listSize));
        } else {
            char *out = list;
            if (inLen > 0)
                out = static_cast<char *>(std::memcpy(out, inPart, inLen)) + inLen;
            *out++ = ' ';
            for (std::size_t i = 0; i < exLen; i++) {
                if (!isListBlank(exPart[i]) && (i == 0 || isListBlank(exPart[i - 1])))
                    *out++ = '~';
                *out++ = exPart[i];
            }
            *out = '\0';
        }
    }
    std::free(inPart);
    std::free(exPart);
    if (list == nullptr)
        zjqerrno = ZJQE_NO_MEM;
    return list;
}

char *parseRemoteQ(queueInfoEnt *q, const char *text, const char *fileName, int lineNum,
                   const char *sectionText, int options, int sendFlag) {
    const char *const fname = "parseRemoteQ";
    const char *const what = "in queue's SEND_TO or RCV_FROM list";
    const char *section = sectionText != nullptr ? sectionText : "";
    const char *file = fileName != nullptr ? fileName : "";
    if (!hasListWord(text)) {
        logMessage(LOG_ERR, "%s:File %s %s at line %d: No remote queues defined", fname, file,
                   section, lineNum);
        return nullptr;
    }
    int capacity = 512;
    char *list = static_cast<char *>(std::malloc(capacity));
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "malloc", capacity);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    list[0] = '\0';
    bool failed = false;
    // Adds queue@cluster; false when the list is gone (memory).
    auto add = [&](std::string_view queue, std::string_view cluster) {
        char word[REMOTE_QUEUE_WORD_MAX + 1];
        if (queue.size() + 1 + cluster.size() > static_cast<std::size_t>(REMOTE_QUEUE_WORD_MAX)) {
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Remote queue <%.*s@%.*s> is longer than %d "
                       "characters; ignored",
                       fname, file, section, lineNum, static_cast<int>(queue.size()), queue.data(),
                       static_cast<int>(cluster.size()), cluster.data(), REMOTE_QUEUE_WORD_MAX);
            zjqerrno = ZJQE_ERROR_98;
            return true;
        }
        std::snprintf(word, sizeof word, "%.*s@%.*s", static_cast<int>(queue.size()), queue.data(),
                      static_cast<int>(cluster.size()), cluster.data());
        list = putIntoList(list, &capacity, word, what);
        if (list != nullptr)
            return true;
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fname, "putIntoList");
        zjqerrno = ZJQE_NO_MEM;
        failed = true;
        return false;
    };
    const std::string_view ownQueue = q != nullptr && q->queue != nullptr ? q->queue : "";
    eachListWord(text, [&](std::string_view w) {
        const std::size_t at = w.find('@');
        const std::string_view queue = at == std::string_view::npos ? ownQueue : w.substr(0, at);
        const std::string_view clusterPart = at == std::string_view::npos ? w : w.substr(at + 1);
        const int cpLen = static_cast<int>(clusterPart.size());
        if (clusterPart == "allclusters") {
            if ((options & 0x2) == 0)
                return add(queue, clusterPart);
            for (int i = 0;
                 readerSharedConf.clusterNames != nullptr && i < readerSharedConf.numClusters; i++)
                if (readerSharedConf.clusterNames[i] != nullptr &&
                    !add(queue, readerSharedConf.clusterNames[i]))
                    return false;
            return true;
        }
        char *cluster = static_cast<char *>(std::malloc(clusterPart.size() + 1));
        if (cluster == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fname, "putstr_");
            zjqerrno = ZJQE_NO_MEM;
            failed = true;
            return false;
        }
        std::memcpy(cluster, clusterPart.data(), clusterPart.size());
        cluster[clusterPart.size()] = '\0';
        // The cluster as looked up: a SNDJOBS_TO preference "+n" is not
        // part of it; the word added keeps it.
        std::size_t lookupLen = clusterPart.size();
        if (sendFlag != 0) {
            char *plus = std::strchr(cluster, '+');
            if (plus != nullptr && plus[1] == '\0') {
                *plus = '\0';
                lookupLen = plus - cluster;
            } else if (plus != nullptr) {
                char *stop = nullptr;
                errno = 0;
                (void)std::strtol(plus, &stop, 10);
                if (clusterPart.size() > 2 && stop != plus && *stop == '\0') {
                    lookupLen = plus - cluster;
                } else if (clusterPart.size() > 1) {
                    logMessage(LOG_ERR,
                               "%s: File %s%s at line %d: Cluster <%.*s> is specified with bad "
                               "cluster preference expression; ignored",
                               fname, file, section, lineNum, cpLen, clusterPart.data());
                    zjqerrno = ZJQE_ERROR_98;
                    std::free(cluster);
                    return true;
                }
            }
        }
        const std::string_view written(cluster);
        const char saved = cluster[lookupLen];
        cluster[lookupLen] = '\0';
        const char *known = findCluster(cluster);
        const char *local = known != nullptr ? qwz_getclustername() : nullptr;
        bool ok = true;
        if (known == nullptr) {
            if (lookupLen > 0 && cluster[lookupLen - 1] == '!')
                logMessage(LOG_ERR,
                           "%s:File %s %s at line %d: Remote cluster error <%.*s>, '!' is not "
                           "supported for cluster preference",
                           fname, file, section, lineNum, cpLen, clusterPart.data());
            else
                logMessage(LOG_ERR,
                           "%s:File %s %s at line %d: %.*s is not a recognized cluster name", fname,
                           file, section, lineNum, cpLen, clusterPart.data());
            zjqerrno = ZJQE_ERROR_98;
        } else if (local != nullptr && std::strcmp(local, known) == 0) {
            logMessage(LOG_ERR,
                       "%s:File %s %s at line %d: Not valid. %.*s is local cluster; ignored.",
                       fname, file, section, lineNum, cpLen, clusterPart.data());
            zjqerrno = ZJQE_ERROR_98;
        } else {
            char plain[REMOTE_QUEUE_WORD_MAX + 2];
            std::snprintf(plain, sizeof plain, "%.*s@%s", static_cast<int>(queue.size()),
                          queue.data(), cluster);
            if (listHoldsWord(list, plain)) {
                logMessage(LOG_ERR,
                           "%s: File %s %s at line %d: queue <%s> is multiply defined in "
                           "SNDJOBS_TO string. Ignored.",
                           fname, file, section, lineNum, plain);
                zjqerrno = ZJQE_ERROR_98;
            } else {
                cluster[lookupLen] = saved;
                ok = add(queue, written);
            }
        }
        std::free(cluster);
        return ok;
    });
    if (failed) {
        std::free(list);  // null when putIntoList freed it
        return nullptr;
    }
    if (list[0] == '\0') {
        logMessage(LOG_ERR, "%s:File %s %s at line %d: No valid remote queues <%s>", fname, file,
                   section, lineNum, text);
        std::free(list);
        return nullptr;
    }
    return list;
}

char *putIntoList(char *list, int *capacity, const char *name, const char *what) {
    if (list == nullptr)
        return nullptr;
    if (name == nullptr)
        return list;
    if (listHoldsWord(list, name)) {
        logMessage(LOG_ERR, "%s: %s is repeatedly specified %s; ignoring", "putIntoList", name,
                   what);
        return list;
    }
    std::size_t used = std::strlen(list);
    std::size_t need = used + std::strlen(name) + 2;
    if (need > static_cast<std::size_t>(*capacity > 0 ? *capacity : 0)) {
        std::size_t cap = *capacity > 0 ? static_cast<std::size_t>(*capacity) : 1;
        while (cap < need) cap *= 2;
        char *grown = cap <= 2147483647 ? static_cast<char *>(std::realloc(list, cap)) : nullptr;
        if (grown == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "putIntoList", "myrealloc",
                       static_cast<int>(cap > 2147483647 ? 2147483647 : cap));
            std::free(list);
            zjqerrno = ZJQE_NO_MEM;
            return nullptr;
        }
        list = grown;
        *capacity = static_cast<int>(cap);
    }
    std::memcpy(list + used, name, need - used - 2);
    list[need - 2] = ' ';
    list[need - 1] = '\0';
    return list;
}

float *getModelFactor(const char *name, qwzInfo *info) {
    if (name == nullptr || info == nullptr)
        return nullptr;
    for (int i = 0; i < info->nModels && i < MAX_HOST_MODELS; i++)
        if (std::strcmp(info->hostModels[i], name) == 0)
            return &info->cpuFactor[i];
    return nullptr;
}

float *getHostFactor(const char *name) {
    if (name == nullptr || readerHostsConf == nullptr || readerHostsConf->numHosts <= 0 ||
        readerHostsConf->hosts == nullptr)
        return nullptr;
    char official[256];
    if (ns_getHostNameByName_(name, official, sizeof official) == nullptr)
        return nullptr;
    for (int i = 0; i < readerHostsConf->numHosts; i++)
        if (equalHostName_(readerHostsConf->hosts[i].host, official))
            return &readerHostsConf->hosts[i].cpuFactor;
    return nullptr;
}

// ---- The keyword blocks ----

bool queueDefaultHostSpec(QueueSection &s) {
    if (!queueSet(s, QK_DEFAULT_HOST_SPEC))
        return true;
    const char *value = queueValue(s, QK_DEFAULT_HOST_SPEC);
    if (s.options != 0 && getModelFactor(value, s.info) == nullptr &&
        getHostFactor(value) == nullptr) {
        queueLog(s, LOG_ERR, "Invalid value <%s> for %s; ignored", value, "DEFAULT_HOST_SPEC");
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    return copyListValue(&s.q->defaultHostSpec, value);
}

namespace {

// The user list of USERS or FWD_USERS into *member.
bool queueUserList(QueueSection &s, QueueKeyIndex key, char **member) {
    char *list = parseUConfig(queueValue(s, key), s.fileName, s.lineNum, s.options);
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Queues", "parseUConfig");
        return false;
    }
    std::free(*member);
    *member = list;
    return true;
}

// The hosts of HOSTS are refused: false when the queue is dropped (no
// CPU_REQ given).
bool queueNoValidHosts(QueueSection &s) {
    queueLog(s, LOG_ERR,
             "No valid hosts or host group specified in HOSTS for <%s>; ignoring the queue",
             s.q->queue);
    zjqerrno = ZJQE_ERROR_98;
    return queueGiven(s, QK_CPU_REQ);
}

// The "~" exclusions of HOSTS resolved into the hosts that remain (none
// when every host is excluded and CPU_REQ is given), which replace the
// table's HOSTS value for the later steps and blocks.  False when the queue
// is dropped.
bool queueResolveExclusions(QueueSection &s) {
    const int line = *s.lineNum;
    char *value = queueValue(s, QK_HOSTS);
    bool refused = false;
    eachListWord(value, [&](std::string_view w) {
        if (w[0] == '~')
            w.remove_prefix(1);
        char word[512];
        if (w.empty() || w.size() >= sizeof word)
            return true;
        std::memcpy(word, w.data(), w.size());
        word[w.size()] = '\0';
        if (isHostName(word) != 0)
            return true;
        const groupInfoRec *group = findHostGrp(word);
        if (group == nullptr || (group->options & CU_GROUP_HAS_PATTERN) == 0)
            return true;
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: not operator (~) cannot be used with group <%s> which "
                   "defines regular expression; ignoring the queue",
                   "do_Queues", s.fileName, line, word);
        refused = true;
        return false;
    });
    if (refused) {
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (!copyListValue(&s.q->hostsAsWritten, value))
        return false;
    logMessage(LOG_DEBUG, "resolveBatchNegHosts: for do_Queues the string is '%s'", value);
    char *hosts = nullptr;
    const int rc = resolveBatchNegHosts(value, &hosts, 1, &s.q->hostsAsWritten);
    if (rc == -1) {
        // Memory ran out: the read ends like every other allocation failure.
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Queues", "resolveBatchNegHosts");
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    if (rc < 0) {
        if (rc == -3)
            logMessage(LOG_WARNING, "%s: '%s' The result is that all the hosts are to be excluded.",
                       "do_Queues", value);
        if (!queueNoValidHosts(s))
            return false;
        hosts = strdup("none");
        if (hosts == nullptr)
            return queueMemFail("malloc", 5);
    } else if (rc > 0) {
        logMessage(LOG_DEBUG,
                   "resolveBatchNegHosts: for do_Queues the string is replaced with '%s'", hosts);
    } else {
        logMessage(
            LOG_WARNING,
            "%s: File %s at line %d: there are no hosts found to exclude, replaced with '%s'",
            "do_Queues", s.fileName, line, hosts);
    }
    std::free(s.keys[s.numIndx + QK_HOSTS].value);
    s.keys[s.numIndx + QK_HOSTS].value = hosts;
    return true;
}

bool queueHosts(QueueSection &s) {
    const int line = *s.lineNum;
    const char *value = queueValue(s, QK_HOSTS);
    if (std::strcmp(value, "none") == 0) {
        if (saysYes(queueValue(s, QK_DATA_TRANSFER))) {
            logMessage(LOG_ERR,
                       "%s: File %s in section Queue at line %d: You cannot specify \"HOSTS = "
                       "none\" in a data transfer queue. Queue ignored.",
                       "do_Queues", s.fileName, line);
            zjqerrno = ZJQE_ERROR_98;
            return false;
        }
        if (!queueGiven(s, QK_SNDJOBS_TO)) {
            logMessage(LOG_ERR,
                       "%s: File %s in section Queue at line %d: \"none\" specified but the queue "
                       "does not have any SNDJOBS_TO specification, queue ignored",
                       "do_Queues", s.fileName, line);
            zjqerrno = ZJQE_ERROR_98;
            return false;
        }
    }
    if (std::strchr(value, '~') != nullptr && (s.options & 0x8) == 0) {
        if (!queueResolveExclusions(s))
            return false;
        value = queueValue(s, QK_HOSTS);
    }
    bool failed = false;
    char *hosts = queueListGroups(value, s.fileName, line, " in section Queue ending",
                                  GROUP_LIST_QUEUE_HOSTS, s.options, &s.q->hostsAsWritten, &failed);
    if (failed) {
        // Memory ran out: a queue without its host list would run anywhere,
        // so the read ends here.
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "do_Queues", "parseGroups");
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    if (hosts == nullptr) {
        if (!queueNoValidHosts(s))
            return false;
        hosts = strdup("none");
        if (hosts == nullptr)
            return queueMemFail("malloc", 5);
    }
    std::free(s.q->hostList);
    s.q->hostList = hosts;
    return true;
}

// FWD_USERS cannot stay without SNDJOBS_TO.
void queueDropFwdUsers(QueueSection &s) {
    if (!queueGiven(s, QK_FWD_USERS))
        return;
    std::free(s.q->fwdUsers);
    s.q->fwdUsers = nullptr;
    logMessage(LOG_ERR,
               "%s: file %s line %d \"FWD_USERS\" specified but the queue does not have any "
               "SNDJOBS_TO specification: ignored %s parameter for queue <%s>",
               "do_Queues", s.fileName, *s.lineNum, "FWD_USERS", s.q->queue);
}

bool queueSendTo(QueueSection &s) {
    const char *value = queueValue(s, QK_SNDJOBS_TO);
    if (s.options == 0)
        return copyListValue(&s.q->sndJobsTo, value);
    const int line = *s.lineNum;
    if (hasRemoteMember(s.q->hostList) != 0 || hasAllRemoteWord(s.q->hostList) != 0 ||
        hasGroupWithAllRemote(s.q->hostList) != 0) {
        logMessage(LOG_ERR,
                   "%s: file %s line %d HOSTS specifies remote hosts: ignored %s parameter for "
                   "queue <%s>.",
                   "do_Queues", s.fileName, line, "SNDJOBS_TO", s.q->queue);
        queueDropFwdUsers(s);
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    char *list =
        parseRemoteQ(s.q, value, s.fileName, line, " in section Queue ending", s.options, 1);
    if (list != nullptr) {
        std::free(s.q->sndJobsTo);
        s.q->sndJobsTo = list;
        return true;
    }
    if (zjqerrno == ZJQE_NO_MEM) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "do_Queues", "parseRemoteQ", value);
        return false;
    }
    if (s.q->hostList != nullptr && std::strcmp(s.q->hostList, "none") == 0) {
        logMessage(LOG_ERR,
                   "%s: File %s in section Queue at line %d: \"none\" specified but the queue does "
                   "not have any SNDJOBS_TO specification, queue ignored",
                   "do_Queues", s.fileName, line);
        zjqerrno = ZJQE_ERROR_98;
        return false;
    }
    if (zjqerrno != ZJQE_ERROR_98)
        logMessage(LOG_ERR,
                   "%s: No valid remote queues specified in SNDJOBS_TO <%s> for queue <%s>; "
                   "ignored.",
                   "do_Queues", value, s.q->queue);
    queueDropFwdUsers(s);
    zjqerrno = ZJQE_ERROR_98;
    return true;
}

bool queueReceiveFrom(QueueSection &s) {
    const char *value = queueValue(s, QK_RCVJOBS_FROM);
    if (s.options == 0)
        return copyListValue(&s.q->rcvJobsFrom, value);
    const int line = *s.lineNum;
    const char *hosts = queueValue(s, QK_HOSTS);
    if (hosts != nullptr && std::strstr(hosts, "none") != nullptr) {
        logMessage(LOG_ERR,
                   "%s: file %s line %d queue %s does not have any local host attempts to receive "
                   "jobs from remote cluster <%s>; RCVJOBS_FROM specification ignored",
                   "do_Queues", s.fileName, line, s.q->queue, value);
        zjqerrno = ZJQE_ERROR_98;
        return true;
    }
    char *list =
        parseRemoteQ(s.q, value, s.fileName, line, " in section Queue ending", s.options, 0);
    if (list != nullptr) {
        std::free(s.q->rcvJobsFrom);
        s.q->rcvJobsFrom = list;
        return true;
    }
    if (zjqerrno == ZJQE_NO_MEM) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", "do_Queues", "parseRemoteQ", value);
        return false;
    }
    if (zjqerrno != ZJQE_ERROR_98)
        logMessage(LOG_ERR,
                   "%s: No valid remote clusters specified in RCVJOBS_FROM <%s> for queue <%s>; "
                   "ignored.",
                   "do_Queues", value, s.q->queue);
    zjqerrno = ZJQE_ERROR_98;
    return true;
}

}  // namespace

bool queueUserHostLists(QueueSection &s) {
    if (queueGiven(s, QK_USERS) && !queueUserList(s, QK_USERS, &s.q->userList))
        return false;
    if (queueGiven(s, QK_FWD_USERS)) {
        if (!queueGiven(s, QK_SNDJOBS_TO)) {
            logMessage(LOG_ERR,
                       "%s: File %s in section Queue at line %d: \"FWD_USERS\" specified but the "
                       "queue does not have any SNDJOBS_TO specification, queue ignored",
                       "do_Queues", s.fileName, *s.lineNum);
            zjqerrno = ZJQE_ERROR_98;
            return false;
        }
        if (!queueUserList(s, QK_FWD_USERS, &s.q->fwdUsers))
            return false;
    }
    return !queueGiven(s, QK_HOSTS) || queueHosts(s);
}

bool queueRemoteQueues(QueueSection &s) {
    if (queueGiven(s, QK_SNDJOBS_TO) && !queueSendTo(s))
        return false;
    return !queueGiven(s, QK_RCVJOBS_FROM) || queueReceiveFrom(s);
}

bool queueAdministrators(QueueSection &s) {
    return !queueSet(s, QK_ADMINISTRATORS) ||
           copyListValue(&s.q->admins, queueValue(s, QK_ADMINISTRATORS));
}
