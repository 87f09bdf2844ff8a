// Port-range texts, the message-broker hosts and port, and the socket bind.
#pragma once

#include <sys/socket.h>

#include <cstdint>

// bind.
int bindSocket(int sock, const struct sockaddr *addr, socklen_t len);

// Fills *low and *high from "low-high" (high 0 when 65536 or more); leaves
// them for a null or invalid text or one of 512 characters or more.
void parsePortRange(const char *text, std::uint16_t *low, std::uint16_t *high);

// The message-broker hosts and port: from the broker host list (split at
// blanks; port 1883), else from the default host (not copied) with the port
// text (1024..65535) or 1883.  0, or -1 after a log line.  *hosts is a new
// array the caller frees (its words point into hostList, which splitString
// cuts in place).
int get_broker_info(char *hostList, char *defaultHost, const char *portText, char ***hosts,
                    int *count, int *port);
