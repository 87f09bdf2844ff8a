// The frame that every letter group of the submission option parser
// shares: the state of one parse, the mode and gate tests, the message
// routes and the common value rules.
#pragma once

#include <cstdint>

#include "batchlib/submit/res_req_merge.h"

struct submitJobReq;

// The state of one call of scanSubmitOptions.
struct SubOptState {
    // The call's arguments.
    int argc;
    char **argv;
    const char *optionSpec;
    submitJobReq *req;
    std::uint32_t mask;      // options
    std::uint32_t mask2;     // options2
    std::uint32_t mask3;     // options3
    std::uint32_t mask4;     // options4
    std::uint32_t extMask;   // extension option word (id 1045)
    std::uint32_t ext2Mask;  // id-1088 word
    char **msgBuf;

    // The current option: its name as the scanner gave it and its argument
    // (null for an option without one).
    const char *opt;
    char *arg;

    // Per-call state.
    int plainStart;          // options was 0 on entry
    char *argCopy;           // scratch copy of the argument (subOptCopyArg); freed per option
    int numIForms;           // -I forms given
    int numK;                // -K given
    int nGiven;              // -N given
    int nnGiven;             // -Nn given
    int neGiven;             // -Ne given
    int numRunEstimates;     // -We, -We+, -Wep given
    int numXF;               // -XF given
    int severalR;            // more than one -R
    int compoundR;           // an -R value is compound or alternative
    int multiPhaseR;         // an -R value has a multi-phase rusage
    int errFileGiven;        // -e given (-o compares its file with it)
    int outFileGiven;        // -o given (-e compares its file with it)
    int jsdlSeen;            // a -jsdl form was taken
    char *warnActionCopy;    // the copy of the last -wa (a later -wa frees it)
    resReqMergeState merge;  // of the -R values
};

// A letter group: 0 to go on with the next option, -1 when the option was
// refused (its message done), any other value ends the parse with it.  A
// text that matches no form of the group raises.
using SubOptGroup = int (*)(SubOptState &st);
int subOptGroupBtoQ(SubOptState &st);  // -B to -Q
int subOptGroupRtoC(SubOptState &st);  // -R to -Z, a, b, c and -qhx
int subOptGroupDtoM(SubOptState &st);  // d to m, -vyq_*, -qxw
int subOptGroupNtoX(SubOptState &st);  // n to x

// One row of a group's dispatch on the option text: the text matched whole,
// or as a prefix, and the branch that handles it.
struct SubOptRow {
    const char *text;
    int prefix;
    SubOptGroup branch;
};
// Walks the rows in order and runs the branch of the first that matches;
// raises when none does.
int subOptDispatch(SubOptState &st, const SubOptRow *rows, int count);
template <int N>
int subOptDispatch(SubOptState &st, const SubOptRow (&rows)[N]) {
    return subOptDispatch(st, rows, N);
}

// ---- Modes and gates ----

int subOptModify(const SubOptState &st);   // options bit 0x800000
int subOptRestart(const SubOptState &st);  // options bit 0x2000
int subOptPackFile();                      // a pack file's line is parsed
// 1 when every bit of bits is open in mask.
inline int subOptGate(std::uint32_t mask, std::uint32_t bits) {
    return (mask & bits) == bits;
}
// Option text tests: equal, and begins with.
int subOptIs(const SubOptState &st, const char *text);
int subOptBegins(const SubOptState &st, const char *prefix);

// ---- Messages ----

