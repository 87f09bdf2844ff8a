// The options of one vqshow run and their display part.
#include "cmd/vqshow/run_options.h"

#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/track_eligible_pend.h"

DisplayOptions displayOptionsFrom(const RunOptions &opts) {
    DisplayOptions d = opts.display;
    // The master's answer, asked for once per process.
    d.trackEligiblePendInfo = trackEligiblePendInfo;
    return d;
}

void publishDisplayOptions(const RunOptions &opts, PrinterState &printers) {
    printers.display = displayOptionsFrom(opts);
}
