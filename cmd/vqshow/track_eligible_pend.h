// The master's TRACK_ELIGIBLE_PENDINFO parameter, asked for once per process.
#pragma once

// Asks the master once per process whether TRACK_ELIGIBLE_PENDINFO is on;
// later calls do nothing.  trackEligiblePendInfo holds the answer (a missing
// reply counts as off).
void fetchTrackEligiblePendInfo();
extern int trackEligiblePendInfo;
