// Queue requirement strings (network, GPU, cluster-system management, CPU
// frequency) and the settings a queue carries in its key/value list: GPU
// run-time factors, resource-connector settings, planning, containers and
// the forwarding delay.
#pragma once

struct QueueSection;

// The two GPU syntax switches, off in a fresh process and set by the
// program that hosts the library: the new GPU syntax (ZJQ_GPU_NEW_SYNTAX
// other than N) and the extended one (ZJQ_GPU_NEW_SYNTAX is extend).
void setGpuNewSyntax(int on);
void setGpuExtendedSyntax(int on);
int isGpuNewSyntax();
int isGpuExtendedSyntax();

// The Queue section steps.  Those that return bool give false after an
// allocation failure (zjqerrno 55): the section is abandoned.
// GPU_RUN_TIME_FACTOR and ENABLE_GPU_HIST_RUN_TIME.
void queueGpuRunTimeFactors(QueueSection &s);
// MAX_PROTOCOL_INSTANCES, NETWORK_REQ and GPU_REQ.
bool queueNetworkAndGpuReq(QueueSection &s);
// QHX_REQ and CPU_FREQUENCY.
bool queueQhxAndCpuFrequency(QueueSection &s);
// RC_HOSTS, RC_ACCOUNT, RC_DEMAND_POLICY, PLAN, CONTAINER, EXEC_DRIVER,
// DOCKER_IMAGE_AFFINITY and QLK_FORWARD_DELAY.
bool queueKeyValueEntries(QueueSection &s);
