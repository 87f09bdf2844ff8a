// Sample jobs for tests: job records built from a short description, a
// sample cluster of varied jobs, a large synthetic set made on the fly, and
// the test master's answers to the classic job query (opcode 2): the reply
// head with the matching job IDs, then one packet per job record on the
// same connection, each carrying the number of records still to come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "baselib/xdr/header.h"
#include "batchlib/codec/job_query_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/id_lists.h"
#include "tests/fakes/fake_qhb.h"

// batchlib/client/gpu_alloc.h; not included here, since its other records
// clash with names of the base library's cluster headers.
struct gpuAlloc;

namespace fakes {

// Opcode of the classic job query.
constexpr int QHB_JOB_QUERY = 2;

// One GPU of a job's GPU allocation in a few words.
struct SampleGpu {
    int id = 0;
    std::string model;  // "": the GPU has no static data
    int mtotal = 0;     // MB
    int major = 0;      // compute capability major.minor
    int minor = 0;
    std::string socket;
    std::vector<int> links;  // ids of the GPUs it has NVLink to
};

// A partition instance given to a task; ids packed as id * 256 + size.
struct SampleGpuSlice {
    int gpuId = 0;
    int giIdSize = 0;
    int ciIdSize = 0;
    int migMem = 0;  // MB
    SampleGpu gpu;   // static data of its GPU (model "": none)
};

struct SampleGpuTask {
    int taskId = 0;
    std::vector<SampleGpu> gpus;
    std::vector<SampleGpuSlice> slices;
    std::vector<std::pair<std::string, std::string>> kvs;  // such as GPU_MEM_RSV
};

struct SampleGpuHost {
    std::string name;
    int memrsv = 0;  // MB per GPU
    std::vector<SampleGpuTask> tasks;
};

// A new GPU allocation record of the hosts; the caller releases it with
// freeGpuAlloc and free.
gpuAlloc *sampleGpuAlloc(const std::vector<SampleGpuHost> &hosts);

// A job in a few words.  Array elements carry their index in arrayIndex
// (the job ID's high half).  Times are seconds since the epoch, 0 unset.
struct SampleJob {
    int jobNumber = 0;
    int arrayIndex = 0;
    std::string user = "alice";
    int status = 0x1;  // JOB_STAT_* of job_info.h
    std::string queue = "normal";
    std::string fromHost = "hosta";
    std::vector<std::string> exHosts;  // one entry per slot
    std::string jobName;               // "" gives "job<number>"
    std::string command = "sleep 100";
    std::string project = "default";
    std::string jobGroup;
    std::string app;
    std::string serviceClass;
    std::string licenseProject;
    std::string jobDescription;
    std::int64_t submitTime = 1700000000;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::vector<int> pendReasons;  // reason words
    int reason = 0;                // suspending reason bits
    int subreasons = 0;
    int exitStatus = 0;
    float cpuTime = 0.0f;
    int jobPid = 0;
    std::string additionalInfo;
    std::string cwd = "/home/alice";
    std::int64_t sharesReasonsOf = 0;  // job ID whose reason list this job refers to
    // Reason numbers of the detailed pending-reason information the record
    // carries (one entry each, no host or resource), for a job that refers
    // to no other job's reasons.
    std::vector<int> reasonInfo;
    int numProcessors = 1;
    // The twelve resource limits (both widths); empty: all unset (-1).
    std::vector<std::int64_t> limits;
    // CPU and memory binding per execution host (travels from version 27).
    struct AffinityTask {
        int type = 4;  // binding type: 2 numa, 3 socket, 4 core, 5 thread
        std::string ids;
        int exclusive = 0;
        int memPolicy = 0;  // 1 local, 2 preferred
        int numaNode = -1;
        int bindLevel = 0;
    };
    struct AffinityHost {
        std::string host;
        float memPerTask = 0.0f;  // MB
        std::vector<AffinityTask> tasks;
    };
    std::vector<AffinityHost> affinity;
    // Key/value pairs of the running usage (travel from version 34).
    std::vector<std::pair<std::string, std::string>> usagePairs;
    // Submission option bits (0x40: exclusive execution).
    int submitOptions = 0;
    // Extension values of the submission by id, such as the GPU
    // requirement texts 1042 (effective) and 1043 (combined).
    std::vector<std::pair<unsigned, std::string>> submitExt;
    // The GPU allocation the record's extension carries; none when empty.
    std::vector<SampleGpuHost> gpuHosts;
    // Usage per execution host (travels from version 24): CPU seconds and
    // key/value pairs such as HOST_GPU_USAGE.
    struct HostUsage {
        std::string host;
        int utime = 0;
        int stime = 0;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    std::vector<HostUsage> hostUsage;
    // Forwarding (travels from version 26): the cluster the job was
    // forwarded to ("": not forwarded), its job ID there (-1: none) and the
    // time it was forwarded.
    std::string fwdCluster;
    std::int64_t fwdJobId = -1;
    std::int64_t forwardTime = 0;
    // Eligibility of a pending job (travels from version 34): 0 eligible,
    // above 0 ineligible, below 0 not pending.
    int pendState = 0;
    // External messages posted to the job: message number and text, such
    // as task counters or MapReduce progress.
    std::vector<std::pair<int, std::string>> externalMsgs;

