// Administrator and Parameters sections of a cluster file, the cluster
// information record, and the search for the local host's cluster.
#include "baselib/conf/cluster_admin.h"

#include <grp.h>
#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/conf/cluster_host.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/params.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/identity.h"
#include "winlib/posix.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

namespace {

// Windows error of a file server that accepts no new connections.
constexpr std::uint32_t ERROR_REQ_NOT_ACCEP = 71;

// The candidate list of getAdmins and its capacity.
adminList candidateList{};
int candidateCapacity = 0;
bool candidatesMade = false;

// The administrator section that last set the administrators.
std::string lastAdminSection;

bool systemGroupLookup(const char *group, std::vector<std::string> *members) {
    struct group gr {};
    struct group *found = nullptr;
    std::vector<char> buf(16384);
    while (getgrnam_r(group, &gr, buf.data(), buf.size(), &found) == ERANGE &&
           buf.size() < (1u << 22))
        buf.resize(buf.size() * 2);
    if (!found)
        return false;
    for (char **m = found->gr_mem; m && *m; ++m) members->emplace_back(*m);
    return true;
}

adminGroupLookupFn groupLookup = systemGroupLookup;

void freeCandidates() {
    for (int i = 0; candidateList.names && i < candidateList.count; ++i)
        std::free(candidateList.names[i]);
    std::free(candidateList.names);
    std::free(candidateList.uids);
    std::free(candidateList.gids);
    candidateList = adminList{};
    candidateCapacity = 0;
}

struct FileCloser {
    void operator()(FILE *fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

}  // namespace

adminGroupLookupFn setAdminGroupLookup(adminGroupLookupFn fn) {
    adminGroupLookupFn old = groupLookup;
    groupLookup = fn ? fn : systemGroupLookup;
    return old;
}

const char *getLastAdminSection() {
    return lastAdminSection.c_str();
}

void initClusterConfInfo(clusterConfInfo *ci) {
    if (ci)
        std::memset(ci, 0, sizeof *ci);
}

void freeClusterConfInfo(clusterConfInfo *ci) {
    if (!ci)
        return;
    for (int i = 0; ci->resNames && i < ci->nResNames; ++i) std::free(ci->resNames[i]);
    for (int i = 0; ci->hostTypes && i < ci->nTypes; ++i) std::free(ci->hostTypes[i]);
    for (int i = 0; ci->hostModels && i < ci->nModels; ++i) std::free(ci->hostModels[i]);
    for (int i = 0; ci->admins && i < ci->numAdmins; ++i) std::free(ci->admins[i]);
    std::free(ci->admins);
    std::free(ci->adminIds);
    ci->admins = nullptr;
    ci->adminIds = nullptr;
    ci->numAdmins = 0;
}

adminList *getAdmins(const char *value, int checkUsers) {
    static const char fn[] = "getAdmins";
    if (candidatesMade)
        freeCandidates();
    candidatesMade = true;
    std::vector<std::string> words;
    {
        std::string text(value ? value : "");
        char *cursor = text.data();
        char *w;
        while ((w = getNextWord(&cursor)) != nullptr) words.emplace_back(w);
    }
    if (words.empty())
        return &candidateList;
    size_t n = words.size();
    candidateList.uids = static_cast<int *>(std::malloc(n * sizeof(int)));
    candidateList.gids = static_cast<int *>(std::malloc(n * sizeof(int)));
    candidateList.names = static_cast<char **>(std::malloc(n * sizeof(char *)));
    if (!candidateList.uids || !candidateList.gids || !candidateList.names) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
        freeCandidates();
        qwzerrno = QWZE_MALLOC;
        return &candidateList;
    }
    candidateCapacity = static_cast<int>(n);
    static const char context[] = "for ZQV administrator";
    for (const std::string &word : words) {
        std::vector<std::string> members;
        bool isGroup =
            checkUsers && !getpwnamRetry(word.c_str()) && groupLookup(word.c_str(), &members);
        bool failed = false;
        if (isGroup) {
            for (const std::string &m : members) {
                if (putInLists(m.c_str(), &candidateList, &candidateCapacity, context) < 0) {
                    failed = true;
                    break;
                }
            }
        } else {
            failed = putInLists(word.c_str(), &candidateList, &candidateCapacity, context) < 0;
        }
        if (failed) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
            freeCandidates();
            qwzerrno = QWZE_MALLOC;
            break;
        }
    }
    return &candidateList;
}

