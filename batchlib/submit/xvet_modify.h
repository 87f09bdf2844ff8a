// The modified-parameter file of the external submission check: the
// NAME=value lines the check programs leave for the request, the table of
// the names they may use, the value tests, the file-transfer entries and
// the wrapper of multi-line commands.
#pragma once

#include <cstdint>
#include <cstdio>

#include "batchlib/records/submit_job_req.h"

// Modes of xvetModifyJobOption: bit 0x1 the request owns its strings; the
// value 2 the job-switch exchange.
constexpr int XVET_MODIFY_OWNING = 0x1;
constexpr int XVET_MODIFY_SWITCH = 2;

// One name of the modified-parameter file: how its value is read (kind 1 to
// 23), the member, limit index or extension id it changes (target), and its
// option bit (for kinds 3 and 14 the value a reset stores).
struct xvetParamEnt {
    const char *name;
    std::int32_t kind;
    std::int32_t target;
    std::uint32_t bit;
};

// The table of the names, in the order of the request's members, ended by a
// row whose name is null.
extern const xvetParamEnt xvetParamTable[];
// The first row of the name, or null (an index built at first use).
const xvetParamEnt *findXvetParam(const char *name);

// Reads and removes the modification file of this process and applies it to
// the request; returns the request.  A line that cannot be applied is
// logged at LOG_WARNING and skipped.
submitJobReq *xvetModifyJobOption(submitJobReq *req, int mode);
// Applies the lines of an open file to the request as xvetModifyJobOption
// does, the maximum task count raised to the minimum (no removal, no
// compaction).
void xvetApplyModifyLines(FILE *fp, submitJobReq *req, int mode);
// xvetModifyJobOption with mode 0, then xvetModifyEnv with this request.
void xvetApplyChanges(submitJobReq *req);
// A ZJQ_SUB_OTHER_FILES line.  0, or -1 when it was refused.
int processXFRequest(const char *name, const char *value, submitJobReq *req);
// Drops the file-transfer entries whose operation word is 0.
submitJobReq *compactXfRequests(submitJobReq *req);
// A multi-line command as a here-document script, a single-line one copied;
// in storage the next call frees.  Null for null or without memory.
char *wrapMultiLineCommand(const char *command);

// The value tests: 1 or 0.
int isBlankValue(const char *text);
int matchValueWord(const char *text, const char *word);
int isPlainUnsignedInt(const char *text);
// The inner text of a quoted value in storage the next call of the same
// test replaces; null when the value has the wrong form.
char *getQuotedValue(const char *text);
char *getOuterQuotedValue(const char *text);

// The bit maps: the extension id of an options4 bit (-1 for none), and the
// reset bits of the two extension words (0 for none).
int subOption4ToExtId(std::uint32_t bit);
std::uint32_t subExtOptionResetBit(std::uint32_t bit);
std::uint32_t subExtBitsResetBit(std::uint32_t bit);
