// Reads modified-environment files of the external check: the first byte
// picks the reader (even: the variables are set, with a name list and a
// request; odd: only the names are saved), the rest is the file.  Every
// list, name and value handed out is freed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "batchlib/records/id_lists.h"
#include "batchlib/submit/xvet_check.h"
#include "batchlib/submit/xvet_env.h"
#include "fuzz/fuzz_input.h"

// The process environment keeps one string per variable name in a table of
// 1,024 names; the random names of a long run fill it, and the strings of
// later names stay in the environment for the rest of the process.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:putEnvVar\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const bool apply = in.take() % 2 == 0;
    std::string text = in.text();
    FILE *fp = fmemopen(text.data(), text.size(), "r");
    if (fp == nullptr)
        return 0;
    if (apply) {
        submitJobReq req;
        initSubmitJobReq(&req);
        linkedList *list = listCreate("xvet envs");
        if (list != nullptr) {
            xvetApplyEnvLines(fp, list, &req);
            for (listEntry *e = list->forw; e != reinterpret_cast<listEntry *>(list);) {
                listEntry *next = e->forw;
                std::free(reinterpret_cast<xvetEnvVarEnt *>(e)->name);
                std::free(e);
                e = next;
            }
            list->forw = list->back = reinterpret_cast<listEntry *>(list);
            listDestroy(list, nullptr);
        }
        freeIdValueList(&req.submitExt);
    } else {
        xvetSavedEnv = static_cast<char **>(std::calloc(51, sizeof(char *)));
        if (xvetSavedEnv != nullptr && saveXvetEnvNames(fp) == 0) {
            for (char **v = xvetSavedEnv; *v != nullptr; ++v) std::free(*v);
            std::free(xvetSavedEnv);
        }
        xvetSavedEnv = nullptr;
    }
    std::fclose(fp);
    return 0;
}
