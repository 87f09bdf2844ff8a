// Where the tests find their fixtures and the built programs.
#pragma once

#include <string>

// A file under tests/fixtures.
std::string fixturePath(const std::string &name);

// A file under the build directory, e.g. "cmd/vqshow/vqshow".
std::string binaryPath(const std::string &name);
