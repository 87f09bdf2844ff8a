// The query paths of vqshow: script or environment, summaries, the
// selective and the classic job query, and the closing stretch.
#include "cmd/vqshow/query_paths.h"

#include <cstdio>

// The query paths are completed later; until then a query reports that it
// cannot be made.
int runJobQueries(int argc, char **argv) {
    (void)argc;
    std::fprintf(stderr, "%s: job queries are not available yet\n", argv[0]);
    return 255;
}

const char *jobQueryClusterName = nullptr;
jobInfoHead *jobQueryReplyHead = nullptr;

int hasUnsupportedField(int count, const int *fields, int supported) {
    if (count <= 0 || supported <= 0 || fields == nullptr)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (fields[i] >= supported)
            return 1;
    }
    return 0;
}