int setAdmins(adminList *candidates, int mode) {
    static const char fn[] = "setAdmins";
    clusterConfInfo *ci = &clusterConfInfoRec;
    struct Admin {
        std::string name;
        int uid;
    };
    std::vector<Admin> current, offered;
    for (int i = 0; ci->admins && i < ci->numAdmins; ++i)
        current.push_back({ci->admins[i], ci->adminIds ? ci->adminIds[i] : -1});
    for (int i = 0; candidates && candidates->names && i < candidates->count; ++i)
        offered.push_back({candidates->names[i], candidates->uids ? candidates->uids[i] : -1});

    const std::vector<Admin> *first = &offered, *second = nullptr;
    if (mode == 1) {
        first = &current;
        second = &offered;
    } else if (mode == 2) {
        second = &current;
    }
    std::vector<Admin> merged;
    for (size_t i = 0; i < first->size(); ++i) {
        const Admin &a = (*first)[i];
        if (a.name == "root") {
            if (i == 0) {
                logMessage(LOG_ERR, "%s: root can not be the primary administrator", fn);
                return -1;
            }
            logMessage(LOG_WARNING,
                       "%s: root is defined as an administrator. This is not recommended.", fn);
        }
        merged.push_back(a);
    }
    size_t firstCount = merged.size();
    for (size_t i = 0; second && i < second->size(); ++i) {
        bool dup = false;
        for (size_t k = 0; k < firstCount && !dup; ++k) dup = merged[k].name == (*second)[i].name;
        if (!dup)
            merged.push_back((*second)[i]);
    }

    size_t n = merged.size();
    auto **names = static_cast<char **>(std::calloc(n ? n : 1, sizeof(char *)));
    auto *ids = static_cast<int *>(std::malloc((n ? n : 1) * sizeof(int)));
    bool ok = names && ids;
    for (size_t i = 0; ok && i < n; ++i) {
        names[i] = strdup(merged[i].name.c_str());
        ids[i] = merged[i].uid;
        ok = names[i] != nullptr;
    }
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", fn, "malloc");
        for (size_t i = 0; names && i < n; ++i) std::free(names[i]);
        std::free(names);
        std::free(ids);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    for (int i = 0; ci->admins && i < ci->numAdmins; ++i) std::free(ci->admins[i]);
    std::free(ci->admins);
    std::free(ci->adminIds);
    ci->admins = names;
    ci->adminIds = ids;
    ci->numAdmins = static_cast<int>(n);
    return 0;
}

int getClusAdmins(const char *value, const char *path, int *lineNum, const char *section,
                  int checkUsers) {
    static const char fn[] = "getClusAdmins";
    const char *sect = section ? section : "";
    adminList *list = getAdmins(value, checkUsers);
    if (list->count <= 0) {
        logMessage(LOG_ERR, "%s: %s(%d): No valid user for section %s: %s", fn, path ? path : "",
                   lineNum ? *lineNum : 0, sect, value ? value : "");
        return -1;
    }
    int mode = 3;
    if (std::strcmp(sect, "clustermanager") == 0 && lastAdminSection == "clusteradmins")
        mode = 2;
    else if (std::strcmp(sect, "clusteradmins") == 0 && lastAdminSection == "clustermanager")
        mode = 1;
    if (mode != 3)
        lastAdminSection.clear();
    if (setAdmins(list, mode) < 0)
        return -1;
    lastAdminSection = sect;
    return 0;
}

