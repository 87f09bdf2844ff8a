// The base parameter table and the loader of zqv.conf, zan.conf, zqv.sudoers,
// the registry overrides and the environment.
//
// Every setting the base library knows is a named text value in baseParams,
// read by its fixed row number (baseParams[BP_ZQV_LOGDIR].value) or through
// baseParamValue.  A null value is not set; an empty text is set to nothing.
// All state here is process-global and loaded from one thread before other
// library threads start; values live until the process ends.
#pragma once

#include "baselib/conf/base_params.h"
#include "winlib/registry.h"

// One row of a parameter list; a list ends with a row whose name is null.
struct confParamEnt {
    const char *name;  // matched exactly; not owned
    char *value;       // owned copy, or null when not set
};

// The rows of baseParams in their fixed order.
#define QWZ_BASE_PARAMS(X)                \
    X(ZQV_CONFDIR)                        \
    X(ZQV_SERVERDIR)                      \
    X(ZQV_HXD_DEBUG)                      \
    X(ZQV_VXD_DEBUG)                      \
    X(ZQV_STRIP_DOMAIN)                   \
    X(ZQV_HXD_PORT)                       \
    X(ZQV_VXD_PORT)                       \
    X(ZQV_LOG_MASK)                       \
    X(ZQV_SERVER_HOSTS)                   \
    X(ZQV_AFS_CELLNAME)                   \
    X(ZQV_KRB_SERVICE)                    \
    X(ZQV_KRB_SRVTAB_FILE)                \
    X(ZQV_AUTH)                           \
    X(ZQV_USE_HOSTEQUIV)                  \
    X(ZQV_ID_PORT)                        \
    X(ZQV_DCE_KEYFILE)                    \
    X(ZQV_DCE_PRINCIPAL)                  \
    X(ZQV_VXD_TIMEOUT)                    \
    X(ZQV_API_CONNTIMEOUT)                \
    X(ZQV_API_RECVTIMEOUT)                \
    X(ZQV_AM_OPTIONS)                     \
    X(ZQV_TMPDIR)                         \
    X(ZQV_LOGDIR)                         \
    X(ZQV_CLUSTER_ID)                     \
    X(ZQV_DB_HOST)                        \
    X(ZQV_EVENT_RECEIVER)                 \
    X(ZQV_EVENT_PROGRAM)                  \
    X(ZQV_SECUREDIR)                      \
    X(ZQV_DHCP_ENV)                       \
    X(ZQV_SYMBOLIC_LINK)                  \
    X(ZQV_MASTER_LIST)                    \
    X(ZQV_MLS_LOG)                        \
    X(ZQV_ULDB_DOMAIN)                    \
    X(ZQV_ENABLE_CSA)                     \
    X(ZQV_INTERACTIVE_STDERR)             \
    X(ZQV_USER_DOMAIN)                    \
    X(ZQV_LOG_MASK_WIN)                   \
    X(ZQV_USE_QTRK)                       \
    X(ZQV_QLK_NON_PRIVILEGED_PORTS)       \
    X(ZQV_GET_CONF)                       \
    X(ZQV_GETCONF_MAX)                    \
    X(ZQV_SECURE_COMM)                    \
    X(ZQV_DEBUG_HXD)                      \
    X(ZQV_TIME_HXD)                       \
    X(ZQV_RSH)                            \
    X(ZQV_STRICT_CHECKING)                \
    X(ZQV_QLK_ALLOW_ADDRESS_MAPPING)      \
    X(ZQV_HOST_NET_FILTER)                \
    X(ZQV_DT_CLUSTER_WINDOW)              \
    X(ZQV_DT_CLUSTER_EVALUATE_INTERVAL)   \
    X(ZQV_NON_PRIVILEGED_PORTS)           \
    X(ZQV_USE_PWD_WIN)                    \
    X(ZQV_LOGDIR_USE_WIN_REG)             \
    X(ZQV_SLURM_TMPDIR)                   \
    X(ZQV_HOST_CACHE_DISABLE)             \
    X(ZQV_SHIFT_JIS_INPUT)                \
    X(ZAN_CONFDIR)                        \
    X(ZAN_SERVERDIR)                      \
    X(ZAN_HXD_DEBUG)                      \
    X(ZAN_STRIP_DOMAIN)                   \
    X(ZAN_HXD_PORT)                       \
    X(ZAN_LOG_MASK)                       \
    X(ZAN_MASTER_LIST)                    \
    X(ZAN_HXD_CONNTIMEOUT)                \
    X(ZAN_HXD_RECVTIMEOUT)                \
    X(ZAN_TMPDIR)                         \
    X(ZAN_LOGDIR)                         \
    X(ZAN_CLUSTER_ID)                     \
    X(ZAN_GET_CONF)                       \
    X(ZAN_GETCONF_MAX)                    \
    X(ZAN_DEBUG_HXD)                      \
    X(ZAN_TIME_HXD)                       \
    X(ZAN_PREFERRED_IP_MASK)              \
    X(ZAN_ZQV_CONFDIR)                    \
    X(ZAN_ZQV_ENVDIR)                     \
    X(ZAN_HOST_CACHE_DISABLE)             \
    X(ZAN_RSH)                            \
    X(ZQV_DUALSTACK_PREFER_IPV6)          \
    X(ZQV_HOST_CACHE_PTTL)                \
    X(ZQV_HOST_CACHE_NTTL)                \
    X(ZAN_DUALSTACK_PREFER_IPV6)          \
    X(ZAN_HOST_CACHE_PTTL)                \
    X(ZAN_HOST_CACHE_NTTL)                \
    X(ZQV_LINUX_LEGACY_ACCT)              \
    X(ZAN_DHCP_ENV)                       \
    X(ZAN_ENABLE_SUPPORT_IPV6)            \
    X(ZQV_ENABLE_SUPPORT_IPV6)            \
    X(ZQV_DT_CLUSTER_DISPATCH_WINDOW_ENH) \
    X(ZQV_ZAN_ENVDIR)                     \
    X(ZQV_UNIT_FOR_LIMITS)                \
    X(SIMU_LARGE_MEMINFO_FILE)            \
    X(SIMU_LARGE_TPQINFO_MULTIPLIED_BY)   \
    X(ZQV_GETPASSWD_RETRY_COUNT)          \
    X(ZAN_LOGDIR_USE_WIN_REG)             \
    X(ZQV_LOAD_USER_PROFILE)              \
    X(ZQV_IO_TIMEOUT)                     \
    X(ZQV_HXD_API_NTRIES)                 \
    X(ZAN_SIMPLIFIED_WEM)                 \
    X(ZQV_QWIO_PORT_RANGE)                \
    X(ZAN_PREDEFINED_RESOURCES)           \
    X(ZQV_ENABLE_ZAN)                     \
    X(ZQV_STRICT_RESREQ)                  \
    X(ZAN_EXEC_PASSWORD_CIPHER)           \
    X(ZQV_EXEC_PASSWORD_CIPHER)           \
    X(ZAN_ENABLE_AUTO_DAEMON_SHUTDOWN)    \
    X(DAEMON_SHUTDOWN_DELAY)              \
    X(ZQV_CRAY_PS_CLIENT)                 \
    X(ZAN_LOGFILE_OWNER)                  \
    X(ZQV_LOGFILE_OWNER)                  \
    X(ZAN_TMPDIR_USE_WIN_REG)             \
    X(ZQV_TMPDIR_USE_WIN_REG)             \
    X(ZQV_SIMULATION)                     \
    X(ZQV_JOB_PROC_CHKINTERVAL)           \
    X(ZQV_SIMU_DISABLE_AUTODNS)           \
    X(ZJQ_UPPERCASE_DOMAIN_NAME)          \
    X(ZQV_SAVE_OLD_FORMAT_PASSWD)         \
    X(ZQV_PASSWD_DIR)                     \
    X(ZQV_REMOTE_COPY_CMD)                \
    X(ZQV_TPQ_LINUX_ENHANCE)              \
    X(ZQV_WINDOWS_HOST_TYPES)             \
    X(ZQV_TPQ_REDHAT_LINUX_ENHANCE)       \
    X(ZQV_REG_HOSTCACHE)                  \
    X(ZJQ_SHAREDIR)                       \
    X(ZQV_NON_SHARED_SERVERS)             \
    X(ZQV_VYQ_CONFDIR)                    \
    X(ZQV_VORTA_INSTALL_DIR)              \
    X(ZQV_VYQ_TIMEOUT)                    \
    X(ZQV_PROCESS_TRACKING)               \
    X(ZQV_LINUX_CGROUP_ACCT)              \
    X(ZQV_WIN_USE_THREAD_TOKEN)           \
    X(ZQV_GETPWNAM_RETRY)                 \
    X(ZJQ_RESOURCE_ENFORCE)               \
    X(ZJQ_FANOUT_TIMEOUT_PER_LAYER)       \
    X(ZAN_WORKDIR)                        \
    X(ZJQ_CGROUP_MEM_INCLUDE_CACHE)       \
    X(ZJQ_CGROUP_MEMSWAP_USAGE)           \
    X(ZQV_QLK_TCP_KEEPALIVE)              \
    X(ZQV_REG_FLOAT_HOSTS)                \
    X(ZQV_ENABLE_TMP_UNIT)                \
    X(ZQV_CALL_HXD_WITH_TCP)              \
    X(ZQV_DNS_CACHE_FLUSH_INTERVAL)       \
    X(ZQV_DNS_CACHE)                      \
    X(ZQV_UDP_PORT_RANGE)                 \
    X(ZQV_EXT_SERVERDIR)                  \
    X(ZQV_MQ_BROKER_HOSTS)                \
    X(MQTT_BROKER_HOST)                   \
    X(MQTT_BROKER_PORT)                   \
    X(ZQV_IMAGE_INFO_EXPIRE_INTERVAL)     \
    X(ZQV_EXT_DISPLAY_UNROUNDED)          \
    X(SIMU_LARGE_MAXMEM)                  \
    X(SIMU_LARGE_MAXTMP)                  \
    X(SIMU_LARGE_MAXMEM_MULTIPLIED_BY)    \
    X(SIMU_LARGE_MAXTMP_MULTIPLIED_BY)    \
    X(ZQV_GPU_AUTOCONFIG)                 \
    X(ZJQ_KRB_IMPERSONATE)                \
    X(ZQV_DAEMONS_RUN_AS_ADMIN)

