// Readers of the shared file and of a cluster file: records, section
// dispatch and the checks made when a file ends.
#include "baselib/conf/shared_file.h"

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/conf/cluster_admin.h"
#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/resource_map.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_include.h"
#include "baselib/conf/shared_sections.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

qwzInfo qwzInfoRec;
sharedConf *sharedConfRec = nullptr;
clusterConfInfo clusterConfInfoRec;
clusterConf *clusterConfRec = nullptr;

namespace {

// Windows error of a file server that accepts no new connections.
constexpr std::uint32_t SHARED_FILE_ERROR_REQ_NOT_ACCEP = 71;

// Closes a FILE at the end of a scope.
struct FileCloser {
    void operator()(FILE *fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void emptySharedConf(sharedConf *conf) {
    for (int i = 0; i < conf->numClusters; ++i) {
        if (conf->clusterNames)
            std::free(conf->clusterNames[i]);
        if (conf->servers)
            std::free(conf->servers[i]);
    }
    std::free(conf->clusterNames);
    std::free(conf->servers);
    conf->clusterNames = nullptr;
    conf->servers = nullptr;
    conf->numClusters = 0;
}

void emptyQwzInfo() {
    freeResTable();
    qwzInfoRec.nTypes = 0;
    qwzInfoRec.nModels = 0;
}

void freeSharedResource(sharedResource *res) {
    std::free(res->resourceName);
    res->resourceName = nullptr;
    for (int i = 0; res->instances && i < res->nInstances; ++i) {
        resourceInstance *inst = &res->instances[i];
        std::free(inst->value);
        for (int h = 0; inst->hostList && h < inst->nHosts; ++h) std::free(inst->hostList[h]);
        std::free(inst->hostList);
    }
    std::free(res->instances);
    res->instances = nullptr;
    res->nInstances = 0;
}

void emptyClusterConf(clusterConf *conf) {
    for (int i = 0; conf->hosts && i < conf->numHosts; ++i) freeHostEntry(&conf->hosts[i]);
    std::free(conf->hosts);
    conf->hosts = nullptr;
    conf->numHosts = 0;
    for (int i = 0; conf->shareRes && i < conf->numShareRes; ++i)
        freeSharedResource(&conf->shareRes[i]);
    std::free(conf->shareRes);
    conf->shareRes = nullptr;
    conf->numShareRes = 0;
}

// Allocates a zeroed record the first time; false (logged, qwzerrno set)
// when memory runs out.
template <typename T>
bool ensureRecord(T **rec, const char *fn) {
    if (*rec == nullptr) {
        *rec = static_cast<T *>(std::calloc(1, sizeof(T)));
        if (*rec == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
            qwzerrno = QWZE_MALLOC;
            return false;
        }
    }
    return true;
}

void resetClusterConfInfo() {
    freeClusterConfInfo(&clusterConfInfoRec);
    initClusterConfInfo(&clusterConfInfoRec);
}

// ---- Shared file ----

// The four sections whose absence the shared-file reader reports.
struct SharedSeen {
    int hostModels = 0;
    int resources = 0;
    int clusters = 0;
    int hostTypes = 0;
};

}  // namespace

sharedConf *qwz_readshared(const char *path) {
    const char *fn = "qwz_readshared";
    qwzerrno = QWZE_NO_ERR;
    if (path == nullptr) {
        logMessage(LOG_ERR, "%s: filename is NULL", fn);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }
    emptyQwzInfo();
    if (!ensureRecord(&sharedConfRec, fn))
        return nullptr;
    emptySharedConf(sharedConfRec);
    sharedConfRec->qwzinfo = &qwzInfoRec;
    if (initResTable() < 0) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }

    FilePtr fp(std::fopen(path, "r"));
    if (!fp) {
        int err = errno;
        if (win::winErrorFromErrno(err) == SHARED_FILE_ERROR_REQ_NOT_ACCEP) {
            qwzerrno = QWZE_NO_NETWORK;
            return nullptr;
        }
        logMessage(LOG_ERR, "%s: Can't open configuration file <%s>.", fn, path);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }

    SharedSeen seen;
    int lineNum = 0;
    int sectionSeen = 0;
    int warning = 0;
    char *rest;
    while ((rest = getBeginLineFilterInclude(fp.get(), &lineNum, &sectionSeen, path, 0,
                                             &warning)) != nullptr) {
        if (sectionSeen != 1) {
            // An #include line before the first section.
            char *cursor = rest;
            getNextWord(&cursor);
            std::string text(cursor);
            readSharedInclude(nullptr, &lineNum, path, text.c_str(), &seen.hostModels,
                              &seen.resources, &seen.clusters, &seen.hostTypes);
            continue;
        }
        char *word = getNextWord(&rest);
        if (word == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d): Section name expected after Begin; ignoring section",
                       fn, path, lineNum);
            doSkipSection(fp.get(), &lineNum, path, "unknown");
            continue;
        }
        std::string section(word);
        dispatchSharedSection(fp.get(), &lineNum, path, 0, section.c_str(), fn, &seen.hostModels,
                              &seen.resources, &seen.clusters, &seen.hostTypes);
    }
    fp.reset();

    if (!seen.hostModels)
        logMessage(LOG_ERR, "%s: HostModel section missing or invalid", path);
    if (!seen.resources)
        logMessage(LOG_ERR, "%s: Resource section missing or invalid", path);
    if (!seen.hostTypes)
        logMessage(LOG_ERR, "%s: HostType section missing or invalid", path);
    if (!seen.clusters)
        logMessage(LOG_ERR, "%s: Cluster section missing or invalid", path);

    qwz_addBuiltInExtRes();
    return sharedConfRec;
}

// ---- Cluster file ----

