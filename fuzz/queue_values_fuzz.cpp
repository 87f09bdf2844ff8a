// Reads the input as a value of the Queue section given to one of its value
// parsers: first byte the routine (a row of kRoutines), second its option
// byte; the rest is the text.  Each answer is checked against what the text
// can give, and a contradiction traps; what a routine allocates is released.
// The preemption routine checks the text as the PREEMPTION value of one of
// the queues a(10), b(20), c(30) and d+1(40), chosen by the option byte.
// No cluster is configured, so no remote-queue word names a known cluster.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/codec/queue_info_xdr.h"
#include "batchlib/conf/queue_job_controls.h"
#include "batchlib/conf/queue_lists.h"
#include "batchlib/conf/queue_preemption.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/conf/record_defaults.h"
#include "fuzz/fuzz_input.h"

namespace {

// Stops at the first contradiction in any build mode, since the trap does not depend on NDEBUG.
void qvCheck(bool holds) {
    if (!holds)
        __builtin_trap();
}

void qvDropLine(int, const char *) {}

// An empty part counts as found, so an empty action passes the substring test.
bool qvIsSubstring(const std::string &text, const char *part) {
    return text.find(part) != std::string::npos;
}

void qvSigActCmd(const std::string &text, std::uint8_t option) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    int line = 1;
    // Bit 0 of the option decides whether the parser gets a file name or null.
    const int rc = parseSigActCmd(&q, text.c_str(), (option & 1) ? "f" : nullptr, &line, "in s");
    // The accepted codes have gaps: -4, -6 and any positive value trap.
    qvCheck(rc == 0 || rc == -1 || rc == -2 || rc == -3 || rc == -5 || rc == -7);
    for (const char *a : {q.suspendActCmd, q.resumeActCmd, q.terminateActCmd}) {
        if (a == nullptr)
            continue;
        qvCheck(std::strlen(a) <= static_cast<std::size_t>(JOB_CONTROL_ACTION_MAX));
        // An action must be a piece of the input text, except SIG_CHKPNT, which may be stored
        // although the text does not contain it.
        qvCheck(std::strcmp(a, "SIG_CHKPNT") == 0 || qvIsSubstring(text, a));
    }
    // The loop above would let SIG_CHKPNT pass for any of the three actions; for resume it is
    // refused, even when the text spells it out.
    qvCheck(q.resumeActCmd == nullptr || std::strcmp(q.resumeActCmd, "SIG_CHKPNT") != 0);
    freeQueueInfoEnt(&q);
}

void qvTerminateWhen(const std::string &text, std::uint8_t) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    int line = 1;
    const int rc = parseTerminateWhen(&q, text.c_str(), "f", &line, "in s");
    qvCheck(rc == 0 || rc == -1);
    // Only slots 4 to 7 may change, and only to -10. This holds after a refused text too, as the
    // loop does not look at rc.
    for (int i = 0; i < QUEUE_INFO_NSIGNALS; i++)
        qvCheck(q.signalActions[i] == 0 || (i >= 4 && i <= 7 && q.signalActions[i] == -10));
    freeQueueInfoEnt(&q);
}

void qvWarningTime(const std::string &text, std::uint8_t) {
    const int seconds = parseWarningTime(text.c_str());
    // A time is a whole number of minutes given in seconds: 60 and 120 pass, 90 traps, and -1 is
    // the only other answer.
    qvCheck(seconds == -1 || (seconds >= 60 && seconds % 60 == 0));
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    int line = 1;
    const int rc = parseWarnPeriod(&q, text.c_str(), "f", &line);
    // Both parsers must agree on the same text. If the first gives 120, the second returns 0 and
    // stores 120; if the first gives -1, the second returns -1 and stores -1.
    qvCheck(rc == (seconds > 0 ? 0 : -1) && q.jobActionWarningTime == seconds);
    freeQueueInfoEnt(&q);
}

void qvWarningAction(const std::string &text, std::uint8_t) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    int line = 1;
    const int rc = parseWarnActCmd(&q, text.c_str(), "f", &line);
    qvCheck(rc == 0 ? q.jobWarningAction != nullptr : q.jobWarningAction == nullptr);
    freeQueueInfoEnt(&q);
    char *dup = dupWarningAction(text.c_str());
    // Only the exact text CHKPNT is rewritten, to SIG_CHKPNT; other texts, the empty one included,
    // must come back unchanged in a string the caller frees.
    qvCheck(dup != nullptr && (text == "CHKPNT" ? std::strcmp(dup, "SIG_CHKPNT") == 0
                                                : std::strcmp(dup, text.c_str()) == 0));
    std::free(dup);
}

