// Administrator and Parameters sections of a cluster file and the search for
// the local host's cluster.
#include "baselib/conf/cluster_admin.h"

#include <cstdlib>
#include <cstring>

// Bodies are completed in the next change; they refuse for now.
bool do_Manager(FILE *fp, const char *path, int *lineNum, const char *section, int) {
    doSkipSection(fp, lineNum, path, section);
    return false;
}
int getClusAdmins(const char *, const char *, int *, const char *, int) {
    return -1;
}
adminList *getAdmins(const char *, int) {
    static adminList empty{};
    return &empty;
}
int setAdmins(adminList *, int) {
    return -1;
}
bool do_Clparams(FILE *fp, const char *path, int *lineNum) {
    doSkipSection(fp, lineNum, path, "parameters");
    return true;
}
char *getmyclustername(char **, int, qwzInfo *) {
    return nullptr;
}
void initClusterConfInfo(clusterConfInfo *ci) {
    std::memset(ci, 0, sizeof *ci);
}
void freeClusterConfInfo(clusterConfInfo *ci) {
    for (int i = 0; ci->admins && i < ci->numAdmins; ++i) std::free(ci->admins[i]);
    std::free(ci->admins);
    std::free(ci->adminIds);
    ci->admins = nullptr;
    ci->adminIds = nullptr;
}
const char *getLastAdminSection() {
    return "";
}
adminGroupLookupFn setAdminGroupLookup(adminGroupLookupFn) {
    return nullptr;
}
