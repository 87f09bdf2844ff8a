// A job's energy and storage-I/O figures from the analytics service.
#include "cmd/vqshow/output/vtg_figures.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baselib/cluster/hxd_exchange.h"
#include "baselib/comm/channel.h"
#include "batchlib/client/vantage_conn.h"
#include "batchlib/events/event_service.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "cmd/vqshow/output/analytics_http.h"
#include "cmd/vqshow/output/display_options.h"

jobEnergyInfo *currentJobEnergy = nullptr;
jobIOInfo *currentJobIO = nullptr;
int vtgIoRequestCount = 0;
int vtgServiceGone = 0;

namespace {

constexpr int kMaxIoRequests = 200;

struct JsonDeleter {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using JsonPtr = std::unique_ptr<cJSON, JsonDeleter>;

bool webMode(const char *url) {
    return url != nullptr && url[0] != '\0';
}

// The host name up to its first '.' or '@'.
std::string shortHost(const char *name) {
    std::string h(name != nullptr ? name : "");
    return h.substr(0, h.find_first_of(".@"));
}

// Puts the printed body (malloc'd, taken over) in place as the request: over
// HTTPS the body itself with url + path as address, else the whole HTTP
// request for the channel.  0 or -1.
int placeRequest(char *printed, const char *host, int port, const char *url, const char *path) {
    if (webMode(url)) {
        std::string address = std::string(url) + path;
        char *addr = strdup(address.c_str());
        if (addr == nullptr) {
            std::free(printed);
            return -1;
        }
        std::free(vtgRequestBody);
        std::free(vtgRequestUrl);
        vtgRequestBody = printed;
        vtgRequestUrl = addr;
        return 0;
    }
    const int bodyLen = static_cast<int>(std::strlen(printed));
    const char fmt[] =
        "POST %s HTTP/1.1\r\nAccept: */*\r\nHost: %s:%d\r\nUser-Agent: zqv vqshow <0.1>\r\n"
        "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n%s";
    const int n = std::snprintf(nullptr, 0, fmt, path, host, port, bodyLen, printed);
    char *request =
        n >= 0 ? static_cast<char *>(std::malloc(static_cast<std::size_t>(n) + 1)) : nullptr;
    if (request != nullptr)
        std::snprintf(request, static_cast<std::size_t>(n) + 1, fmt, path, host, port, bodyLen,
                      printed);
    std::free(printed);
    if (request == nullptr)
        return -1;
    std::free(vtgRequestBody);
    vtgRequestBody = request;
    return 0;
}

// The request's cluster member and "jobs" array of one job object; the
// outer object is the root's one member of the given key.
cJSON *startBody(JsonPtr &root, const char *key, const char *cluster, cJSON *&jobObj) {
    root.reset(cJSON_CreateObject());
    cJSON *req = root ? cJSON_AddObjectToObject(root.get(), key) : nullptr;
    if (req == nullptr || cJSON_AddStringToObject(req, "cluster", cluster) == nullptr)
        return nullptr;
    jobObj = nullptr;
    return req;
}

bool addJobArray(cJSON *req, cJSON *&jobObj, const jobInfoRec *job) {
    cJSON *jobs = cJSON_AddArrayToObject(req, "jobs");
    jobObj = cJSON_CreateObject();
    if (jobs == nullptr || jobObj == nullptr) {
        cJSON_Delete(jobObj);
        return false;
    }
    cJSON_AddItemToArray(jobs, jobObj);
    char id[JOBID_STR_LEN];
    return cJSON_AddStringToObject(jobObj, "job_id", jobIdToStrBuf(job->jobId, id)) != nullptr;
}

// The reply body of the request built last, or null.  Over the channel a
// failed send closes it; a dropped connection stops the service for the run.
char *exchange(bool io) {
    if (vtgChannel == -2) {
        long len = 0;
        return postJsonRequest(&len, nullptr);
    }
    if (vtgRequestBody == nullptr)
        return nullptr;
    vtgDebug = displayOptions().debugVtgFlag;
    const int len = static_cast<int>(std::strlen(vtgRequestBody));
    if (chanSendAll_(vtgChannel, vtgRequestBody, len) != len) {
        chanClose_(vtgChannel);
        vtgChannel = -1;
        return nullptr;
    }
    if (displayOptions().debugVtgFlag) {
        std::fprintf(stderr, "%s\n", vtgRequestBody);
        std::fflush(stderr);
    }
    int capacity = 0;
    vtgConnectionLost = 0;
    char *reply =
        io ? readBlockFromVTG_(&vtgChannel, &capacity) : readBlockFromVTG(vtgChannel, &capacity);
    if (vtgConnectionLost) {
        // The service went away mid-request: say so once, and finish the
        // listing without its figures instead of ending the run.
        vtgConnectionLost = 0;
        std::fprintf(stderr, "%s the connection is closed by Vantage\n",
                     io ? "readBlockFromVTG_" : "readBlockFromVTG");
        if (vtgChannel >= 0)
            chanClose_(vtgChannel);
        vtgChannel = -1;
        vtgServiceGone = 1;
    }
    return reply;
}

// The parsed reply's "jobs" array under the given key, or null.
cJSON *replyJobs(cJSON *root, const char *key) {
    cJSON *resp = cJSON_GetObjectItem(root, key);
    cJSON *jobs = resp ? cJSON_GetObjectItem(resp, "jobs") : nullptr;
    return cJSON_IsArray(jobs) ? jobs : nullptr;
}

double numberOf(const cJSON *obj, const char *key) {
    const cJSON *item = cJSON_GetObjectItem(obj, key);
    return cJSON_IsNumber(item) ? item->valuedouble : 0.0;
}

// Reopens the channel to the first server that answers; requests stay on
// the channel even when that server is given with "https://".
void reconnect(char *host, int *port, char *url) {
    vtgChannel = connectVantageServer(host, port, url);
    url[0] = '\0';
    vtgIoRequestCount = 0;
}

}  // namespace

int buildEnergyRequest(const jobInfoRec *job, const char *host, int port, const char *url) {
    if (job == nullptr || job->startTime <= 0)
        return -1;
    const char *cluster = qwz_getclustername();
    if (cluster == nullptr)
        return -1;
    JsonPtr root;
    cJSON *jobObj = nullptr;
    cJSON *req = startBody(root, "reqEnergy", cluster, jobObj);
    if (req == nullptr || !addJobArray(req, jobObj, job))
        return -1;
    cJSON *hosts = cJSON_AddArrayToObject(jobObj, "host_name");
    if (hosts == nullptr)
        return -1;
    for (int i = 0; i < job->numExHosts && job->exHosts != nullptr; ++i) {
        cJSON *name = cJSON_CreateString(shortHost(job->exHosts[i]).c_str());
        if (name == nullptr)
            return -1;
        cJSON_AddItemToArray(hosts, name);
    }
    if (cJSON_AddNumberToObject(jobObj, "start_time", static_cast<double>(job->startTime)) ==
        nullptr)
        return -1;
    if (job->endTime != 0 &&
        cJSON_AddNumberToObject(jobObj, "end_time", static_cast<double>(job->endTime)) == nullptr)
        return -1;
    char *printed = cJSON_Print(root.get());
    if (printed == nullptr)
        return -1;
    return placeRequest(printed, host, port, url, kVtgEnergyPath);
}

int buildIORequest(const jobInfoRec *job, const char *host, int port, const char *url) {
    if (job == nullptr || job->submitTime <= 0)
        return -1;
    const char *cluster = qwz_getclustername();
    if (cluster == nullptr)
        return -1;
    JsonPtr root;
    cJSON *jobObj = nullptr;
    cJSON *req = startBody(root, "reqIO", cluster, jobObj);
    if (req == nullptr)
        return -1;
    cJSON *type = cJSON_AddArrayToObject(req, "type");
    cJSON *hvfs = cJSON_CreateString("hvfs");
    if (type == nullptr || hvfs == nullptr) {
        cJSON_Delete(hvfs);
        return -1;
    }
    cJSON_AddItemToArray(type, hvfs);
    if (!addJobArray(req, jobObj, job))
        return -1;
    const double minute = static_cast<double>(job->submitTime / 60 * 60);
    if (cJSON_AddNumberToObject(jobObj, "submit_time_utc", minute) == nullptr)
        return -1;
    char *printed = cJSON_Print(root.get());
    if (printed == nullptr)
        return -1;
    return placeRequest(printed, host, port, url, kVtgIoPath);
}

jobEnergyInfo *sendEnergyRequest() {
    char *reply = exchange(false);
    if (reply == nullptr)
        return nullptr;
    jobEnergyInfo *info = readEnergyReply(reply);
    std::free(reply);
    return info;
}

jobIOInfo *sendIORequest() {
    char *reply = exchange(true);
    if (reply == nullptr)
        return nullptr;
    jobIOInfo *info = readIOReply(reply);
    std::free(reply);
    return info;
}

jobEnergyInfo *readEnergyReply(const char *reply) {
    JsonPtr root(cJSON_Parse(reply));
    cJSON *jobs = root ? replyJobs(root.get(), "respEnergy") : nullptr;
    if (jobs == nullptr)
        return nullptr;
    auto *info = static_cast<jobEnergyInfo *>(std::calloc(1, sizeof(jobEnergyInfo)));
    if (info == nullptr)
        return nullptr;
    const cJSON *el = nullptr;
    cJSON_ArrayForEach(el, jobs) {
        const cJSON *id = cJSON_GetObjectItem(el, "job_id");
        if (cJSON_IsString(id) && id->valuestring != nullptr)
            std::snprintf(info->job_id, sizeof info->job_id, "%s", id->valuestring);
        info->total_energy = numberOf(el, "total_energy");
    }
    return info;
}

jobIOInfo *readIOReply(const char *reply) {
    JsonPtr root(cJSON_Parse(reply));
    cJSON *jobs = root ? replyJobs(root.get(), "respIO") : nullptr;
    if (jobs == nullptr)
        return nullptr;
    // Every job element's pools are kept, and the totals add up the pools
    // that are listed.
    int total = 0;
    const cJSON *el = nullptr;
    cJSON_ArrayForEach(el, jobs) {
        const cJSON *hvfs = cJSON_GetObjectItem(el, "hvfs");
        if (cJSON_IsArray(hvfs))
            total += cJSON_GetArraySize(hvfs);
    }
    auto *info = static_cast<jobIOInfo *>(std::calloc(1, sizeof(jobIOInfo)));
    if (info == nullptr)
        return nullptr;
    if (total > 0) {
        info->pools = static_cast<jobIOPool *>(
            std::calloc(static_cast<std::size_t>(total), sizeof(jobIOPool)));
        if (info->pools == nullptr) {
            std::free(info);
            return nullptr;
        }
    }
    cJSON_ArrayForEach(el, jobs) {
        const cJSON *hvfs = cJSON_GetObjectItem(el, "hvfs");
        if (!cJSON_IsArray(hvfs))
            continue;
        const cJSON *p = nullptr;
        cJSON_ArrayForEach(p, hvfs) {
            jobIOPool &pool = info->pools[info->numPools++];
            const cJSON *name = cJSON_GetObjectItem(p, "storage_pool");
            pool.storage_pool =
                strdup(cJSON_IsString(name) && name->valuestring ? name->valuestring : "");
            if (pool.storage_pool == nullptr) {
                freeJobIOInfo(info);
                return nullptr;
            }
            pool.total_read_bytes = numberOf(p, "total_read_bytes");
            pool.total_write_bytes = numberOf(p, "total_write_bytes");
            pool.last_read_iops = numberOf(p, "last_read_iops");
            pool.last_write_iops = numberOf(p, "last_write_iops");
            pool.last_read_bps = numberOf(p, "last_read_bps");
            pool.last_write_bps = numberOf(p, "last_write_bps");
            pool.last_read_tpo = numberOf(p, "last_read_tpo");
            pool.last_write_tpo = numberOf(p, "last_write_tpo");
            info->total_read_bytes += pool.total_read_bytes;
            info->total_write_bytes += pool.total_write_bytes;
        }
    }
    return info;
}

jobEnergyInfo *getJobEnergy(const jobInfoRec *job, const char *host, int port, const char *url) {
    if (vtgServiceGone || (vtgChannel < 0 && vtgChannel != -2))
        return nullptr;
    if (buildEnergyRequest(job, host, port, url) < 0)
        return nullptr;
    return sendEnergyRequest();
}

jobIOInfo *getJobStorageIO(const jobInfoRec *job, char *host, int *port, char *url) {
    if (vtgServiceGone)
        return nullptr;
    const bool web = vtgChannel == -2;
    if (vtgIoRequestCount > kMaxIoRequests && !web) {
        if (vtgChannel >= 0)
            chanClose_(vtgChannel);
        vtgChannel = -1;
        reconnect(host, port, url);
    }
    if (vtgChannel < 0 && vtgChannel != -2)
        return nullptr;
    // Over HTTPS the energy request of the job stays as it was.
    char *keptBody = nullptr, *keptUrl = nullptr;
    if (web) {
        keptBody = vtgRequestBody;
        keptUrl = vtgRequestUrl;
        vtgRequestBody = nullptr;
        vtgRequestUrl = nullptr;
    }
    jobIOInfo *info = nullptr;
    if (buildIORequest(job, host, *port, url) == 0) {
        info = sendIORequest();
        if (info == nullptr && vtgChannel == -1 && !vtgServiceGone)
            reconnect(host, port, url);
    }
    if (web) {
        std::free(vtgRequestBody);
        std::free(vtgRequestUrl);
        vtgRequestBody = keptBody;
        vtgRequestUrl = keptUrl;
    }
    vtgIoRequestCount++;
    return info;
}

void freeJobIOInfo(jobIOInfo *info) {
    if (info == nullptr)
        return;
    for (int i = 0; i < info->numPools; ++i) std::free(info->pools[i].storage_pool);
    std::free(info->pools);
    std::free(info);
}

namespace {
// 1 when text holds first and, somewhere after it, then.
bool holdsInOrder(const char *text, const char *first, const char *then) {
    const char *p = std::strstr(text, first);
    return p != nullptr && std::strstr(p + std::strlen(first), then) != nullptr;
}
}  // namespace

int isExclusiveJob(const jobInfoRec *job) {
    if (job == nullptr)
        return 0;
    if (job->submit.options & 0x40)
        return 1;
    const char *text = nullptr;
    if (job->effectiveResReq != nullptr && std::strcmp(job->effectiveResReq, "-") != 0)
        text = job->effectiveResReq;
    else if (job->combinedResReq != nullptr)
        text = job->combinedResReq;
    if (text == nullptr)
        return 0;
    return holdsInOrder(text, "cu", "excl") || holdsInOrder(text, "exclusive", "alljobs") ? 1 : 0;
}
