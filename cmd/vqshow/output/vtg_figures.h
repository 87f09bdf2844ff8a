// A job's energy and storage-I/O figures from the analytics service.
#pragma once

struct jobInfoRec;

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

// The job's energy figures from the service at host:port (or url over
// HTTPS), or null.
jobEnergyInfo *getJobEnergy(const jobInfoRec *job, const char *host, int port, const char *url);

// The job's storage-I/O figures, or null; host, port and url change when the
// connection is reopened.
jobIOInfo *getJobStorageIO(const jobInfoRec *job, char *host, int *port, char *url);

// Releases storage-I/O figures; null is ignored.
void freeJobIOInfo(jobIOInfo *info);

// 1 when the job runs exclusively, else 0.
int isExclusiveJob(const jobInfoRec *job);
