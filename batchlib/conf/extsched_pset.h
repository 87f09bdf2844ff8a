// The PSET[...] (processor sets), X1[...] (processor mode) and
// CRAYLINUX[...] (a text passed through) sections of an external scheduler
// option string.
#pragma once

#include "baselib/conf/params.h"

// PSET flag: CELL_LIST was given empty.
constexpr int PSET_CELL_LIST_EMPTY = 0x1;

// The parsed PSET options.
struct psetExtSchedOpt {
    int flags;       // PSET_CELL_LIST_EMPTY
    int ptile;       // 0 not given, -1 given empty
    int cells;       // the same convention
    char *cellList;  // owned; the CELL_LIST text
};

// The CRAYLINUX section.
struct craylinuxExtSchedOpt {
    char *text;  // owned; the section's text as written
    int flags;   // always 0
};

// X1 processor modes.
constexpr int X1_MODE_MSP = 1;
constexpr int X1_MODE_SSP = 2;

// Each check: 1 valid, 0 no section of its own (or a null string), or a
// negative code that the matching message function explains.  With a
// record the result is copied into it (earlier strings freed; -1 when a
// copy fails).  The PSET check reads ZJQ_PSET_MAXPTILE from the table (may
// be null); the other two do not use it.
int psetSyntaxCheck(const char *options, psetExtSchedOpt *record, const confParamEnt *table);
int x1SyntaxCheck(const char *options, int *mode, const confParamEnt *table);
int craylinuxSyntaxCheck(const char *options, craylinuxExtSchedOpt *record,
                         const confParamEnt *table);

// The text of a code, each in a static buffer of its own that its next call
// overwrites.
const char *psetErrMsg(int code);
const char *x1ErrMsg(int code);
const char *craylinuxErrMsg(int code);
