// vqshow: shows the jobs of a ZQV cluster.
#include <cstdio>
#include <cstring>

namespace {
const char kBanner[] = "ZQV 10.1.0.0 build 1, Dec 15 2026\n";
}

int main(int argc, char **argv) {
    if (argc > 1 && std::strcmp(argv[1], "-V") == 0) {
        std::fputs(kBanner, stderr);
        return 0;
    }
    std::fputs("vqshow: job queries are not available yet\n", stderr);
    return 255;
}
