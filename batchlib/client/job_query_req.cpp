// The job-query condition checks and the request helpers: extension pairs,
// host normalisation, the condition text and the classic request's size.
#include "batchlib/client/job_query_req.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_info.h"
#include "baselib/conf/conf_line.h"
#include "baselib/hostnames/host_cache.h"
#include "batchlib/client/host_lists.h"
#include "batchlib/codec/msg_size.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Longest value appendQueryCondText takes.
constexpr std::size_t COND_VALUE_MAX = 4900;
// Host-information option that asks for one named host only.
constexpr int HOSTINFO_OPT_NAMED = 32;
// Size of the host cache's answer buffer.
constexpr int OFFICIAL_NAME_BUF = 1025;
// An unknown host name this long or longer is refused.
constexpr std::size_t UNKNOWN_HOST_MAX = 62;

std::size_t textLen(const char *s) {
    return s != nullptr ? std::strlen(s) : 0;
}

// A value that would close its " key=(value) " pair of the condition text
// early and add conditions of its own.
bool hasParen(const char *s) {
    return s != nullptr && std::strpbrk(s, "()") != nullptr;
}

// The string estimate of the request size: length plus 1, rounded down to a
// multiple of 4.
int sizeCost(const char *s) {
    return static_cast<int>((textLen(s) + 1) / 4 * 4);
}

}  // namespace

int checkJobQueryReq(const jobQueryCond *cond) {
    if (cond == nullptr)
        return ZJQE_BAD_ARG;
    for (int i = 0; cond->srcClusterNames != nullptr && i < cond->numJobIds; i++)
        if (textLen(cond->srcClusterNames[i]) > JQ_CLUSTER_NAME_MAX ||
            hasParen(cond->srcClusterNames[i]))
            return ZJQE_BAD_CLUSTER;
    if (textLen(cond->user) > JQ_USER_MAX || hasParen(cond->user))
        return 16;  // Unknown user
    if (textLen(cond->jobName) > JQ_JOB_NAME_MAX)
        return 42;  // Bad job name
    if (textLen(cond->queue) > JQ_QUEUE_MAX)
        return ZJQE_BAD_QUEUE;
    if (textLen(cond->appProfile) > JQ_APP_PROFILE_MAX)
        return 255;  // Application profile name is too long
    for (const char *s : {cond->jobGroup, cond->project, cond->licenseProject, cond->serviceClass})
        if (textLen(s) > JQ_GROUP_TEXT_MAX)
            return ZJQE_BAD_ARG;
    if (textLen(cond->jobDescription) > JQ_GROUP_TEXT_MAX)
        return ZJQE_DESC_TOO_LONG;
    return 0;
}

void addIdValuePairIfSet(idValueList **ext, unsigned id, const char *value) {
    if (ext != nullptr && value != nullptr)
        addIdValuePair(ext, id, value);
}

int expandQueryHosts(const char *hosts, int limit, std::vector<std::string> *names) {
    names->clear();
    std::string copy = hosts != nullptr ? hosts : "";
    char *cursor = copy.data();
    const char *word;
    // Every word's names are appended to one list, which is the caller's to
    // free once the names are taken; a failure has freed it already.
    int count = 0;
    char **list = nullptr;
    while ((word = getNextWordBracket(&cursor)) != nullptr) {
        int error = 0;
        list = expandCondensedHosts(word, &count, limit, &error);
        if (list == nullptr)
            return -1;  // zjqerrno holds the expansion's error
    }
    for (int i = 0; list != nullptr && i < count; i++) {
        if (list[i] != nullptr)
            names->emplace_back(list[i]);
        free(list[i]);
    }
    free(list);
    return 0;
}

int normaliseHostNames(std::vector<std::string> *names, int *options, std::string *cluster,
                       std::string *text) {
    cluster->clear();
    text->clear();
    for (const std::string &name : *names) {
        if (qwz_isknowncluster(name.c_str()) == 1) {
            *cluster = name;
            return 0;
        }
    }
    for (std::string &name : *names) {
        if (options != nullptr)
            *options &= ~JQ_OPT_HOST_NORMALISE_CLEAR;
        if (name.find('@') == std::string::npos) {
            char official[OFFICIAL_NAME_BUF] = "";
            if (ns_getHostNameByName_(name.c_str(), official, sizeof official) != nullptr) {
                char *one[] = {official};
                int count = 0;
                if (qwz_gethostinfo("-", &count, one, 1, HOSTINFO_OPT_NAMED) != nullptr)
                    name = official;
            } else if (name.size() > UNKNOWN_HOST_MAX) {
                zjqerrno = ZJQE_BAD_HOST;
                return -1;
            }
        }
        *text += name;
        *text += ' ';
    }
    return 0;
}

