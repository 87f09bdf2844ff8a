// The virtual-machine memory keywords of the Parameters section, handed to
// the daemon's hooks, and the list of accepted SMT values.
#pragma once

#include "batchlib/conf/param_section.h"

// Hands a VYQ_VM_MEMSIZE_STEP value to the round-up hook, which stores it in
// *member.  0 without a hook or when the hook accepted it; -1 otherwise
// (logged; zjqerrno 98, or 55 when the hook ran out of memory).
int setMemsizeRoundupUnit(const char *value, const char *fileName, int lineNum, const char *keyword,
                          int *member);

// The same for VYQ_VMJOB_MEM_REQ and the default-memory hook; on a refusal
// *member holds whatever the hook left there.
int setVmJobDefaultMemsize(const char *value, const char *fileName, int lineNum,
                           const char *keyword, int *member);

// Parses a blank-separated list of non-negative integers, dropping repeated
// words (compared as text).  0, or 1 when repeats were dropped, with *count
// and *values (a new array the caller frees; null for an empty list); -1
// for a bad list or null outputs, the outputs untouched.
int checkQhxValidSmt(const char *text, int *count, int **values);

// The handlers of VYQ_VM_MEMSIZE_STEP, VYQ_VMJOB_MEM_REQ and QHX_VALID_SMT.
ParamStep paramVmMemsizeStep(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramVmJobMemReq(char *value, ParamSection &s, ParamKeyIndex key);
ParamStep paramQhxValidSmt(char *value, ParamSection &s, ParamKeyIndex key);
