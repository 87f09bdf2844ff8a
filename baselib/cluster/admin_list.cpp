// The cluster administrators named by the cluster information.
#include "baselib/cluster/admin_list.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/runtime/settings.h"
#include "winlib/user_map.h"

namespace {

void freeNames(char **names, int n) {
    for (int i = 0; names && i < n; i++) std::free(names[i]);
    std::free(names);
}

char **adminNames = nullptr;
int adminCount = 0;

void clearAdmins() {
    freeNames(adminNames, adminCount);
    adminNames = nullptr;
    adminCount = 0;
}

}  // namespace

void loadClusterAdmins() {
    int n = 0;
    clusterInfoRec *info = qwz_clusterinfo(nullptr, &n, nullptr, 0, 0);
    if (info == nullptr) {
        return;
    }
    clearAdmins();
    if (n < 1 || info[0].adminCount <= 0 || info[0].adminList == nullptr) {
        return;
    }
    adminNames = static_cast<char **>(
        std::calloc(static_cast<std::size_t>(info[0].adminCount), sizeof(char *)));
    if (adminNames == nullptr) {
        return;
    }
    for (int i = 0; i < info[0].adminCount; i++) {
        adminNames[i] = strdup(info[0].adminList[i] ? info[0].adminList[i] : "");
        if (adminNames[i] == nullptr) {
            freeNames(adminNames, i);
            adminNames = nullptr;
            return;
        }
    }
    adminCount = info[0].adminCount;
}

int getFirstClusterAdmin(char *dst, int size) {
    if (adminCount == 0) {
        loadClusterAdmins();
    }
    if (adminCount == 0 || dst == nullptr || size <= 0) {
        return -1;
    }
    std::snprintf(dst, static_cast<std::size_t>(size), "%s", adminNames[0]);
    return 0;
}

int isClusterAdmin(const char *user) {
    if (user == nullptr) {
        return 0;
    }
    if (adminCount == 0) {
        loadClusterAdmins();
    }
    bool domains = baseParamValue("ZQV_USER_DOMAIN") != nullptr;
    std::string u = domains ? std::string(stripUserDomain(user)) : std::string(user);
    for (int i = 0; i < adminCount; i++) {
        std::string a =
            domains ? std::string(stripUserDomain(adminNames[i])) : std::string(adminNames[i]);
        if (strcasecmp(u.c_str(), a.c_str()) == 0) {
            return 1;
        }
    }
    return 0;
}

int isClusterAdminRec_(const clusterAdminRec *rec) {
    if (rec == nullptr) {
        return 0;
    }
    return rec->word == 0 || (rec->userName != nullptr && isClusterAdmin(rec->userName)) ? 1 : 0;
}
