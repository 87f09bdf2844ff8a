// CPU, memory and GPU binding environments.
#include "batchlib/rexec/bind_env.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/env_vars.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/text.h"

namespace {

// The mask every build rebuilds, and the copy setJobBindEnv keeps.
affBindMask bindEnvMask;
// buildAffBindMask returns a pointer to bindEnvMask, so its result holds only until the next
// build, and setTaskCpuBindEnv and hostHasAffBind build too. This copy keeps the job's mask
// readable across those calls.
affBindMask bindEnvJobMask;

bindEnvPutProc bindEnvPutHook = nullptr;

// The variables of this file are set through here, so a test hook sees each of them. A nonzero
// result means failure to the callers that look at it.
int bindEnvPut(const char *name, const char *value) {
    return bindEnvPutHook != nullptr ? bindEnvPutHook(name, value) : putEnvVar(name, value);
}

bool bindEnvAnyBit(const std::uint32_t *words, int count) {
    for (int i = 0; i < count; ++i)
        if (words[i] != 0)
            return true;
    return false;
}

// The bit list of words, or an empty text when no bit is set; null only when
// memory ran out.
char *bindEnvListOrEmpty(const std::uint32_t *words, int count) {
    // getAffBindList returns null both for no bits and for lack of memory; testing the bits first
    // leaves null with one meaning here. A valid mask can be empty, for example when the one CPU
    // id given is 5000.
    if (bindEnvAnyBit(words, count))
        return getAffBindList(words, count);
    char *empty = static_cast<char *>(std::calloc(1, 1));
    if (empty == nullptr)
        logMessage(LOG_ERR, "%s: %s() failed.", "getAffBindList", "calloc");
    return empty;
}

// Sets one variable per device variable of the vendor, the suffix appended.
int bindEnvSetDevices(int vendor, const char *suffix, const char *devices) {
    static const char *const amdNames[] = {"ROCR_VISIBLE_DEVICES", "HIP_VISIBLE_DEVICES",
                                           "GPU_DEVICE_ORDINAL"};
    static const char *const nvidiaNames[] = {"CUDA_VISIBLE_DEVICES"};
    // Vendor 1 gets three variables; any other number, including the 0 that stands when no vendor
    // was given, gets the single CUDA one.
    const char *const *names = vendor == 1 ? amdNames : nvidiaNames;
    const int count = vendor == 1 ? 3 : 1;
    char name[128];
    for (int i = 0; i < count; ++i) {
        // The longest name has 20 characters and bindEnvAllocEntry lets at most 63 suffix digits
        // through, so 84 bytes with the terminator fit.
        std::snprintf(name, sizeof name, "%s%s", names[i], suffix);
        if (i == 0 && logClassOn(LC_TRACE))
            logMessage(LOG_DEBUG3, "%s: putEnv(%s, %s)", "setGPUEnvFromAlloc", name, devices);
        // Stops at the first failure; names set before it keep their new value.
        if (bindEnvPut(name, devices) != 0)
            return -1;
    }
    return 0;
}

// One task list entry "suffix:devices" (digits, ':', digits and commas; what
// follows the devices is ignored): the device variables, or nothing when the
// entry has no suffix, no ':' or a part longer than 63 characters.
int bindEnvAllocEntry(const char *entry, int vendor) {
    constexpr std::size_t partMax = 63;
    // For "1:0,1" the suffix is "1" and the list "0,1", so vendor 0 sets CUDA_VISIBLE_DEVICES1 to
    // "0,1".
    const std::size_t suffixLen = std::strspn(entry, "0123456789");
    if (suffixLen == 0 || suffixLen > partMax || entry[suffixLen] != ':')
        return 0;
    const char *list = entry + suffixLen + 1;
    const std::size_t listLen = std::strspn(list, "0123456789,");
    if (listLen > partMax)
        return 0;
    char suffix[partMax + 1];
    char devices[partMax + 1];
    std::memcpy(suffix, entry, suffixLen);
    suffix[suffixLen] = '\0';
    std::memcpy(devices, list, listLen);
    devices[listLen] = '\0';
    return bindEnvSetDevices(vendor, suffix, devices);
}

// The GPU variables from the key/value list: the task list of taskListKey
// and, when migKey is given, a MIG map that takes precedence.
int bindEnvGpuFromPairs(const char *who, const fanoutInfo *info, const char *taskListKey,
                        const char *migKey) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG3, "%s: Entering...", who);
    if (info == nullptr)
        return -1;
    const char *taskList = nullptr;
    const char *migMap = nullptr;
    int vendor = 0;
    // The pairs are collected first and acted on after the loop, so the vendor may stand before or
    // after the task list. Of repeated task lists or vendors the last one counts.
    for (int i = 0; info->keyVals != nullptr && i < info->numKeyVals; ++i) {
        const keyVal &pair = info->keyVals[i];
        if (pair.key == nullptr || pair.value == nullptr)
            continue;
        if (std::strcmp(pair.key, taskListKey) == 0) {
            taskList = pair.value;
        } else if (std::strcmp(pair.key, "JOB_GPU_VENDOR") == 0) {
            // A text without leading digits gives 0, which selects the CUDA variable.
            vendor = static_cast<int>(std::strtol(pair.value, nullptr, 10));
        } else if (migKey != nullptr && std::strcmp(pair.key, migKey) == 0 &&
                   pair.value[0] != '\0') {
            migMap = pair.value;
            // A non-empty MIG map decides the outcome, so the remaining pairs need no look. An
            // empty one does not get here and leaves the task list in force.
            break;
        }
    }
    if (migMap != nullptr) {
        // The vendor plays no part here, and the result is 0 however many pairs the map yields.
        setGPUEnvFromMigMap(migMap);
        return 0;
    }
    if (taskList == nullptr)
        return -1;
    logMessage(LOG_DEBUG2, "%s: taskListEnvStr=%s", who, taskList);
    return setGPUEnvFromAlloc(taskList, vendor);
}

}  // namespace

