// Job-ID arguments of the command: job numbers, array index lists and
// cluster names after '@', read into 64-bit job IDs.
#include "cmd/vqshow/job_args.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/comm/socket.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/job_query.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/errors.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/not_found.h"
#include "winlib/getopt.h"

int jobZeroMark = 0;

namespace {

constexpr int kArgMax = 511;       // longest job argument
constexpr int kJobNumberMax = 15;  // longest job number text
constexpr int kClusterNameMax = 39;
constexpr int kRoomStep = 100;
constexpr int kMasterElementsOptions = 0x80;

std::int64_t *specIds = nullptr;  // result of the last getSpecJobIds

std::int64_t elementId(int jobNumber, int index) {
    std::int64_t id = 0;
    packJobId64(&id, jobNumber, index);
    return id;
}

[[noreturn]] void failExit() {
    std::exit(-1);
}

// The growing result of getSpecJobIds: IDs and, when asked, cluster names.
struct specResult {
    std::int64_t *ids = nullptr;
    char **names = nullptr;
    bool withNames = false;
    int count = 0;
    int room = 0;

    void allocate() {
        ids = static_cast<std::int64_t *>(std::calloc(kRoomStep, sizeof(std::int64_t)));
        if (withNames)
            names = static_cast<char **>(std::calloc(kRoomStep, sizeof(char *)));
        if (ids == nullptr || (withNames && names == nullptr)) {
            std::perror("calloc");
            failExit();
        }
        room = kRoomStep;
    }

    void grow() {
        int newRoom = room + kRoomStep;
        auto *newIds =
            static_cast<std::int64_t *>(std::realloc(ids, newRoom * sizeof(std::int64_t)));
        if (newIds == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.\n", "getSpecJobIds", "realloc");
            failExit();
        }
        ids = newIds;
        std::memset(ids + room, 0, kRoomStep * sizeof(std::int64_t));
        if (withNames) {
            auto *newNames = static_cast<char **>(std::realloc(names, newRoom * sizeof(char *)));
            if (newNames == nullptr) {
                std::fprintf(stderr, "%s: %s() failed.\n", "getSpecJobIds", "realloc");
                failExit();
            }
            names = newNames;
            std::memset(names + room, 0, kRoomStep * sizeof(char *));
        }
        room = newRoom;
    }

    void append(std::int64_t id, const char *cluster) {
        if (count >= room)
            grow();
        ids[count] = id;
        if (withNames) {
            names[count] = putstr_(cluster);
            if (names[count] == nullptr) {
                std::fprintf(stderr, "%s: %s() failed.\n", "getSpecJobIds", "putstr_");
                failExit();
            }
        }
        count++;
    }

    bool has(std::int64_t id, const char *cluster) const {
        for (int i = 0; i < count; i++)
            if (ids[i] == id && (!withNames || std::strcmp(names[i], cluster) == 0))
                return true;
        return false;
    }