    // ---- Sections of the long display ----
    // Detailed pending-reason entries of the classic reply, in place of
    // reasonInfo when given.  Their texts travel in a string table of the
    // reply head numbered by the job number (reasonStrings gives its
    // strings in string-number order); "" is none.
    struct ReasonEntry {
        int reason = 0;
        std::string host;
        std::string resource;
        std::vector<std::string> objects;
    };
    std::vector<ReasonEntry> reasonEntries;
    int candidateEntries = 0;  // the first entries concern candidate hosts
    int mainReason = -2;       // the information's main-reason field
    // Scheduling and stop thresholds, one per load index (both the same
    // length); empty: none travel.
    std::vector<float> loadSched;
    std::vector<float> loadStop;
    // Running usage: memory and swap in KB, CPU seconds, processes, process
    // groups, threads, the collection time and the idle factor.
    struct Process {
        int pid = 0;
        int ppid = 0;
        int pgid = 0;
    };
    int usageMem = 0;
    int usageSwap = 0;
    int usageUtime = 0;
    int usageStime = 0;
    std::vector<Process> processes;
    std::vector<int> processGroups;
    int threads = 0;
    std::int64_t rusageTime = 0;
    float idleFactor = 0.0f;
    // Memory and swap (KB) of the hostUsage entries, by position.
    std::vector<std::pair<int, int>> hostUsageMem;
    // Peak and average memory of the job (KB).
    int maxMem = 0;
    int avgMem = 0;
    // The host file given at submission (travels from version 30): its
    // path and its hosts with their slot counts; none when the path is "".
    std::string hostFilePath;
    std::vector<std::pair<std::string, int>> hostFile;

    std::int64_t jobId() const;
};

// Every text member of the submission a record carries, so that each can
// be given a value before encoding.
extern char *submitReq::*const kSubmitTexts[];
extern const std::size_t kSubmitTextCount;

// Points every text member of a submission, and of a job record (the
// container texts only when asked), at empty, so that any member encodes.
void emptySubmitTexts(submitReq *sub, char *empty);
void emptyRecordTexts(jobInfoReply *rec, char *empty, bool containers);

// The job record a master sends for a sample job, with the storage its
// members point into (so it lives as long as the record is encoded).  The
// classic reply carries the reason words as reason codes and the detailed
// reasons of reasonInfo; the field-selected reply carries the reason words
// as pending-reason information, the container texts and the recipient's
// version.
class SampleRecord {
  public:
    enum class Form { Classic, FieldSelected };
    SampleRecord(const SampleJob &job, Form form, int version);
    ~SampleRecord();
    SampleRecord(const SampleRecord &) = delete;
    SampleRecord &operator=(const SampleRecord &) = delete;

    jobInfoReply *record() { return &rec_; }

