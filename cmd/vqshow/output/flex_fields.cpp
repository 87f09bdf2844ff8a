// The 116 custom columns of vqshow: names, widths, the job fields each
// column asks the master for, and the text each prints for one job.
#include "cmd/vqshow/output/flex_fields.h"

#include <strings.h>

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <iterator>
#include <string>

#include "baselib/runtime/short_copy.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/events/exit_reasons.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/column_rules.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/output/status_words.h"
#include "cmd/vqshow/output/usage_columns.h"
#include "cmd/vqshow/output/vtg_figures.h"

namespace {

// ---- Request-field setters ----

void mark(int *flags, std::initializer_list<int> keys) {
    // Keys outside 0 to FLEX_FIELD_KEYS - 1 are dropped, so a wrong number cannot write past the
    // flag array. Flags are set here and not cleared, which lets the setters of several columns
    // overlap and run over one array in any order.
    for (int key : keys)
        if (key >= 0 && key < FLEX_FIELD_KEYS)
            flags[key] = 1;
}

// The 64-bit limits travel unless ZQV_INTERNAL_VQSHOW_O_FIELD_NORLIMITS64
// was set at start-up (limits64Flag then holds 1).
void markLimits64(int *flags) {
    if (!displayOptions().limits64Flag)
        mark(flags, {98});
}

void setJobId(int *f) {
    mark(f, {0});
}
void setStatus(int *f) {
    // Other setters call this one when their column depends on the status word, among them
    // exit_code and the execution-host columns, so a key added or removed here reaches them too.
    mark(f, {39, 6, 16, 10, 1});
}
void setSubmit(int *f) {
    mark(f, {3});
}
void setExecHosts(int *f) {
    // Besides the three host columns, estimated_run_time, hrusage and energy build on this set; a
    // key taken out here is lost to them as well.
    setStatus(f);
    mark(f, {5, 4, 11});
}
void setStartTime(int *f) {
    mark(f, {62});
}
void setTimeLeft(int *f) {
    // time_left and %complete share this set because both formatters start from
    // getNormalizedRunLimits. finish_time and energy get it through setFinishTime.
    mark(f, {57, 55, 56, 1, 5, 4, 32});
    markLimits64(f);
}
void setFinishTime(int *f) {
    setTimeLeft(f);
    mark(f, {62, 22});
}
void setExclusive(int *f) {
    mark(f, {44, 74, 21});
}
void setRusage(int *f) {
    mark(f, {1, 58});
}
void setLimits(int *f) {
    mark(f, {55});
    markLimits64(f);
}
void setKeyValues(int *f) {
    mark(f, {95});
}

// The GPU columns need the extended GPU syntax or none at all.
void checkGpuSyntax(const char *column) {
    // An unset parameter passes, and so does "EXTEND", since case is ignored. Any other value ends
    // the whole program with the message. The check sits in the setters of the GPU columns, so it
    // strikes when the fields are requested, before those columns format a job.
    const char *syntax = batchParams[BT_ZJQ_GPU_NEW_SYNTAX].value;
    if (syntax != nullptr && strcasecmp(syntax, "extend") != 0) {
        std::fprintf(stderr,
                     "vqshow: You can use the -o option with %s only when the "
                     "ZJQ_GPU_NEW_SYNTAX parameter is extend.\n",
                     column);
        std::exit(-1);
    }
}

// ---- Value helpers ----

jobInfoRec *J(const void *object) {
    // The column functions take an untyped pointer so that they fit one table. Nothing is checked
    // here: the object must really be a jobInfoRec.
    return const_cast<jobInfoRec *>(static_cast<const jobInfoRec *>(object));
}

int put(char *buf, int size, const char *text) {
    // Many job texts may be null; turning them into "" here lets the formatters pass record fields
    // straight through.
    return putCell(buf, size, text != nullptr ? text : "");
}

int putf(char *buf, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int putf(char *buf, int size, const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    // The arguments are walked twice, once to measure and once to write. A va_list that vsnprintf
    // has used cannot be used again, so the copy must be made before the first call.
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    // A measuring result of 0 or less, which includes a format failure, gives an empty text.
    // Otherwise the string has exactly n characters, and the size + 1 below covers the terminator
    // that std::string keeps behind them.
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, fmt, copy);
    va_end(copy);
    // putCell gets the full text and not one already cut, so the choice of what to do with an
    // overlong value stays with it.
    return putCell(buf, size, text.c_str());
}

// A text cut to the buffer; the columns that cut return 0.
int putCut(char *buf, int size, const char *text) {
    // The result of putCell is dropped, so a caller does not learn from the return value whether
    // the text fitted.
    putCell(buf, size, text != nullptr ? text : "");
    return 0;
}

int putTime(char *buf, int size, std::int64_t t) {
    return putJobTime(buf, size, t);
}

int jobNumber(const jobInfoRec *job) {
    int number = 0;
    // unpackJobId64 splits the 64-bit ID into job number and array index; the half that is not
    // wanted gets a null pointer.
    unpackJobId64(job->jobId, &number, nullptr);
    return number;
}

int jobIndex(const jobInfoRec *job) {
    int index = 0;
    unpackJobId64(job->jobId, nullptr, &index);
    // An index of 0 is read by fJobName and tJobName as "no array element".
    return index;
}

bool pending(const jobInfoRec *job) {
    // A bit test, unlike the exact comparisons in active and finished: a status with 0x1 or 0x2
    // counts as pending even when further bits are set.
    return (job->status & 0x3) != 0;
}

bool active(const jobInfoRec *job) {
    // An exact comparison, so a status that carries an additional bit is not active.
    return job->status == 4 || job->status == 8 || job->status == 16;
}

bool finished(const jobInfoRec *job) {
    // The list is 32 and 64, each alone, with 128 added (160, 192) and with 256 added (288, 320).
    // These are the same six values that prtJobFinish treats as completed.
    switch (job->status) {
        case 32:
        case 64:
        case 160:
        case 192:
        case 288:
        case 320:
            return true;
        default:
            return false;
    }
}

const char *ext(const jobInfoRec *job, unsigned id) {
    return findIdValue(job->submit.submitExt, id);
}

long extNumber(const jobInfoRec *job, unsigned id) {
    // A missing entry and a text that does not start with a number both give 0, and "90x" gives
    // 90. putExtDuration, the user of this number, prints nothing for 0 or less.
    const char *v = ext(job, id);
    return v != nullptr ? std::strtol(v, nullptr, 10) : 0;
}

bool empty(const char *text) {
    return text == nullptr || text[0] == '\0';
}

// "-" stands for a value the job lacks.
int putOrDash(char *buf, int size, const char *text) {
    // An empty text gets the dash just as a null one does. The columns that use put directly leave
    // their cell empty instead.
    return put(buf, size, empty(text) ? "-" : text);
}

const char *keyValue(const jobInfoRec *job, const char *key) {
    char *value = nullptr;
    // Without a pair list the search is skipped. A key that is not found leaves value null, which
    // put then shows as an empty cell.
    if (job->ext.sigExt.kvs == nullptr || job->ext.sigExt.numkvs <= 0)
        return nullptr;
    findKeyValue(job->ext.sigExt.kvs, job->ext.sigExt.numkvs, key, &value);
    return value;
}

// Without the dash of the wide table.
int putProgress(char *buf, int size, const char *text) {
    // The comparison is exact, with three blanks on both sides of the dash; if the text for "no
    // value" changes in the progress functions, it must change here too. text must not be null,
    // and both callers pass a local array.
    return putCut(buf, size, std::strcmp(text, "   -   ") == 0 ? "" : text);
}

int putJobIdText(char *buf, int size, std::int64_t id) {
    char text[JOBID_STR_LEN];
    return put(buf, size, jobIdToStrBuf(id, text));
}

// ---- Held value texts ----

// The text of a column that shows a text of the job as it is (null reads as
// ""), for the printers to copy once.
const char *heldText(const char *text, std::size_t *n) {
    if (text == nullptr)
        text = "";
    *n = std::strlen(text);
    return text;
}
template <char *submitJobReq::*member>
const char *tSubmit(const void *o, std::size_t *n) {
    // The member is a template argument, so each submission text gets its own plain function whose
    // address can stand in the column table.
    return heldText(J(o)->submit.*member, n);
}
const char *tStat(const void *o, std::size_t *n) {
    const char *word = getStatusLabel(J(o));
    *n = statusLabelLength(word);
    return word;
}
const char *tUser(const void *o, std::size_t *n) {
    const char *user = J(o)->user;
    if (user == nullptr)
        return heldText("", n);
    // The returned pointer leads into the string that accountName refers to, so it is good only
    // while that string is unchanged.
    const std::string &account = accountName(user);
    *n = account.size();
    return account.c_str();
}
// The name of a job that is no array element, or whose name has no bracket.
const char *tJobName(const void *o, std::size_t *n) {
    const jobInfoRec *job = J(o);
    const char *name = job->submit.jobName;
    // For an array element the shown name has to be composed with its index, so there is no
    // existing text to point at. Null says so, and fJobName does the composing. The cheap index
    // test comes before the search for the bracket.
    if (name != nullptr && jobIndex(job) != 0 && std::strchr(name, '[') != nullptr)
        return nullptr;
    return heldText(name, n);
}
const char *tFromHost(const void *o, std::size_t *n) {
    return fromHostText(J(o), n);
}
const char *tSubmitTime(const void *o, std::size_t *n) {
    const std::int64_t t = J(o)->submitTime;
    // A time of 0 means not set and gives an empty text, as in fSubmitTime; the two must agree,
    // since they serve the same column.
    return t != 0 ? jobTimeText(t, n) : heldText("", n);
}
const char *tChargedSaap(const void *o, std::size_t *n) {
    return heldText(J(o)->chargedSAAP, n);
}

// ---- Row texts ----

// The text a held-text column shows, copied into the row while it is
// short.
template <const char *(*held)(const void *, std::size_t *)>
std::size_t rHeld(const void *o, char *out) {
    std::size_t n = 0;
    const char *text = held(o, &n);
    // Two cases are refused: the column has no held text for this job, or the text is longer than
    // the room in the row. An empty text is not refused and returns a length of 0.
    if (text == nullptr || n > FLEX_ROW_TEXT_ROOM)
        return FLEX_NO_ROW_TEXT;
    copyShortBytes(out, text, n);
    return n;
}

// The job number as fJobId writes it.
std::size_t rJobId(const void *o, char *out) {
    // An int takes at most 11 characters, sign included, so 16 are enough. to_chars writes no
    // terminator; the length returned is what marks the end.
    return static_cast<std::size_t>(std::to_chars(out, out + 16, jobNumber(J(o))).ptr - out);
}
std::size_t rExecHost(const void *o, char *out) {
    std::size_t n = 0;
    // When execHostText reports failure, n is not used and the row text is refused.
    return execHostText(J(o), out, FLEX_ROW_TEXT_ROOM, &n) ? n : FLEX_NO_ROW_TEXT;
}
std::size_t rCpuUsed(const void *o, char *) {
    // This handles the empty cell alone and writes nothing to the row. A job with a CPU figure is
    // refused here, which leaves the value to fCpuUsed.
    return cpuUsedIsEmpty(J(o)) ? 0 : FLEX_NO_ROW_TEXT;
}

// ---- Value formatters ----

int fJobId(const void *o, const flexOutputColumn *, char *b, int s) {
    // Every row has one: written without formatted printing, straight into
    // a buffer that holds any number.
    constexpr int kDigitsRoom = 16;
    // With 16 bytes or more the number is written in place. One byte is held back from to_chars
    // for the terminator that it does not add itself. A null or smaller buffer takes the path
    // below, where the digits go to a local array first.
    if (b != nullptr && s >= kDigitsRoom) {
        char *end = std::to_chars(b, b + kDigitsRoom - 1, jobNumber(J(o))).ptr;
        *end = '\0';
        return static_cast<int>(end - b);
    }
    char text[kDigitsRoom];
    const char *end = std::to_chars(text, text + sizeof text - 1, jobNumber(J(o))).ptr;
    // The digits in text are not terminated, so their length has to travel with them.
    return putCellText(b, s, text, static_cast<std::size_t>(end - text));
}
int fStat(const void *o, const flexOutputColumn *, char *b, int s) {
    const char *word = getStatusLabel(J(o));
    return putCellText(b, s, word, statusLabelLength(word));
}
int fUser(const void *o, const flexOutputColumn *, char *b, int s) {
    const char *user = J(o)->user;
    if (user == nullptr)
        return put(b, s, "");
    const std::string &account = accountName(user);
    return putCellText(b, s, account.data(), account.size());
}
int fQueue(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.queue);
}
int fJobName(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    const char *name = job->submit.jobName;
    if (name == nullptr)
        return put(b, s, "");
    // Only an array element's name is searched for its bracket.
    const int index = jobIndex(job);
    const char *bracket = index != 0 ? std::strchr(name, '[') : nullptr;
    // The index list of the array is replaced by the element's own index: "run[1-10]" with index 7
    // takes the three characters before the bracket and prints "run[7]".
    if (bracket != nullptr)
        return putf(b, s, "%.*s[%d]", static_cast<int>(bracket - name), name, index);
    return put(b, s, name);
}
int fDescription(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.jobDescription);
}
int fProject(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.projectName);
}
int fApplication(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.app);
}
int fServiceClass(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.sla);
}
int fUserGroup(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.userGroup);
}
int fJobGroup(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.jobGroup);
}
int fPriority(const void *o, const flexOutputColumn *, char *b, int s) {
    const int priority = J(o)->jobPriority;
    // A priority of 0 or less counts as none and leaves the cell empty.
    return priority > 0 ? putf(b, s, "%d", priority) : put(b, s, "");
}
int fDependency(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.dependCond);
}
int fAps(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (!hasApsValue(job))
        return put(b, s, "");
    const float admin = job->apsAdminFactor;
    // An admin factor within a billionth of zero counts as not set, and the computed value is
    // shown. Any other factor takes its place and is put in brackets: factor 0 with value 12.5
    // prints "12.50", factor 5 prints "(5.00)".
    if (admin > -1e-9f && admin < 1e-9f) {
        // The bounds are 2 to the power of 31 and its negative, both exact in a float. Values at
        // or beyond them are shown in words.
        if (job->apsValue >= 2147483648.0f)
            return put(b, s, "> max");
        if (job->apsValue <= -2147483648.0f)
            return put(b, s, "< min");
        return putf(b, s, "%.2f", job->apsValue);
    }
    // This one factor value prints nothing, neither itself nor the computed value.
    if (admin == 2147483648.0f)
        return put(b, s, "");
    return putf(b, s, "(%.2f)", admin);
}
int fOrphanTerm(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // Bit 0x20000 of options decides whether the column has a value at all; bit 0x8000 of options4
    // then chooses between Y and N.
    if (!(job->submit.options & 0x20000))
        return put(b, s, "");
    return put(b, s, (job->submit.options4 & 0x8000) ? "Y" : "N");
}
int fExclusive(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, isExclusiveJob(J(o)) ? "Y" : "N");
}
int fInteractive(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, (J(o)->submit.options & 0x4000000) ? "Y" : "N");
}
int fPendState(const void *o, const flexOutputColumn *, char *b, int s) {
    if (!displayOptions().trackEligiblePendInfo)
        return put(b, s, "");
    const int state = J(o)->pendState;
    // A positive state is IPEND, 0 is EPEND and a negative one is NOTPEND. Without the tracking
    // option the state is not looked at, and the cell stays empty.
    return put(b, s, state > 0 ? "IPEND" : state == 0 ? "EPEND" : "NOTPEND");
}
int fPendReason(const void *o, const flexOutputColumn *, char *b, int s) {
    jobInfoRec *job = J(o);
    // A missing record is answered with a message in the cell and -1, the same result as for a
    // reason that is too long.
    if (job == nullptr) {
        putCell(b, s, "no job record");
        return -1;
    }
    // Either source is enough to go on: a reason list with entries or a pendingReasonInfo. With
    // neither, the text is not built.
    if ((job->numPendReasons <= 0 || job->pendReasons == nullptr) &&
        job->pendingReasonInfo == nullptr)
        return putCut(b, s, "");
    // The reply head lies in the shared printer state, so the state must belong to the query that
    // this job came from.
    const char *text = zjq_pendreason_ex(1, job, printerState().jobQueryReplyHead, job->clusterIdx);
    if (text == nullptr)
        text = "";
    while (*text == ' ') ++text;
    // The first line alone is shown, without its leading blanks: "  Reason A\nReason B" becomes
    // "Reason A". A text without a line break is taken whole.
    const char *end = std::strchr(text, '\n');
    const std::string line = end != nullptr ? std::string(text, end) : std::string(text);
    // One byte is needed for the terminator, so a buffer of 64 takes at most 63 characters. A
    // longer reason is not cut but replaced by the message, with -1 as the result.
    if (static_cast<int>(line.size()) >= s) {
        putCell(b, s, "The pending reason is longer than the column buffer.");
        return -1;
    }
    return putCut(b, s, line.c_str());
}
int fPlimitRemain(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // Entry 1032 is the one effective_plimit shows, so the remainder counts against the effective
    // limit and not against the submitted one in entry 1030.
    return putRemainTime(b, s, ext(job, 1032), job->pendTime);
}
int fEplimitRemain(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // Time spent ineligible does not use up this limit. With 600 seconds pending, 200 of them
    // ineligible, 400 count against entry 1033.
    return putRemainTime(b, s, ext(job, 1033),
                         static_cast<long>(job->pendTime) - job->ineligiblePendTime);
}
int fChargedSaap(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->chargedSAAP);
}
int fJobIndex(const void *o, const flexOutputColumn *, char *b, int s) {
    // A job that is no array element shows 0 here rather than an empty cell.
    return putf(b, s, "%d", jobIndex(J(o)));
}
int fRsvId(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.rsvId);
}
int fCommand(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.command);
}
int fPreCmd(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.preExecCmd);
}
int fPostCmd(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.postExecCmd);
}
int fResizeCmd(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (!(job->submit.options3 & 0x80000))
        return put(b, s, "");
    // An empty cell means that the option bit is not set. A set bit without a command text prints
    // "<NULL>", which keeps the two cases apart.
    return put(b, s, job->submit.notifyCmd != nullptr ? job->submit.notifyCmd : "<NULL>");
}
int fPids(const void *o, const flexOutputColumn *, char *b, int s) {
    const jRusage &ru = J(o)->runRusage;
    if (ru.npids <= 0 || ru.pidInfo == nullptr)
        return putCut(b, s, "");
    // Room is reckoned as 11 bytes for each process, ten digits and a comma, plus one terminator:
    // 20 processes need 221.
    const int need = ru.npids * 11 + 1;
    // A buffer that is too small is left untouched and the needed size is returned. This differs
    // from the normal end, which returns 0.
    if (s < need)
        return need;
    std::string text;
    for (int i = 0; i < ru.npids; ++i) {
        if (i > 0)
            text += ',';
        text += std::to_string(ru.pidInfo[i].pid);
    }
    return putCut(b, s, text.c_str());
}
int fExitCode(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The status word is tested as well as the status, so a job shown as DONE has an empty cell
    // even if its wait status is not 0.
    if (!finished(job) || std::strcmp(getStatusLabel(job), "DONE") == 0)
        return put(b, s, "");
    const int w = job->exitStatus;
    if (w == 0)
        return put(b, s, "");
    // A nonzero second byte is the exit code, otherwise the low seven bits give the signal: 0x0300
    // prints 3, 9 prints 9, and 0x8b prints 11. The cell does not say which of the two kinds the
    // number is.
    return putf(b, s, "%d", (w & 0xFF00) ? (w >> 8) & 0xFF : w & 0x7F);
}
int fExitReason(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The status must be exactly 32; the combined values 160 and 288 leave the cell empty. An
    // exitInfo of 0 or -1 has no reason text to show.
    if (job->status != 32 || job->exitInfo == 0 || job->exitInfo == -1)
        return put(b, s, "");
    return put(b, s, getExitReasonMsg(job->exitInfo));
}
int fFromHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return putFromHost(J(o), b, s);
}
int fFirstHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return putFirstHost(J(o), b, s);
}
int fExecHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return putExecHost(J(o), b, s);
}
int fNexecHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return putNumExecHosts(J(o), b, s);
}
int fAskHosts(const void *o, const flexOutputColumn *, char *b, int s) {
    const submitJobReq &req = J(o)->submit;
    if (req.numAskedHosts <= 0 || req.askedHosts == nullptr)
        return put(b, s, "");
    std::string text;
    for (int i = 0; i < req.numAskedHosts; ++i) {
        if (i > 0)
            text += ' ';
        // A null entry adds nothing but keeps its separating blank, so the other names are still
        // printed.
        text += req.askedHosts[i] != nullptr ? req.askedHosts[i] : "";
    }
    return put(b, s, text.c_str());
}
int fSubmitTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const std::int64_t t = J(o)->submitTime;
    return t != 0 ? putTime(b, s, t) : put(b, s, "");
}
int fStartTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const std::int64_t t = J(o)->startTime;
    return t != 0 ? putTime(b, s, t) : put(b, s, "");
}
int fEstartTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The estimate is shown while the job is pending; once the job has left that state, the cell
    // is empty even if the record still holds an estimate.
    if (!pending(job) || job->estimatedStartTime == 0)
        return put(b, s, "");
    return putTime(b, s, job->estimatedStartTime);
}
int fSstartTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const std::int64_t t = J(o)->submit.beginTime;
    // Unlike the recorded submit and start times, which are tested against 0, this one must be
    // positive.
    return t > 0 ? putTime(b, s, t) : put(b, s, "");
}
int fSterminateTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const std::int64_t t = J(o)->submit.termTime;
    return t > 0 ? putTime(b, s, t) : put(b, s, "");
}
int fTimeLeft(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // Both limits start at -1, so formatTimeLeft gets a negative value for whatever
    // getNormalizedRunLimits does not fill in.
    int estimate = -1;
    int limit = -1;
    getNormalizedRunLimits(job, &estimate, &limit);
    // The text starts empty, so a formatter that writes nothing yields an empty cell.
    char text[PROGRESS_TEXT_SIZE] = "";
    formatTimeLeft(text, estimate, limit, job);
    return putProgress(b, s, text);
}
int fFinishTime(const void *o, const flexOutputColumn *, char *b, int s) {
    // The result of putFinishTime is dropped, so this column reports 0 for every job.
    putFinishTime(J(o), b, s);
    return 0;
}
int fPercentComplete(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    int estimate = -1;
    int limit = -1;
    getNormalizedRunLimits(job, &estimate, &limit);
    char text[PROGRESS_TEXT_SIZE] = "";
    formatPercentComplete(text, estimate, limit, job);
    return putProgress(b, s, text);
}
int fWarningAction(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The action text is shown when its option bit is set; a text left in the record without the
    // bit is ignored.
    return (job->submit.options2 & 0x4000) ? put(b, s, job->submit.warningAction) : put(b, s, "");
}
int fWarningTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (!(job->submit.options2 & 0x2000))
        return put(b, s, "");
    const long seconds = job->submit.warningTimePeriod;
    // The division drops the odd seconds: 150 seconds print as "2 minute(s)".
    const int rc = putf(b, s, "%ld minute(s)", seconds / 60);
    // In the hour-minute-second display the minutes text just written is replaced in the same
    // cell, provided that it was shorter than the buffer.
    if (displayOptions().hmsFlag && rc < s) {
        char text[32] = "";
        formatHMS(text, seconds, 1);
        putCell(b, s, text);
    }
    return rc;
}
int fEsstartTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    const jobEstimation *est = job->estimation;
    // All four conditions are needed: a pending job, an estimation, its bit 0x1, and a positive
    // time. The null test must come before the flags are read.
    if (!pending(job) || est == nullptr || !(est->flags & 0x1) || est->startTime <= 0)
        return put(b, s, "");
    return putTime(b, s, est->startTime);
}
int fPendTime(const void *o, const flexOutputColumn *, char *b, int s) {
    return putDuration(b, s, "%ld", J(o)->pendTime);
}
int fEpendTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (!displayOptions().trackEligiblePendInfo)
        return put(b, s, "");
    // Together with ipendtime this splits pend_time: 600 seconds pending with 200 ineligible give
    // 400 here and 200 there.
    return putDuration(b, s, "%ld", static_cast<long>(job->pendTime) - job->ineligiblePendTime);
}
int fIpendTime(const void *o, const flexOutputColumn *, char *b, int s) {
    // The split of the pending time is shown only when it is tracked; ependtime and pendstate
    // follow the same option.
    if (!displayOptions().trackEligiblePendInfo)
        return putCut(b, s, "");
    putDuration(b, s, "%ld", J(o)->ineligiblePendTime);
    return 0;
}
int fEstimatedRunTime(const void *o, const flexOutputColumn *, char *b, int s) {
    return putEstimatedRunTime(J(o), b, s);
}
int putCpuSeconds(const jobInfoRec *job, long seconds, char *b, int s) {
    // Pending jobs and negative figures give an empty cell, while 0 seconds is a real value and is
    // printed.
    if (!(active(job) || finished(job)) || seconds < 0)
        return put(b, s, "");
    return putDuration(b, s, "%ld", seconds);
}
int fRuUtime(const void *o, const flexOutputColumn *, char *b, int s) {
    return putCpuSeconds(J(o), J(o)->runRusage.utime, b, s);
}
int fRuStime(const void *o, const flexOutputColumn *, char *b, int s) {
    return putCpuSeconds(J(o), J(o)->runRusage.stime, b, s);
}
int fCpuUsed(const void *o, const flexOutputColumn *, char *b, int s) {
    return putCpuUsed(J(o), b, s);
}
int fRunTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const int t = J(o)->runTime;
    // A negative run time is shown as 0, not as an empty cell.
    return putDuration(b, s, "%ld second(s)", t < 0 ? 0 : t);
}
int fIdleFactor(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The factor is shown for active jobs alone, and a negative one means that there is none. 0 is
    // printed as "0.00".
    if (!active(job) || job->idleFactor < 0)
        return put(b, s, "");
    return putf(b, s, "%.2f", job->idleFactor);
}
int fExceptionStatus(const void *o, const flexOutputColumn *, char *b, int s) {
    const int mask = J(o)->exceptMask;
    if (mask <= 0)
        return putCut(b, s, "");
    static const struct {
        int bit;
        const char *word;
    } kWords[] = {{0x2, "overrun"}, {0x4, "underrun"}, {0x80, "idle"}};
    std::string text;
    for (const auto &w : kWords) {
        // The words come in the order of the table, whatever else the mask holds: 0x82 prints
        // "overrun idle", and 0x1 matches no word and leaves the cell empty.
        if (!(mask & w.bit))
            continue;
        if (!text.empty())
            text += ' ';
        text += w.word;
    }
    return putCut(b, s, text.c_str());
}
int fSlots(const void *o, const flexOutputColumn *, char *b, int s) {
    return putSlots(J(o), b, s);
}
// The memory and limit families, in the unit of their column.
template <memColumnKind kind>
int fMemory(const void *o, const flexOutputColumn *c, char *b, int s) {
    // The kind is fixed when the template is instantiated, so each column of the family has its
    // own function in the table, while the unit is read from the column at run time.
    return putMemValue(J(o), kind, columnUnit(c), b, s);
}
template <limitColumnKind kind>
int fLimit(const void *o, const flexOutputColumn *c, char *b, int s) {
    return putLimitValue(J(o), kind, columnUnit(c), b, s);
}
int fMinReqProc(const void *o, const flexOutputColumn *, char *b, int s) {
    const submitJobReq &req = J(o)->submit;
    // The minimum is shown only next to a maximum above 1, so a job limited to one processor has
    // an empty cell here and in max_req_proc.
    if (req.numProcessors > 0 && req.maxNumProcessors > 1)
        return putf(b, s, "%d", req.numProcessors);
    return put(b, s, "");
}
int fMaxReqProc(const void *o, const flexOutputColumn *, char *b, int s) {
    const int n = J(o)->submit.maxNumProcessors;
    return n > 1 ? putf(b, s, "%d", n) : put(b, s, "");
}
int fEffectiveResreq(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->effectiveResReq);
}
int fNetworkReq(const void *o, const flexOutputColumn *, char *b, int s) {
    const submitJobReq &req = J(o)->submit;
    return (req.options4 & 0x200) ? put(b, s, req.networkReq) : put(b, s, "");
}
int fCombinedResreq(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->combinedResReq);
}
int fFileLimit(const void *o, const flexOutputColumn *, char *b, int s) {
    const submitJobReq &req = J(o)->submit;
    // The 32-bit limit wins if it is positive; the 64-bit one is used when the first is 0 or
    // negative. With neither, the job has no limit to show.
    if (req.rLimits[ZQV_RLIMIT_FSIZE] > 0)
        return putf(b, s, "%d K", req.rLimits[ZQV_RLIMIT_FSIZE]);
    if (req.rLimits64[ZQV_RLIMIT_FSIZE] > 0)
        return putf(b, s, "%lld K", static_cast<long long>(req.rLimits64[ZQV_RLIMIT_FSIZE]));
    return put(b, s, "");
}
int fProcessLimit(const void *o, const flexOutputColumn *, char *b, int s) {
    const int limit = J(o)->submit.rLimits[ZQV_RLIMIT_PROCESS];
    return limit > 0 ? putf(b, s, "%d", limit) : put(b, s, "");
}
int fRunLimit(const void *o, const flexOutputColumn *, char *b, int s) {
    return putRunLimit(J(o), b, s);
}
int putExtDuration(const jobInfoRec *job, unsigned id, char *b, int s) {
    const long seconds = extNumber(job, id);
    // This serves the four pending-limit columns. A limit that is missing, unreadable as a number,
    // 0 or negative gives an empty cell.
    return seconds > 0 ? putDuration(b, s, "%ld", seconds) : put(b, s, "");
}
int fEffectivePlimit(const void *o, const flexOutputColumn *, char *b, int s) {
    return putExtDuration(J(o), 1032, b, s);
}
int fEffectiveEplimit(const void *o, const flexOutputColumn *, char *b, int s) {
    return putExtDuration(J(o), 1033, b, s);
}
int fPlimit(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The submitted limit needs its option bit as well as entry 1030. The effective limit in entry
    // 1032 is shown without such a test, so it can appear when this cell is empty.
    return (job->submit.options4 & 0x2000000) ? putExtDuration(job, 1030, b, s) : put(b, s, "");
}
int fEplimit(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    return (job->submit.options4 & 0x4000000) ? putExtDuration(job, 1031, b, s) : put(b, s, "");
}
int fInputFile(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // An input file can be marked by either of two bits in two option words; the output and error
    // files have one bit each.
    if ((job->submit.options & 0x8) || (job->submit.options2 & 0x80))
        return getExpandFileInfo(job, b, job->submit.inFile, s);
    return put(b, s, "");
}
int fOutputFile(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (job->submit.options & 0x10)
        return getExpandFileInfo(job, b, job->submit.outFile, s);
    return put(b, s, "");
}
int fErrorFile(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (job->submit.options & 0x20)
        return getExpandFileInfo(job, b, job->submit.errFile, s);
    return put(b, s, "");
}
int fOutputDir(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->outputDir);
}
int fSubCwd(const void *o, const flexOutputColumn *, char *b, int s) {
    return putSubmitCwd(J(o), b, s);
}
int fExecHome(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->execHome);
}
int fExecCwd(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->execCwd);
}
int fForwardCluster(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->fwdCluster);
}
int fForwardTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The time is shown only together with a cluster name; a forward time alone leaves the cell
    // empty.
    if (job->forwardTime == 0 || empty(job->fwdCluster))
        return putCut(b, s, "");
    return putCut(b, s, formatJobTime(job->forwardTime));
}
int fSourceCluster(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    if (!empty(job->srcCluster))
        return put(b, s, job->srcCluster);
    // A job without a source cluster is shown under the name of the queried cluster, which is kept
    // in the printer state and not in the record.
    return put(b, s, printerState().jobQueryClusterName);
}
int fSrcJobId(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // IDs of 0 and above are valid. A negative source ID means there is none, and the job's own ID
    // is printed, so the cell is empty only when both are negative.
    if (job->srcJobId >= 0)
        return putJobIdText(b, s, job->srcJobId);
    if (job->jobId >= 0)
        return putJobIdText(b, s, job->jobId);
    return put(b, s, "");
}
int fDstJobId(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    return job->dstJobId >= 0 ? putJobIdText(b, s, job->dstJobId) : put(b, s, "");
}
int fHostFile(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // Both the option bit and a filled name are needed, so a name without its bit is not shown.
    if ((job->submit.options4 & 0x10000) && !empty(job->hostFile))
        return put(b, s, job->hostFile);
    return put(b, s, "");
}
int fNallocSlot(const void *o, const flexOutputColumn *, char *b, int s) {
    // 0 is printed as "0", unlike nreq_slot and nthreads, which leave the cell empty.
    return putf(b, s, "%d", J(o)->numAllocSlots);
}
int fAllocSlot(const void *o, const flexOutputColumn *, char *b, int s) {
    return putAllocSlot(J(o), b, s);
}
int fNthreads(const void *o, const flexOutputColumn *, char *b, int s) {
    const int n = J(o)->runRusage.nthreads;
    return n > 0 ? putf(b, s, "%d", n) : put(b, s, "");
}
int fLicProject(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, J(o)->submit.licenseProject);
}
int fXvet(const void *o, const flexOutputColumn *, char *b, int s) {
    return putOrDash(b, s, ext(J(o), 1060));
}
// The container texts of a field-selected record, kept as addresses.
const char *containerText(const jobInfoRec *job, int which) {
    // The record holds the address as an integer. The text must live as long as the record is
    // printed, and an index must match its use below: 0 for the image, 1 for the user, 2 for the
    // container name. A stored 0 becomes null and shows as a dash.
    return reinterpret_cast<const char *>(static_cast<std::intptr_t>(job->selectedExtra[which]));
}
int fImage(const void *o, const flexOutputColumn *, char *b, int s) {
    return putOrDash(b, s, containerText(J(o), 0));
}
int fCtxUser(const void *o, const flexOutputColumn *, char *b, int s) {
    return putOrDash(b, s, containerText(J(o), 1));
}
int fContainerName(const void *o, const flexOutputColumn *, char *b, int s) {
    return putOrDash(b, s, containerText(J(o), 2));
}
int fKillReason(const void *o, const flexOutputColumn *, char *b, int s) {
    // The six reason and issue-host columns differ only in the key they look up in the same pair
    // list, which is why they share setKeyValues.
    return put(b, s, keyValue(J(o), "KILL_REASON"));
}
int fSuspendReason(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, keyValue(J(o), "SUSPEND_REASON"));
}
int fResumeReason(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, keyValue(J(o), "RESUME_REASON"));
}
int fKillIssueHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, keyValue(J(o), "KILL_ISSUE_HOST"));
}
int fSuspendIssueHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, keyValue(J(o), "SUSPEND_ISSUE_HOST"));
}
int fResumeIssueHost(const void *o, const flexOutputColumn *, char *b, int s) {
    return put(b, s, keyValue(J(o), "RESUME_ISSUE_HOST"));
}
int fNreqSlot(const void *o, const flexOutputColumn *, char *b, int s) {
    const int n = J(o)->ext.numReqSlot;
    return n > 0 ? putf(b, s, "%d", n) : put(b, s, "");
}
int fLongJobId(const void *o, const flexOutputColumn *, char *b, int s) {
    // The whole 64-bit ID is printed undivided, so for an array element it differs from the number
    // that jobid shows.
    return putf(b, s, "%lld", static_cast<long long>(J(o)->jobId));
}
int fK8s(const void *o, const flexOutputColumn *, char *b, int s) {
    // A missing entry leaves the cell empty, where the xvet column would show a dash.
    return put(b, s, ext(J(o), 1098));
}
int fPlanStartTime(const void *o, const flexOutputColumn *, char *b, int s) {
    const jobInfoRec *job = J(o);
    // The flag bit must be tested together with the time, so a start time in the record without
    // the bit is not shown.
    if (!(job->ext.flag & 0x1) || job->ext.futureAlloc.allocStartTime <= 0)
        return put(b, s, "");
    const time_t t = static_cast<time_t>(job->ext.futureAlloc.allocStartTime);
    struct tm local {};
    // The text starts empty and stays so if the time cannot be converted. In the C locale the
    // format gives 3+1+3+1+2+1+8+1+4 = 24 characters, exactly the default width of this column.
    char text[128] = "";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(text, sizeof text, "%a %b %d %T %Y", &local);
    return put(b, s, text);
}

}  // namespace

