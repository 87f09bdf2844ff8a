// Resource maps of the cluster file.
#include "baselib/conf/resource_map.h"

#include <cstdlib>

// Bodies are completed in the next change; they refuse for now.
int doResourceMap(FILE *fp, const char *path, int *lineNum) {
    doSkipSection(fp, lineNum, path, "resourceMap");
    return 0;
}
int doresourcemap(sectKey *, const char *, int *) {
    return 1;
}
int addResourceMap(const char *, const char *, const char *, int) {
    return -1;
}
int parseHostList(const char *, const char *, int, char ***) {
    return -1;
}
sharedResource *addHostResource(const char *, int, char **, const char *) {
    return nullptr;
}
int addHostInstance(sharedResource *, int, char **, const char *) {
    return -1;
}
int convertNegNotation_(char **, char **, int, char ***, int *) {
    return -1;
}
void qwz_addBuiltInExtResourceMap() {}
void freeStringArray(char **array, int count) {
    if (!array || count < 1)
        return;
    for (int i = 0; i < count; ++i) std::free(array[i]);
    std::free(array);
}