enum baseParamRow {
#define QWZ_BASE_PARAM_ROW(n) BP_##n,
    QWZ_BASE_PARAMS(QWZ_BASE_PARAM_ROW)
#undef QWZ_BASE_PARAM_ROW
        BP_COUNT
};
static_assert(BP_COUNT == 156, "the base table has 156 rows");

// The base table (BP_COUNT rows and the closing row).
extern confParamEnt baseParams[BP_COUNT + 1];

// The privileged settings read only from zqv.sudoers (16 rows and the
// closing row).  Values are secrets in part: never log them.
constexpr int SUDOERS_PARAM_COUNT = 16;
extern confParamEnt sudoersParams[SUDOERS_PARAM_COUNT + 1];
enum sudoersParamRow {
    SP_ZQV_STARTUP_USERS,
    SP_ZQV_STARTUP_PATH,
    SP_ZJQ_PRE_POST_EXEC_USER,
    SP_ZQV_XRUNWRAP_USER,
    SP_ZQV_XIDENT_USER,
    SP_ZQV_XIDENT_KEY,
    SP_ZQV_LOAD_PLUGINS,
    SP_ZJQ_PRE_POST_EXEC_LABEL,
    SP_ZAN_STARTUP_USERS,
    SP_ZAN_STARTUP_PATH,
    SP_ZQV_AUDIT_ENABLE,
    SP_ZQV_AUDIT_DIR,
    SP_ZQV_ZAN_ADMIN_USER,
    SP_ZQV_ZAN_ADMIN_PASSWD,
    SP_ZAN_STARTUP_ALTERNATE_PATHS,
    SP_ZJQ_IMPERSONATION_USERS,
};

