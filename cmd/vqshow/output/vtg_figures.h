// A job's energy and storage-I/O figures from the analytics service, over
// the plain channel of the command's start-up (hand-made HTTP/1.1 requests)
// or over HTTPS through postJsonRequest.
#pragma once

#include "batchlib/events/event_service.h"

struct jobInfoRec;

// The connection to the analytics service is the library's vtgChannel: -1
// none, -2 HTTPS to the request address, else a channel.  The command's
// start-up opens it.

// Energy a job consumed (owned by the caller, released with free()).
struct jobEnergyInfo {
    char job_id[128];
    double total_energy;  // joules
};

// Storage-I/O figures of one file-system pool.
struct jobIOPool {
    char *storage_pool;
    double total_read_bytes;
    double total_write_bytes;
    double last_read_iops;
    double last_write_iops;
    double last_read_bps;
    double last_write_bps;
    double last_read_tpo;
    double last_write_tpo;
};

// Storage I/O a job did (owned by the caller, released with freeJobIOInfo).
struct jobIOInfo {
    double total_read_bytes;
    double total_write_bytes;
    int numPools;
    jobIOPool *pools;
};

// The figures of the job being printed, for the printers; null when none.
extern jobEnergyInfo *currentJobEnergy;
extern jobIOInfo *currentJobIO;

// Storage-I/O requests made since the channel was (re)opened.
extern int vtgIoRequestCount;

// 1 once the service dropped the connection during a request: no more
// requests are made for the rest of the run.
extern int vtgServiceGone;

// REST paths of the two exchanges.
inline constexpr char kVtgEnergyPath[] = "/tarnwell/ws/vantage/api/10.1/vqshow";
inline constexpr char kVtgIoPath[] = "/tarnwell/ws/vantage/api/10.1/vqshow/io";

// The job's energy figures (a malloc'd record the caller frees), or null:
// no usable connection, a job that has not started, or no usable reply.
// The job id, start and end times and execution hosts are read.
jobEnergyInfo *getJobEnergy(const jobInfoRec *job, const char *host, int port, const char *url);

// Builds the energy request into vtgRequestBody (and, over HTTPS,
// vtgRequestUrl): 0, or -1 when none can be built.
int buildEnergyRequest(const jobInfoRec *job, const char *host, int port, const char *url);

// Sends the request built last and reads the energy reply; a record or null.
jobEnergyInfo *sendEnergyRequest();

// The job's storage-I/O figures (release with freeJobIOInfo), or null.  The
// channel is reopened after 200 requests and after the service closed it;
// host, *port and url then describe the server reached.
jobIOInfo *getJobStorageIO(const jobInfoRec *job, char *host, int *port, char *url);

// Builds the storage-I/O request like buildEnergyRequest: 0 or -1.
int buildIORequest(const jobInfoRec *job, const char *host, int port, const char *url);

// Sends the request built last and reads the storage-I/O reply.
jobIOInfo *sendIORequest();

// The figures of a reply body (JSON text): the energy of the last element of
// "respEnergy"."jobs", or every pool of every element of "respIO"."jobs".
// Null when the text holds no such array or memory runs out.
jobEnergyInfo *readEnergyReply(const char *reply);
jobIOInfo *readIOReply(const char *reply);

// Releases storage-I/O figures; null is ignored.
void freeJobIOInfo(jobIOInfo *info);

// 1 when the job runs exclusively, else 0.
int isExclusiveJob(const jobInfoRec *job);
