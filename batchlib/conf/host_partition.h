// The HostPartition section of the hosts file: a named set of hosts and the
// fair-share list that applies to them.
#pragma once

struct parsedConf;

// Reads one HostPartition section, conf positioned after its Begin line, into
// the reader's partition table.  True when a partition was added; false when
// the section was refused (zjqerrno 98) or memory ran out (zjqerrno 55, which
// ends the read of the file).
bool do_hPartition(parsedConf *conf, const char *fileName, int *lineNum, int options);
