// Records the reservation calls and the reservation codecs share: the
// pre- and post-reservation command record built from the -exec option, and
// the reservation policy entry, with their releases.
#pragma once

// One event of a reservation command: when the command runs, and an
// optional shift of that time.
struct rsvExecEvent {
    int type;      // 1 before the reservation starts, 2 after it ends
    int hasShift;  // 1 when shift is set
    int *shift;    // minutes, owned; null without a shift
};

// The reservation's -exec command and its events.
struct rsvExecCmd {
    char *command;  // owned
    int numEvents;
    rsvExecEvent *events;  // owned array of numEvents
};

// Releases each shift, the event array, the command and the record, and sets
// *cmd to null.  0, or -1 when an event with a shift has a type other than 1
// or 2 (the release stops there).  Nothing for a null record.
int freeRsvExecCmd(rsvExecCmd **cmd);

// Four texts of a reservation policy.
struct rsvPolicyInfoEnt {
    char *text[4];  // owned
};

// Releases the four texts and clears them.  Null is ignored.
void freeRsvPolicyInfoEnt(rsvPolicyInfoEnt *ent);
