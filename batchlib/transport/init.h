// Batch library initialisation: zjq_init, the settings it derives from the
// batch parameters, and the lookups of the extra-large cluster (ZQV_QKW).
#pragma once

// ---- Settings derived by zjq_init (process-wide, never freed) ----

extern int connTimeout;         // seconds to connect to a batch daemon (10)
extern int recvTimeout;         // seconds to wait for a reply, 0 = no limit (0)
extern int zjqMode;             // ZJQ_MODE: 1 batch, 2 "qjx", 3 "batch_qjx"
extern int maxAskedHosts;       // ZJQ_MAX_ASKED_HOSTS_NUMBER (512)
extern int commIntegrityCheck;  // ZJQ_COMM_INTEGRITY_CHECK "y"/"yes"
extern int displayYear;         // ZJQ_DISPLAY_YEAR "y"
extern int showProvisionTime;   // ZJQ_VYQ_DISP_PROVISION_TIME "y"
extern int krbImpersonate;      // ZJQ_KRB_IMPERSONATE "y" with ZQV_AUTH "xident"
extern int hideRecalledJobs;    // ZJQ_QLK_RECALLED_JOBS_HIDE "y"
extern int packMxvet;           // ZJQ_PACK_MXVET: on unless "N"
extern int packSkipError;       // ZJQ_PACK_SKIP_ERROR "Y"
extern int packMaxJobs;         // ZJQ_MAX_PACK_JOBS (0 unset, bad or negative)
extern int hpcExtensionMask;    // ZQV_HPC_EXTENSIONS words (0x8008)
extern int requestCommand;      // 1 for commands that change jobs or calendars
extern int cadenzaCommand;      // 1 when the program name begins "CADENZA_"

// Bits of hpcExtensionMask.
constexpr int HPC_SHORT_PIDLIST = 0x1;
constexpr int HPC_SHORT_EVENTFILE = 0x2;
constexpr int HPC_TV_SGIQPAR = 0x4;
constexpr int HPC_CUMULATIVE_RUSAGE = 0x8;
constexpr int HPC_DISP_RES_USAGE_LIMITS = 0x10;
constexpr int HPC_RESERVE_BY_STARTTIME = 0x20;
constexpr int HPC_VQFORCE_WITH_TOPOLOGY = 0x40;
constexpr int HPC_WXQ_AUTHENTICATION = 0x80;
constexpr int HPC_WXQ_ALLOCATION = 0x100;
constexpr int HPC_TASK_SWAPLIMIT = 0x200;
constexpr int HPC_TASK_MEMLIMIT = 0x400;
constexpr int HPC_SCH_SERIAL_JOB_SAME = 0x800;
constexpr int HPC_HCLOSE_BY_VXD = 0x1000;
constexpr int HPC_QPAR_REQUEUE_SELECT_TIMEOUT = 0x2000;
constexpr int HPC_QPAR_VXD_PING_ENH = 0x4000;
constexpr int HPC_HOST_RUSAGE = 0x8000;

// Initialises the batch library once: loads batchParams, derives the
// settings above, opens the command log, sets the debug classes and creates
// the exception registry.  progName (may be null) is the command's path or
// name; a trailing ".exe" may be cut off in place.  0, or -1 with zjqerrno
// (53 configuration unreadable, 57 no ZJQ_SHAREDIR, 473 administrative
// command inside a job of the extra-large cluster, 52 no registry).  After
// the point where initialisation is marked done, later calls return 0.
int zjq_init(char *progName);

// Loads batchParams when ZJQ_SHAREDIR has no value yet: initenv_'s result;
// else 0.
int ensureBatchParams();

// The mask of the words of a ZQV_HPC_EXTENSIONS text (null: 0x8008).
int parseHpcExtensions(const char *text);

// ---- Extra-large cluster (ZQV_QKW) ----

// 0 when ZQV_QKW is unset; else -1 when the local cluster name is unknown,
// 0 when it equals ZQV_QKW, 1 when it differs.
int isOutsideLargeCluster();
// 1 when the environment variable ZQV_QKW_CLUSTER is set.
int hasLargeClusterEnv();
// ZQV_QKW (library-owned) when this host is outside the extra-large cluster
// and ZQV_QKW_CLUSTER names it; else null.
const char *getLargeClusterName();
// 0 when ZQV_QKW is unset; 1 when getLargeClusterName gives a name; else
// -1 when the local cluster name is unknown, 1 when it is ZQV_QKW, 0 not.
int isLargeClusterHere();
// 1 when ZJQ_SUB_CLUSTER is set in the environment and
// isOutsideLargeCluster gives 0.
int isSubmitClusterEnv();
// 1 when ZJQ_ENABLE_HPC_ALLOCATION is "Y".
int isHpcAllocationEnabled();
