// The reservation time of a queue: MAX_RESERVE_TIME[n] in SLOT_RESERVE and
// RESOURCE_RESERVE.
#pragma once

struct queueInfoEnt;
struct sectKey;

// Reads MAX_RESERVE_TIME[n] of the keyword's value into the queue, with the
// backfill bit for a value holding BACKFILL and the resource-reservation bit
// for RESOURCE_RESERVE.  0 accepted, -1 refused (logged, zjqerrno 98).
int getReserve(sectKey *entry, queueInfoEnt *q, const char *fileName, int lineNum);
