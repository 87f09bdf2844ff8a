// Benchmark of job record decoding: N full records (the classic query's
// record) and N field-selected records with a typical key list, each
// decoded into the same reply after releasing the previous one, as the
// query calls do.  Time should grow linearly with N and memory not at all:
// each run reports records per second, the peak resident size of the
// process and how much the resident size grew during the run.
#include <benchmark/benchmark.h>
#include <rpc/xdr.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "batchlib/codec/job_decode_reader.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/codec/job_query_reply_xdr.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/pend_reason_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"

namespace {

constexpr int kVersion = 35;

// Keys of a default listing with a few custom columns.
const int kTypicalKeys[] = {0,  1,  2,  3,  4,  5,  7,  8,  15, 16, 18,
                            22, 24, 33, 36, 58, 62, 72, 78, 94, 95};

char *slot(const char *name) {
    auto *s = static_cast<char *>(calloc(1, JOBREC_HOST_SLOT));
    std::snprintf(s, JOBREC_HOST_SLOT, "%s", name);
    return s;
}

// A running job with four hosts, usage, an estimate, pending reasons and a
// GPU allocation; every text a key or the full record needs is set.
struct SampleJob {
    jobInfoReply r{};
    submitReq s{};
    std::int32_t reasons[4] = {1, 2, 3, 4};
    float sched[8] = {};
    float stop[8] = {};

    SampleJob() {
        r.submit = &s;
        r.recipientVersion = kVersion;
        r.jobId = 123456;
        r.status = 4;
        r.reasonCodes = reasons;
        r.numReasonCodes = 4;
        r.numLoadIndices = 8;
        r.loadSched = sched;
        r.loadStop = stop;
        r.user = strdup("alice");
        r.numExHosts = 4;
        r.exHosts = static_cast<char **>(calloc(4, sizeof(char *)));
        for (int i = 0; i < 4; i++) {
            char name[16];
            std::snprintf(name, sizeof name, "node%03d", i);
            r.exHosts[i] = slot(name);
        }
        r.jobType = JOBINFO_TYPE_JOB;
        r.startTime = 1700000000;
        r.numHostRusage = 2;
        r.hostRusage = static_cast<jRusageItem *>(calloc(2, sizeof(jRusageItem)));
        for (int i = 0; i < 2; i++) {
            r.hostRusage[i].hostName = strdup(r.exHosts[i]);
            r.hostRusage[i].mem = 1 << 20;
            r.hostRusage[i].params.text = strdup("");
        }
        r.estResults = static_cast<estResults *>(calloc(1, sizeof(estResults)));
        r.estResults->estJobAlloc = strdup("node000 node001");
        r.pendingReasonInfo =
            static_cast<pendingReasonInfo *>(calloc(1, sizeof(pendingReasonInfo)));
        r.numPendingReasonInfo = 1;
        r.ext.gpuAlloc = static_cast<gpuAlloc *>(calloc(1, sizeof(gpuAlloc)));
        r.ext.gpuAlloc->num_hosts = 1;
        r.ext.gpuAlloc->hData = static_cast<gpuJobHostData *>(calloc(1, sizeof(gpuJobHostData)));
        r.ext.gpuAlloc->hData[0].hostname = strdup("node000");
        for (char **t : {&r.execHome, &r.execCwd, &r.execUser, &r.parentGroup, &r.groupName,
                         &r.detailReason, &r.additionalInfo, &r.execRusage, &r.chargedGroupPath,
                         &r.dstCluster, &r.srcCluster, &r.outDir, &r.clusterName, &r.apsText})
            *t = strdup("/some/typical/text");
        for (char **t : {&s.jobName,       &s.queue,
                         &s.resReq,        &s.hostSpec,
                         &s.dependCond,    &s.timeEvent,
                         &s.subHomeDir,    &s.inFile,
                         &s.outFile,       &s.errFile,
                         &s.command,       &s.inFileSpool,
                         &s.commandSpool,  &s.chkpntDir,
                         &s.jobFile,       &s.fromHost,
                         &s.cwd,           &s.preExecCmd,
                         &s.mailUser,      &s.projectName,
                         &s.loginShell,    &s.schedHostType,
                         &s.userGroup,     &s.exceptList,
                         &s.rsvId,         &s.extsched,
                         &s.warningAction, &s.jobGroup,
                         &s.sla,           &s.licenseProject,
                         &s.app,           &s.apsString,
                         &s.postExecCmd,   &s.requeueEValues,
                         &s.notifyCmd,     &s.jobDescription,
                         &s.flow_id,       &s.subcwd,
                         &s.outdir,        &s.vyqTmpls,
                         &s.vyqVmActions,  &s.allocHostfilePath,
                         &s.dataGrp})
            *t = strdup("x");
        for (auto &l : s.rLimits64) l = -1;
    }
    ~SampleJob() {
        r.reasonCodes = nullptr;
        r.loadSched = r.loadStop = nullptr;
        r.submit = nullptr;
        clearSubmitReq(&s);
        freeJobInfoReply(&r);
    }
};

template <class Fn>
std::vector<char> encode(Fn fn) {
    std::vector<char> buf(1 << 16);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<u_int>(buf.size()), XDR_ENCODE);
    if (!fn(&xdrs)) {
        std::fprintf(stderr, "job_decode_bench: encoding the sample job failed\n");
        std::exit(1);
    }
    buf.resize(xdr_getpos(&xdrs));
    xdr_destroy(&xdrs);
    return buf;
}

