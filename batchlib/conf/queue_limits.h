// Queue limit values: CPU, run and task limits, default and maximum pairs,
// the extendable run limit.
#pragma once

#include <cstdint>

struct qwzInfo;
struct queueInfoEnt;
struct sectKey;

// Slots of the queue's limit arrays that these parsers fill.
constexpr int QUEUE_LIMIT_CPU = 0;
constexpr int QUEUE_LIMIT_DATA = 2;
constexpr int QUEUE_LIMIT_MEM = 5;
constexpr int QUEUE_LIMIT_RUN = 9;
constexpr int QUEUE_LIMIT_PROCESS = 10;
constexpr int QUEUE_LIMIT_THREAD = 11;

// Forgets the fastest host that the CPU and run limits fall back to; every
// queues file read starts with it.
void resetQueueFastestHost();

// CPULIMIT, RUNLIMIT and ESTIMATED_RUNTIME of the section's table (load-index
// columns first, info->numIndx of them) into the queue: times in seconds,
// normalised by the CPU factor of a host specification as options say.
// Returns 1; zjqerrno 98 after a refused value, 55 when memory ran out.
int parseCpuAndRunLimit(sectKey *keys, queueInfoEnt *q, const char *fileName, int lineNum,
                        const char *fname, qwzInfo *info, int options);

// "[hours:]minutes[/host_spec]" into *seconds (-1 when refused) and
// *hostSpec (a new text or null; the earlier one freed).  A host
// specification that differs from current is refused and freed.  0 when a
// text was given, -1 for none.
int parseLimitTime(const char *text, std::int64_t *seconds, char **hostSpec, const char *current,
                   const char *keyword, queueInfoEnt *q, const char *fileName, int lineNum,
                   const char *fname);

// Looks the host specification up as a host model, then as a configured
// host, and points *cpuFactor at its factor (valid until the next lookup).
// Nothing when there is no text, a factor is already known or options is
// 0.  An unknown name is logged and the text freed and cleared; with
// fromParams the parameters' DEFAULT_HOST_SPEC is cleared as well.
void resolveLimitHostSpec(char **hostSpec, float **cpuFactor, int fromParams, const char *fileName,
                          int lineNum, const char *fname, qwzInfo *info, int options);

// "[default] max" of a limit keyword's table entry into the two limits of its
// slot.  Returns 0.
int parseDefaultMaxLimit(sectKey *entry, std::int64_t *defaultLimit, std::int64_t *maxLimit,
                         const char *fileName, int lineNum, const char *fname);

// "[minimum [default]] maximum" task counts into the queue's three TASKLIMIT
// members.  1 accepted (also for a text without words), 0 refused, -1 for
// no text.
int parseTaskLimit(const char *text, queueInfoEnt *q, const char *fileName, int lineNum,
                   const char *fname);

// EXTENDABLE_RUNLIMIT of the section's table into the queue's key/value list
// as "BASE[b] INCREMENT[i] GRACE[g] REQUEUE[r]".  1 accepted or absent, 0
// refused (zjqerrno 55 when memory ran out).
int parseExtendableRunLimit(sectKey *keys, queueInfoEnt *q, const char *fileName, int lineNum,
                            const char *fname, qwzInfo *info);
