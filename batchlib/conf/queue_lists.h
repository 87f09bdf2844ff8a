// Queue user, host, administrator and remote-queue lists.
#pragma once

// 1 when the word names hosts of remote clusters: "allremote" (exact case),
// or name@cluster naming a known cluster other than the local one; else 0.
// Completed later: only "allremote" is recognised yet.
int isRemoteMember(const char *word);
