// The pending reasons of a job as its record carries them: the reason
// entries, which refer to the tables of the job query reply head, and the
// text the library builds from them.
#pragma once

// One reason entry: string numbers of its objects (negative: none), then the
// resource and host string numbers and the reason number.
struct reasonRefEntry {
    int *ids;  // owned array of count
    int count;
    int rsrcStrId;
    int hostStrId;
    int reasonId;
};

// The pending reasons of a job, referring to the tables of the reply head.
struct pendingReasonInfo {
    int count;
    reasonRefEntry *entries;  // owned array of count
    int numCandidates;        // entries 0 .. numCandidates-1 concern candidate hosts
    int mainReason;           // -2, -1, an entry position, or -(reason + 10)
    int strTableId;           // shared-string table of the entries' strings
    int reserved;
    char *text;  // reason text built by the library; never travels (owned)
};
