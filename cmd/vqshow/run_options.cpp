// The options of one vqshow run and their display part.
#include "cmd/vqshow/run_options.h"

#include "cmd/vqshow/track_eligible_pend.h"

DisplayOptions displayOptionsFrom(const RunOptions &opts) {
    DisplayOptions d;
    d.displayMode = opts.displayMode;
    d.portalMode = opts.portalMode;
    d.jsonMode = opts.jsonMode;
    d.pendReasonLevel = opts.pendReasonLevel;
    d.noHeaderFlag = opts.noHeaderFlag;
    d.hmsFlag = opts.hmsFlag;
    d.unformattedFlag = opts.unformattedFlag;
    d.clusterNameFlag = opts.clusterNameFlag;
    d.debugVtgFlag = opts.debugVtgFlag;
    d.wGivenFlag = opts.wGivenFlag;
    d.eligibilitySplit = opts.eligibilitySplit;
    d.affinityFlag = opts.affinityFlag;
    d.hostFileFlag = opts.hostFileFlag;
    d.dataFlag = opts.dataFlag;
    d.gpuFlag = opts.gpuFlag;
    d.estimatedTimeFlag = opts.estimatedTimeFlag;
    d.oConflictFlag = opts.oConflictFlag;
    d.noFormatFlag = opts.noFormatFlag;
    d.limits64Flag = opts.limits64Flag;
    d.cpuFactorArg = opts.cpuFactorArg;
    // The master's answer, asked for once per process.
    d.trackEligiblePendInfo = trackEligiblePendInfo;
    return d;
}

void publishDisplayOptions(const RunOptions &opts) {
    setDisplayOptions(displayOptionsFrom(opts));
}
