// Reads the input as the Parameters keyword values that have a grammar of
// their own.  First byte: the parser, or (10) the handlers of the text and
// list keywords.  Second byte: the parser's option, or the low eight bits of
// the keyword's index; the keyword handlers take a third byte (bit 0 the
// index's ninth bit, bit 6 the planner on, bit 7 the event stream on).  The
// time-limit parser takes a held host spec behind the first NUL byte.  Every
// line is formatted and logged to a sink that drops it, and what a parser
// builds is released, so a leak on any path is a LeakSanitizer report.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "batchlib/codec/batch_param_xdr.h"
#include "batchlib/conf/compute_units.h"
#include "batchlib/conf/param_parsers.h"
#include "batchlib/conf/param_record.h"
#include "batchlib/conf/param_section.h"
#include "batchlib/conf/relax_dispatch.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

const char *const kFile = "zjq.params";

// A record with its defaults, released when it goes.
struct FuzzRecord {
    batchParamRec rec;
    FuzzRecord() { initBatchParamRec(&rec); }
    ~FuzzRecord() { freeBatchParamRec(&rec); }
    FuzzRecord(const FuzzRecord &) = delete;
    FuzzRecord &operator=(const FuzzRecord &) = delete;
};

void timeLimit(const std::string &value, const std::string &held) {
    int seconds = 0;
    char *spec = held.empty() ? nullptr : strdup(held.c_str());
    parseTimeLimit(value.c_str(), "ESTIMATED_RUNTIME", "do_Param", kFile, 1, &seconds, &spec);
    std::free(spec);
}

void relaxOrder(const std::string &value, std::uint8_t arg) {
    char duration[RELAX_DISPATCH_TEXT_SIZE] = "";
    char share[RELAX_DISPATCH_TEXT_SIZE] = "";
    if (parseRelaxDispatchOrder(value.c_str(), duration, share) == 0)
        checkReuseShareWords(share);
    FuzzRecord r;
    setRelaxJobDispatchOrder(value.c_str(), arg & 1 ? &r.rec : nullptr, "do_Param", kFile, 1);
}

void units(const std::string &value, std::uint8_t arg) {
    std::string text = value;
    if (arg & 1)
        stripMsUnit(text.data());
    else
        cutUnitSuffix(text.data(), arg & 2 ? UNIT_SUFFIX_MS : UNIT_SUFFIX_M);
}

void requeueRanges(const std::string &value, std::uint8_t arg) {
    char *text = nullptr;
    checkRequeueSetupQhxApiError(value.c_str(), arg & 1 ? &text : nullptr);
    std::free(text);
}

// One keyword of the table given to the text and list group, the event
// stream on or off.
void keyword(const std::string &value, std::uint8_t arg, std::uint8_t high) {
    const int index = (arg | (high & 1) << 8) % PK_COUNT;
    FuzzRecord r;
    r.rec.ENABLE_EVENT_STREAM = high >> 7;
    r.rec.ALLOCATION_PLANNER = high >> 6 & 1;
    std::string text = value;
    ParamSection s{&r.rec, nullptr, kFile, 1};
    if (!text.empty())
        doParamTexts(index, text.data(), s);
    clearCU_tables();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    logMask = 0xffffffffu;
    logState = 0;
    logClassMask = LC_EXEC | LC_TRACE;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take() % 11;
    const std::uint8_t arg = in.take();
    const std::uint8_t high = what == 10 ? in.take() : 0;
    const auto [first, second] = in.twoTexts();
    switch (what) {
        case 0: {
            int delay = 0, maxJobs = 0, rsched = 0;
            parsePlanValue(first.c_str(), &delay, &maxJobs, &rsched);
            break;
        }
        case 1:
            timeLimit(first, second);
            break;
        case 2: {
            FuzzRecord r;
            parseKillJobsOverRunlimit(first.c_str(), &r.rec, kFile, 1);
            break;
        }
        case 3:
            parseRemoveHungJobsFor(first.c_str(), arg & 1);
            break;
        case 4:
            relaxOrder(first, arg);
            break;
        case 5: {
            std::string value = first;
            checkPerClusSlotFactor(value.data());
            break;
        }
        case 6:
            checkEventTypes(first.c_str(), kFile, 1);
            break;
        case 7:
            units(first, arg);
            break;
        case 8: {
            FuzzRecord r;
            parsePreCmdExclExitValues(&r.rec, first.c_str(), kFile, 1);
            break;
        }
        case 9:
            requeueRanges(first, arg);
            break;
        default:
            keyword(first, arg, high);
            break;
    }
    return 0;
}