// Report: into *msgBuf (cut to SUB_OPT_MSG_SIZE) when given, else to
// standard error.  Print: to standard error always.  Both as printf, with
// no newline added.
void subOptReport(const SubOptState &st, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
// Report with the message buffer alone.
void subOptReportTo(char **msgBuf, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void subOptPrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// The batch error text: "%s" into the buffer when given, else
// zjq_printerrNoNewline(prefix).
void subOptReportBatchError(const SubOptState &st, const char *prefix);
// Raises "ZJQ_BAD_VQPOSTARGS" with {options, message buffer}; returns -1.
int subOptRaise(const SubOptState &st);
// "You cannot modify and reset at the same time", printed or reported; -1.
int subOptResetConflict(const SubOptState &st, int report);
// "Option -%s is not supported in -pack job submission file" with the
// option name, reported; -1.
int subOptPackRefused(const SubOptState &st);
// "Memory allocation failed", reported; -1.
int subOptNoMemory(const SubOptState &st);

// A scratch copy of the current argument in st.argCopy (freed when the
// option is done); null after "Memory allocation failed" was reported.
char *subOptCopyArg(SubOptState &st);

// ---- The reset rule ----

// Where a reset form keeps its mark and what marks the option as given.
enum SubMarkKind {
    SUB_MARK_DEL,    // mark: bits of delOptions<word>; given: bits of options<word>
    SUB_MARK_LIMIT,  // mark: rLimits[word] = -2; given: rLimits or rLimits64 set
    SUB_MARK_EXT,    // mark: bits of the id-1045 word; given: givenBits of it
    SUB_MARK_EXT2,   // mark: bits of the id-1088 word; given: givenBits of it
    SUB_MARK_BEGIN,  // mark: beginTime = -2; given: beginTime neither 0 nor -2
    SUB_MARK_TERM,   // mark: termTime = -2; given: termTime neither 0 nor -2
};

struct SubResetForm {
    const char *form;  // the reset form's text, "Bn"
    SubMarkKind kind;
    int word;                 // 1 to 4 (options word) or the limit index
    std::uint32_t bits;       // the mark's bits (DEL, EXT, EXT2); any one counts
    std::uint32_t givenBits;  // the bits that tell the option given; 0: the mark's bits
    int keepsMeaning;         // outside modify mode the form goes on as the option
    int reportConflict;       // the conflict is reported instead of printed
    int step2;                // SUB_STEP2_PREFIX, SUB_STEP2_ANY_TEXT or SUB_STEP2_NONE
};

// What step 2 of the reset rule refuses while the mark is set: the texts
// that begin with the form without its "n", every text of the branch, or
// nothing (the option finds its member set and skips itself).
enum { SUB_STEP2_PREFIX = 0, SUB_STEP2_ANY_TEXT = 1, SUB_STEP2_NONE = 2 };

enum {
    SUB_RESET_GO_ON = 0,  // go on with the option
    SUB_RESET_DONE = 1,   // the reset form was taken: next option
};

// Applies the reset rule of one form to the current option: SUB_RESET_DONE
// when the typed reset form set its mark (modify mode), SUB_RESET_GO_ON to
// go on with the option, -1 after the conflict message.  Outside modify mode
// the typed reset form goes on when keepsMeaning is set, else raises (the
// form has no argument to go on with).
int subOptResetRule(SubOptState &st, const SubResetForm &form);

// 1 when the limit's 32-bit or 64-bit member holds a value other than -1
// and -2.
int subOptLimitSet(const submitJobReq *req, int index);

// ---- Several -R values ----

// After the last option, when more than one -R was given: merges the last
// value and replaces resReq by the merged requirement.  0, or the failed
// merge's result after its message.
int subOptMergeLastReq(SubOptState &st);

// ---- Value rules ----

// The size-limit rule on limit index with its name (CORELIMIT ...) in the
// refusal; unit 0 or less is the configured unit; zeroOk takes a plain 0.
// 0 when taken or ignored (a value was there), -1 after the message.
int subOptSizeLimit(SubOptState &st, int index, const char *name, int unit, int zeroOk);

// The three messages of a minute-limit option, each with one "%s".
struct SubMinuteMsgs {
    const char *bad;
    const char *notPositive;
    const char *tooBig;
};
// The minute-limit rule: [hours:]minutes[/host] into *seconds.  0, or -1
// after the message.
int subOptMinuteLimit(SubOptState &st, std::int32_t *seconds, const SubMinuteMsgs &msgs);
// The host specification part of the rule: sets options bit 0x10000 and
// hostSpec for "/host" (cut from the argument).  0, or -1 after the
// more-than-one message.
int subOptHostSpec(SubOptState &st);