char *getAffBindList(const std::uint32_t *words, int count) {
    if (words == nullptr || count < 1)
        return nullptr;
    int size = 32;
    char *out = static_cast<char *>(std::malloc(static_cast<std::size_t>(size)));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: reallc(%d) error", "getAffBindList", size);
        return nullptr;
    }
    out[0] = '\0';
    int len = 0;
    int numbers = 0;
    long lastBit = -1;
    // With tracing on, words without bits are walked too, so that the log shows each position; the
    // resulting text is the same.
    const bool trace = logClassOn(LC_TRACE);
    for (int i = 0; i < count; ++i) {
        if (words[i] == 0 && !trace)
            continue;
        for (int j = 0; j < 32; ++j) {
            // Words {3, 1} have bits 0 and 1 in word 0 and bit 0 in word 1, which is number 32,
            // and give "0,1,32".
            const long bit = static_cast<long>(i) * 32 + j;
            if (trace)
                logMessage(LOG_DEBUG1,
                           "%s: outputStr : %s outputStrLen = %d curStrPos = %d curSymbolPos = %d "
                           "tempLong = %lx curBitPos = %d lastBitPos = %d contFlg = %d i = %d "
                           "j = %d",
                           "getAffBindList", out, size, len, numbers,
                           static_cast<unsigned long>(words[i]), static_cast<int>(bit),
                           static_cast<int>(lastBit), 0, i, j);
            if ((words[i] & (1u << j)) == 0)
                continue;
            // Room for a comma, the largest number and the terminator.
            if (len + 24 > size) {
                // One step of 32 is enough, because len is below size and an entry needs at most
                // 24 bytes. From size 32 the buffer grows once len reaches 9, since 9 + 24 is 33.
                char *grown =
                    static_cast<char *>(std::realloc(out, static_cast<std::size_t>(size) + 32));
                if (grown == nullptr) {
                    logMessage(LOG_ERR, "%s: reallc(%d) error", "getAffBindList", size + 32);
                    // A failed realloc leaves the old block allocated, so it is released here.
                    std::free(out);
                    return nullptr;
                }
                out = grown;
                size += 32;
            }
            len += std::snprintf(out + len, static_cast<std::size_t>(size - len),
                                 numbers > 0 ? ",%ld" : "%ld", bit);
            ++numbers;
            lastBit = bit;
        }
    }
    if (numbers == 0) {
        std::free(out);
        return nullptr;
    }
    return out;
}

affBindMask *buildAffBindMask(int count, const taskAffSpec *specs) {
    // The mask is reused, so the bits of the previous build must go first. This happens even when
    // the result is null.
    std::memset(&bindEnvMask, 0, sizeof bindEnvMask);
    bool anyCpus = false;
    for (int i = 0; specs != nullptr && i < count; ++i) {
        const taskAffSpec &spec = specs[i];
        // A specification without CPUs is passed over whole, so its memory node and policy do not
        // count either.
        if (spec.numCpuIds <= 0 || spec.cpuIds == nullptr)
            continue;
        // Set before the ids are checked: a specification whose ids are all 4096 or more still
        // makes the mask valid, though it adds no CPU bits.
        anyCpus = true;
        for (int c = 0; c < spec.numCpuIds; ++c) {
            const unsigned id = spec.cpuIds[c];
            // CPU 37 goes to word 1, bit 5. Larger ids are dropped, since they would index past
            // cpuBits.
            if (id < AFF_BIND_CPU_WORDS * 32u)
                bindEnvMask.cpuBits[id / 32] |= 1u << (id % 32);
        }
        if (spec.memPolicy != 0) {
            // A node out of range sets no bit, but its policy still counts below, so a mask can
            // bind memory with an empty node list.
            if (spec.memNode >= 0 && spec.memNode < AFF_BIND_MEM_WORDS * 32)
                bindEnvMask.memBits[spec.memNode / 32] |= 1u << (spec.memNode % 32);
            if (spec.memPolicy > bindEnvMask.memPolicy)
                bindEnvMask.memPolicy = spec.memPolicy;
        }
    }
    if (!anyCpus)
        return nullptr;
    bindEnvMask.valid = 1;
    return &bindEnvMask;
}

