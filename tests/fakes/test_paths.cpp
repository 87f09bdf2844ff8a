// Where the tests find their fixtures and the built programs.
#include "tests/fakes/test_paths.h"

std::string fixturePath(const std::string &name) {
    return std::string(ZQV_FIXTURES_DIR) + "/" + name;
}

std::string binaryPath(const std::string &name) {
    return std::string(ZQV_BINARY_DIR) + "/" + name;
}