void prtJobNameValue(const char *value, const flexOutputColumn *column) {
    const char *text = value != nullptr ? value : "";
    // A missing column or a width of 0 or less turns cutting off, and the name is printed whole.
    const int width = column != nullptr ? column->width : 0;
    if (width > 0) {
        const size_t len = std::strlen(text);
        // The end of a name is kept because it often tells similar jobs apart. At width 10 the 16
        // characters of "simulation_run42" become "*ion_run42": the star and the last 9. At width
        // 1 the star alone is left.
        if (len > static_cast<size_t>(width)) {
            // The name's tail, marked as cut.
            const std::string shown = "*" + std::string(text + len - (width - 1));
            prtColumnValue(shown.c_str(), column);
            return;
        }
    }
    prtColumnValue(text, column);
}

// clang-format off
static const flexOutputField fieldTable[] = {
    {0, setJobId, fJobId, nullptr, 7, {"jobid", "id"}, true, nullptr, rJobId},
    {1, setStatus, fStat, nullptr, 5, {"stat"}, true, tStat, rHeld<tStat>},
    {2, [](int *f) { mark(f, {2}); }, fUser, nullptr, 7, {"user"}, true, tUser, rHeld<tUser>},
    {3, setSubmit, fQueue, nullptr, 10, {"queue"}, true, tSubmit<&submitJobReq::queue>, rHeld<tSubmit<&submitJobReq::queue>>},
    {4, [](int *f) { mark(f, {3, 0}); }, fJobName, prtJobNameValue, 10, {"job_name", "name"}, true, tJobName, rHeld<tJobName>},
    {5, [](int *f) { mark(f, {38}); }, fDescription, nullptr, 17, {"job_description", "description"}, false, tSubmit<&submitJobReq::jobDescription>, rHeld<tSubmit<&submitJobReq::jobDescription>>},
    {6, [](int *f) { mark(f, {53}); }, fProject, nullptr, 11, {"proj_name", "proj", "project"}, true, tSubmit<&submitJobReq::projectName>, rHeld<tSubmit<&submitJobReq::projectName>>},
    {7, [](int *f) { mark(f, {13}); }, fApplication, nullptr, 13, {"application", "app"}, false, tSubmit<&submitJobReq::app>, rHeld<tSubmit<&submitJobReq::app>>},
    {8, [](int *f) { mark(f, {59}); }, fServiceClass, nullptr, 13, {"service_class", "sla"}, false, tSubmit<&submitJobReq::sla>, rHeld<tSubmit<&submitJobReq::sla>>},
    {9, [](int *f) { mark(f, {68}); }, fUserGroup, nullptr, 15, {"user_group", "ugroup"}, false, tSubmit<&submitJobReq::userGroup>, rHeld<tSubmit<&submitJobReq::userGroup>>},
    {10, [](int *f) { mark(f, {36}); }, fJobGroup, nullptr, 10, {"job_group", "group"}, false, tSubmit<&submitJobReq::jobGroup>, rHeld<tSubmit<&submitJobReq::jobGroup>>},
    {11, [](int *f) { mark(f, {37}); }, fPriority, nullptr, 12, {"job_priority", "priority"}},
    {12, [](int *f) { mark(f, {19}); }, fDependency, nullptr, 15, {"dependency"}, false, tSubmit<&submitJobReq::dependCond>, rHeld<tSubmit<&submitJobReq::dependCond>>},
    {62, [](int *f) { mark(f, {66, 1}); }, fAps, nullptr, 14, {"aps"}},
    {63, [](int *f) { mark(f, {44, 47}); }, fOrphanTerm, nullptr, 21, {"immediate_orphan_term", "immed_orph_term"}},
    {69, setExclusive, fExclusive, nullptr, 15, {"exclusive"}},
    {70, [](int *f) { mark(f, {44}); }, fInteractive, nullptr, 15, {"interactive"}},
    {72, [](int *f) { mark(f, {75}); }, fPendState, nullptr, 9, {"pendstate"}},
    {75, [](int *f) { mark(f, {78}); }, fPendReason, nullptr, 60, {"pend_reason"}},
    {76, [](int *f) { mark(f, {79, 77}); }, fPlimitRemain, nullptr, 15, {"plimit_remain"}},
    {77, [](int *f) { mark(f, {80, 76, 77}); }, fEplimitRemain, nullptr, 16, {"eplimit_remain"}},
    {80, [](int *f) { mark(f, {82}); }, fChargedSaap, nullptr, 50, {"charged_saap", "saap"}, false, tChargedSaap, rHeld<tChargedSaap>},
    {85, [](int *f) { mark(f, {86}); }, fJobIndex, nullptr, 8, {"jobindex"}},
    {94, [](int *f) { mark(f, {92}); }, fRsvId, nullptr, 40, {"rsvid"}, false, tSubmit<&submitJobReq::rsvId>, rHeld<tSubmit<&submitJobReq::rsvId>>},
    {13, [](int *f) { mark(f, {15}); }, fCommand, nullptr, 15, {"command", "cmd"}, false, tSubmit<&submitJobReq::command>, rHeld<tSubmit<&submitJobReq::command>>},
    {14, [](int *f) { mark(f, {51}); }, fPreCmd, nullptr, 16, {"pre_exec_command", "pre_cmd"}, false, tSubmit<&submitJobReq::preExecCmd>, rHeld<tSubmit<&submitJobReq::preExecCmd>>},
    {15, [](int *f) { mark(f, {50}); }, fPostCmd, nullptr, 17, {"post_exec_command", "post_cmd"}, false, tSubmit<&submitJobReq::postExecCmd>, rHeld<tSubmit<&submitJobReq::postExecCmd>>},
    {16, [](int *f) { mark(f, {46, 54}); }, fResizeCmd, nullptr, 27, {"resize_notification_command", "resize_cmd"}},
    {17, [](int *f) { mark(f, {58}); }, fPids, nullptr, 20, {"pids"}},
    {18, [](int *f) { setStatus(f); mark(f, {29}); }, fExitCode, nullptr, 10, {"exit_code"}},
    {19, [](int *f) { mark(f, {28, 1}); }, fExitReason, nullptr, 50, {"exit_reason"}},
    {20, setSubmit, fFromHost, nullptr, 11, {"from_host"}, true, tFromHost, rHeld<tFromHost>},
    {21, setExecHosts, fFirstHost, nullptr, 11, {"first_host"}},
    {22, setExecHosts, fExecHost, nullptr, 11, {"exec_host"}, true, nullptr, rExecHost},
    {23, setExecHosts, fNexecHost, nullptr, 10, {"nexec_host"}},
    {104, [](int *f) { mark(f, {101, 102}); }, fAskHosts, nullptr, 30, {"ask_hosts"}},
    {24, setSubmit, fSubmitTime, nullptr, 12, {"submit_time"}, true, tSubmitTime, rHeld<tSubmitTime>},
    {25, setStartTime, fStartTime, nullptr, 12, {"start_time"}},
    {26, [](int *f) { mark(f, {1, 24}); }, fEstartTime, nullptr, 20, {"estimated_start_time", "estart_time"}},
    {27, [](int *f) { mark(f, {60}); }, fSstartTime, nullptr, 20, {"specified_start_time", "sstart_time"}},
    {28, [](int *f) { mark(f, {61}); }, fSterminateTime, nullptr, 24, {"specified_terminate_time", "sterminate_time"}},
    {29, setTimeLeft, fTimeLeft, nullptr, 11, {"time_left"}},
    {30, setFinishTime, fFinishTime, nullptr, 14, {"finish_time"}},
    {31, setTimeLeft, fPercentComplete, nullptr, 11, {"%complete"}},
    {32, [](int *f) { mark(f, {45, 64}); }, fWarningAction, nullptr, 15, {"warning_action", "warn_act"}},
    {33, [](int *f) { mark(f, {45, 12}); }, fWarningTime, nullptr, 19, {"action_warning_time", "warn_time"}},
    {67, [](int *f) { mark(f, {1, 72}); }, fEsstartTime, nullptr, 24, {"estimated_sim_start_time", "esstart_time"}},
    {68, [](int *f) { setSubmit(f); setStartTime(f); mark(f, {73, 22, 1, 77}); }, fPendTime, nullptr, 12, {"pend_time"}},
    {73, [](int *f) { mark(f, {76, 77}); }, fEpendTime, nullptr, 12, {"ependtime"}},
    {74, [](int *f) { mark(f, {76}); }, fIpendTime, nullptr, 12, {"ipendtime"}},
    {86, [](int *f) { setExecHosts(f); mark(f, {56}); }, fEstimatedRunTime, nullptr, 20, {"estimated_run_time", "ertime"}},
    {89, [](int *f) { mark(f, {58, 1}); }, fRuUtime, nullptr, 12, {"ru_utime"}},
    {90, [](int *f) { mark(f, {58, 1}); }, fRuStime, nullptr, 12, {"ru_stime"}},
    {34, [](int *f) { mark(f, {33, 32, 5, 4, 58, 1, 17}); }, fCpuUsed, nullptr, 10, {"cpu_used"}, false, nullptr, rCpuUsed},
    {35, [](int *f) { mark(f, {57}); }, fRunTime, nullptr, 15, {"run_time"}},
    {36, [](int *f) { mark(f, {34, 1}); }, fIdleFactor, nullptr, 11, {"idle_factor"}},
    {37, [](int *f) { mark(f, {25}); }, fExceptionStatus, nullptr, 16, {"exception_status", "except_stat"}},
    {38, [](int *f) { mark(f, {5, 4, 11, 1}); }, fSlots, nullptr, 5, {"slots"}},
    {39, setRusage, fMemory<MEM_CURRENT>, nullptr, 15, {"mem"}},
    {40, [](int *f) { mark(f, {1, 17}); mark(f, {displayOptions().limits64Flag ? 40 : 100}); }, fMemory<MEM_MAX>, nullptr, 15, {"max_mem"}},
    {41, [](int *f) { mark(f, {1, 17}); mark(f, {displayOptions().limits64Flag ? 14 : 99}); }, fMemory<MEM_AVG>, nullptr, 15, {"avg_mem"}},
    {42, setLimits, fLimit<LIMIT_MEM>, nullptr, 15, {"memlimit"}},
    {43, setRusage, fMemory<MEM_SWAP>, nullptr, 15, {"swap"}},
    {44, setLimits, fLimit<LIMIT_SWAP>, nullptr, 15, {"swaplimit"}},
    {45, [](int *f) { mark(f, {41, 42}); }, fMinReqProc, nullptr, 12, {"min_req_proc"}},
    {46, [](int *f) { mark(f, {41}); }, fMaxReqProc, nullptr, 12, {"max_req_proc"}},
    {47, [](int *f) { mark(f, {21}); }, fEffectiveResreq, nullptr, 17, {"effective_resreq", "eresreq"}},
    {48, [](int *f) { mark(f, {47, 43}); }, fNetworkReq, nullptr, 15, {"network_req"}},
    {81, [](int *f) { mark(f, {74}); }, fCombinedResreq, nullptr, 20, {"combined_resreq", "cresreq"}},
    {49, [](int *f) { mark(f, {1}); setLimits(f); }, fFileLimit, nullptr, 10, {"filelimit"}},
    {50, setLimits, fLimit<LIMIT_CORE>, nullptr, 15, {"corelimit"}},
    {51, setLimits, fLimit<LIMIT_STACK>, nullptr, 15, {"stacklimit"}},
    {52, [](int *f) { mark(f, {52}); }, fProcessLimit, nullptr, 12, {"processlimit"}},
    {71, [](int *f) { mark(f, {90, 32, 5, 4, 1}); setLimits(f); }, fRunLimit, nullptr, 12, {"runtimelimit", "rtlimit"}},
    {78, [](int *f) { mark(f, {79}); }, fEffectivePlimit, nullptr, 18, {"effective_plimit"}},
    {79, [](int *f) { mark(f, {80}); }, fEffectiveEplimit, nullptr, 19, {"effective_eplimit"}},
    {87, [](int *f) { mark(f, {47, 89}); }, fPlimit, nullptr, 10, {"plimit"}},
    {88, [](int *f) { mark(f, {47, 88}); }, fEplimit, nullptr, 10, {"eplimit"}},
    {53, [](int *f) { mark(f, {45, 44, 35}); }, fInputFile, nullptr, 10, {"input_file"}},
    {54, [](int *f) { mark(f, {44, 49}); }, fOutputFile, nullptr, 11, {"output_file"}},
    {55, [](int *f) { mark(f, {44, 23}); }, fErrorFile, nullptr, 10, {"error_file"}},
    {56, [](int *f) { mark(f, {48}); }, fOutputDir, nullptr, 15, {"output_dir"}},
    {57, [](int *f) { mark(f, {67, 63, 18}); }, fSubCwd, nullptr, 10, {"sub_cwd"}},
    {58, [](int *f) { mark(f, {27}); }, fExecHome, nullptr, 10, {"exec_home"}},
    {59, [](int *f) { mark(f, {26}); }, fExecCwd, nullptr, 10, {"exec_cwd"}},
    {60, [](int *f) { mark(f, {31, 30}); }, fForwardCluster, nullptr, 15, {"forward_cluster", "fwd_cluster"}},
    {61, [](int *f) { mark(f, {30, 31}); }, fForwardTime, nullptr, 12, {"forward_time", "fwd_time"}},
    {93, [](int *f) { mark(f, {8}); }, fSourceCluster, nullptr, 15, {"source_cluster", "srcluster"}},
    {83, [](int *f) { mark(f, {0, 84}); }, fSrcJobId, nullptr, 8, {"srcjobid"}},
    {84, [](int *f) { mark(f, {85}); }, fDstJobId, nullptr, 8, {"dstjobid"}},
    {64, [](int *f) { mark(f, {47, 69}); }, fHostFile, nullptr, 10, {"host_file"}},
    {65, [](int *f) { mark(f, {70, 71}); }, fNallocSlot, nullptr, 10, {"nalloc_slot"}},
    {66, [](int *f) { mark(f, {70, 71}); }, fAllocSlot, nullptr, 20, {"alloc_slot"}},
    {92, [](int *f) { setExecHosts(f); mark(f, {33, 91}); }, fmtHrusage, nullptr, 50, {"hrusage"}},
    {91, [](int *f) { mark(f, {87}); }, fNthreads, nullptr, 10, {"nthreads"}},
    {82, [](int *f) { mark(f, {83}); }, fLicProject, nullptr, 20, {"licproject"}, false, tSubmit<&submitJobReq::licenseProject>, rHeld<tSubmit<&submitJobReq::licenseProject>>},
    {95, [](int *f) { mark(f, {93}); }, fXvet, nullptr, 20, {"xvet"}},
    {108, [](int *f) { mark(f, {105}); }, fImage, nullptr, 20, {"image"}},
    {109, [](int *f) { mark(f, {106}); }, fCtxUser, nullptr, 20, {"ctxuser"}},
    {115, [](int *f) { mark(f, {107}); }, fContainerName, nullptr, 20, {"container_name", "cont_name"}},
    {96, [](int *f) { setStartTime(f); setFinishTime(f); setExecHosts(f); setExclusive(f); }, fmtEnergy, nullptr, 50, {"energy"}},
    {97, [](int *f) { setStatus(f); setSubmit(f); }, fmtHvfsio, nullptr, 50, {"hvfsio"}},
    {98, setKeyValues, fKillReason, nullptr, 50, {"kill_reason"}},
    {99, [](int *f) { mark(f, {96}); }, fNreqSlot, nullptr, 10, {"nreq_slot"}},
    {110, setKeyValues, fSuspendReason, nullptr, 50, {"suspend_reason"}},
    {111, setKeyValues, fResumeReason, nullptr, 50, {"resume_reason"}},
    {112, setKeyValues, fKillIssueHost, nullptr, 50, {"kill_issue_host"}},
    {113, setKeyValues, fSuspendIssueHost, nullptr, 50, {"suspend_issue_host"}},
    {114, setKeyValues, fResumeIssueHost, nullptr, 50, {"resume_issue_host"}},
    {100, [](int *f) { checkGpuSyntax("j_exclusive"); mark(f, {97, 94}); }, fmtJExclusive, nullptr, 15, {"j_exclusive", "j_excl"}},
    {101, [](int *f) { checkGpuSyntax("gpu_mode"); mark(f, {97, 94}); }, fmtGpuMode, nullptr, 20, {"gpu_mode", "gmode"}},
    {102, [](int *f) { checkGpuSyntax("gpu_num"); mark(f, {94}); }, fmtGpuNum, nullptr, 10, {"gpu_num", "gnum"}},
    {103, [](int *f) { checkGpuSyntax("gpu_alloc"); mark(f, {94}); }, fmtGpuAlloc, nullptr, 30, {"gpu_alloc", "galloc"}},
    {105, setJobId, fLongJobId, nullptr, 30, {"longjobid"}},
    {106, [](int *f) { mark(f, {103}); }, fK8s, nullptr, 30, {"k8s"}},
    {107, [](int *f) { mark(f, {104}); }, fPlanStartTime, nullptr, 24, {"plan_start_time", "pstart_time"}},
};
// clang-format on
static_assert(std::size(fieldTable) == FLEX_FIELD_COUNT, "the custom-column table has 116 rows");

// The table itself is local to this unit, and this reference is how others reach it, with the row
// count kept in the type. A row's first number is not its position: the fourteenth row starts with
// 62, so a column must be searched for by that number and not used as an index.
const flexOutputField (&flexOutputFields)[FLEX_FIELD_COUNT] = fieldTable;