// The path of the configuration file that could not be opened (for the
// "%s: %s(%s) failed, %m." message with "initenv_:fopen").
extern char confFilePathBuf[256];

// ---- Loading ----

// Loads baseParams (first call) and the caller's list (may be null) from
// zqv.conf of ZQV_ENVDIR, of dir, or of the system root, from zan.conf when
// ZAN integration is on, from the registry overrides, optionally from the
// master load daemon, and from the environment; then synchronises the twin
// settings, checks the mandatory directories, reads zqv.sudoers of
// ZQV_SECUREDIR and starts the host-name layer.  Later calls fill only the
// caller's list, whose rows must still be empty (else error 3).  0, or -1
// with qwzerrno (the values of good lines stay set).
int initenv_(confParamEnt *list, const char *dir);

// Fills only the caller's list from zqv.conf of dir (or the usual places),
// then of "/etc" when that fails.  0 or -1; values read stay in the list.
int qwz_readconfenv(confParamEnt *list, const char *dir);

// The worker of the calls above: fills list A and list B (either may be
// null) from the files, the registry and the master daemon.  0 or -1.
int loadEnvFiles(confParamEnt *listA, confParamEnt *listB, const char *dir);

// Reads one configuration file into both lists; keys beginning with the
// excluded prefix (may be null) are ignored.  0, or -1 with qwzerrno.
int readfileconfenv(confParamEnt *listA, confParamEnt *listB, const char *path,
                    const char *excludedPrefix);