    void dropAll() {
        if (names != nullptr)
            for (int i = 0; i < count; i++) std::free(names[i]);
        std::free(names);
        std::free(ids);
        names = nullptr;
        ids = nullptr;
        count = room = 0;
    }
};

// The job IDs of the master's elements of an array whose list has a range
// open at the top; ends the process when the master knows no such job.
std::unordered_set<std::int64_t> masterElements(int jobNumber, const char *cluster) {
    static std::uint32_t openSite, closeSite;
    jobInfoHead *head = timedCall(0, &openSite, "zjq_openjobinfo", [&] {
        return zjq_openjobinfo(jobNumber, nullptr, nullptr, nullptr, nullptr,
                               kMasterElementsOptions);
    });
    if (head == nullptr) {
        prtJobNotFound(jobNumber, nullptr, nullptr, nullptr, nullptr, kMasterElementsOptions,
                       nullptr, nullptr, cluster, 0, nullptr, nullptr);
        failExit();
    }
    std::unordered_set<std::int64_t> known;
    if (head->jobIds != nullptr)
        for (int i = 0; i < head->numJobs; i++) known.insert(head->jobIds[i]);
    timedCall(0, &closeSite, "zjq_closejobinfo", [] { zjq_closejobinfo(); });
    return known;
}

// Appends the elements of an index chain, each once across the call (the seen
// set), and, when the master was asked, only those it reports.
void addElements(specResult &res, hTab *seen, int jobNumber, const idxRangeNode *chain,
                 const char *cluster, const char *arg) {
    bool open = false;
    for (const idxRangeNode *n = chain; n != nullptr; n = n->next)
        if (n->end == IDX_OPEN_END)
            open = true;
    std::unordered_set<std::int64_t> known;
    if (open)
        known = masterElements(jobNumber, cluster);

    bool anyKnown = false;
    char key[128];
    auto take = [&](int index) {
        std::int64_t id = elementId(jobNumber, index);
        if (open && known.count(id) == 0)
            return;
        anyKnown = true;
        if (res.withNames)
            std::snprintf(key, sizeof key, "%x %x %s", jobNumber, index, cluster);
        else
            std::snprintf(key, sizeof key, "%x %x", jobNumber, index);
        int isNew = 0;
        if (h_addEnt_(seen, key, &isNew) == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.\n", "getSpecJobIds", "h_addEnt_");
            failExit();
        }
        if (isNew)
            res.append(id, cluster);
    };

    for (const idxRangeNode *n = chain; n != nullptr; n = n->next) {
        if (open) {
            // Only the master's elements can be taken: walk them in ascending
            // order instead of every index up to the open end.
            std::vector<int> indexes;
            for (std::int64_t id : known) {
                int number = 0;
                int index = 0;
                unpackJobId64(id, &number, &index);
                if (number != jobNumber)
                    continue;
                if (index >= n->start && index <= n->end && (index - n->start) % n->step == 0)
                    indexes.push_back(index);
            }
            std::sort(indexes.begin(), indexes.end());
            for (int index : indexes) take(index);
            continue;
        }
        for (long long index = n->start; index <= n->end; index += n->step)
            take(static_cast<int>(index));
    }
    if (open && !anyKnown) {
        std::fprintf(stderr, "%s. \n", "Job Array index out of valid range");
        (void)arg;
        failExit();
    }
}

// The most indexes one argument may name: as many job IDs as one request
// to the master can carry.
constexpr std::int64_t kMaxArgIndexes = QWZ_MAX_MSG_BODY / sizeof(std::int64_t);

// The number of indexes the chain's ranges name, duplicates counted, or -1
// after a message: a range open at the top (only the master knows how far
// such an array goes) or more than kMaxArgIndexes indexes.
std::int64_t walkBound(const idxRangeNode *chain, const char *arg) {
    std::int64_t total = 0;
    for (const idxRangeNode *n = chain; n != nullptr; n = n->next) {
        if (n->end >= IDX_OPEN_END) {
            std::fprintf(stderr, "%s: %s.\n", arg, "Job Array index out of valid range");
            return -1;
        }
        total += (static_cast<std::int64_t>(n->end) - n->start) / n->step + 1;
        if (total > kMaxArgIndexes) {
            std::fprintf(stderr, "%s: %s.\n", arg, "Too many job array indexes");
            return -1;
        }
    }
    return total;
}

// Calls take for every index of the chain's ranges in the order of the walk,
// each index once; bound is walkBound's count.  Ranges may overlap: the
// indexes seen are kept in a bitmap over the ranges' span when that is no
// larger than the result, else in a hash set.  false when memory runs out.
template <class Take>
bool walkDistinct(const idxRangeNode *chain, std::int64_t bound, Take take) {
    auto walk = [&](auto seenBefore) {
        for (const idxRangeNode *n = chain; n != nullptr; n = n->next)
            for (std::int64_t index = n->start; index <= n->end; index += n->step)
                if (!seenBefore(static_cast<int>(index)))
                    take(static_cast<int>(index));
    };
    if (chain->next == nullptr) {
        walk([](int) { return false; });
        return true;
    }
    int low = chain->start, high = chain->end;
    for (const idxRangeNode *n = chain->next; n != nullptr; n = n->next) {
        low = std::min(low, n->start);
        high = std::max(high, n->end);
    }
    const std::size_t words = (static_cast<std::size_t>(high - low) >> 6) + 1;
    try {
        if (words <= static_cast<std::size_t>(bound)) {
            std::vector<std::uint64_t> bits(words);
            walk([&](int index) {
                const auto bit = static_cast<std::size_t>(index - low);
                const std::uint64_t mask = std::uint64_t{1} << (bit & 63);
                const bool seen = (bits[bit >> 6] & mask) != 0;
                bits[bit >> 6] |= mask;
                return seen;
            });
        } else {
            std::unordered_set<int> seen;
            seen.reserve(static_cast<std::size_t>(bound));
            walk([&](int index) { return !seen.insert(index).second; });
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The cluster name to use when an argument names none.
const char *defaultCluster() {
    const char *name = nullptr;
    if (hasLargeClusterEnv())
        name = getLargeClusterName();
    if (name == nullptr)
        name = qwz_getclustername();
    return name ? name : "";
}

}  // namespace

int parseJobIdArg(const char *arg, int *jobNumber, idxRangeNode **chain) {
    *chain = nullptr;
    std::size_t len = std::strlen(arg);
    if (len > static_cast<std::size_t>(kArgMax)) {
        std::fprintf(stderr, "%s: Illegal job ID.\n", arg);
        return -1;
    }
    const char *open = mbStrChr(arg, '[');
    if (open == nullptr) {
        if (len > static_cast<std::size_t>(kJobNumberMax) || !isIntStr(arg) || std::atoi(arg) < 0) {
            std::fprintf(stderr, "%s: Illegal job ID.\n", arg);
            return -1;
        }
        *jobNumber = std::atoi(arg);
        return 0;
    }
    std::string number(arg, open);
    if (number.size() > static_cast<std::size_t>(kJobNumberMax)) {
        std::fprintf(stderr, "Job Id (%s) is too long.\n", arg);
        return -1;
    }
    if (!isIntStr(number.c_str())) {
        std::fprintf(stderr, "%s: Illegal job ID.\n", arg);
        return -1;
    }
    int value = std::atoi(number.c_str());
    if (value <= 0) {
        std::fprintf(stderr, "%s: Job ID out of valid range.\n", arg);
        return -1;
    }
    idxRangeNode *list = parseJobArrayIndex(arg);
    if (list == nullptr)
        return -1;
    *jobNumber = value;
    *chain = list;
    return 0;
}

int getSpecJobIds(int argc, char **argv, std::int64_t **ids, int *options, char ***clusters) {
    std::free(specIds);
    specIds = nullptr;
    *ids = nullptr;
    if (clusters != nullptr)
        *clusters = nullptr;
    const char *defCluster = defaultCluster();
    if (nt::optind >= argc)
        return 0;

    specResult res;
    res.withNames = clusters != nullptr;
    res.allocate();
    hTab seen{};
    h_initTab(&seen, kRoomStep);

    for (; nt::optind < argc; nt::optind++) {
        const char *word = argv[nt::optind];
        std::string text(word);
        std::string cluster = defCluster;
        bool hadAt = false;
        if (res.withNames) {
            const char *at = mbStrChr(word, '@');
            if (at != nullptr) {
                hadAt = true;
                text.assign(word, at);
                if (at[1] != '\0')
                    cluster = at + 1;
            }
            if (cluster.size() > static_cast<std::size_t>(kClusterNameMax)) {
                std::fprintf(stderr,
                             "The cluster name %s is too long. The length should not exceed %d "
                             "characters.\n",
                             cluster.c_str(), kClusterNameMax);
                failExit();
            }
        }

        int jobNumber = 0;
        idxRangeNode *chain = nullptr;
        if (parseJobIdArg(text.c_str(), &jobNumber, &chain) != 0)
            failExit();

        if (jobNumber == 0) {
            jobZeroMark = 1;
            if (res.withNames && hadAt && !cluster.empty()) {
                std::fprintf(
                    stderr, "%s: the cluster name is not supported for job ID equal to 0.\n", word);
                failExit();
            }
            if (options != nullptr)
                *options = 0x10;
            res.dropAll();
            h_releaseTab_(&seen);
            nt::optind = argc;
            return 0;
        }
        if (chain == nullptr) {
            if (!res.has(jobNumber, cluster.c_str()))
                res.append(jobNumber, cluster.c_str());
            continue;
        }
        addElements(res, &seen, jobNumber, chain, cluster.c_str(), word);
        freeIdxList(chain);
    }

    h_releaseTab_(&seen);
    specIds = res.ids;
    *ids = res.ids;
    if (clusters != nullptr)
        *clusters = res.names;
    return res.count;
}

int getSpecIdxs(const char *arg, int **idxs) {
    *idxs = nullptr;
    idxRangeNode *chain = parseJobArrayIndex(arg);
    if (chain == nullptr)
        return 0;
    const std::int64_t bound = walkBound(chain, arg);
    if (bound < 0) {
        freeIdxList(chain);
        return 0;
    }
    int *out = static_cast<int *>(std::calloc(static_cast<std::size_t>(bound), sizeof(int)));
    if (out == nullptr) {
        std::perror("calloc");
        failExit();
    }
    int count = 0;
    if (!walkDistinct(chain, bound, [&](int index) { out[count++] = index; })) {
        std::fprintf(stderr, "%s: %s() failed.\n", "getSpecIdxs", "calloc");
        failExit();
    }
    freeIdxList(chain);
    *idxs = out;
    return count;
}

int getOneJobId(const char *arg, std::int64_t *jobId) {
    int jobNumber = 0;
    idxRangeNode *chain = nullptr;
    if (parseJobIdArg(arg, &jobNumber, &chain) != 0)
        return -1;
    if (jobNumber == 0) {
        std::fprintf(stderr, "%s.\n", "Job Id = 0 is out of valid range");
        return -1;
    }
    if (chain == nullptr) {
        *jobId = jobNumber;
        return 0;
    }
    bool single = chain->next == nullptr && chain->start == chain->end && chain->step == 1;
    int index = chain->start;
    freeIdxList(chain);
    if (!single) {
        std::fprintf(stderr, "%s: %s.\n", arg, "Illegal job array index. One element only");
        return -1;
    }
    *jobId = elementId(jobNumber, index);
    return 0;
}

int expandJobArg(const char *arg, std::int64_t **ids) {
    *ids = nullptr;
    int jobNumber = 0;
    idxRangeNode *chain = nullptr;
    if (parseJobIdArg(arg, &jobNumber, &chain) != 0)
        return -1;
    if (jobNumber <= 0) {
        freeIdxList(chain);
        return -1;
    }
    const std::int64_t bound = chain == nullptr ? 1 : walkBound(chain, arg);
    auto *out = bound < 0 ? nullptr
                          : static_cast<std::int64_t *>(
                                std::calloc(static_cast<std::size_t>(bound), sizeof(std::int64_t)));
    int count = 0;
    bool ok = out != nullptr;
    if (ok && chain == nullptr)
        out[count++] = jobNumber;
    else if (ok)
        ok = walkDistinct(chain, bound,
                          [&](int index) { out[count++] = elementId(jobNumber, index); });
    freeIdxList(chain);
    if (!ok) {
        std::free(out);
        return -1;
    }
    *ids = out;
    return count;
}

int getJobIdsForCtrl(int argc, char **argv, const char *jobName, const char *user,
                     const char *queue, const char *host, std::int64_t **ids, int options,
                     const char *jobGroup, const char *serviceClass, const char *appProfile) {
    static std::vector<std::int64_t> picked;
    static std::uint32_t openSite, readSite, closeSite;
    int given = options;
    if ((given & 0x800) && !(given & 0x400) && jobName == nullptr)
        given &= ~0x800;
    int opts = given != 0 ? given : 0x20;

    // Job arguments, and whether a job ID was read before a job number 0
    // dropped the IDs (getSpecJobIds stops at the first 0, so that is when
    // the first argument is not 0).
    const bool anyArgument = argv != nullptr && nt::optind < argc;
    const bool idBeforeZero = anyArgument && std::atoi(argv[nt::optind]) != 0;
    std::int64_t *argIds = nullptr;
    int n = getSpecJobIds(argc, argv, &argIds, &opts, nullptr);
    if (given & 0x4000) {
        opts |= 0x4000;
        if (!anyArgument || (n == 0 && idBeforeZero))
            opts |= 0x4020;
    }
    if (n > 0) {
        *ids = argIds;
        return n;
    }

    if (jobZeroMark != 1)
        jobZeroMark = 2;
    std::string cmd = argv != nullptr && argc > 0 && argv[0] != nullptr ? argv[0] : "";
    auto endsWith = [&cmd](const char *tail) {
        std::size_t len = std::strlen(tail);
        return cmd.size() >= len && cmd.compare(cmd.size() - len, len, tail) == 0;
    };
    if (cmd.find("vqrelocate") != std::string::npos) {
        opts = (opts & ~0x10) | 0x48;
    } else if (cmd.find("vqrecycle") != std::string::npos) {
        if (given & static_cast<int>(0x80000052u))
            opts = given;
        else if (!(opts & 0x10))
            opts |= 0x20;
    } else if ((endsWith("vqcontinue") || endsWith("vqcontinue.exe")) && (opts & 0x10)) {
        const char *only = batchParams[BT_ZJQ_RESUME_ONLY_SUSPEND_JOB].value;
        if (only != nullptr && strcasecmp(only, "Y") == 0)
            opts = (opts & ~0x10) | 0x8;
    }

    bool byGroup = jobGroup != nullptr || serviceClass != nullptr;
    bool hadFinished = (opts & 0x2) != 0;
    opts |= 0x80;
    if (hadFinished || byGroup)
        opts &= ~0x80;
    bool latestOnly = false;
    if ((opts & 0x20) && byGroup) {
        opts = (opts & ~0x20) | 0x10;
        latestOnly = true;
    }

    auto text = [](const char *t) { return const_cast<char *>(t != nullptr ? t : ""); };
    jobQueryReq req{};
    req.options = opts;
    req.jobName = text(jobName);
    req.userName = text(user);
    req.queue = text(queue);
    req.hosts = text(host);
    req.application = text(appProfile);
    for (char **t : {&req.jobDescription, &req.projectName, &req.jobGroup, &req.serviceClass,
                     &req.licenseProject, &req.clusterName, &req.rsvId})
        *t = text(nullptr);
    jobInfoHead *head =
        timedCall(0, &openSite, "zjq_openjobinfo_req", [&] { return zjq_openjobinfo_req(&req); });
    if (head == nullptr) {
        prtJobNotFound(0, jobName, user, queue, host, opts, appProfile, nullptr, nullptr, 0,
                       nullptr, nullptr);
        failExit();
    }

    picked.clear();
    if (!byGroup) {
        if (head->jobIds != nullptr)
            picked.assign(head->jobIds, head->jobIds + head->numJobs);
    } else {
        const char *wanted = jobGroup != nullptr ? jobGroup : serviceClass;
        std::int64_t bestId = 0, bestTime = 0;
        for (int i = 0; i < head->numJobs; i++) {
            jobInfoRec *job =
                timedCall(0, &readSite, "zjq_readjobinfo", [] { return zjq_readjobinfo(nullptr); });
            if (job == nullptr) {
                zjq_printerr("zjq_readjobinfo");
                failExit();
            }
            const char *have = jobGroup != nullptr ? job->submit.jobGroup : job->submit.sla;
            if (have == nullptr || std::strcmp(have, wanted) != 0)
                continue;
            if (latestOnly)
                pickLatestJob(job, &bestId, &bestTime);
            else
                picked.push_back(job->jobId);
        }
        if (latestOnly && bestId != 0)
            picked.push_back(bestId);
        if (picked.empty())
            std::fprintf(stderr,
                         jobGroup != nullptr ? "No job found in job group %s\n"
                                             : "No job found in service class %s\n",
                         wanted);
    }
    timedCall(0, &closeSite, "zjq_closejobinfo", [] { zjq_closejobinfo(); });
    *ids = picked.empty() ? nullptr : picked.data();
    return static_cast<int>(picked.size());
}

void pickLatestJob(const jobInfoRec *job, std::int64_t *bestId, std::int64_t *bestTime) {
    if (*bestId == 0 || job->submitTime > *bestTime) {
        *bestId = job->jobId;
        *bestTime = job->submitTime;
        return;
    }
    if (job->submitTime != *bestTime)
        return;
    std::int64_t d = *bestId - job->jobId;
    if (d < 0)
        d += 299999999999999LL;
    if (d >= 149999999999999LL) {
        *bestId = job->jobId;
        *bestTime = job->submitTime;
    }
}