bool do_Manager(FILE *fp, const char *path, int *lineNum, const char *section, int checkUsers) {
    static const char fn[] = "do_Manager";
    const char *file = path ? path : "";
    const char *sect = section ? section : "";
    char *line = getNextNonBlankLine(fp, lineNum, 1);
    if (!line) {
        logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, *lineNum, sect);
        return false;
    }
    if (isSectionEnd(line, file, lineNum, sect))
        return false;
    bool manager = std::strcmp(sect, "clustermanager") == 0;
    sectKey keys[] = {{manager ? "MANAGER" : "ADMINISTRATORS", nullptr, -1},
                      {nullptr, nullptr, -1}};
    struct ValueFree {
        sectKey *k;
        ~ValueFree() {
            std::free(k->value);
            k->value = nullptr;
        }
    } valueFree{&keys[0]};

    if (std::strchr(line, '=')) {
        if (readHvalues(keys, &line, fp, file, lineNum, 1, sect) < 0)
            return false;
    } else {
        if (!mapSectionKeys(keys, line, 1)) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): keyword line format error for section %s, ignoring section", fn,
                       file, *lineNum, sect);
            doSkipSection(fp, lineNum, file, sect);
            return false;
        }
        line = getNextNonBlankLine(fp, lineNum, 1);
        if (!line)
            return true;
        if (isSectionEnd(line, file, lineNum, sect))
            return false;
        if (readSectionValues(keys, line) < 0) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): values do not match keys for section %s, ignoring section", fn,
                       file, *lineNum, sect);
            doSkipSection(fp, lineNum, file, sect);
            return false;
        }
    }
    return getClusAdmins(keys[0].value, file, lineNum, sect, checkUsers) == 0;
}

bool do_Clparams(FILE *fp, const char *path, int *lineNum) {
    static const char fn[] = "do_Clparams";
    static const char sect[] = "parameters";
    const char *file = path ? path : "";
    char *line = getNextNonBlankLine(fp, lineNum, 1);
    if (!line) {
        logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, *lineNum, sect);
        return false;
    }
    if (isSectionEnd(line, file, lineNum, sect))
        return true;
    if (!std::strchr(line, '=')) {
        logMessage(LOG_ERR, "%s: %s(%d): vertical section not supported, ignoring section", fn,
                   file, *lineNum);
        doSkipSection(fp, lineNum, file, sect);
        return false;
    }
    sectKey keys[] = {{"EXINTERVAL", nullptr, -1},
                      {"XHXDARGS", nullptr, -1},
                      {"PROBE_TIMEOUT", nullptr, -1},
                      {"XHXD_POLL_INTERVAL", nullptr, -1},
                      {"HOST_INACTIVITY_LIMIT", nullptr, -1},
                      {"MASTER_INACTIVITY_LIMIT", nullptr, -1},
                      {"RETRY_LIMIT", nullptr, -1},
                      {"ADJUST_DURATION", nullptr, -1},
                      {"CLUSTER_CACHE_INTERVAL", nullptr, -1},
                      {"ZQV_XHXD_DEBUG", nullptr, -1},
                      {"ZQV_XHXD_BLOCKTIME", nullptr, -1},
                      {"ZQV_XHXD_RESTARTS", nullptr, -1},
                      {"ZQV_HOST_ADDR_RANGE", nullptr, -1},
                      {"XHXD_REPEAT_INTERVAL", nullptr, -1},
                      {"ZAN_XHXD_DEBUG", nullptr, -1},
                      {"ZAN_XHXD_BLOCKTIME", nullptr, -1},
                      {"ZAN_XHXD_RESTARTS", nullptr, -1},
                      {"ZAN_HOST_ADDR_RANGE", nullptr, -1},
                      {nullptr, nullptr, -1}};
    int rc = readHvalues(keys, &line, fp, file, lineNum, 0, sect);
    // The values are the load daemon's settings: checked, not kept.
    freeKeyValues(keys);
    return rc >= 0;
}

