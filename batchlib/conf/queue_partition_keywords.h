// Service-partition keywords of a queue: the partition type (batch or
// online), host lending and borrowing, the partition's scheduling interval,
// the grace period of stopping tasks, the KZM bounds and the preemption of
// service instances.
#pragma once

struct QueueSection;

// HOST_REALLOCATION_WAIT_TIME, LEND_HOSTS, BORROW_HOSTS, MAX_CPU_LEND and
// PARTITION_TYPE, in this order.
void queuePartitionType(QueueSection &s);

// JOB_SCHEDULING_INTERVAL, CDZ_TASK_STOP_GRACE_PERIOD, MIN_KZM, MAX_KZM and
// SERVICE_INSTANCE_PREEMPTION, after PARTITION_TYPE.  Times are seconds, or
// milliseconds with an ms unit, stored in milliseconds; more seconds than
// fit the milliseconds member are refused.
void queuePartitionTimes(QueueSection &s);
