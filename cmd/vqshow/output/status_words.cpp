// The status word of a job and the header block of the long job display.
#include "cmd/vqshow/output/status_words.h"

#include "baselib/runtime/str_util.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/text.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/small_parsers.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"

namespace {

// The status words, each in eight bytes with zeros behind it, so a row can
// take a word's cell in one eight-byte read.
enum statusWordIndex {
    // The values index statusWordTexts, so both must keep the same order; a word added in the
    // middle of one has to go to the same place in the other.
    W_NULL,
    W_PEND,
    W_PSUSP,
    W_RUN,
    W_SSUSP,
    W_USUSP,
    W_EXIT,
    W_DONE,
    W_WAIT,
    W_PROV,
    W_ZOMBI,
    W_UNKWN,
    W_ERROR,
    W_DASH
};
// getStatusLabel in the header indexes the table with its own constants. This stops the build when
// a reordering of the enum would make its inline path return a different word.
static_assert(W_PEND == STATUS_WORD_PEND && W_RUN == STATUS_WORD_RUN && W_DONE == STATUS_WORD_DONE);
const auto &kWordTexts = statusWordTexts;

// Status values that name one word exactly; anything else is UNKWN with
// bit 0x10000 and ERROR without it.
struct statusWord {
    int status;
    statusWordIndex word;
};

// Rows are compared as whole values, not as bit tests: 0x40, 0xc0, 0x140 and 0x240 each need a row
// to give DONE, and a combination without a row falls through to UNKWN or ERROR.
const statusWord kStatusWords[] = {
    {0x0, W_NULL},   {0x1, W_PEND},   {0x2, W_PSUSP},    {0x4, W_RUN},   {0x8, W_SSUSP},
    {0x10, W_USUSP}, {0x20, W_EXIT},  {0x40, W_DONE},    {0xc0, W_DONE}, {0x140, W_DONE},
    {0x240, W_DONE}, {0x204, W_WAIT}, {0x20004, W_PROV},
};

const char *lookupStatusWord(int status) {
    for (const auto &row : kStatusWords)
        if (row.status == status)
            return kWordTexts[row.word];
    return kWordTexts[(status & JOB_STAT_UNKWN) ? W_UNKWN : W_ERROR];
}

// The state of an array summary from its counters: 0 total, 1 pending,
// 2 suspended while pending, 3 running, 4 and 5 suspended by the system and
// the user, 6 exited, 7 done.
const char *arrayStatusWord(const int *c) {
    // One exited element decides the word before the others are looked at: 10 elements with 9 done
    // and 1 exited show EXIT.
    if (c[6] >= 1)
        return kWordTexts[W_EXIT];
    // A word is given only when one counter equals the total, so all elements share that state.
    // The order decides ties: with a total of 0 and nothing pending, the first row already matches
    // and gives PEND.
    const struct {
        int counter;
        statusWordIndex word;
    } order[] = {{1, W_PEND}, {7, W_DONE}, {3, W_RUN}, {4, W_SSUSP}, {5, W_USUSP}, {2, W_PSUSP}};
    for (const auto &o : order)
        if (c[0] == c[o.counter])
            return kWordTexts[o.word];
    // Mixed arrays end here: 10 elements with 4 pending and 6 running match no row and show "-".
    return kWordTexts[W_DASH];
}

bool filled(const char *s) {
    return s != nullptr && s[0] != '\0';
}
// Stands in for null before a "%s", where a null pointer would be undefined behaviour.
const char *statusWordsOrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

void item(const std::string &text) {
    prtLine(text.c_str());
}

// The job name as shown: an array element's name "base[index]" when the
// submitted name holds "[".
std::string shownJobName(const jobInfoRec *job) {
    const char *name = statusWordsOrEmpty(job->submit.jobName);
    int index = 0;
    unpackJobId64(job->jobId, nullptr, &index);
    // The index replaces everything from the bracket on: "sim[1-10]" with index 3 gives "sim[3]".
    // With index 0, or without a bracket, the submitted name is returned unchanged.
    const char *bracket = mbStrChr(name, '[');
    if (bracket != nullptr && index >= 1)
        return textPrintf("%.*s[%d]", static_cast<int>(bracket - name), name, index);
    return name;
}

void prtInteractiveItem(const submitJobReq &s) {
    std::string text = " Interactive";
    // The shell suffix depends on the pseudo-terminal bit; ZJQ_SUB_PTY_SHELL alone adds nothing.
    if (s.options & ZJQ_SUB_PTY) {
        text += " pseudo-terminal";
        if (s.options & ZJQ_SUB_PTY_SHELL)
            text += " shell";
    }
    if (s.options3 & ZJQ_SUB3_XJOB_SSH)
        text += " x-application";
    if (s.options3 & ZJQ_SUB3_INTERACTIVE_SSH)
        text += " with SSH";
    // The tty suffix also needs an output or error file option.
    if ((s.options3 & ZJQ_SUB3_INTERACTIVE_TTY) &&
        (s.options & (ZJQ_SUB_OUT_FILE | ZJQ_SUB_ERR_FILE)))
        text += " tty";
    text += " mode,";
    item(text);
}

}  // namespace

