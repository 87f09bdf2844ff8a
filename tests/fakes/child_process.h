// Test tool: runs a program in a child process with a given environment and
// collects its output and exit status.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
    std::string out;
    std::string err;
    int status = -1;  // exit status, -1 when it did not exit normally
};

// Runs path with argv (argv[0] included) and exactly the NAME=value entries
// of env, a later entry replacing an earlier one of the same name; standard
// input is /dev/null and cwd, when not empty, the working directory. The
// child is killed after the given seconds.
//
// Everything the child needs is built before the fork: the test processes
// run daemons on threads, and a child of a threaded process must not
// allocate before exec (another thread may hold the allocator's lock).
ProgramRun runProgram(const std::string &path, const std::vector<std::string> &argv,
                      const std::vector<std::string> &env, int seconds,
                      const std::string &cwd = "");