// The Host-section key table for this shared information; gives the index
// of the HOSTNAME key.
static int gmcHostKeys(qwzInfo *info, std::vector<sectKey> &keys) {
    int numIndx = info ? info->numIndx : NUM_BUILTIN_INDEX;
    if (numIndx < 0)
        numIndx = 0;
    keys.assign(static_cast<size_t>(numIndx + HOST_SECTION_EXTRA_KEYS), sectKey{});
    initHostSectionKeys(keys.data(), nullptr, numIndx, static_cast<int>(keys.size()), info);
    static const char *const extraNames[] = {"HOSTNAME",  "MODEL",  "TYPE",   "ND", "RESOURCES",
                                             "RUNWINDOW", "REXPRI", "SERVER", "R",  "S"};
    for (int i = 0; i < HOST_SECTION_EXTRA_KEYS - 1; ++i)
        keys[static_cast<size_t>(numIndx + i)].key = extraNames[i];
    keys.back().key = nullptr;
    return numIndx;
}

// Opens the cluster file of one cluster: the orchestration one under
// zanDir, else the one under ZQV_CONFDIR. Null when neither opens, logged.
static FilePtr gmcOpenClusterFile(const char *zanDir, const char *name, std::string &path) {
    static const char fn[] = "getmyclustername";
    FilePtr fp;
    if (zanDir) {
        path = std::string(zanDir) + "/zan.cluster." + name;
        fp.reset(std::fopen(path.c_str(), "r"));
    }
    if (!fp) {
        const char *confDir = baseParams[BP_ZQV_CONFDIR].value;
        path = std::string(confDir ? confDir : "") + "/zqv.cluster." + name;
        fp.reset(std::fopen(path.c_str(), "r"));
    }
    if (!fp) {
        if (win::winErrorFromErrno(errno) == ERROR_REQ_NOT_ACCEP) {
            logMessage(LOG_ERR,
                       "%s: Can't open file <%s>: the file server accepts no new "
                       "connections, ignored.",
                       fn, path.c_str());
            qwzerrno = QWZE_NO_NETWORK;
        } else {
            logMessage(LOG_ERR, "%s: Can't open file <%s>, ignored.", fn, path.c_str());
            qwzerrno = QWZE_NO_FILE;
        }
    }
    return fp;
}

// One file being searched for the local host.
struct gmcSearch {
    FILE *fp;
    const char *file;
    int lineNum;
    std::vector<sectKey> &keys;
    sectKey &hostKey;
    const std::string &myHost;
    char *cluster;  // the cluster of this file
    char *answer;   // the cluster found, from this file or an earlier one
};

// Reads the Host section whose Begin line was just read, up to its End
// line. Once the answer is known only a second definition of the local
// host is reported. False when the file ended inside the section.
static bool gmcHostSection(gmcSearch &s) {
    static const char fn[] = "getmyclustername";
    const char *file = s.file;
    char *line = getNextNonBlankLine(s.fp, &s.lineNum, 1);
    if (!line) {
        if (!s.answer)
            logMessage(LOG_ERR, "%s: %s(%d): Premature EOF in section %s", fn, file, s.lineNum,
                       "Host");
        return false;
    }
    if (isSectionEnd(line, file, &s.lineNum, "Host"))
        return true;
    if (std::strchr(line, '=')) {
        if (!s.answer)
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Horizontal %s section not implemented yet; "
                       "use vertical format; section ignored",
                       fn, file, s.lineNum, "Host");
        return true;
    }
    if (!mapSectionKeys(s.keys.data(), line, 0)) {
        if (!s.answer)
            logMessage(LOG_ERR,
                       "%s: %s(%d): keyword line format error for section Host, section "
                       "ignored",
                       fn, file, s.lineNum);
        return true;
    }
    if (s.hostKey.column < 0) {
        if (!s.answer)
            logMessage(LOG_ERR,
                       "%s: %s(%d): key HOSTNAME is missing in section host, section "
                       "ignored",
                       fn, file, s.lineNum);
        return true;
    }
    while ((line = getNextNonBlankLine(s.fp, &s.lineNum, 1)) != nullptr) {
        if (isSectionEnd(line, file, &s.lineNum, "Host"))
            break;
        if (readSectionValues(s.keys.data(), line) < 0) {
            if (!s.answer)
                logMessage(LOG_ERR,
                           "%s: %s(%d): values do not match keys for section Host, "
                           "section ignored",
                           fn, file, s.lineNum);
            break;
        }
        char official[1025];
        const char *hostText = s.hostKey.value ? s.hostKey.value : "";
        if (!ns_getHostNameByName_(hostText, official, sizeof official)) {
            if (!s.answer)
                logMessage(LOG_ERR, "%s: %s(%d): Invalid hostname %s in section host, host ignored",
                           fn, file, s.lineNum, hostText);
            continue;
        }
        if (strcasecmp(official, s.myHost.c_str()) != 0)
            continue;
        if (s.answer) {
            logMessage(LOG_ERR,
                       "%s: %s(%d): local host %s defined in more than one cluster file. "
                       "Previous definition was in zqv.cluster.%s, ignoring current "
                       "definition",
                       fn, file, s.lineNum, s.myHost.c_str(), s.answer);
            continue;
        }
        s.answer = s.cluster;
        if (logClassMask & LC_EXEC)
            logMessage(LOG_DEBUG, "%s: local host %s belongs to cluster %s", fn, s.myHost.c_str(),
                       s.answer);
        break;
    }
    freeKeyValues(s.keys.data());
    return line != nullptr;
}

