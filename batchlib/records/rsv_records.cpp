// Releases of the reservation command record and the policy entry.
#include "batchlib/records/rsv_records.h"

#include <cstdlib>

int freeRsvExecCmd(rsvExecCmd **cmd) {
    if (cmd == nullptr || *cmd == nullptr)
        return 0;
    rsvExecCmd *rec = *cmd;
    for (int i = 0; rec->events != nullptr && i < rec->numEvents; i++) {
        rsvExecEvent &ev = rec->events[i];
        if (ev.hasShift && ev.type != 1 && ev.type != 2)
            return -1;
        std::free(ev.shift);
        // A later event can still end the call with -1 and leave the record in place, so a
        // released shift is nulled and a repeat call frees null.
        ev.shift = nullptr;
    }
    std::free(rec->events);
    std::free(rec->command);
    std::free(rec);
    *cmd = nullptr;
    return 0;
}

void freeRsvPolicyInfoEnt(rsvPolicyInfoEnt *ent) {
    if (ent == nullptr)
        return;
    // Iterating by reference nulls the entry's own pointers; the entry itself stays with the
    // caller.
    for (char *&t : ent->text) {
        std::free(t);
        t = nullptr;
    }
}
