// Reads the input as the text arguments of submission options.  First byte:
// the reader (the merge of -R values, the time specifications, the
// job-affinity requirement, -f specifications, -notify events, embedded
// option lines); second: its flags (job-affinity parser flags, pack-file
// mode for -f; for embedded lines, bits 0 to 3 the options the command line
// set before, which the script's lines may then not set again).  Several
// values are split at NUL bytes.  Embedded lines are also applied to a
// request with the library's own option list (parseOptFile_), except
// scripts that ask for the help or the version, which end the process.
// Every record and text is released, so a leak on any path is a
// LeakSanitizer report.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "baselib/runtime/log.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/submit_job_req.h"
#include "batchlib/records/time_specs.h"
#include "batchlib/submit/job_affinity.h"
#include "batchlib/submit/opt_file.h"
#include "batchlib/submit/pack_mode.h"
#include "batchlib/submit/res_req_merge.h"
#include "batchlib/submit/submit_options.h"
#include "batchlib/submit/xfer_notify.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

std::time_t fixedNoon() {
    return 1781092800;
}  // 10 June 2026, 12:00 UTC

std::string scriptPath;

std::vector<std::string> splitAtNul(const std::string &payload, std::size_t max) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (out.size() < max) {
        const std::size_t cut = payload.find('\0', from);
        out.push_back(payload.substr(from, cut == std::string::npos ? cut : cut - from));
        if (cut == std::string::npos)
            break;
        from = cut + 1;
    }
    return out;
}

void mergeValues(const std::vector<std::string> &values) {
    // The alternatives multiply from value to value; keep their number small.
    long long alternatives = 1;
    for (const std::string &v : values) {
        long long pieces = 1;
        for (std::size_t at = v.find("||"); at != std::string::npos; at = v.find("||", at + 2))
            pieces++;
        alternatives *= pieces;
        if (alternatives > 4096)
            return;
    }
    rusageAltList alts{nullptr, 0};
    if (resetRusageAltList(&alts) != 0)
        return;
    resReqMergeState st;
    initResReqMergeState(&st);
    bool ok = true;
    for (const std::string &v : values) {
        std::string work = v;
        isCompoundResReq(work.c_str());
        isMultiPhaseRusage(work.data());
        char *value = replaceDashwithTypeEqualAny(work.data());
        if (value == nullptr)
            continue;
        char *sections[RES_REQ_NSECTIONS];
        int counts[RES_REQ_NSECTIONS] = {};
        if (splitReqSections(value, sections, counts) == 0) {
            hasSlotsKeyword(sections[RES_REQ_RUSAGE]);
            int atStart = 0;
            checkBangAtStart(sections[RES_REQ_ORDER], &atStart);
        }
        if (ok && sortBySections(value, st.merged, st.firstMerge, st.counts, &alts.alts,
                                 &alts.count) != 0)
            ok = false;
        std::free(value);
    }
    if (ok)
        std::free(mergeSections(st.merged, st.counts));
    freeResReqMergeState(&st);
    freeRusageAltList(&alts);
    char **groups = nullptr;
    int count = 0;
    parseExclUserGroups(values[0].c_str(), &groups, &count);
    std::free(dupTrimWs(values[0].c_str()));
    std::free(catWithBlank(dupTrimWs(values[0].c_str()), values.back().c_str()));
}

void timeSpecs(const std::string &text) {
    std::int64_t when = 0;
    std::string a = text, b = text, c = text;
    parseTimeSpec(a.data(), &when);
    parseTimeSpecAhead(b.data(), &when);
    parseDateTimeSpec(c.data(), &when);
}

void jobAffinity(const std::string &text, std::uint8_t flags) {
    jobAffReq *rec = nullptr;
    if (parseJobAffReq(text.c_str(), &rec, (flags & 1) | JOBAFF_RECORD) == 0) {
        for (int selection = 1; selection <= 3; selection++)
            std::free(dumpJobAffReq(rec, selection));
    }
    freeJobAffReqRec(rec);
    parseJobAffReq(text.c_str(), nullptr, flags & 1);
}

void releaseXfArray(xfRequest *xf, int used) {
    for (int i = 0; i < used; i++) {
        std::free(xf[i].subFn);
        std::free(xf[i].execFn);
    }
    std::free(xf);
}

