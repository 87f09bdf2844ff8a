// The reservation and dispatch sentences of the long job display: reserved
// slots, memory and resources of a pending job, and where and how a job
// started (with its virtual-machine, resize and image-saving sentences).
#pragma once

#include "batchlib/records/job_info.h"

// What a pending job holds reserved, as prtJobReservation prints it.  All
// arrays stay the caller's.
struct jobReservation {
    int numRsvHosts;
    char **rsvHosts;  // one entry per reserved slot
    int numRsvMem;
    const int *rsvMem;  // entry i: memory reserved on the i-th distinct host
    int numRsvRes;
    const rsvResEnt *rsvRes;
};

// The dispatch sentence of a started job through prtLine, ended by ";\n",
// followed where they apply by the virtual-machine, resize and image-saving
// sentences.  pid is the job's process ID (0 or less: dispatched, not yet
// started).  Ends the program with 99 when a host list cannot be compressed.
void prtJobStart(const jobInfoRec *job, int pid);

// The reservation sentences of a pending job through prtLine.  The record's
// reserved slots are its execution hosts while it pends; it carries no
// per-host memory amounts, so only the reserved resources give memory
// sentences.  Ends the program with 99 when a host list cannot be
// compressed.
void prtJobReserv(const jobInfoRec *job);

// prtJobReserv with the reservation given explicitly.
void prtJobReservation(const jobInfoRec *job, const jobReservation *rsv);
