// The RMS[...] section of an external scheduler option string (or, in the
// older form, scheme keywords outside any section): an allocation scheme,
// a placement (tasks per node or nodes), rails and a base name, checked
// against the configured maxima ZJQ_RMS_MAXNUMRAILS, ZJQ_RMS_MAXPTILE and
// ZJQ_RMS_MAXNUMNODES.
#pragma once

#include "baselib/conf/params.h"

// Schemes, placement kinds and rails kinds.
constexpr int RMS_SCHEME_SLOAD = 1;
constexpr int RMS_SCHEME_SNODE = 2;
constexpr int RMS_SCHEME_MCONT = 3;
constexpr int RMS_PLACE_PTILE = 1;
constexpr int RMS_PLACE_NODES = 2;
constexpr int RMS_RAILS_COUNT = 1;
constexpr int RMS_RAILS_MASK = 2;

// The parsed options of one check.
struct rmsExtSchedOpt {
    int scheme;     // 0 none, or RMS_SCHEME_*
    int placement;  // 0 none, or RMS_PLACE_*
    int placementValue;
    int railsKind;  // 0 none, or RMS_RAILS_*
    int railsValue;
    int baseFlag;  // 1 when a base was given
    char base[64];
};

// Checks the RMS options with the maxima of the table: 1 valid, 0 no RMS
// options, or a negative code; the message of a failure is in the buffer of
// getRmsErrMsg.
int rmsSyntaxCheck(const char *options, const confParamEnt *table);

// Parses into opts: the codes of rmsSyntaxCheck.  A null string, record or
// table gives 0.
int parseRmsOptions(const char *options, rmsExtSchedOpt *opts, const confParamEnt *table);

// The RMS message buffer.
const char *getRmsErrMsg();