// The module's current entry array as the last request left it, and how
// many of its slots may hold texts.
xfRequest *moduleXf = nullptr;
int moduleUsed = 0;

void fileTransfers(const std::vector<std::string> &specs, std::uint8_t flags) {
    std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
    char *msg = buf.data();
    if ((flags & 1) == 0) {
        submitJobReq req;
        initSubmitJobReq(&req);
        for (const std::string &s : specs) parseXF(&req, s.c_str(), (flags & 2) ? &msg : nullptr);
        moduleXf = req.xf;
        moduleUsed = std::max(moduleUsed, req.nxf);
        return;
    }
    // A pack file: one request per specification, each with an array of its
    // own; the arrays before the module's new current one are the requests'
    // to free.
    packMode = 1;
    std::vector<submitJobReq> reqs(specs.size());
    for (std::size_t i = 0; i < specs.size(); i++) {
        initSubmitJobReq(&reqs[i]);
        parseXF(&reqs[i], specs[i].c_str(), &msg);
    }
    packMode = 0;
    if (moduleXf != nullptr)
        releaseXfArray(moduleXf, moduleUsed);
    for (std::size_t i = 0; i + 1 < reqs.size(); i++) releaseXfArray(reqs[i].xf, reqs[i].nxf);
    moduleXf = reqs.back().xf;
    moduleUsed = reqs.back().nxf;
}

// The texts a parse of the embedded options gives the request (the -f
// entries stay in the parser's own array, as for -f above).
void releaseOptFileRequest(submitJobReq *req) {
    std::free(req->resReq);
    std::free(req->exceptList);
    freeIdValueList(&req->submitExt);
}

void optionLines(const std::string &payload, std::uint8_t flags) {
    int argc = 0;
    char **argv = nullptr;
    parseLine_(payload.c_str(), &argc, &argv, nullptr);
    FILE *fp = std::fopen(scriptPath.c_str(), "w");
    if (fp == nullptr)
        return;
    std::fwrite(payload.data(), 1, payload.size(), fp);
    std::fclose(fp);
    int size = OPT_FILE_TEXT_SIZE;
    char *text = static_cast<char *>(std::malloc(size));
    if (text == nullptr)
        return;
    text[0] = '\0';
    bool ends = false;
    if (readOptFile(scriptPath.c_str(), &text, &size) == 0 && text[0] != '\0' &&
        parseLine_(text, &argc, &argv, nullptr) == 0)
        for (int i = 1; i < argc && argv[i] != nullptr; i++)
            ends = ends || (argv[i][0] == '-' && (argv[i][1] == 'h' || argv[i][1] == 'V'));
    std::free(text);
    if (ends)
        return;
    submitJobReq req;
    initSubmitJobReq(&req);
    const unsigned preset[] = {ZJQ_SUB_QUEUE, ZJQ_SUB_JOB_NAME, ZJQ_SUB_RES_REQ, ZJQ_SUB_EXCLUSIVE};
    for (int i = 0; i < 4; i++)
        if (flags & (1u << i))
            req.options |= preset[i];
    std::vector<char> buf(SUB_OPT_MSG_SIZE, '\0');
    char *msg = buf.data();
    parseOptFile_(scriptPath.c_str(), &req, &msg, 0);
    releaseOptFileRequest(&req);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    setenv("TZ", "UTC", 1);
    tzset();
    setTimeSpecClock(fixedNoon);
    char tmpl[] = "/tmp/submitargsfuzzXXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd >= 0)
        close(fd);
    scriptPath = tmpl;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const std::uint8_t flags = in.take();
    const std::string payload = in.text();
    switch (what % 6) {
        case 0:
            mergeValues(splitAtNul(payload, 16));
            break;
        case 1:
            timeSpecs(payload.c_str());
            break;
        case 2:
            jobAffinity(payload.c_str(), flags);
            break;
        case 3:
            fileTransfers(splitAtNul(payload, 24), flags);
            break;
        case 4:
            std::free(checkNotificationStatus(payload.c_str()));
            break;
        default:
            optionLines(payload, flags);
            break;
    }
    return 0;
}