int setTaskCpuBindEnv(int numTasks, const taskAffSpec *specs, void *) {
    if (numTasks < 1 || specs == nullptr)
        return 0;
    // Multiplied as 64-bit, since the product of two 32-bit factors can overflow an int. Factors 4
    // and 2 give 8 threads; those of later tasks are not read.
    const long long threads =
        static_cast<long long>(specs[0].threadFactor1) * specs[0].threadFactor2;
    // Every list is made before any variable is set, so that running out of
    // memory leaves the environment as it was.
    char **lists =
        static_cast<char **>(std::calloc(static_cast<std::size_t>(numTasks), sizeof(char *)));
    if (lists == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "setTaskCpuBindEnv", "calloc");
        return -1;
    }
    int rc = 0;
    bool memSeen = false;
    int memPolicy = 0;
    for (int i = 0; i < numTasks && rc == 0; ++i) {
        // One specification per build gives each task its own list. The next round overwrites the
        // mask, so list and policy are taken out at once.
        const affBindMask *mask = buildAffBindMask(1, &specs[i]);
        if (mask == nullptr)
            continue;
        lists[i] = bindEnvListOrEmpty(mask->cpuBits, AFF_BIND_CPU_WORDS);
        if (lists[i] == nullptr)
            rc = -1;
        // The largest policy among the tasks decides: policies 1 and 2 together end as 2 and give
        // "no" below.
        if (mask->memPolicy != 0 && (!memSeen || mask->memPolicy > memPolicy)) {
            memSeen = true;
            memPolicy = mask->memPolicy;
        }
    }
    char name[32];
    // The number in the name counts tasks that have CPUs, not positions: if the second of three
    // tasks has none, the first and third become RM_CPUTASK1 and RM_CPUTASK2.
    for (int i = 0, task = 0; rc == 0 && i < numTasks; ++i) {
        if (lists[i] == nullptr)
            continue;
        std::snprintf(name, sizeof name, "RM_CPUTASK%d", ++task);
        if (bindEnvPut(name, lists[i]) != 0)
            rc = -1;
    }
    // Runs after a failure too; calloc left the unused slots null, which free accepts.
    for (int i = 0; i < numTasks; ++i) std::free(lists[i]);
    std::free(lists);
    // Task variables set before a failed one stay set; the memory and thread variables are then
    // not tried.
    if (rc != 0)
        return rc;
    if (memSeen && bindEnvPut("RM_MEM_AFFINITY", memPolicy == 1 ? "yes" : "no") != 0)
        return -1;
    // A thread count already in the environment wins, and ZJQ_OMP_NUM_THREADS is then left alone
    // too. A product of 0 or 1 sets neither.
    if (std::getenv("OMP_NUM_THREADS") == nullptr && threads >= 2) {
        char count[24];
        std::snprintf(count, sizeof count, "%lld", threads);
        if (bindEnvPut("OMP_NUM_THREADS", count) != 0 ||
            bindEnvPut("ZJQ_OMP_NUM_THREADS", "Y") != 0)
            return -1;
    }
    return 0;
}

affBindMask *setJobBindEnv(int count, const taskAffSpec *specs) {
    // One build over the whole array joins the CPUs of the job's specifications, where
    // setTaskCpuBindEnv builds one mask per task.
    const affBindMask *mask = buildAffBindMask(count, specs);
    if (mask == nullptr)
        return nullptr;
    char *cpuList = nullptr;
    char *memList = nullptr;
    if (getAffBindLists(mask, &cpuList, &memList) != 0)
        return nullptr;
    // A variable that cannot be set skips the ones after it, but control still reaches the two
    // frees.
    bool ok = bindEnvPut("ZJQ_BIND_CPU_LIST", cpuList) == 0;
    if (ok && mask->memPolicy != 0)
        ok = bindEnvPut("ZJQ_BIND_MEM_LIST", memList) == 0 &&
             bindEnvPut("ZJQ_BIND_MEM_POLICY",
                        mask->memPolicy == 1 ? "localonly" : "localprefer") == 0;
    std::free(cpuList);
    std::free(memList);
    if (!ok)
        return nullptr;
    // Copied once the variables are set, so after a failure the copy still holds the mask of the
    // last successful call.
    bindEnvJobMask = *mask;
    return &bindEnvJobMask;
}

