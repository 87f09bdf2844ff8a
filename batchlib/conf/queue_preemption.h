// Queue preemption lists.
#pragma once

struct queueInfoEnt;

// Checks the PREEMPTION lists of a queue against the queues read, sets its
// preemptive and preemptable bits and rebuilds the value from the accepted
// names.  0, or -1 when memory ran out or a list failed.
int checkPreemptQueues(queueInfoEnt *q);
