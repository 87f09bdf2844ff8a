// Parses argument vectors of the option groups d to x (and -vyq_*, -qxw)
// with the submission option parser: the first byte chooses the mode (bit 0
// modify, bit 1 restart, bit 2 a pack file's line, bit 3 no message buffer)
// and closes gates (bit 4 the options mask, bit 5 options4, bit 6 both
// extension masks, bit 7 options2 and options3); the rest, split at
// newlines, is the words after the command name.  -help, which ends the
// process, is not listed.  Every text the request was given is freed after
// the parse, and so is each file-transfer array once the parser has moved
// on to a new one.
#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"
#include "fuzz/fuzz_input.h"
#include "winlib/getopt.h"

namespace {

// The options of the groups, with an argument and without.
const char *const kDxArgOptions[] = {"datagrp",
                                     "data",
                                     "vyq_tmpl",
                                     "vyq_mtype",
                                     "vyq_vmaction",
                                     "vyq_chkpntvm",
                                     "vyq_livemigvm",
                                     "eptl",
                                     "env",
                                     "extsched",
                                     "ext",
                                     "eo",
                                     "e",
                                     "freq",
                                     "fid",
                                     "f",
                                     "gpu",
                                     "g",
                                     "hostfile",
                                     "is",
                                     "i",
                                     "jobaff",
                                     "jsdl_strict",
                                     "jsdl",
                                     "qxw",
                                     "k8s",
                                     "k",
                                     "ln_slots",
                                     "ln_mem",
                                     "mig",
                                     "m",
                                     "notify",
                                     "nnodes",
                                     "network",
                                     "n",
                                     "oo",
                                     "outdir",
                                     "o",
                                     "ptl",
                                     "pack",
                                     "p",
                                     "q",
                                     "rnc",
                                     "rcacct",
                                     "smt",
                                     "step_cgroup",
                                     "stage",
                                     "sp",
                                     "sla",
                                     "s",
                                     "t",
                                     "user",
                                     "u",
                                     "v",
                                     "wa",
                                     "wt",
                                     "w"};
const char *const kDxFlagOptions[] = {"datachk",
                                      "hln",
                                      "hl",
                                      "tin",
                                      "ti",
                                      "tty",
                                      "rn",
                                      "r",
                                      "xn",
                                      "x",
                                      "uln",
                                      "ul",
                                      "notifyn",
                                      "rcacctn",
                                      "stagen",
                                      "datagrpn",
                                      "datan",
                                      "vyq_tmpln",
                                      "vyq_vmactionn",
                                      "vyq_livemigvmn",
                                      "eptln",
                                      "en",
                                      "freqn",
                                      "fn",
                                      "gpun",
                                      "gn",
                                      "hostfilen",
                                      "isn",
                                      "in",
                                      "qxwn",
                                      "jobaffn",
                                      "kn",
                                      "mn",
                                      "mign",
                                      "networkn",
                                      "nn",
                                      "on",
                                      "outdirn",
                                      "ptln",
                                      "pn",
                                      "qn",
                                      "rncn",
                                      "smtn",
                                      "step_cgroupn",
                                      "spn",
                                      "slan",
                                      "sn",
                                      "tn",
                                      "un",
                                      "vn",
                                      "wan",
                                      "wtn",
                                      "wn"};

// Longer names first, so that the scanner matches whole names first.
std::string dxFuzzSpec() {
    std::vector<std::pair<std::string, char>> entries;
    for (const char *o : kDxArgOptions) entries.emplace_back(o, ':');
    for (const char *o : kDxFlagOptions) entries.emplace_back(o, '|');
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
    std::string spec;
    for (const auto &[name, sep] : entries) spec += name + sep;
    return spec;
}

// Frees an entry array with the texts of all its slots.
void dxFuzzFreeXf(xfRequest *xf) {
    const std::size_t slots = malloc_usable_size(xf) / sizeof(xfRequest);
    for (std::size_t i = 0; i < slots; i++) {
        std::free(xf[i].subFn);
        std::free(xf[i].execFn);
    }
    std::free(xf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const std::string spec = dxFuzzSpec();
    // The parser's current entry array: a pack file's request gets a new
    // one, and the one before is then left to us to free.
    static xfRequest *sharedXf = nullptr;

    fuzz::Input in(data, size);
    const std::uint8_t mode = in.take();
    const std::string text = in.text();
    fuzz::LineWords words(text, "vqpost", 64);

    submitJobReq req;
    initSubmitJobReq(&req);
    if (mode & 0x1)
        req.options |= ZJQ_SUB_MODIFY;
    if (mode & 0x2)
        req.options |= ZJQ_SUB_RESTART;
    packMode = (mode & 0x4) ? 1 : 0;
    const std::uint32_t all = 0xffffffffu;
    const std::uint32_t mask = (mode & 0x10) ? 0 : all;
    const std::uint32_t mask4 = (mode & 0x20) ? 0 : all;
    const std::uint32_t extMask = (mode & 0x40) ? 0 : all;
    const std::uint32_t mask23 = (mode & 0x80) ? 0 : all;
    std::vector<char> buf(SUB_OPT_MSG_SIZE);
    char *bufPtr = buf.data();
    nt::optind = 1;
    scanSubmitOptions(words.argc(), words.argv(), spec.c_str(), &req, mask, mask23, mask23, mask4,
                      extMask, extMask, (mode & 0x8) ? nullptr : &bufPtr);
    std::free(req.dataGrp);
    std::free(req.dataReq);
    std::free(req.warningAction);
    freeIdValueList(&req.submitExt);
    if (req.xf != nullptr) {
        // A pack file's request starts a new array at its first -f; the
        // shared one may instead have grown, which moved it.
        if (packMode == 1 && sharedXf != nullptr)
            dxFuzzFreeXf(sharedXf);
        sharedXf = req.xf;
    }
    packMode = 0;
    packFileName = nullptr;
    return 0;
}
