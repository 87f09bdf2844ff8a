// Reads the input as a task file, with or without kept removals, writes the
// tables back and reads and writes what was written.  (Names the format
// cannot hold, such as one ending in a backslash, need not survive.)
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <string>

#include "batchlib/submit/task_lists.h"
#include "fuzz/fuzz_input.h"

namespace {

std::string taskFuzzRead(const char *path) {
    std::string out;
    if (FILE *fp = std::fopen(path, "r"); fp != nullptr) {
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) out.append(buf, n);
        std::fclose(fp);
    }
    return out;
}

struct TaskFuzzTables {
    hTab removedLocal{}, removedRemote{}, local{}, remote{};
    TaskFuzzTables() {
        for (hTab *t : {&removedLocal, &removedRemote, &local, &remote}) h_initTab(t, 0);
    }
    ~TaskFuzzTables() {
        for (hTab *t : {&removedLocal, &removedRemote, &local, &remote}) h_releaseTab_(t);
    }
    int read(const char *path, int keep) {
        return readTaskFile(path, &removedLocal, &removedRemote, &local, &remote, keep);
    }
    int write(const char *path) {
        return writeTaskFile(path, &removedLocal, &removedRemote, &local, &remote);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int keep = in.take() & 1;
    fuzz::MemFile file(in.data(), in.size());
    TaskFuzzTables first;
    if (first.read(file.path(), keep) != 0)
        return 0;
    char out1[] = "/tmp/taskfuzz1XXXXXX";
    char out2[] = "/tmp/taskfuzz2XXXXXX";
    const int fd1 = mkstemp(out1);
    const int fd2 = mkstemp(out2);
    if (fd1 >= 0 && fd2 >= 0 && first.write(out1) == 0) {
        TaskFuzzTables second;
        if (second.read(out1, 1) == 0 && second.write(out2) == 0 && taskFuzzRead(out2).empty())
            __builtin_trap();
    }
    for (int fd : {fd1, fd2})
        if (fd >= 0)
            close(fd);
    unlink(out1);
    unlink(out2);
    return 0;
}