clusterConf *qwz_readcluster(const char *path, qwzInfo *info) {
    return qwz_readcluster_ex(path, info, 1);
}

namespace {

// A private copy of the caller's shared information whose resource table
// lists the dynamic resources first.
struct InfoCopy {
    std::unique_ptr<qwzInfo> info;
    ~InfoCopy() {
        if (info)
            std::free(info->resTable);
    }
};

bool makeInfoCopy(const qwzInfo *src, InfoCopy *copy) {
    copy->info.reset(new (std::nothrow) qwzInfo(*src));
    if (!copy->info)
        return false;
    qwzInfo *dst = copy->info.get();
    dst->resTable = nullptr;
    int n = src->nRes > 0 && src->resTable ? src->nRes : 0;
    dst->nRes = n;
    auto *table = static_cast<resourceEntry *>(
        std::malloc(sizeof(resourceEntry) * static_cast<size_t>(n > 0 ? n : 1)));
    if (table == nullptr)
        return false;
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (src->resTable[i].flags & RESF_DYNAMIC)
            table[k++] = src->resTable[i];
    for (int i = 0; i < n; ++i)
        if (!(src->resTable[i].flags & RESF_DYNAMIC))
            table[k++] = src->resTable[i];
    dst->resTable = table;
    return true;
}

// What the cluster-file reader has met so far.
struct ClusterState {
    int managerSections = 0;
    int adminSections = 0;
    bool adminOk = false;
    bool failed = false;
};

void dispatchCluster(FILE *fp, int *lineNum, const char *path, const char *section,
                     int requireAdmins, qwzInfo *info, ClusterState *st) {
    const char *fn = "qwz_readcluster";
    bool manager = strcasecmp(section, "clustermanager") == 0;
    if (manager || strcasecmp(section, "clusteradmins") == 0) {
        int &count = manager ? st->managerSections : st->adminSections;
        if (++count > 1) {
            logMessage(LOG_ERR, "%s: %s(%d): More than one %s section defined; ignored.", fn, path,
                       *lineNum, section);
            doSkipSection(fp, lineNum, path, section);
            return;
        }
        if (do_Manager(fp, path, lineNum, manager ? "clustermanager" : "clusteradmins",
                       requireAdmins)) {
            st->adminOk = true;
        } else if (!st->adminOk) {
            st->failed = true;
        }
    } else if (strcasecmp(section, "parameters") == 0) {
        if (!do_Clparams(fp, path, lineNum))
            st->failed = true;
    } else if (strcasecmp(section, "remoteclusters") == 0) {
        doSkipSection(fp, lineNum, path, section);
    } else if (strcasecmp(section, "host") == 0) {
        if (!do_Hosts(fp, path, lineNum, info))
            st->failed = true;
    } else if (strcasecmp(section, "resourcemap") == 0) {
        if (doResourceMap(fp, path, lineNum) < 0)
            st->failed = true;
    } else {
        logMessage(LOG_ERR, "%s %s(%d): Invalid section name %s, ignoring section", fn, path,
                   *lineNum, section);
        doSkipSection(fp, lineNum, path, section);
    }
}

}  // namespace

clusterConf *qwz_readcluster_ex(const char *path, qwzInfo *info, int requireAdmins) {
    const char *fn = "qwz_readcluster";
    qwzerrno = QWZE_NO_ERR;
    if (path == nullptr) {
        logMessage(LOG_ERR, "%s: filename is NULL", fn);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }
    if (info == nullptr) {
        logMessage(LOG_ERR, "%s: ZQV information is NULL", fn);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }
    if (!ensureRecord(&clusterConfRec, fn))
        return nullptr;
    emptyClusterConf(clusterConfRec);
    clusterConfRec->clinfo = &clusterConfInfoRec;
    resetClusterConfInfo();

    InfoCopy copy;
    if (!makeInfoCopy(info, &copy)) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }

    FilePtr fp(std::fopen(path, "r"));
    if (!fp) {
        int err = errno;
        if (win::winErrorFromErrno(err) == SHARED_FILE_ERROR_REQ_NOT_ACCEP) {
            logMessage(LOG_INFO, "%s: %s(%s) failed.", "qwz_readcluster_ex", "fopen", path);
            qwzerrno = QWZE_NO_NETWORK;
            return nullptr;
        }
        if (logClassMask & LC_EXEC)
            logMessage(LOG_DEBUG, "%s: %s(%s) failed.", fn, "fopen", path);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }

    ClusterState st;
    int lineNum = 0;
    char *rest;
    while ((rest = getBeginLine(fp.get(), &lineNum)) != nullptr) {
        char *word = getNextWord(&rest);
        if (word == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d): Keyword expected after Begin. Ignoring section",
                       "qwz_readclusterfname", path, lineNum);
            doSkipSection(fp.get(), &lineNum, path, "unknown");
            continue;
        }
        std::string section(word);
        dispatchCluster(fp.get(), &lineNum, path, section.c_str(), requireAdmins, copy.info.get(),
                        &st);
    }
    fp.reset();

    if (requireAdmins && !st.adminOk) {
        logMessage(LOG_ERR, "%s: %s(%d): ClusterAdmins section missing or not valid", fn, path,
                   lineNum);
        if (qwzerrno == QWZE_NO_ERR)
            qwzerrno = QWZE_CONF_SYNTAX;
        return nullptr;
    }
    if (clusterConfRec->numHosts == 0) {
        logMessage(LOG_ERR, "%s: %s(%d): No hosts configured.", fn, path, lineNum);
        return clusterConfRec;
    }
    if (st.failed) {
        if (qwzerrno == QWZE_NO_ERR)
            qwzerrno = QWZE_CONF_SYNTAX;
        return nullptr;
    }
    qwz_addBuiltInExtResourceMap();
    return clusterConfRec;
}