namespace {

void normaliseHosts(const char *hosts, char **clusterName, int *options, char **hostText) {
    if (hosts == nullptr || clusterName == nullptr || hostText == nullptr ||
        *clusterName != nullptr || *hostText != nullptr)
        return;
    std::vector<std::string> names;
    if (expandQueryHosts(hosts, JQ_MAX_QUERY_HOSTS, &names) != 0)
        return;
    std::string cluster, text;
    if (normaliseHostNames(&names, options, &cluster, &text) != 0)
        return;
    char *newText = strdup(text.c_str());
    char *newCluster = cluster.empty() ? nullptr : strdup(cluster.c_str());
    if (newText == nullptr || (!cluster.empty() && newCluster == nullptr)) {
        free(newText);
        free(newCluster);
        zjqerrno = ZJQE_SYS_CALL;
        return;
    }
    *hostText = newText;
    *clusterName = newCluster;
}

}  // namespace

void normaliseQueryHosts(const char *hosts, char **clusterName, int *options, char **hostText) {
    try {
        normaliseHosts(hosts, clusterName, options, hostText);
    } catch (...) {
        zjqerrno = ZJQE_SYS_CALL;  // no memory for the names
    }
}

char *buildQueryHostText(const char *hosts, char **clusterName, int options) {
    if (hosts == nullptr)
        return nullptr;
    char *text = nullptr;
    normaliseQueryHosts(hosts, clusterName, &options, &text);
    return text != nullptr ? text : strdup(hosts);
}

int appendQueryCondText(char **text, const char *key, const char *value, int *size, int *space) {
    if (key == nullptr || value == nullptr)
        return 1;
    if (text == nullptr || *text == nullptr || size == nullptr || space == nullptr || *space < 0 ||
        std::strlen(value) > COND_VALUE_MAX || hasParen(value))
        return 0;
    const int len = std::snprintf(nullptr, 0, " %s=(%s) ", key, value);
    if (len < 0)
        return 0;
    int grow = *space < len ? len : 0;
    // The pair and its terminator must fit whatever the caller's count of
    // free space says.
    const int used = static_cast<int>(std::strlen(*text));
    if (used + len + 1 > *size + grow)
        grow = used + len + 1 - *size;
    if (grow > 0) {
        char *bigger = static_cast<char *>(realloc(*text, static_cast<std::size_t>(*size + grow)));
        if (bigger == nullptr)
            return 0;
        *text = bigger;
        *size += grow;
        *space += grow;
    }
    std::snprintf(*text + used, static_cast<std::size_t>(*size - used), " %s=(%s) ", key, value);
    *space -= len;
    return 1;
}

int jobQueryReqSize(const jobQueryReq *req) {
    if (req == nullptr)
        return 0;
    int size = 1260;
    for (const char *s : {req->userName, req->jobName, req->queue, req->hosts, req->application,
                          req->jobDescription, req->jobGroup, req->projectName, req->licenseProject,
                          req->serviceClass})
        size += sizeCost(s);
    size += xdrsize_idValueList(req->extValues);
    if (req->extValues != nullptr) {
        size += 4;
        for (int i = 0; i < req->extValues->count; i++)
            size +=
                sizeCost(req->extValues->values != nullptr ? req->extValues->values[i] : nullptr) +
                16;
    }
    return size;
}

void initJobInfoQueryReq(jobInfoQueryReq *req) {
    if (req == nullptr)
        return;
    req->numFields = 0;
    req->fields = nullptr;
    req->queryText = nullptr;
    req->extValues = nullptr;
}

int freeJobQueryReq(jobInfoQueryReq *req) {
    if (req == nullptr)
        return 0;
    free(req->queryText);
    req->queryText = nullptr;
    free(req->fields);
    req->fields = nullptr;
    req->numFields = 0;
    freeIdValueList(&req->extValues);
    return 0;
}