// Goes from Begin line to Begin line through one open cluster file,
// reading its Host sections.
static void gmcSearchFile(gmcSearch &s) {
    static const char fn[] = "getmyclustername";
    char *rest;
    while ((rest = getBeginLine(s.fp, &s.lineNum)) != nullptr) {
        char *word = getNextWord(&rest);
        if (!word) {
            if (!s.answer)
                logMessage(LOG_ERR,
                           "%s: %s(%d): Section name expected after Begin; section ignored.", fn,
                           s.file, s.lineNum);
            continue;
        }
        if (strcasecmp(word, "host") != 0)
            continue;
        if (!gmcHostSection(s))
            break;
    }
    freeKeyValues(s.keys.data());
}

char *getmyclustername(char **names, int count, qwzInfo *info) {
    static const char fn[] = "getmyclustername";
    std::vector<sectKey> keys;
    const int numIndx = gmcHostKeys(info, keys);
    sectKey &hostKey = keys[static_cast<size_t>(numIndx)];

    confParamEnt zanDir[] = {{"ZAN_CONFDIR", nullptr}, {nullptr, nullptr}};
    struct ZanDirFree {
        confParamEnt *row;
        ~ZanDirFree() {
            std::free(row->value);
            row->value = nullptr;
        }
    } zanDirFree{&zanDir[0]};
    bool zan = isZanEnabled() != 0;
    const char *dir = nullptr;
    if (zan) {
        dir = std::getenv("ZAN_ENVDIR");
        if (!dir)
            dir = std::getenv("ZAN_CONFDIR");
        if (!dir)
            dir = getSystemRoot();
    }
    if (initenv_(zanDir, dir) < 0)
        return nullptr;
    const char *myName = qwz_getmyhostname2();
    if (!myName)
        return nullptr;
    std::string myHost(myName);
    if (!zan)
        syncParamPair(&zanDir[0].value, &baseParams[BP_ZQV_ZAN_ENVDIR].value);

    char *answer = nullptr;
    for (int c = 0; names && c < count && !answer; ++c) {
        if (!names[c])
            continue;
        if (logClassMask & LC_EXEC)
            logMessage(LOG_DEBUG, "getmyclustername: searching cluster files ...");
        std::string path;
        FilePtr fp = gmcOpenClusterFile(zanDir[0].value, names[c], path);
        if (!fp)
            continue;
        gmcSearch s{fp.get(), path.c_str(), 0, keys, hostKey, myHost, names[c], answer};
        gmcSearchFile(s);
        answer = s.answer;
        if (!answer && (logClassMask & LC_EXEC))
            logMessage(LOG_DEBUG, "getmyclustername: Local host %s not defined in cluster file %s",
                       myHost.c_str(), path.c_str());
    }
    if (!answer)
        logMessage(LOG_ERR, "%s: unable to find the cluster file containing local host %s", fn,
                   myHost.c_str());
    return answer;
}