int hostHasAffBind(const hostAffBind *host, const char *hostName) {
    if (host == nullptr || hostName == nullptr || host->hostName == nullptr)
        return 0;
    if (!equalHostName_(host->hostName, hostName))
        return 0;
    // Asking this rebuilds the shared mask, so a pointer from an earlier buildAffBindMask now
    // shows this host's specifications.
    const affBindMask *mask = buildAffBindMask(host->numTaskAffSpecs, host->taskAffSpecs);
    return mask != nullptr && mask->valid ? 1 : 0;
}

int getAffBindLists(const affBindMask *mask, char **cpuList, char **memList) {
    if (mask == nullptr || cpuList == nullptr || memList == nullptr)
        return -1;
    *cpuList = bindEnvListOrEmpty(mask->cpuBits, AFF_BIND_CPU_WORDS);
    *memList = nullptr;
    if (*cpuList == nullptr)
        return -1;
    // A null memory list means no binding; an empty text means a policy without a node in range.
    if (mask->memPolicy != 0) {
        *memList = bindEnvListOrEmpty(mask->memBits, AFF_BIND_MEM_WORDS);
        if (*memList == nullptr) {
            std::free(*cpuList);
            *cpuList = nullptr;
            return -1;
        }
    }
    return 0;
}

int setGPUEnv4Tasks(const fanoutInfo *info) {
    return bindEnvGpuFromPairs("setGPUEnv4Tasks", info, "NGPUS_NEW_TASK_LIST", "TASK_MIG_MAPS");
}

int setGPUEnv4OrigTasks(const fanoutInfo *info) {
    return bindEnvGpuFromPairs("setGPUEnv4OrigTasks", info, "NGPUS_NEW_TASK_LIST_ORIG", nullptr);
}

int setGPUEnvFromAlloc(const char *taskList, int vendor) {
    // Finds the outer bracket; the entries inside need brackets of their own. "[1:0]" has just the
    // outer pair, so it sets nothing and gives 0.
    const char *p = mbStrChr(taskList, '[');
    if (p == nullptr)
        return -1;
    constexpr std::size_t entryMax = 255;
    char entry[entryMax + 1];
    std::size_t len = 0;
    bool open = false;
    bool tooLong = false;
    for (++p; *p != '\0'; ++p) {
        const char c = *p;
        // Blanks vanish before an entry is cut, so "1: 0, 1" reads as "1:0,1".
        if (c == ' ' || c == '\t')
            continue;
        if (c == '[') {
            open = true;
            tooLong = false;
            len = 0;
        } else if (c == ']') {
            // The bracket that closes the outer list arrives with no entry open.
            if (!open)
                continue;
            open = false;
            entry[len] = '\0';
            // An entry of more than 255 characters is dropped whole and the scan goes on; a
            // variable that cannot be set ends it.
            if (!tooLong && bindEnvAllocEntry(entry, vendor) != 0)
                return -1;
        } else if (open) {
            if (len < entryMax)
                entry[len++] = c;
            else
                tooLong = true;
        }
    }
    return 0;
}

void setGPUEnvFromMigMap(const char *map) {
    constexpr std::size_t suffixMax = 107;
    constexpr std::size_t valueMax = 1023;
    // sizeof counts the literal's terminator, so 21 + 107 gives 128 bytes, enough for the longest
    // suffix accepted below.
    char name[sizeof "CUDA_VISIBLE_DEVICES" + suffixMax];
    char value[valueMax + 1];
    for (const char *p = map; p != nullptr;) {
        const char *colon = std::strchr(p, ':');
        if (colon == nullptr)
            return;
        // The search starts after the first colon, so a value may hold colons itself: "1:a:b;"
        // sets CUDA_VISIBLE_DEVICES1 to "a:b".
        const char *semi = std::strchr(colon + 1, ';');
        if (semi == nullptr)
            return;
        const std::size_t suffixLen = static_cast<std::size_t>(colon - p);
        const std::size_t valueLen = static_cast<std::size_t>(semi - colon - 1);
        // A pair too long for the buffers is skipped rather than cut short, and the scan goes on
        // with the next.
        if (suffixLen <= suffixMax && valueLen <= valueMax) {
            std::snprintf(name, sizeof name, "CUDA_VISIBLE_DEVICES%.*s",
                          static_cast<int>(suffixLen), p);
            std::memcpy(value, colon + 1, valueLen);
            value[valueLen] = '\0';
            bindEnvPut(name, value);
        }
        // After the last pair this points at the terminator, where no colon is found and the loop
        // returns.
        p = semi + 1;
    }
}

int setCPUAffinity() {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s: Entering this routine...", "setCPUAffinity");
    return 0;
}

void bindEnvSetPutHook(bindEnvPutProc proc) {
    bindEnvPutHook = proc;
}
