// The host-name layer's calls that the base runtime uses.
#pragma once

// The local host's official name (static text), or null when it is unknown.
const char *qwz_getmyhostname2();

// Replaces the host-name layer's log-class mask.
void ns_setDebugFlags_(int mask);

// The mask last given to ns_setDebugFlags_.
int ns_getDebugFlags_();
