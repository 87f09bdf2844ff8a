// Reads modified-parameter files of the external check: the first byte picks
// the mode (0 the submission check, 1 a request that owns its strings, 2 the
// job-switch check), the rest is the file.  What the lines put into the
// request is freed afterwards, so a leak on any path is a LeakSanitizer
// report; in the modes whose request does not own its strings a replaced
// string is the caller's, so a name given twice leaves its first copy to
// the caller: those runs are not checked for leaks.
#include <sanitizer/lsan_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "batchlib/records/id_lists.h"
#include "batchlib/submit/xvet_modify.h"
#include "fuzz/fuzz_input.h"

namespace {

// Frees the texts, lists and entries the reader stored in a request that
// started empty.
void releaseModified(submitJobReq &r, int mode) {
    const bool owning = (mode & XVET_MODIFY_OWNING) != 0;
    for (const xvetParamEnt *row = xvetParamTable; row->name != nullptr; ++row) {
        const bool text = row->kind == 2 || row->kind == 6 || row->kind == 10 ||
                          (row->kind == 18 && row->bit != ZJQ_QLK_SUB_CLUSTERS);
        if (!text)
            continue;
        char **member = reinterpret_cast<char **>(reinterpret_cast<char *>(&r) + row->target);
        if (owning || member != &r.command)
            std::free(*member);
        *member = nullptr;
    }
    if (owning) {
        if (r.newCommand != r.command)
            std::free(r.newCommand);
        for (int i = 0; r.askedHosts != nullptr && i < r.numAskedHosts; ++i)
            std::free(r.askedHosts[i]);
        std::free(r.askedHosts);
    }
    for (int i = 0; r.askedClusters != nullptr && i < r.numAskedClusters; ++i)
        std::free(r.askedClusters[i]);
    std::free(r.askedClusters);
    for (int i = 0; r.xf != nullptr && i < r.nxf; ++i) {
        std::free(r.xf[i].subFn);
        std::free(r.xf[i].execFn);
    }
    std::free(r.xf);
    std::free(r.extsched);
    freeIdValueList(&r.submitExt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const int mode = in.take() % 3;
    std::string text = in.text();
    // A transfer count sizes one allocation: counts past the fuzzer's memory
    // limit only test the allocator.
    static const std::regex bigCount("ZJQ_SUB_OTHER_FILES[^_\\n]*=[^0-9\\n]*[0-9]{7,}");
    if (std::regex_search(text, bigCount))
        return 0;
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    if (fp == nullptr)
        return 0;
    submitJobReq req;
    initSubmitJobReq(&req);
    const bool owning = (mode & XVET_MODIFY_OWNING) != 0;
    if (!owning)
        __lsan_disable();
    xvetApplyModifyLines(fp, &req, mode);
    std::fclose(fp);
    // Compaction drops the entries left without an operation and leaves
    // their names to their owner: in owning mode that is this harness.
    if (owning)
        for (int i = 0; req.xf != nullptr && i < req.nxf; ++i)
            if (req.xf[i].options == 0) {
                std::free(req.xf[i].subFn);
                std::free(req.xf[i].execFn);
                req.xf[i].subFn = req.xf[i].execFn = nullptr;
            }
    compactXfRequests(&req);
    if (req.nxf < 0 || (req.nxf > 0 && req.xf == nullptr))
        std::abort();
    for (int i = 0; i < req.nxf; ++i)
        if (req.xf[i].options == 0)
            std::abort();
    releaseModified(req, mode);
    if (!owning)
        __lsan_enable();
    return 0;
}
