// Reads the input as a job-ID index file or as an event back-up.  First byte:
// the routine (0 the search through the index's blocks for the wanted job
// numbers of the next four bytes, 1 the job numbers of a back-up, 2 an
// update that appends the block of a back-up to the input as index).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "batchlib/events/jobid_index.h"
#include "fuzz/fuzz_input.h"

namespace {

// A private directory for the update, made once.
const std::string &workDir() {
    static const std::string dir = [] {
        char tmpl[] = "/tmp/fuzz-jobid-index-XXXXXX";
        const char *made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int what = in.take() % 3;
    if (what == 0) {
        std::int64_t wanted[4];
        for (auto &w : wanted) w = in.take();
        fuzz::MemFile file(in.data(), in.size());
        jobIdIndexCursor cursor{};
        if (openJobIdIndexCursor(file.path(), &cursor) != 0)
            return 0;
        int last = 0;
        // Each search reads at least one block; a result is never a block
        // number out of the head's range.
        while ((last = findJobIdInIndex(&cursor, 4, wanted)) > 0)
            if (last > cursor.numBlocks)
                __builtin_trap();
        closeJobIdIndexCursor(&cursor);
    } else if (what == 1) {
        fuzz::MemFile file(in.data(), in.size());
        indexIdList ids;
        std::int64_t head = 0;
        if (getJobIdIndexFromEventFile(file.path(), &ids, &head) == 0) {
            const auto &all = ids.ids();
            for (std::size_t i = 1; i < all.size(); ++i)
                if (all[i] >= all[i - 1])
                    __builtin_trap();  // largest first, each once
        }
    } else {
        const std::string index = workDir() + "/index";
        const std::string base = workDir() + "/zjq.events";
        FILE *fp = std::fopen(index.c_str(), "w");
        if (fp == nullptr)
            return 0;
        std::fwrite(in.data(), 1, in.size(), fp);
        std::fclose(fp);
        fp = std::fopen((base + ".1").c_str(), "w");
        if (fp == nullptr)
            return 0;
        std::fwrite(in.data(), 1, in.size(), fp);
        std::fclose(fp);
        (void)updateJobIdIndexFile(index.c_str(), base.c_str(), 1);
        std::filesystem::remove(index);
    }
    return 0;
}
