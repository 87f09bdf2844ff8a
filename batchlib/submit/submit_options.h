// The option parser of the submission-family commands: it reads the
// options of one argument vector into a submission request.
#pragma once

#include <cstdint>

struct submitJobReq;

// Room that a caller's message buffer (*msgBuf) gives the parser and the
// routines it calls: every message is cut to this size, its terminating
// zero included.  At least the option scanner's room.
constexpr int SUB_OPT_MSG_SIZE = 16384;

// Reads the options of argv, from the option scanner's next index (the
// caller sets nt::optind first), into req.  The request's options word on
// entry selects the mode (bit 0x800000 modify, 0x2000 restart, neither
// submit); an option that sets a bit of options, options2, options3,
// options4, the extension option word (id 1045) or the id-1088 word is
// taken only when that bit is set in the matching mask.  String members
// point into argv, which must outlive the request.  Messages go into
// *msgBuf (SUB_OPT_MSG_SIZE bytes) when msgBuf and *msgBuf are given, else
// to standard error.  Returns 0 at the end of the options, -1 when an
// option or an end-of-options check is refused (after its message) or
// memory runs out, or the nonzero result of a failed split or merge of the
// resource requirements.  -help and -V end the process with exit code 0;
// a raise with the usage handler registered ends it with -1.
int scanSubmitOptions(int argc, char **argv, const char *optionSpec, submitJobReq *req,
                      std::uint32_t optionsMask, std::uint32_t options2Mask,
                      std::uint32_t options3Mask, std::uint32_t options4Mask, std::uint32_t extMask,
                      std::uint32_t ext2Mask, char **msgBuf);

// 1 when a * b, both as single-precision floats, stays below 2^31, else 0.
int checkIntProduct(int a, int b);

// The -O record: set by -O as the first option of a submission (flag 1 and
// the argument cut to 39 characters); the library never reads it.
extern int subOptOFlag;
extern char subOptOBuffer[40];

// 1 when the calling command has disabled the spool feature (-Zs and -is
// refuse then); the library never sets it.
extern int subSpoolDisabled;

// A copy of the raw argument of the last -a outside a pack file (the
// additional methods that the external check passes on), or null.  Owned
// by the parser, replaced by the next -a; lives for the process.
extern char *subAdditionalMethods;
