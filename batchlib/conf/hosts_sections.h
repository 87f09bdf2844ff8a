// The Host and HostPartition sections of the hosts file.
#pragma once

struct parsedConf;
struct qwzInfo;

// Option bit the hosts reader adds for every Host section after the first.
constexpr int HOST_SECTION_LATER = 0x1000;

// Reads one Host section, conf positioned after its Begin line, into the
// reader's host table, its load-index columns taken from info's resource
// table.  True when the section was read.
bool do_Hosts(parsedConf *conf, const char *fileName, int *lineNum, qwzInfo *info, int options);