long peakRssKb() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_maxrss;
}

long currentRssKb() {
    long pages = 0, resident = 0;
    FILE *fp = std::fopen("/proc/self/statm", "r");
    if (fp == nullptr)
        return 0;
    if (std::fscanf(fp, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    std::fclose(fp);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void report(benchmark::State &state, long count, long rssBefore) {
    state.counters["records/s"] =
        benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
    state.counters["peakRSS_KB"] = static_cast<double>(peakRssKb());
    state.counters["RSSgrowth_KB"] = static_cast<double>(currentRssKb() - rssBefore);
}

bool decodeOne(std::vector<char> &bytes, const std::function<bool_t(XDR *)> &fn) {
    XDR xdrs;
    xdrmem_create(&xdrs, bytes.data(), static_cast<u_int>(bytes.size()), XDR_DECODE);
    const bool ok = fn(&xdrs);
    xdr_destroy(&xdrs);
    return ok;
}

// The classic record: the caller supplies the owner's buffer and the
// submission, and releases the record's members before the next decode.
void BM_DecodeFullRecords(benchmark::State &state) {
    std::vector<char> bytes;
    {
        SampleJob job;
        bytes = encode([&](XDR *x) {
            ZQVHeader h{};
            h.version = kVersion;
            return xdr_jobInfoReply(x, &job.r, &h);
        });
    }
    const long n = state.range(0);
    const long rssBefore = currentRssKb();
    // The codecs' state of the listing, as the query's reader holds it.
    jobDecodeReader reader;
    codecReaderScope_ bound(&reader);
    char user[JOBREC_USER_LEN + 1];
    submitReq sub{};
    jobInfoReply r{};
    ZQVHeader h{};
    h.version = kVersion;
    for (auto _ : state) {
        for (long i = 0; i < n; i++) {
            r.user = user;
            r.submit = &sub;
            if (!decodeOne(bytes, [&](XDR *x) { return xdr_jobInfoReply(x, &r, &h); })) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(r.jobId);
            xdr_freeWith_(xdr_submitReq, &sub, &h);
            r.user = nullptr;
            r.submit = nullptr;
            freeJobInfoReply(&r);
        }
    }
    xdr_freeWith_(xdr_jobInfoReply, &r, &h);  // the shared buffers
    report(state, n * static_cast<long>(state.iterations()), rssBefore);
}
BENCHMARK(BM_DecodeFullRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The field-selected record: the previous job is released by the frame's
// free mode over the same key list.
void BM_DecodeSelectedRecords(benchmark::State &state) {
    std::vector<int> keys(std::begin(kTypicalKeys), std::end(kTypicalKeys));
    jobInfoFieldList list{static_cast<int>(keys.size()), keys.data(), nullptr};
    std::vector<char> bytes;
    {
        SampleJob job;
        jobInfoQueryReply frame{&list, &job.r};
        bytes = encode([&](XDR *x) {
            ZQVHeader h{};
            h.version = kVersion;
            return xdr_jobInfoQueryReply(x, &frame, &h);
        });
    }
    const long n = state.range(0);
    const long rssBefore = currentRssKb();
    jobDecodeReader reader;
    codecReaderScope_ bound(&reader);
    submitReq sub{};
    jobInfoReply r{};
    r.submit = &sub;
    jobInfoQueryReply frame{&list, &r};
    ZQVHeader h{};
    h.version = kVersion;
    for (auto _ : state) {
        for (long i = 0; i < n; i++) {
            freeJobInfoQueryReply(&frame, &h);
            if (!decodeOne(bytes, [&](XDR *x) { return xdr_jobInfoQueryReply(x, &frame, &h); })) {
                state.SkipWithError("decode failed");
                return;
            }
            benchmark::DoNotOptimize(r.jobId);
        }
    }
    freeJobInfoQueryReply(&frame, &h);
    freeIdValueList(&sub.submitExt);
    report(state, n * static_cast<long>(state.iterations()), rssBefore);
}
BENCHMARK(BM_DecodeSelectedRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