// How many times a configuration file has been opened and read (for tests):
// a start-up load (initenv_) reads zqv.conf once for the load and the
// platform's settings after it.
unsigned confFileReadCount();

// Splits a logical line KEY=value.  0 with *key and *value in static
// buffers (valid until the next call), or -1 with qwzerrno 25 or 68.
int parseConfLine(const char *line, char **key, char **value);

// Every row of that name gets an owned copy of value (empty for null).  1,
// or 0 with qwzerrno 23; 1 for a null name or list.
int setParamValue(const char *name, const char *value, confParamEnt *list);
// As setParamValue, but a row already holding a value stops the scan
// unchanged unless replace is set.
int setListValue(const char *name, const char *value, confParamEnt *list, int replace);
// setParamValue on list (null: baseParams).
int setParamInTable(const char *name, const char *value, confParamEnt *list);
// 1 when a row of the list has that name.
int isNameInList(const char *name, const confParamEnt *list);

// Environment variables of the rows' names replace their values (not
// ZQV_UNIT_FOR_LIMITS; not ZAN_ rows while ZAN is off).  0, or -1 with 23.
int applyEnvOverrides(confParamEnt *list);

// Makes two value slots agree: a set second replaces the first, else a set
// first is copied to the second.  0, -1 for a missing slot or no memory.
int syncParamPair(char **first, char **second);
// Twin synchronisation of baseParams: the ZAN side wins / the ZQV side wins.
int syncZanParams();
int syncZqvParams();

// The paths of zqv.conf and zan.conf (cached for the process), or null with
// qwzerrno 23.
const char *getZqvConfPath(const char *dir);
const char *getZanConfPath(const char *dir);

// Reads the plain string values of HKEY_LOCAL_MACHINE\keyPath whose names
// are rows of the lists.  0, or -1 with qwzerrno 3, 23 or 99.
int readRegistryParams(confParamEnt *listA, confParamEnt *listB, const char *keyPath);

// Opens a registry key for query, else for reading in the 32-bit view.  0
// or the Windows error code.
int openRegKey(win::HKEY root, const char *path, win::HKEY *key);

// 1 when zqv.conf may set this ZAN_ name.
int isZanKeptParam(const char *name);

// Switches of the loader.
void setUseEnvDirFlag(int flag);
int getUseEnvDirFlag();
void setReadConfEnvMode(int flag);
int getReadConfEnvMode();
void setConfEnvFlag(int flag);
int getConfEnvFlag();

// ---- Process state ----

// 1 while ZAN integration is enabled (on unless a configuration file set
// ZQV_ENABLE_ZAN to n).  Before any load, the environment stands in.
int isZanEnabled();
// 1 once a ZAN cluster ID came from the configuration (registry marker).
int isZanConfMarker();
// 1 once initenv_ has loaded baseParams.
int isEnvInitialised();
// ZAN daemon mode (off unless a daemon switches it on).
void setZanDaemonModeFlag(int on);
int getZanDaemonModeFlag();
// 1 once any configuration load has run (the table then answers
// baseParamValue instead of the environment).
int isConfigLoaded();

// The last step of a load when ZQV_GET_CONF is HXD: filling the empty rows
// from the master load daemon (loadConfFromHxd).  The load-information client
// registers it when the program starts; without it that step does nothing.
// Returns the previous loader.
using DaemonConfLoader = int (*)(confParamEnt *listA, confParamEnt *listB);
DaemonConfLoader setDaemonConfLoader(DaemonConfLoader loader);