  private:
    std::string empty_, name_;
    std::vector<std::string> hosts_;
    std::vector<char *> hostPtrs_;
    std::vector<std::int32_t> reasonCodes_;
    char user_[JOBREC_USER_LEN + 1] = "";
    submitReq sub_{};
    idValueList *ext_ = nullptr;
    std::vector<reasonRefEntry> entries_;
    pendingReasonInfo info_{};
    std::vector<std::vector<namedFloatListEnt>> bindings_;
    std::vector<namedFloatList> affinity_;
    std::vector<keyVal> pairs_;
    std::vector<std::vector<PKVP>> usageParams_;
    std::vector<jRusageItem> usage_;
    // The external messages the record points at.
    std::vector<extMsgEnt> msgs_;
    std::vector<extMsgEnt *> msgPtrs_;
    std::vector<float> loadSched_, loadStop_;
    std::vector<pidInfoEnt> pids_;
    std::vector<std::int32_t> pgids_;
    std::vector<std::vector<int>> objectIds_;
    std::vector<std::string> fileHosts_;
    std::vector<char *> fileHostPtrs_;
    std::vector<int> fileSlots_;
    allocHostInfo hostFile_{};
    jobInfoReply rec_{};
};

// The strings of a job's detailed reason entries (hosts, resources and
// objects), each once, in order of first use: the string numbers of the
// job's string table in the reply head.
std::vector<std::string> reasonStrings(const SampleJob &job);

// The encoded reply head naming these job IDs, with the shared-string table
// of every job that has detailed reason entries, and the hosts those
// entries name as the head's host list.
std::string encodeJobHeadReasons(const std::vector<std::int64_t> &jobIds,
                                 const std::vector<const SampleJob *> &jobs,
                                 int version = ZQV_HDR_VERSION);

// The encoded body of one job record of a classic reply at the given
// protocol version (bits to set in the packet header's reserved0 are added
// to *reserved0 when it is given).
std::string encodeJobRecord(const SampleJob &job, int version = ZQV_HDR_VERSION,
                            unsigned *reserved0 = nullptr);

// The encoded reply head of a classic reply naming these job IDs and hosts.
std::string encodeJobHead(const std::vector<std::int64_t> &jobIds,
                          const std::vector<std::string> &hosts = {},
                          int version = ZQV_HDR_VERSION);

// A host group of the sample cluster as the reply head lists it.
struct SampleHostGroup {
    std::string name;
    std::string members;  // blank-separated host names
    int options = 0x2;    // 0x2: a condensed group
};

// The sample cluster's host groups: the condensed group "hg1" of the
// execution hosts hostc and hostd.
std::vector<SampleHostGroup> sampleHostGroups();

// The encoded reply head with the host-group table (the form a master sends
// when the request asks for host groups), followed by the supported key
// count (none when numJobFields is negative).  The reason tables of the
// jobs travel as in encodeJobHeadReasons.
std::string encodeJobHeadGroups(const std::vector<std::int64_t> &jobIds,
                                const std::vector<SampleHostGroup> &groups, int numJobFields = 0,
                                int version = ZQV_HDR_VERSION,
                                const std::vector<const SampleJob *> &jobs = {});

// The picked jobs as a master sends them in one reply: a job that refers to
// the reason list of another of the master's jobs not sent before it in the
// same reply carries its own list instead.  (A reference to a job the
// master does not have is kept, to test such replies.)
std::vector<SampleJob> resolveSharedReasons(const std::vector<const SampleJob *> &picked,
                                            const std::vector<SampleJob> &all);

// About forty varied jobs of users alice, bob and carol in queues normal,
// short and night: running (one, several and many execution hosts),
// pending with reasons (two sharing one list), suspended by user and
// system, done, exited, and array elements.
std::vector<SampleJob> sampleCluster();

// Job i (0-based) of a synthetic set: varied users, queues, states and
// hosts, computed from i alone so that any size can be streamed.
SampleJob syntheticJob(std::int64_t i);

// Whether a master would return the job for a decoded classic request:
// job ID (0 all; an ID without index matches every element of the array),
// user ("all" or empty matches everyone), queue, and the state options
// (0x1 all, 0x2 done and exited, 0x4 pending, 0x8 suspended, 0x40 running;
// with none of them, the unfinished jobs); with 0x40000 only forwarded
// jobs, whatever the state options say.
bool jobMatches(const SampleJob &job, const jobQueryReq &req);

// How the installed classic-query answer behaves.
struct ClassicQueryOptions {
    int noMatchCode = 1;  // reply code when no job matches ("No matching job found")
    // Host groups of the head sent when the request has option 0x200000.
    std::vector<SampleHostGroup> hostGroups = sampleHostGroups();
};

// Installs on the master a handler of opcode 2 that answers from the jobs,
// honouring the request's filters: the head with the matching job IDs (and
// the host-group table when the request asks for host groups), one
// packet per record whose flag word is the number still to come, and a
// packet without a body after the last.  The jobs are copied into the
// handler.
void installClassicQuery(FakeQhb &qhb, std::vector<SampleJob> jobs, ClassicQueryOptions opts = {});

// Decodes the classic request body the master received (after the
// authentication record).  False when it does not decode.  The decoded
// strings are released with freeDecodedJobQuery.
bool decodeJobQueryRequest(const QhbSeen &seen, jobQueryReq *req);
void freeDecodedJobQuery(jobQueryReq *req);

// The streamed answer of a query other than the classic one: the body of
// the reply head, and the body of one job's record packet.
struct StreamedAnswer {
    std::string head;
    std::function<std::string(const SampleJob &)> record;
};

// Makes the streamed answer of a request for the job IDs the head lists;
// false when the request does not decode (answered with code 61).
using StreamedQuery = std::function<bool(
    const QhbSeen &request, const std::vector<std::int64_t> &headIds, StreamedAnswer *answer)>;

// How the streaming master answers.
struct StreamOptions {
    int version = ZQV_HDR_VERSION;  // version of every reply header and record
    unsigned reserved0 = 0;         // further reserved0 bits of the record packets
    std::uint32_t openFlags = 0;    // flag word of the head's reply header
    int openCode = 0;               // non-zero: the open is answered with this code
    std::int64_t headIds = 1000;    // job IDs listed in the head (at most)
    std::int64_t cutAfter = -1;     // the connection closes before record cutAfter
    std::int64_t shortRecord = -1;  // this record is sent cut to half, then the connection closes
    std::int64_t stallBefore =
        -1;                       // nothing is sent from this record on; the connection stays open
    std::int64_t pauseEvery = 0;  // above 0: a pause of pauseMs before every pauseEvery-th record
    int pauseMs = 0;
    // How the answer to a query is written (pieces, a stall or a close
    // part-way); the handshake's answer goes whole.
    Delivery delivery;
    // A second opcode answered from the same generator (0: none), such as
    // the selected-field query set up by streamFieldQuery of fake_jobs_ext.h.
    int streamedOpcode = 0;
    StreamedQuery streamedQuery;
};

// A test master that serves the classic query (and the streamed opcode of
// its options) from a generator, one record at a time, so that a million
// jobs are never held at once.  It answers the handshake and the request
// of opcode 2 (or the streamed opcode) of every connection
// (one connection at a time), ends the records with a packet without a
// body, and stops after a bounded lifetime.
class StreamingJobMaster {
  public:
    StreamingJobMaster(std::int64_t count, std::function<SampleJob(std::int64_t)> make,
                       StreamOptions opts = {}, int lifetimeMs = 120000);
    ~StreamingJobMaster();
    StreamingJobMaster(const StreamingJobMaster &) = delete;
    StreamingJobMaster &operator=(const StreamingJobMaster &) = delete;

    int port() const;
    bool ok() const;
    std::int64_t sent() const;       // records sent so far
    std::int64_t bytesSent() const;  // bytes of every reply so far

  private:
    struct Impl;
    Impl *impl_;
};

}  // namespace fakes
