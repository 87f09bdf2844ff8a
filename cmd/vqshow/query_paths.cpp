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
