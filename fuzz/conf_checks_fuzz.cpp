// Reads the input as the values the configuration checks parse: requeue
// exit-value lists (checked, then built), success exit-value lists, exit
// ranges, COMPUTE_UNIT_TYPES and a queue's EXCLUSIVE, a load threshold,
// host-name patterns (converted, split into members, rewritten) and path
// and ENV_VARS values.  First byte: the parser; second: its caller kind,
// mode, value or load index.  Parsers of two texts take them split at the
// first NUL byte.  Every line is formatted and logged to a sink that drops
// it, and what a parser builds is released, so a leak on any path is a
// LeakSanitizer report.
#include <cstdlib>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/section.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/exit_ranges.h"
#include "batchlib/conf/exit_values.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/host_patterns.h"
#include "batchlib/conf/load_thresholds.h"
#include "batchlib/conf/path_checks.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

char *identityCompile(const char *text) {
    return strdup(text);
}

void requeueList(const std::string &text, std::uint8_t arg) {
    char *normal = nullptr;
    requeueEValuesCheck(&normal, text.c_str(), "zjq.queues", "q", 1, arg % 4);
    for (const char *list : {static_cast<const char *>(normal), text.c_str()}) {
        if (list == nullptr)
            continue;
        requeueExitValue *values = nullptr;
        int warning = 0;
        if (buildRequeueExitValues(&values, list, &warning, arg >> 2 & 3) > 0)
            std::free(values);
    }
    std::free(normal);
}

void exitRanges(const std::string &text, std::uint8_t arg) {
    isExitValueInRanges(text.c_str(), arg);
    hTab tab;
    h_initTab(&tab, 5);
    std::string work = text;
    char *cursor = work.data();
    char buf[512];
    for (char *word; (word = getNextWordBuf(&cursor, buf, sizeof buf)) != nullptr;) {
        exitRange range{};
        int exclude = 0;
        const char *error = nullptr;
        if (parseExitRangeWord(word, &exclude, &range.start, &range.end, &error) != 0)
            continue;
        int isNew = 0;
        hEnt *e = h_addEnt_(&tab, word, &isNew);
        if (e != nullptr && isNew)
            e->data = myDupData(&range);
    }
    mergeExitRanges(&tab);
    h_releaseTab_(&tab);
}

void computeUnits(const std::string &types, const std::string &value) {
    char word[512];
    parseCU_types(types.c_str(), word);
    std::string text = value;
    sectKey entry{"EXCLUSIVE", text.data(), 0};
    unsigned attributes = 0;
    int level = 0;
    char *type = nullptr;
    int line = 1;
    checkCU_exclusive("zjq.queues", &line, &attributes, &level, &type, &entry, 1, "EXCLUSIVE");
    std::free(type);
    int position = 0;
    checkCU_type(value.c_str(), "zjq.hosts", &line, 0, &position);
    checkCU_name(value.c_str(), "zjq.hosts", &line, 0);
    clearCU_tables();
}

// The eleven built-in load indices, the last four decreasing.
void threshold(const std::string &text, std::uint8_t arg) {
    static resourceEntry resources[11];
    static qwzInfo info{};
    if (info.nRes == 0) {
        const char *names[] = {"r15s", "r1m", "r15m", "ut",  "pg", "io",
                               "ls",   "it",  "tmp",  "swp", "mem"};
        for (int i = 0; i < 11; i++) {
            std::snprintf(resources[i].name, sizeof resources[i].name, "%s", names[i]);
            resources[i].orderType = i >= 7 ? 1 : 0;
        }
        info.nRes = info.numIndx = 11;
        info.resTable = resources;
    }
    std::vector<sectKey> keys;
    for (const resourceEntry &r : resources) keys.push_back(sectKey{r.name, nullptr, -1});
    keys.push_back(sectKey{nullptr, nullptr, -1});
    std::string value = text;
    keys[arg % 11].value = value.data();
    keys[arg % 11].column = 0;
    float sched[11], stop[11];
    const int line = 1;
    getThresh(&info, keys.data(), sched, stop, "zjq.queues", &line, " in section Queue ending");
}

// The rewrite's debug lines print the text built so far at every word, a
// cost that grows with the square of the words a pattern expands to (tens
// of seconds for a pattern of ten thousand hosts): they stay off here.
void hostPatterns(const std::string &text, std::uint8_t arg) {
    const std::uint32_t classes = logClassMask;
    logClassMask = 0;
    setRegExpCompileHook(arg & 1 ? identityCompile : nullptr);
    std::free(convertToRegExp(text.c_str()));
    char *included = nullptr;
    char *excluded = nullptr;
    handleRegMember(text.c_str(), &included, &excluded);
    std::free(included);
    std::free(excluded);
    char *rewritten = nullptr;
    if (preprocess_reg_exp(text.c_str(), &rewritten) == 1)
        std::free(rewritten);
    std::free(rangeToRegExp(text.c_str()));
    setRegExpCompileHook(nullptr);
    logClassMask = classes;
}

void paths(const std::string &first, const std::string &second) {
    for (int check = 0; check < 3; check++) {
        std::string value = first;
        if (check == 0)
            checkSpoolDir(value.data());
        else if (check == 1)
            checkJobCwdDir(value.data(), "DEFAULT_JOB_CWD");
        else
            std::free(stripCommandQuotes(value.c_str()));
    }
    std::string env = second;
    char *rebuilt = nullptr;
    checkEnvVars(env.data(), "prof", &rebuilt);
    std::free(rebuilt);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_EXEC | LC_TRACE | LC_FILE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const std::uint8_t arg = in.take();
    const auto [first, second] = in.twoTexts();
    switch (what % 7) {
        case 0:
            requeueList(first, arg);
            break;
        case 1: {
            char *normal = nullptr;
            successEValueCheck(&normal, first.c_str(), "zjq.queues", "q", 1, arg % 2);
            std::free(normal);
            break;
        }
        case 2:
            exitRanges(first, arg);
            break;
        case 3:
            computeUnits(first, second);
            break;
        case 4:
            threshold(first, arg);
            break;
        case 5:
            hostPatterns(first, arg);
            break;
        default:
            paths(first, second);
            break;
    }
    return 0;
}
