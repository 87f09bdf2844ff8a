// The request that asks the master batch daemon to archive the cluster's
// accounting file now.
#pragma once

// Request code of the archive request: the header and the caller's
// authentication data, no body.
constexpr int QHB_ARCHIVE_ACCT = 50;

// Sends the request; 0 when the daemon accepted it (zjqerrno 0), -1
// otherwise with zjqerrno the daemon's reply code or the local failure (the
// authentication's or transport's error, 55 no memory, 61 encoding).
int zjq_archiveAcct();