void qvUserList(const std::string &text, std::uint8_t option) {
    // Each buffer gets twice the text length plus two bytes, so even an empty text has two bytes
    // to write into.
    const std::size_t size = 2 * text.size() + 2;
    char *included = static_cast<char *>(std::malloc(size));
    char *excluded = static_cast<char *>(std::malloc(size));
    extractUserList(text.c_str(), included, excluded);
    // The included part must be a prefix of the text, while the excluded part is held only to the
    // text's length.
    qvCheck(text.compare(0, std::strlen(included), included) == 0);
    qvCheck(std::strlen(excluded) <= text.size());
    std::free(included);
    std::free(excluded);
    int line = 1;
    char *list = parseUConfig(text.c_str(), "f", &line, option & 0x2);
    // The list must exist and contain a space even when the text is empty.
    qvCheck(list != nullptr && std::strchr(list, ' ') != nullptr);
    std::free(list);
}

void qvRemoteQueues(const std::string &text, std::uint8_t option) {
    queueInfoEnt q;
    initQueueInfoEnt(&q);
    q.queue = strdup("q1");
    char *list = parseRemoteQ(&q, text.c_str(), "f", 1, " in s", option & 0x2, option & 1);
    // Without known clusters only allclusters words can be kept.
    if (list != nullptr) {
        // This check also proves the list is not empty, which the index in the next check relies
        // on: with length 0, the subtraction would wrap round.
        qvCheck(std::strstr(list, "@allclusters ") != nullptr);
        qvCheck(list[std::strlen(list) - 1] == ' ');
    }
    std::free(list);
    freeQueueInfoEnt(&q);
}

void qvPreemption(const std::string &text, std::uint8_t option) {
    static const char *const names[] = {"a", "b", "c", "d+1"};
    // The reader's queue table outlives the call, so the four queues are added only while it is
    // empty and later inputs reuse them.
    if (readerTabs.numQueues == 0) {
        for (int i = 0; i < 4; i++) {
            queueInfoEnt q;
            initQueueInfoEnt(&q);
            q.queue = strdup(names[i]);
            q.priority = 10 * (i + 1);
            addQueue(&q);
        }
    }
    queueInfoEnt *q = readerTabs.queues[option % 4];
    q->preemption = strdup(text.c_str());
    // Clears the bits left by an earlier input, so that the attribute check below judges only this
    // text.
    q->queueAttributes = 0;
    // Runs over the whole table, not just the chosen queue.
    for (int i = 0; i < readerTabs.numQueues; i++) checkPreemptQueues(readerTabs.queues[i]);
    if (q->preemption != nullptr) {
        const std::string rebuilt = q->preemption;
        qvCheck(rebuilt.rfind("PREEMPTIVE", 0) == 0 || rebuilt.rfind("PREEMPTABLE", 0) == 0);
        // The prefix check above guarantees a non-empty string, as back() requires. The size may
        // reach twice the text plus 100: a text of 10 characters allows 120.
        qvCheck(rebuilt.size() <= 2 * text.size() + 100 && rebuilt.back() == ' ');
        // 0x48 is the bits 0x40 and 0x08: at least one must be set and no other bit may be.
        qvCheck((q->queueAttributes & ~0x48) == 0 && q->queueAttributes != 0);
        std::free(q->preemption);
        // Without this reset, the shared table would keep a freed pointer that the next input's
        // walk over the queues could read.
        q->preemption = nullptr;
    }
    char word[16] = {};
    // At most 15 characters are copied into the zeroed array, so the word stays terminated however
    // long the text is.
    std::strncpy(word, text.c_str(), sizeof word - 1);
    const std::string before = word;
    const int ok = checkQueueNumSuffix(word);
    // An answer of 1 may only shorten the word, as from "d+1" to "d"; any other answer must leave
    // it as it was.
    qvCheck(ok == 1 ? before.compare(0, std::strlen(word), word) == 0 : before == word);
}

struct QueueValueRoutine {
    const char *name;
    void (*run)(const std::string &text, std::uint8_t option);
};

// One row per parser; a new parser is a new row at the end.
const QueueValueRoutine kRoutines[] = {
    {"parseSigActCmd", qvSigActCmd},      {"parseTerminateWhen", qvTerminateWhen},
    {"parseWarningTime", qvWarningTime},  {"parseWarnActCmd", qvWarningAction},
    {"parseUConfig", qvUserList},         {"parseRemoteQ", qvRemoteQueues},
    {"checkPreemptQueues", qvPreemption},
};
constexpr int kRoutineCount = sizeof kRoutines / sizeof kRoutines[0];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    // The initialiser of a function static runs once, on the first input, so the log sink is in
    // place before any parser can write a line.
    static bool ready = [] {
        setSysLogSink(qvDropLine);
        logMask = 0;
        return true;
    }();
    (void)ready;
    fuzz::Input in(data, size);
    // The routine byte must be taken before the option byte, and both before the text, because
    // each take moves the input forward.
    const QueueValueRoutine &routine = kRoutines[in.take() % kRoutineCount];
    const std::uint8_t option = in.take();
    routine.run(in.text().c_str(), option);
    return 0;
}
