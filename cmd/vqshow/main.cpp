// vqshow: shows the jobs of a ZQV cluster.
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/query_paths.h"
#include "cmd/vqshow/run_options.h"
#include "cmd/vqshow/startup.h"

int main(int argc, char **argv) {
    // The one options record of the run; static, so the tables it points to
    // stay reachable until the process ends.
    static RunOptions opts;
    // A listing to a file or pipe goes out in 64 KB writes.
    setUpStdoutBuffer();
    startUp(&argc, argv, opts);
    return runJobQueries(argc, argv, opts);
}
