// Official host names through the host-name layer.
#pragma once

// Writes the official name of a host (cut to size) into buf and returns buf;
// null when the name does not resolve or an argument is null or empty.
char *ns_getHostNameByName_(const char *name, char *buf, int size);
