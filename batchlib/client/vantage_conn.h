// The connection settings of the analytics service.
#pragma once

// True when ZQV_QUERY_VTG_FUNCTIONS lists word, without regard to case.
bool hasQueryVtgFunction(const char *word);

// Connects to the first reachable analytics server: the channel number with
// host (1025 bytes), *port and url (4096 bytes) filled in, or -1.
int connectVantageServer(char *host, int *port, char *url);
