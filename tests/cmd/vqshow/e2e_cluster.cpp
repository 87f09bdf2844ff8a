// The end-to-end harness: sample cluster daemons and the vqshow runner.
#include "tests/cmd/vqshow/e2e_cluster.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/job_info.h"
#include "tests/baselib/conf/conf_test_files.h"
#include "tests/fakes/child_process.h"
#include "tests/fakes/cluster_names.h"
#include "tests/fakes/fake_hxd.h"
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/fake_jobs_ext.h"
#include "tests/fakes/fake_qhb.h"
#include "tests/fakes/test_paths.h"

namespace e2e {

namespace fs = std::filesystem;

std::string readFile(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> readLines(const fs::path &p) {
    std::vector<std::string> lines;
    std::ifstream in(p);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

// The jobs the end-to-end cases without a jobs file see: the common sample
// cluster and a few jobs the displays are checked on.
std::vector<fakes::SampleJob> e2eJobs() {
    std::vector<fakes::SampleJob> jobs;
    for (const fakes::SampleJob &j : fakes::sampleCluster()) {
        if (j.jobNumber != 123)  // 123 is the running job below
            jobs.push_back(j);
    }
    fakes::SampleJob three;  // running on three hosts
    three.jobNumber = 123;
    three.user = "alice";
    three.status = JOB_STAT_RUN;
    three.queue = "normal";
    three.fromHost = "hosta";
    three.exHosts = {"hostc", "hostd", "hoste"};
    three.jobName = "three";
    three.submitTime = 1700000000;
    three.startTime = 1700000100;
    three.numProcessors = 3;
    jobs.push_back(three);
    fakes::SampleJob big;  // a job number wider than its column
    big.jobNumber = 12345678;
    big.user = "bob";
    big.status = JOB_STAT_PEND;
    big.queue = "short";
    big.fromHost = "hostb";
    big.jobName = "big";
    big.submitTime = 1700000200;
    big.pendReasons = {1300};
    jobs.push_back(big);

    // Jobs of the long display, one per state, at fixed times well away
    // from the sample cluster's; the unfinished ones sit in a queue of their
    // own so that the queue listings and summaries of the sample stay as
    // they are.
    auto longJob = [&](int number, int status, std::int64_t submit) -> fakes::SampleJob & {
        fakes::SampleJob j;
        j.jobNumber = number;
        j.status = status;
        j.command = "sleep 10";
        j.submitTime = submit;
        jobs.push_back(j);
        return jobs.back();
    };
    {  // done, with a header longer than one line
        fakes::SampleJob &j = longJob(1234, JOB_STAT_DONE, 1700100000);
        j.startTime = j.submitTime + 10;
        j.endTime = j.startTime + 20;
        j.exHosts = {"hostd"};
        j.cpuTime = 1.5f;
    }
    {  // running two slots on one host
        fakes::SampleJob &j = longJob(1235, JOB_STAT_RUN, 1700100060);
        j.queue = "long";
        j.startTime = j.submitTime + 15;
        j.exHosts = {"hostc", "hostc"};
        j.jobPid = 5100;
        j.numProcessors = 2;
        // Thresholds of the built-in load indices; a huge value is unset,
        // and the tmp stop value needs the head's wide-value flag.
        const float u = 1e30f;
        j.loadSched = {0.7f, u, u, 0.9f, u, u, u, u, u, u, 1024.0f};
        j.loadStop = {2.5f, 3.5f, u, u, 20.5f, 500.0f, 4.0f, 10.0f, 5e9f, 2048.0f, u};
        // Usage: two process groups of the two slots on hostc.
        j.usageMem = 204800;
        j.usageSwap = 512;
        j.usageUtime = 40;
        j.usageStime = 5;
        j.processes = {
            {5100, 5099, 5100}, {5101, 5100, 5100}, {5102, 5100, 5100}, {5110, 5099, 5110}};
        j.processGroups = {5100, 5110};
        j.threads = 6;
        j.rusageTime = j.startTime + 300;
        j.idleFactor = 0.75f;
        j.hostUsage = {
            {"hostc", 40, 5, {{"PIDs", "5100 5101 5102 5110"}, {"HOST_GPU_USAGE", "0-"}}}};
        j.hostUsageMem = {{204800, 512}};
        // The host file it was submitted with.
        j.hostFilePath = "/home/alice/hosts.txt";
        j.hostFile = {{"hostc", 2}, {"hostd", 1}};
    }
    {  // suspended by its owner
        fakes::SampleJob &j = longJob(1236, JOB_STAT_USUSP, 1700100120);
        j.queue = "long";
        j.startTime = j.submitTime + 5;
        j.exHosts = {"hoste"};
        j.jobPid = 5200;
        j.reason = 0x20;
    }
    {  // pending: classic reason words and detailed reason entries
        fakes::SampleJob &j = longJob(1240, JOB_STAT_PEND, 1700100240);
        j.queue = "long";
        j.pendReasons = {3};
        j.reasonInfo = {1301, 2};
        // Detailed reasons on hosts: four candidate hosts, three of them
        // short of slots and one of a resource; two hosts the queue does
        // not use.  The main reason is the first entry's.
        j.reasonEntries = {{1303, "hostc", "", {}},       {1303, "hostd", "", {}},
                           {2601, "hostc", "mem", {}},    {1303, "hoste", "", {}},
                           {1310, "hosta", "", {"long"}}, {1310, "hostb", "", {"long"}}};
        j.candidateEntries = 4;
        j.mainReason = 0;
    }

    // Jobs of the GPU sections and the analytics figures.  All but the one
    // whose storage I/O is asked for are finished, so that the listings of
    // unfinished jobs stay as they are.
    {  // done on GPUs: linked whole GPUs, one without static data, a partition
        fakes::SampleJob &j = longJob(1250, JOB_STAT_DONE, 1700100300);
        j.queue = "long";
        j.startTime = j.submitTime + 10;
        j.endTime = j.startTime + 50;
        j.exHosts = {"hostc", "hostc", "hostd"};
        j.numProcessors = 3;
        j.submitExt = {{1043, "num=2:mode=shared:mps=no"},
                       {1042, "num=2:mode=shared:mps=no:j_exclusive=no"}};
        fakes::SampleGpu v100{0, "TeslaV100", 16384, 7, 0, "0", {}};
        fakes::SampleGpu g0 = v100, g1 = v100, g2 = v100;
        g0.links = {1, 2};
        g1.id = 1;
        g1.links = {0, 2};
        g2.id = 2;
        g2.socket = "1";
        g2.links = {0, 1};
        fakes::SampleGpu bare;
        bare.id = 3;
        fakes::SampleGpuSlice slice{0, 0x0103, 0x0001, 10240,
                                    fakes::SampleGpu{0, "A100", 40960, 8, 0, "1", {}}};
        j.gpuHosts = {
            {"hostc",
             4096,
             {{0, {g0, g1}, {}, {{"GPU_MEM_RSV", "2048"}}}, {1, {g2, bare}, {}, {}}}},
            {"hostd", 1024, {{2, {}, {slice}, {}}}},
        };
        // GPU figures of hostc's GPUs, and a host without figures.
        j.hostUsage = {
            {"hostc",
             30,
             2,
             {{"HOST_GPU_USAGE",
               "GPU ID: 0#Total Execution Time: 50 seconds!Energy Consumed: "
               "1200.5!SM Utilization (%): 40;GPU ID: 1#Energy Consumed: 800"}}},
            {"hostd", 4, 1, {{"HOST_GPU_USAGE", "0-"}}},
        };
    }
    // Exclusive jobs of the analytics figures: each is answered by the
    // service from its fixture files (see SampleCluster).
    {  // done: the service drops the connection when asked about it
        fakes::SampleJob &j = longJob(1251, JOB_STAT_DONE, 1700100480);
        j.startTime = j.submitTime + 10;
        j.endTime = j.startTime + 60;
        j.exHosts = {"hostc"};
        j.submitOptions = 0x40;
    }
    {  // running on two hosts: energy and storage I/O
        fakes::SampleJob &j = longJob(1252, JOB_STAT_RUN, 1700100330);
        j.queue = "long";
        j.startTime = j.submitTime + 30;
        j.exHosts = {"hostd", "hoste"};
        j.jobPid = 5400;
        j.numProcessors = 2;
        j.submitOptions = 0x40;
    }
    {  // done: energy with an end time
        fakes::SampleJob &j = longJob(1253, JOB_STAT_DONE, 1700100360);
        j.startTime = j.submitTime + 10;
        j.endTime = j.startTime + 3600;
        j.exHosts = {"hostc"};
        j.submitOptions = 0x40;
    }
    {  // done: the service has no figures for it
        fakes::SampleJob &j = longJob(1254, JOB_STAT_DONE, 1700100420);
        j.startTime = j.submitTime + 10;
        j.endTime = j.startTime + 60;
        j.exHosts = {"hostc"};
        j.submitOptions = 0x40;
    }
    return jobs;
}

namespace {

// The encoded summary record of an array: the first element's record with
// the array's job ID, the summary kind and the element counts by state.
std::string encodeArraySummary(const std::vector<const fakes::SampleJob *> &elements) {
    fakes::SampleJob first = *elements.front();
    first.arrayIndex = 0;
    unsigned reserved0 = 0;
    std::string body = fakes::encodeJobRecord(first, ZQV_HDR_VERSION, &reserved0);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.reserved0 = reserved0;  // the bits the encoder set, which decoding follows
    // The decoder fills caller-provided storage for the user and the
    // submission; both are heap blocks so that freeJobInfoReply releases
    // the whole record.
    jobInfoReply rec{};
    rec.user = static_cast<char *>(std::calloc(JOBREC_USER_LEN + 1, 1));
    rec.submit = static_cast<submitReq *>(std::calloc(1, sizeof(submitReq)));
    XDR in;
    xdrmem_create(&in, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    const bool decoded = xdr_jobInfoReply(&in, &rec, &hdr);
    xdr_destroy(&in);
    if (!decoded) {
        freeJobInfoReply(&rec);
        return {};
    }
    // Counts: total, pending, suspended while pending, running, suspended
    // by the system, suspended by the user, exited, done.
    static const int countedStates[] = {JOB_STAT_PEND,  JOB_STAT_PSUSP, JOB_STAT_RUN,
                                        JOB_STAT_SSUSP, JOB_STAT_USUSP, JOB_STAT_EXIT,
                                        JOB_STAT_DONE};
    rec.jobType = JOBINFO_TYPE_SUMMARY;
    rec.counters[0] = static_cast<std::int32_t>(elements.size());
    for (const fakes::SampleJob *e : elements) {
        for (int k = 0; k < 7; ++k) {
            if (e->status == countedStates[k])
                rec.counters[k + 1]++;
        }
    }
    std::vector<char> buf(static_cast<std::size_t>(xdrsize_jobInfoReply(&rec) + 4096));
    XDR out;
    xdrmem_create(&out, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    std::string encoded;
    if (xdr_jobInfoReply(&out, &rec, &hdr))
        encoded.assign(buf.data(), xdr_getpos(&out));
    xdr_destroy(&out);
    freeJobInfoReply(&rec);
    return encoded;
}

// The classic query as the sample master answers it, except that a request
// for array summaries (-A, option 0x1000) gets one summary record per array
// in place of its elements.
void installClassicWithSummaries(fakes::FakeQhb &qhb, std::vector<fakes::SampleJob> jobs) {
    qhb.setHandler(fakes::QHB_JOB_QUERY, [jobs = std::move(jobs)](const fakes::QhbSeen &seen) {
        std::vector<fakes::QhbPacket> packets;
        jobQueryReq req{};
        if (!fakes::decodeJobQueryRequest(seen, &req)) {
            packets.push_back(fakes::QhbPacket{61, {}, 0});
            return packets;
        }
        const bool summaries = (req.options & 0x1000) != 0;
        const bool withGroups = (req.options & JQ_OPT_HOST_GROUPS) != 0;
        // Each picked job, with the elements of its array when summarised.
        std::vector<std::vector<const fakes::SampleJob *>> picked;
        for (const fakes::SampleJob &j : jobs) {
            if (!fakes::jobMatches(j, req))
                continue;
            if (summaries && j.arrayIndex > 0 && !picked.empty() &&
                picked.back().front()->jobNumber == j.jobNumber &&
                picked.back().front()->arrayIndex > 0) {
                picked.back().push_back(&j);
                continue;
            }
            picked.push_back({&j});
        }
        fakes::freeDecodedJobQuery(&req);
        if (picked.empty()) {
            packets.push_back(fakes::QhbPacket{1, {}, 0});
            return packets;
        }
        std::vector<std::int64_t> ids;
        for (const auto &p : picked) {
            fakes::SampleJob id = *p.front();
            if (summaries && id.arrayIndex > 0)
                id.arrayIndex = 0;
            ids.push_back(id.jobId());
        }
        std::vector<const fakes::SampleJob *> fronts;
        for (const auto &p : picked) fronts.push_back(p.front());
        // Flag 0x1: threshold values of tmp, swp and mem are 64-bit wide.
        // A request for host groups gets the head with the group table.
        std::string head = withGroups ? fakes::encodeJobHeadGroups(ids, fakes::sampleHostGroups(),
                                                                   0, ZQV_HDR_VERSION, fronts)
                                      : fakes::encodeJobHeadReasons(ids, fronts);
        packets.push_back(fakes::QhbPacket{0, std::move(head), 0x1});
        for (std::size_t i = 0; i < picked.size(); i++) {
            const auto left = static_cast<std::uint32_t>(picked.size() - i - 1);
            const bool isArray = summaries && picked[i].front()->arrayIndex > 0;
            // The header tells which later fields the record carries, as a
            // master's does.
            unsigned reserved0 = 0;
            std::string body =
                isArray ? encodeArraySummary(picked[i])
                        : fakes::encodeJobRecord(*picked[i].front(), ZQV_HDR_VERSION, &reserved0);
            packets.push_back(
                fakes::QhbPacket{0, std::move(body), left, static_cast<std::uint16_t>(reserved0)});
        }
        packets.push_back(fakes::QhbPacket{0, {}, 0});
        return packets;
    });
}

// The job ID a request of the analytics service names, or "".
std::string requestedJob(const fakes::HttpRequest &req, const char *kind) {
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(cJSON_Parse(req.body.c_str()),
                                                         cJSON_Delete);
    cJSON *jobs = cJSON_GetObjectItemCaseSensitive(
        cJSON_GetObjectItemCaseSensitive(root.get(), kind), "jobs");
    const char *id = cJSON_GetStringValue(
        cJSON_GetObjectItemCaseSensitive(cJSON_GetArrayItem(jobs, 0), "job_id"));
    return id != nullptr ? id : "";
}

// Answers the requests of one kind ("energy" or "io") from the fixture files
// of the job they name.
void serveFigures(fakes::HttpService &svc, const std::string &path, const char *kind,
                  const char *member, int pieces) {
    svc.setHandler(path, [kind, member, pieces](const fakes::HttpRequest &req) {
        fakes::HttpResponse resp{404, {}, "no figures"};
        resp.pieces = pieces;
        const std::string job = requestedJob(req, member);
        const std::string base = fixturePath("vtg") + "/" + kind + "_" + job;
        if (job.empty() || job.find('/') != std::string::npos)
            return resp;
        if (fs::exists(base + ".drop")) {
            resp.drop = true;
        } else if (fs::exists(base + ".json")) {
            resp.status = 200;
            resp.headers = {{"Content-Type", "application/json"}};
            resp.body = readFile(base + ".json");
        }
        return resp;
    });
}

void serveAnalytics(fakes::HttpService &svc, int pieces) {
    serveFigures(svc, "/tarnwell/ws/vantage/api/10.1/vqshow", "energy", "reqEnergy", pieces);
    serveFigures(svc, "/tarnwell/ws/vantage/api/10.1/vqshow/io", "io", "reqIO", pieces);
}

// The slot summary of the sample cluster leaves out the long display's jobs.
std::vector<fakes::SampleJob> summedJobs(const std::vector<fakes::SampleJob> &jobs) {
    std::vector<fakes::SampleJob> summed;
    for (const fakes::SampleJob &j : jobs) {
        if (j.command != "sleep 10")
            summed.push_back(j);
    }
    return summed;
}

}  // namespace

SampleCluster::SampleCluster(const std::string &dir, int lifetimeMs)
    : SampleCluster(dir, lifetimeMs, e2eJobs(), summedJobs(e2eJobs())) {}

SampleCluster::SampleCluster(const std::string &dir, std::vector<fakes::SampleJob> jobs,
                             int lifetimeMs)
    : SampleCluster(dir, lifetimeMs, jobs, jobs) {}

SampleCluster::SampleCluster(const std::string &dir, int lifetimeMs,
                             const std::vector<fakes::SampleJob> &jobs,
                             const std::vector<fakes::SampleJob> &summed)
    : dir_(dir),
      hxd_(0, lifetimeMs),
      qhb_(0, lifetimeMs),
      vtg_(fakes::HttpService::Scheme::Http, lifetimeMs),
      vtgs_(fakes::HttpService::Scheme::Https, lifetimeMs) {
    // The plain service is the channel's peer: it keeps the connection from
    // request to request and sends each reply in pieces.
    vtg_.setKeepAlive(true);
    serveAnalytics(vtg_, 3);
    serveAnalytics(vtgs_, 1);
    hxd_.setClusterName("sample");
    hxd_.setMaster("localhost", hxd_.port());
    fakes::serveClusterNames(hxd_, {"sample"});
    installClassicWithSummaries(qhb_, jobs);
    fakes::installFieldQuery(qhb_, jobs);
    fakes::installSlotSummary(qhb_, summed);
    fakes::installPairReply(qhb_, fakes::QHB_JOB_SCRIPT_REQ, 0,
                            {{"Content of Job Scipt", "#!/bin/sh\nsleep 100"}});
    fakes::installPairReply(
        qhb_, fakes::QHB_JOB_ENV_REQ, 0,
        {{"Prefix of Env Key1", "HOME=/home/alice"}, {"Prefix of Env Key2", "PATH=/usr/bin:/bin"}});
    qhb_.setHandler(fakes::QHB_PEND_SUMMARY_REQ, [](const fakes::QhbSeen &) {
        char slots[] = "Not enough job slot(s); 2 hosts";
        char closed[] = "Queue is closed\n";
        char busy[] = "Host is busy";
        pendReasonSummaryEnt mainReasons[] = {{slots, 0, 5, 0, 0}, {closed, 0, 1, 0, 0}};
        pendReasonSummaryEnt hostReasons[] = {{busy, 0, 0, 3, 0}};
        pendReasonSummary sum{2, mainReasons, 1, hostReasons, 0, nullptr, 0, nullptr};
        return std::vector<fakes::QhbPacket>{{0, fakes::encodePendSummary(sum), 0}};
    });
}

std::vector<fakes::SampleJob> runningJobs(int first, const std::string &prefix) {
    std::vector<fakes::SampleJob> jobs;
    for (int i = 0; i < 3; ++i) {
        fakes::SampleJob j;
        j.jobNumber = first + i;
        j.status = JOB_STAT_RUN;
        j.jobName = prefix + std::to_string(i + 1);
        j.submitTime = 1700000000 + i * 60;
        j.startTime = j.submitTime + 30;
        j.exHosts = {"hostc"};
        jobs.push_back(j);
    }
    return jobs;
}

void writeClusterConf(const std::string &dir, int hxdPort, int qhbPort, const std::string &extra) {
    std::ofstream(dir + "/zqv.conf")
        << "ZQV_CONFDIR=" << dir << "\nZQV_SERVERDIR=" << dir
        << "\nZQV_ENABLE_ZAN=N\nZJQ_SHAREDIR=" << dir << "\nZQV_HXD_PORT=" << hxdPort
        << "\nZAN_HXD_PORT=" << hxdPort << "\nZJQ_QHB_PORT=" << qhbPort
        << "\nZQV_SERVER_HOSTS=127.0.0.1\nZQV_API_CONNTIMEOUT=5\nZQV_API_RECVTIMEOUT=10\n"
        << extra;
}

void SampleCluster::writeConf(const std::string &extra) const {
    writeClusterConf(dir_, hxd_.port(), qhb_.port(), extra);
}

std::string SampleCluster::expand(std::string text) const {
    const std::pair<std::string, std::string> values[] = {
        {"<VTG_PORT>", std::to_string(vtg_.port())},
        {"<VTGS_PORT>", std::to_string(vtgs_.port())},
        {"<TLS_CA>", fakes::HttpService::caBundlePath()},
    };
    for (const auto &[name, value] : values) {
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + value.size()))
            text.replace(at, name.size(), value);
    }
    return text;
}

std::vector<std::string> lines(const std::string &text) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from < text.size()) {
        const size_t nl = text.find('\n', from);
        if (nl == std::string::npos) {
            out.push_back(text.substr(from));
            break;
        }
        out.push_back(text.substr(from, nl - from));
        from = nl + 1;
    }
    return out;
}

RunResult runVqshow(const std::string &dir, const std::vector<std::string> &args,
                    const std::vector<std::string> &env) {
    std::vector<std::string> vars{"PATH=/usr/bin:/bin",
                                  "TZ=UTC",
                                  "LC_ALL=C",
                                  "ZQV_ENVDIR=" + dir,
                                  "ZQV_REGISTRY_DIR=" + dir + "/registry",
                                  "SYSTEMROOT=" + dir};
    vars.insert(vars.end(), env.begin(), env.end());
    std::vector<std::string> argv{"vqshow"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun run = runProgram(binaryPath("cmd/vqshow/vqshow"), argv, vars, 30);
    return RunResult{run.out, run.err, run.status};
}

}  // namespace e2e
