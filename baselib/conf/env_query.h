// Queries of the loaded configuration (master candidates, ports, the
// temporary directory, administrator and IPv6 switches), setters that daemons
// and tools use after loading, and the on-demand start of the host-name layer.
//
// Most answers are computed on first use and cached for the process; later
// changes to baseParams do not refresh them.  Single-threaded use.
#pragma once

#include <cstdint>

// ---- Master candidates ----

// Builds the master-candidate list from ZAN_MASTER_LIST (ZAN on) or
// ZQV_MASTER_LIST once.  0, or -1 with qwzerrno 23 or 10; a dropped name
// leaves qwzerrno 15 even on success.
int initMasterList();
// Index of the first listed name equal to host, -1 when none.
std::int16_t findMasterCandidate(const char *host);
// 1 when host is listed (0 for null).
int isMasterCandidate(const char *host);
// 1 when host equals the first word of the master list value.
int isFirstMasterCandidate(const char *host);
// The listed name at index (owned by the list), or null past the count.
const char *getMasterCandidateName(int index);
int getMasterCandidateCount();
// The count, with *names the list (null when the count is 0); 0 for null.
int getMasterCandidates(char ***names);
// Frees the name at index and leaves a null slot; 0.
int freeMasterCandidate(int index);
// 1 when the local host is a master candidate (set by initMasterList).
int getMasterCandidateFlag();

// ---- Administrator, ports and switches ----

// 1 when ZQV_DAEMONS_RUN_AS_ADMIN is Y (any case); cached.
int isDaemonsRunAsAdminConfigured();
// 1 when configured and the local host is a master candidate; cached.
int isDaemonsRunAsAdmin();
// 1 when non-privileged source ports are used; cached.
int nonPrivilegedPorts();
void setRootPrivPortAllowed();
void setRootPrivPortForced();
// 1 when the switch is on and the process runs as user 0.
int isRootPrivPortAllowed();
int isRootPrivPortForced();

// The load daemon's port in network byte order, 0 when unknown.
std::uint16_t getHxdPort();
// ZAN_HXD_PORT becomes a copy of text; returns the copy (owned by the table).
const char *setZanHxdPort(const char *text);
// 1 when the agreed GET_CONF value is HXD and configuration from the daemon
// is allowed.
int isGetConfFromHxd();
void setGetConfFromHxdAllowed(int allowed);
// Computes, stores and returns the IPv6 flag.
int setIPv6Flag();
int isIPv6Enabled();

// ---- Host-name layer ----

// Starts the host-name layer once with the configured settings.
void ns_init_wrapper();
// Hands only the strip-domain list to the host-name layer.
void initSimpleNameService();
// Sets the simple host-name mode (0 or 1; other values change nothing);
// returns the mode.
int setSimpleNameMode(int mode);
int getSimpleNameMode();
// 1 once the host-name layer was started.
int isHostNameLayerStarted();
void markHostNameLayerStarted();
// The library's copy of the host-name layer's packed strip-domain list (null
// when none is set); valid until the layer is started again.
const unsigned char *getStripDomainCopy();
// Forwards a message of the host-name layer to logMessage.
void logCallback(int level, const char *fmt, const void *arg1, const void *arg2);

// Starts the host-name layer from the agreed ZAN rows (initenv_'s form).
void startHostNameLayerFromTable();

// ---- ZAN daemon mode ----

void setZanDaemonMode();
void clearZanDaemonMode();
// 1 only when the mode is on and ZAN is enabled.
int isZanDaemonMode();

// ---- Small settings ----

const char *getVyqConfDir();
const char *getVortaInstallDir();
int isVyqConfigured();
// ZQV_VYQ_TIMEOUT when it is a whole number of 0 or more, else 5.
int getVyqTimeout();
// 1 when ZAN_PREDEFINED_RESOURCES names setnprocs or setncores.
int isZanNcpusPredefined();
// The baseParams row of that exact name gets a copy of value (null clears
// it); 0, or -1 for a null or unknown name (or no memory).
int setBaseParam(const char *name, const char *value);
// 1 when the row exists, its value (or the empty text) copied into buf with
// at most size - 1 characters (a value that does not fit leaves buf empty);
// 0 for an unknown name.
int getBaseParam(const char *name, char *buf, int size);
// With a text, ZQV_USER_DOMAIN becomes a copy; returns the current value.
const char *setUserDomainParam(const char *text);
// With a text, ZQV_STRICT_CHECKING becomes a copy.
void setStrictCheckingParam(const char *text);
// Logs the malformed host-net filter components (if any) at LOG_WARNING.
void logBadZqvHostNetFIlters(const char *caller, const char *message);
// Records the malformed components for logBadZqvHostNetFIlters (copied).
void setBadHostNetFilters(const char *const *components, int count);
void setBaseEnvTag(int tag);
int getBaseEnvTag();
// Always 0.
int isBaseEnvReserved();
