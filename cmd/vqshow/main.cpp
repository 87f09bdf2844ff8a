// vqshow: shows the jobs of a ZQV cluster.
#include "cmd/vqshow/query_paths.h"
#include "cmd/vqshow/startup.h"

int main(int argc, char **argv) {
    startUp(&argc, argv);
    return runJobQueries(argc, argv);
}
