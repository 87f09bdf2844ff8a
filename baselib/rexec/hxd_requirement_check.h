// The load-information daemon's check of a resource requirement text.
#pragma once

// Asks the daemon (request 11) whether it accepts the requirement; a null
// text is sent as an empty one.  0 when it does, -1 otherwise (the base
// configuration unreadable, or the call failed with qwzerrno set).
int hxdCheckRequirement(const char *resReq);