// Each row is zero-filled behind its text by the language, which statusLabelLength relies on when
// it loads eight bytes. A word may have at most seven characters to keep its terminator.
alignas(8) const char statusWordTexts[14][STATUS_LABEL_ROOM] = {
    "NULL", "PEND", "PSUSP", "RUN",   "SSUSP", "USUSP", "EXIT",
    "DONE", "WAIT", "PROV",  "ZOMBI", "UNKWN", "ERROR", "-",
};

const char *statusLabelOf(const jobInfoRec *job) {
    // An array summary takes its word from the counters alone, so this test comes before those on
    // the status.
    if (job->recordType == JOB_RECORD_ARRAY)
        return arrayStatusWord(job->counters);
    // PROV and ZOMBI depend on a second field besides the status, so they are settled before the
    // table lookup, which sees only the status value.
    if (job->status == JOB_STAT_RUN && job->provisionFlag)
        return kWordTexts[W_PROV];
    if (job->status == JOB_STAT_EXIT && (job->reason & 0x2))
        return kWordTexts[W_ZOMBI];
    return lookupStatusWord(job->status);
}

void prtJobHeader(const jobInfoRec *job, int printStatus, int continuation, int trailingNewline) {
    const submitJobReq &s = job->submit;
    // A continuation leaves out both the job ID and the job name, as the caller's line is expected
    // to have identified the record.
    if (!continuation) {
        prtLinef("\n%s <%s>,", "Job", jobIdToStr(job->jobId));
        if (s.options & ZJQ_SUB_JOB_NAME)
            prtLinef(" Job Name <%s>,", shownJobName(job).c_str());
    } else {
        item(",");
    }
    prtLinef(" %s <%s>,", "User", statusWordsOrEmpty(job->user));
    if (filled(s.rsvId))
        prtLinef(" Reservation <%s>,", s.rsvId);
    if (zjqMode & 0x1)
        prtLinef(" Project <%s>,", statusWordsOrEmpty(s.projectName));
    if (filled(s.licenseProject))
        prtLinef(" License Project <%s>,", s.licenseProject);
    if (filled(s.app))
        prtLinef(" Application <%s>,", s.app);
    if (filled(s.jobGroup))
        prtLinef(" Job Group <%s>,", s.jobGroup);
    if (filled(s.sla))
        prtLinef(" Service Class <%s>,", s.sla);
    if (filled(s.userGroup))
        prtLinef(" User Group <%s>,", s.userGroup);
    if (s.options & ZJQ_SUB_MAIL_USER)
        prtLinef(" Mail <%s>,", statusWordsOrEmpty(s.mailUser));
    if (printStatus)
        prtLinef(" Status <%s>, Queue <%s>,", getStatusLabel(job), statusWordsOrEmpty(s.queue));
    // ZJQ_SUB3_XFJOB_EXCLUSIVE suppresses the interactive item; such a job gets the X11 forwarding
    // item below instead.
    if ((s.options & ZJQ_SUB_INTERACTIVE) && !(s.options3 & ZJQ_SUB3_XFJOB_EXCLUSIVE))
        prtInteractiveItem(s);
    if (s.options2 & ZJQ_SUB2_BLOCK)
        item(" Synchronous Execution,");
    if (s.options3 & (ZJQ_SUB3_XFJOB | ZJQ_SUB3_XFJOB_EXCLUSIVE))
        item(" ssh X11 forwarding mode,");
    if (job->jobPriority > 0)
        prtLinef(" %s <%d>,", "Job Priority", job->jobPriority);
    if ((s.options2 & ZJQ_SUB_EXTSCHED_PARAM) && s.extsched != nullptr)
        prtLinef(" Extsched <%s>,", s.extsched);
    if (const char *freq = findIdValue(s.submitExt, 1012)) {
        // The converted text is owned here and freed after printing. A null result prints as "<>",
        // and free accepts it.
        char *text = cpuFreqToStr(freq);
        prtLinef(" Specified CPU Frequency <%s>,", statusWordsOrEmpty(text));
        std::free(text);
    }
    // Items up to here end with a comma, while the command has none. Each later item therefore
    // starts with its own ", ", so the block ends cleanly whichever of them are present.
    if (s.options2 & ZJQ_SUB2_JOB_CMD_SPOOL)
        prtLinef(" %s(Spooled) <%s>", "Command", statusWordsOrEmpty(s.command));
    else
        prtLinef(" %s <%s>", "Command", statusWordsOrEmpty(s.command));
    // A factor of exactly 0 counts as not set and is left out; other values, negative ones
    // included, show two decimals.
    if (s.options3 & ZJQ_SUB3_ABSOLUTE_PRIORITY) {
        if (job->apsSystemPriority != 0)
            prtLinef(", %s <%.2f>", "System APS priority", job->apsSystemPriority);
        if (job->apsAdminFactor != 0)
            prtLinef(", %s <%.2f>", "APS Admin factor", job->apsAdminFactor);
    }
    if (filled(job->chargedSAAP))
        prtLinef(", Share group charged <%s>", job->chargedSAAP);
    if (filled(s.jobDescription))
        prtLinef(", Job Description <%s>", s.jobDescription);
    const char *xvet = findIdValue(s.submitExt, 1060);
    if (filled(xvet))
        prtLinef(", %s <%s>", "Xvet", xvet);
    if (trailingNewline)
        item("\n");
}

void prtJobHeaderLong(const jobInfoRec *job, int printStatus, int continuation) {
    prtJobHeader(job, printStatus, continuation, 1);
}
