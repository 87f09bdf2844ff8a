// The host-name layer's calls that the base runtime uses.
#pragma once

// The local host's official name (static text), or null when it is unknown.
const char *qwz_getmyhostname2();

// Replaces the host-name layer's log-class mask.
void ns_setDebugFlags_(int mask);

// The mask last given to ns_setDebugFlags_.
int ns_getDebugFlags_();

// Writes the official name of a host (cut to size) into buf and returns buf;
// null when the name does not resolve or an argument is null or empty.
char *ns_getHostNameByName_(const char *name, char *buf, int size);
