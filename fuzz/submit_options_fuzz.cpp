// Parses argument vectors with the submission option parser: the first byte
// chooses the mode (bit 0 modify, bit 1 restart, bit 2 a pack file's line,
// bit 3 no message buffer) and closes the options mask's gates (bits 4 to 7
// clear the gates of -R, -G, -X and -P); the rest, split at newlines, is
// the words after the command name.  The options that end the process are
// not listed.  Every text the request was given is freed after the parse.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/submit_options.h"
#include "fuzz/fuzz_input.h"
#include "winlib/getopt.h"

namespace {

// The options of the letter groups B to c, longer names first.
const char kSpec[] =
    "core_isolationn|core_isolation:alloc_flagsn|alloc_flags:clustersn|clusters:cn_memn|"
    "cn_mem:cn_cu:cwdn|apsn|appn|aps:app:arn|cwd:qhx:Epn|Jdn|Lpn|Zsn|Wen|We+:Wep:ISp|ISs|"
    "Bn|Cn|Dn|En|Ep:Fn|Gn|Hn|Ip|Is|IS|IX|Jn|Jd:Ln|Lp:Mn|Nn|Ne|Pn|Qn|Rn|Sn|Tn|Un|Wn|We:Xn|"
    "XF|Zs:ar|bn|cn|B|C:D:E:F:G:H|I|J:K|L:M:N|O:P:Q:R:S:T:U:W:X:Z:a:b:c:";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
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
    std::uint32_t mask = 0xffffffffu;
    const std::uint32_t gates[] = {ZJQ_SUB_RES_REQ, ZJQ_SUB_USER_GROUP, ZJQ_SUB_EXCEPTION,
                                   ZJQ_SUB_PROJECT_NAME};
    for (int i = 0; i < 4; i++)
        if (mode & (0x10 << i))
            mask &= ~gates[i];
    std::vector<char> buf(SUB_OPT_MSG_SIZE);
    char *bufPtr = buf.data();
    nt::optind = 1;
    scanSubmitOptions(words.argc(), words.argv(), kSpec, &req, mask, 0xffffffffu, 0xffffffffu,
                      0xffffffffu, 0xffffffffu, 0xffffffffu, (mode & 0x8) ? nullptr : &bufPtr);
    std::free(req.resReq);
    std::free(req.exceptList);
    freeIdValueList(&req.submitExt);
    packMode = 0;
    return 0;
}
