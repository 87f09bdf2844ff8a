// Sample jobs and the test master's classic job query answers.
#include "tests/fakes/fake_jobs.h"
#include "tests/fakes/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>

#include "baselib/xdr/auth_xdr.h"
#include "baselib/xdr/xdr_blocks.h"
#include "batchlib/codec/job_record_xdr.h"
#include "batchlib/codec/submit_xdr.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"

namespace fakes {

char *submitReq::*const kSubmitTexts[] = {
    &submitReq::jobName,       &submitReq::queue,
    &submitReq::resReq,        &submitReq::hostSpec,
    &submitReq::dependCond,    &submitReq::timeEvent,
    &submitReq::subHomeDir,    &submitReq::inFile,
    &submitReq::outFile,       &submitReq::errFile,
    &submitReq::command,       &submitReq::inFileSpool,
    &submitReq::commandSpool,  &submitReq::chkpntDir,
    &submitReq::jobFile,       &submitReq::fromHost,
    &submitReq::cwd,           &submitReq::preExecCmd,
    &submitReq::mailUser,      &submitReq::projectName,
    &submitReq::loginShell,    &submitReq::schedHostType,
    &submitReq::userGroup,     &submitReq::exceptList,
    &submitReq::rsvId,         &submitReq::extsched,
    &submitReq::warningAction, &submitReq::jobGroup,
    &submitReq::sla,           &submitReq::licenseProject,
    &submitReq::app,           &submitReq::apsString,
    &submitReq::postExecCmd,   &submitReq::requeueEValues,
    &submitReq::notifyCmd,     &submitReq::jobDescription,
    &submitReq::flow_id,       &submitReq::subcwd,
    &submitReq::outdir,        &submitReq::vyqTmpls,
    &submitReq::vyqVmActions,  &submitReq::allocHostfilePath,
    &submitReq::dataGrp,
};

const std::size_t kSubmitTextCount = std::size(kSubmitTexts);

namespace {

char *jobInfoReply::*const kRecordTexts[] = {
    &jobInfoReply::execHome,        &jobInfoReply::execCwd,     &jobInfoReply::execUser,
    &jobInfoReply::parentGroup,     &jobInfoReply::groupName,   &jobInfoReply::detailReason,
    &jobInfoReply::additionalInfo,  &jobInfoReply::execRusage,  &jobInfoReply::chargedGroupPath,
    &jobInfoReply::appResReq,       &jobInfoReply::queueResReq, &jobInfoReply::combinedResReq,
    &jobInfoReply::effectiveResReq, &jobInfoReply::srcCluster,  &jobInfoReply::dstCluster,
    &jobInfoReply::outDir,          &jobInfoReply::clusterName, &jobInfoReply::apsText,
};

char *jobInfoReply::*const kContainerTexts[] = {
    &jobInfoReply::containerImage,
    &jobInfoReply::containerUser,
    &jobInfoReply::containerName,
};

char *mut(const std::string &s) {
    return const_cast<char *>(s.c_str());
}

std::string encoded(const std::vector<char> &buf, XDR *xdrs, bool ok) {
    std::string out = ok ? std::string(buf.data(), xdr_getpos(xdrs)) : std::string();
    xdr_destroy(xdrs);
    return out;
}

bool isFinished(int status) {
    return (status & (JOB_STAT_DONE | JOB_STAT_EXIT)) != 0;
}

// Poll slice of every wait of the streaming master.
constexpr int SLICE_MS = 50;

}  // namespace

void emptySubmitTexts(submitReq *sub, char *empty) {
    for (auto m : kSubmitTexts) sub->*m = empty;
}

void emptyRecordTexts(jobInfoReply *rec, char *empty, bool containers) {
    for (auto m : kRecordTexts) rec->*m = empty;
    if (containers) {
        for (auto m : kContainerTexts) rec->*m = empty;
    }
}

namespace {

// A zeroed heap array of n elements; null for none.
template <class T>
T *calloc0(std::size_t n) {
    return n == 0 ? nullptr : static_cast<T *>(std::calloc(n, sizeof(T)));
}

char *dupText(const std::string &s) {
    return strdup(s.c_str());
}

// Heap pairs a GPU record owns.
keyVal *dupPairs(const std::vector<std::pair<std::string, std::string>> &pairs) {
    if (pairs.empty())
        return nullptr;
    auto *kvs = static_cast<keyVal *>(std::calloc(pairs.size(), sizeof(keyVal)));
    for (std::size_t i = 0; i < pairs.size(); i++)
        kvs[i] = keyVal{dupText(pairs[i].first), dupText(pairs[i].second)};
    return kvs;
}

// Static data of a GPU, its NVLink masks one bit per linked GPU id.
gpuBasicData *newBasicData(const SampleGpu &g) {
    if (g.model.empty())
        return nullptr;
    auto *bd = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
    bd->model = dupText(g.model);
    bd->mtotal = g.mtotal;
    bd->major_factor = g.major;
    bd->minor_factor = g.minor;
    bd->socketid = dupText(g.socket);
    if (!g.links.empty()) {
        const int top = *std::max_element(g.links.begin(), g.links.end());
        bd->nvbits.ngpus = std::max(top, g.id) + 1;
        bd->nvbits.num_seg = top / 32 + 1;
        bd->nvbits.mask =
            static_cast<std::int32_t *>(std::calloc(bd->nvbits.num_seg, sizeof(std::int32_t)));
        for (int l : g.links) bd->nvbits.mask[l / 32] |= static_cast<std::int32_t>(1u << (l % 32));
    }
    return bd;
}

}  // namespace

gpuAlloc *sampleGpuAlloc(const std::vector<SampleGpuHost> &hosts) {
    auto *alloc = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    alloc->num_hosts = static_cast<std::int32_t>(hosts.size());
    alloc->hData = calloc0<gpuJobHostData>(hosts.size());
    for (std::size_t h = 0; h < hosts.size(); h++) {
        const SampleGpuHost &sh = hosts[h];
        gpuJobHostData &host = alloc->hData[h];
        host.hostname = dupText(sh.name);
        host.memrsv = sh.memrsv;
        host.num_task = static_cast<std::int32_t>(sh.tasks.size());
        host.tdata = calloc0<gpuJobTaskData>(sh.tasks.size());
        std::vector<int> ids;
        for (std::size_t t = 0; t < sh.tasks.size(); t++) {
            const SampleGpuTask &st = sh.tasks[t];
            gpuJobTaskData &task = host.tdata[t];
            task.taskid = st.taskId;
            task.ngpus = static_cast<std::int32_t>(st.gpus.size());
            task.gdata = calloc0<gpuData *>(st.gpus.size());
            for (std::size_t g = 0; g < st.gpus.size(); g++) {
                auto *gpu = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
                gpu->id = st.gpus[g].id;
                gpu->bdata = newBasicData(st.gpus[g]);
                task.gdata[g] = gpu;
                ids.push_back(gpu->id);
            }
            task.numkvs = static_cast<std::int32_t>(st.kvs.size());
            task.kvs = dupPairs(st.kvs);
            task.numMigs = static_cast<std::int32_t>(st.slices.size());
            task.migs = calloc0<gpuMigAlloc>(st.slices.size());
            for (std::size_t m = 0; m < st.slices.size(); m++) {
                const SampleGpuSlice &sm = st.slices[m];
                task.migs[m].gpuId = sm.gpuId;
                task.migs[m].giIdSize = sm.giIdSize;
                task.migs[m].ciIdSize = sm.ciIdSize;
                task.migs[m].migMem = sm.migMem;
                task.migs[m].bdata = newBasicData(sm.gpu);
            }
        }
        std::sort(ids.begin(), ids.end());
        host.ngpus = static_cast<std::int32_t>(std::unique(ids.begin(), ids.end()) - ids.begin());
    }
    return alloc;
}

std::int64_t SampleJob::jobId() const {
    std::int64_t id = 0;
    packJobId64(&id, jobNumber, arrayIndex);
    return id;
}

SampleRecord::SampleRecord(const SampleJob &job, Form form, int version) {
    const bool selected = form == Form::FieldSelected;
    name_ = job.jobName.empty() ? "job" + std::to_string(job.jobNumber) : job.jobName;
    hosts_ = job.exHosts;
    for (std::string &h : hosts_) hostPtrs_.push_back(mut(h));
    std::snprintf(user_, sizeof user_, "%s", job.user.c_str());

    emptySubmitTexts(&sub_, mut(empty_));
    sub_.jobName = mut(name_);
    sub_.queue = mut(job.queue);
    sub_.command = mut(job.command);
    sub_.fromHost = mut(job.fromHost);
    sub_.cwd = mut(job.cwd);
    sub_.projectName = mut(job.project);
    sub_.jobGroup = mut(job.jobGroup);
    sub_.app = mut(job.app);
    sub_.sla = mut(job.serviceClass);
    sub_.licenseProject = mut(job.licenseProject);
    sub_.jobDescription = mut(job.jobDescription);
    sub_.submitTime = static_cast<time_t>(job.submitTime);
    sub_.options = job.submitOptions;
    for (const auto &[id, value] : job.submitExt) addIdValuePair(&ext_, id, value.c_str());
    sub_.submitExt = ext_;
    sub_.numProcessors = job.numProcessors;
    sub_.maxNumProcessors = job.numProcessors;
    sub_.network.protocols = mut(empty_);
    const bool limits = job.limits.size() == static_cast<std::size_t>(ZQV_RLIM_NLIMITS);
    for (int i = 0; i < ZQV_RLIM_NLIMITS; i++) {
        sub_.rLimits64[i] = limits ? job.limits[i] : -1;
        sub_.rLimits[i] = limits ? static_cast<std::int32_t>(job.limits[i]) : -1;
    }

    emptyRecordTexts(&rec_, mut(empty_), selected);
    rec_.additionalInfo = mut(job.additionalInfo);
    rec_.jobId = job.jobId();
    rec_.status = job.status;
    rec_.suspReasons = job.reason;
    rec_.suspSubreasons = job.subreasons;
    rec_.startTime = static_cast<time_t>(job.startTime);
    rec_.endTime = static_cast<time_t>(job.endTime);
    rec_.cpuTime = job.cpuTime;
    rec_.numExHosts = static_cast<std::int32_t>(hostPtrs_.size());
    rec_.exHosts = hostPtrs_.empty() ? nullptr : hostPtrs_.data();
    rec_.firstJobId = job.sharesReasonsOf;
    rec_.user = user_;
    rec_.submit = &sub_;
    rec_.exitStatus = job.exitStatus;
    rec_.jobPid = job.jobPid;
    rec_.jobType = JOBINFO_TYPE_JOB;
    rec_.exitInfo = job.status == JOB_STAT_EXIT ? 1 : 0;
    rec_.srcJobId = rec_.dstJobId = -1;
    if (selected) {
        rec_.recipientVersion = version;
        rec_.counters[0] = job.numProcessors;
        if (job.sharesReasonsOf == 0)
            for (int word : job.pendReasons)
                entries_.push_back(reasonRefEntry{nullptr, 0, -1, -1, word});
    } else {
        reasonCodes_.assign(job.pendReasons.begin(), job.pendReasons.end());
        rec_.numReasonCodes = static_cast<std::int32_t>(reasonCodes_.size());
        rec_.reasonCodes = reasonCodes_.empty() ? nullptr : reasonCodes_.data();
        if (job.sharesReasonsOf == 0)
            for (int reason : job.reasonInfo)
                entries_.push_back(reasonRefEntry{nullptr, 0, -1, -1, reason});
    }
    if (!entries_.empty()) {
        info_ = pendingReasonInfo{
            static_cast<int>(entries_.size()), entries_.data(), 0, -2, 0, 0, nullptr};
        rec_.numPendingReasonInfo = 1;
        rec_.pendingReasonInfo = &info_;
    }

    for (const SampleJob::AffinityHost &h : job.affinity) {
        std::vector<namedFloatListEnt> tasks;
        for (const SampleJob::AffinityTask &t : h.tasks)
            tasks.push_back(
                {t.type, mut(t.ids), t.exclusive, t.memPolicy, t.numaNode, t.bindLevel});
        bindings_.push_back(std::move(tasks));
    }
    for (std::size_t i = 0; i < job.affinity.size(); i++)
        affinity_.push_back({mut(job.affinity[i].host), static_cast<int>(bindings_[i].size()),
                             job.affinity[i].memPerTask,
                             bindings_[i].empty() ? nullptr : bindings_[i].data()});
    rec_.numAffinityHosts = static_cast<std::int32_t>(affinity_.size());
    rec_.affinityHosts = affinity_.empty() ? nullptr : affinity_.data();
    for (const auto &kv : job.usagePairs) pairs_.push_back({mut(kv.first), mut(kv.second)});
    rec_.runRusage.numKVP = static_cast<std::int32_t>(pairs_.size());
    rec_.runRusage.kvps = pairs_.empty() ? nullptr : pairs_.data();
    for (const SampleJob::HostUsage &u : job.hostUsage) {
        std::vector<PKVP> params;
        for (const auto &[k, v] : u.pairs) params.push_back(PKVP{0, mut(k), mut(v), mut(empty_)});
        usageParams_.push_back(std::move(params));
    }
    for (std::size_t i = 0; i < job.hostUsage.size(); i++) {
        const SampleJob::HostUsage &u = job.hostUsage[i];
        std::vector<PKVP> &params = usageParams_[i];
        usage_.push_back(jRusageItem{mut(u.host), 0, 0, u.utime, u.stime,
                                     PKVPs{static_cast<std::int32_t>(params.size()), mut(empty_),
                                           params.empty() ? nullptr : params.data()}});
    }
    rec_.numHostRusage = static_cast<std::int32_t>(usage_.size());
    rec_.hostRusage = usage_.empty() ? nullptr : usage_.data();
    rec_.dstCluster = mut(job.fwdCluster);
    rec_.dstJobId = job.fwdJobId;
    rec_.forwardTime = static_cast<time_t>(job.forwardTime);
    rec_.pendState = job.pendState;
    for (const auto &[number, text] : job.externalMsgs)
        msgs_.push_back(extMsgEnt{0, number, mut(text), 0, 0, 0, 0, user_});
    for (extMsgEnt &m : msgs_) msgPtrs_.push_back(&m);
    rec_.numExtMsgs = static_cast<std::int32_t>(msgPtrs_.size());
    rec_.extMsgs = msgPtrs_.empty() ? nullptr : msgPtrs_.data();
    // Made afresh for each record: a failed encoding releases it.
    if (!job.gpuHosts.empty())
        rec_.ext.gpuAlloc = sampleGpuAlloc(job.gpuHosts);

    // Sections of the long display.
    if (!selected && job.sharesReasonsOf == 0 && !job.reasonEntries.empty()) {
        const std::vector<std::string> strings = reasonStrings(job);
        auto number = [&](const std::string &s) {
            if (s.empty())
                return -1;
            return static_cast<int>(std::find(strings.begin(), strings.end(), s) - strings.begin());
        };
        entries_.clear();
        objectIds_.clear();
        for (const SampleJob::ReasonEntry &e : job.reasonEntries) {
            std::vector<int> ids;
            for (const std::string &o : e.objects) ids.push_back(number(o));
            objectIds_.push_back(std::move(ids));
        }
        for (std::size_t i = 0; i < job.reasonEntries.size(); i++) {
            const SampleJob::ReasonEntry &e = job.reasonEntries[i];
            std::vector<int> &ids = objectIds_[i];
            entries_.push_back(reasonRefEntry{ids.empty() ? nullptr : ids.data(),
                                              static_cast<int>(ids.size()), number(e.resource),
                                              number(e.host), e.reason});
        }
        info_ = pendingReasonInfo{static_cast<int>(entries_.size()),
                                  entries_.data(),
                                  job.candidateEntries,
                                  job.mainReason,
                                  job.jobNumber,
                                  0,
                                  nullptr};
        rec_.numPendingReasonInfo = 1;
        rec_.pendingReasonInfo = &info_;
    }
    if (!job.loadSched.empty() && job.loadSched.size() == job.loadStop.size()) {
        loadSched_ = job.loadSched;
        loadStop_ = job.loadStop;
        rec_.numLoadIndices = static_cast<std::int32_t>(loadSched_.size());
        rec_.loadSched = loadSched_.data();
        rec_.loadStop = loadStop_.data();
    }
    rec_.runRusage.mem = job.usageMem;
    rec_.runRusage.swap = job.usageSwap;
    rec_.runRusage.utime = job.usageUtime;
    rec_.runRusage.stime = job.usageStime;
    for (const SampleJob::Process &p : job.processes)
        pids_.push_back(pidInfoEnt{p.pid, p.ppid, p.pgid, job.jobNumber});
    rec_.runRusage.npids = static_cast<std::int32_t>(pids_.size());
    rec_.runRusage.pidInfo = pids_.empty() ? nullptr : pids_.data();
    pgids_.assign(job.processGroups.begin(), job.processGroups.end());
    rec_.runRusage.npgids = static_cast<std::int32_t>(pgids_.size());
    rec_.runRusage.pgid = pgids_.empty() ? nullptr : pgids_.data();
    rec_.runRusage.nthreads = job.threads;
    rec_.rusageTime = static_cast<time_t>(job.rusageTime);
    rec_.idleFactor = job.idleFactor;
    rec_.maxMem = job.maxMem;
    rec_.avgMem = job.avgMem;
    for (std::size_t i = 0; i < job.hostUsageMem.size() && i < usage_.size(); i++) {
        usage_[i].mem = job.hostUsageMem[i].first;
        usage_[i].swap = job.hostUsageMem[i].second;
    }
    if (!job.hostFilePath.empty()) {
        sub_.allocHostfilePath = mut(job.hostFilePath);
        sub_.options4 |= 0x10000;  // a host file was given
        for (const auto &[host, slots] : job.hostFile) {
            fileHosts_.push_back(host);
            fileSlots_.push_back(slots);
        }
        for (std::string &h : fileHosts_) fileHostPtrs_.push_back(mut(h));
        hostFile_ = allocHostInfo{static_cast<int>(fileHosts_.size()),
                                  fileHostPtrs_.empty() ? nullptr : fileHostPtrs_.data(),
                                  fileSlots_.empty() ? nullptr : fileSlots_.data()};
        if (!fileHosts_.empty())
            sub_.allocHosts = &hostFile_;
    }
}

SampleRecord::~SampleRecord() {
    freeIdValueList(&ext_);
    if (rec_.ext.gpuAlloc != nullptr) {
        freeGpuAlloc(rec_.ext.gpuAlloc);
        std::free(rec_.ext.gpuAlloc);
    }
}

std::string encodeJobRecord(const SampleJob &job, int version, unsigned *reserved0) {
    SampleRecord sample(job, SampleRecord::Form::Classic, version);
    jobInfoReply &rec = *sample.record();
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.version = static_cast<std::uint8_t>(version);
    // One buffer per thread, grown as needed: a streamed million records
    // would otherwise clear a fresh buffer each.
    thread_local std::vector<char> buf;
    const auto size = static_cast<std::size_t>(xdrsize_jobInfoReply(&rec) + 4096);
    if (buf.size() < size)
        buf.resize(size);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(size), XDR_ENCODE);
    const bool ok = xdr_jobInfoReply(&xdrs, &rec, &hdr);
    if (reserved0 != nullptr)
        *reserved0 |= hdr.reserved0;
    return encoded(buf, &xdrs, ok);
}

std::vector<std::string> reasonStrings(const SampleJob &job) {
    std::vector<std::string> strings;
    auto use = [&](const std::string &s) {
        if (!s.empty() && std::find(strings.begin(), strings.end(), s) == strings.end())
            strings.push_back(s);
    };
    for (const SampleJob::ReasonEntry &e : job.reasonEntries) {
        use(e.host);
        use(e.resource);
        for (const std::string &o : e.objects) use(o);
    }
    return strings;
}

namespace {

// The shared-string tables of the jobs' detailed reason entries and the
// hosts those entries name, with the storage a head points into.
struct ReasonTables {
    std::vector<std::vector<std::string>> texts;
    std::vector<std::string> hosts;
    std::vector<std::vector<strRefEntry>> entries;
    std::vector<StrRefTable> tables;
    std::vector<char *> hostPtrs;
    std::size_t size = 0;  // encoded size bound

    explicit ReasonTables(const std::vector<const SampleJob *> &jobs) {
        std::vector<int> tableIds;
        for (const SampleJob *j : jobs) {
            if (j->reasonEntries.empty() || j->sharesReasonsOf != 0)
                continue;
            texts.push_back(reasonStrings(*j));
            tableIds.push_back(j->jobNumber);
            for (const SampleJob::ReasonEntry &e : j->reasonEntries) {
                if (!e.host.empty() && std::find(hosts.begin(), hosts.end(), e.host) == hosts.end())
                    hosts.push_back(e.host);
            }
            for (const std::string &t : texts.back()) size += t.size() + 16;
        }
        entries.resize(texts.size());
        for (std::size_t t = 0; t < texts.size(); t++) {
            for (std::size_t k = 0; k < texts[t].size(); k++)
                entries[t].push_back(strRefEntry{static_cast<int>(k), mut(texts[t][k])});
            tables.push_back(StrRefTable{tableIds[t], static_cast<int>(entries[t].size()),
                                         entries[t].empty() ? nullptr : entries[t].data()});
        }
        for (std::string &h : hosts) hostPtrs.push_back(mut(h));
        size += hosts.size() * 72 + tables.size() * 16;
    }

    void fill(jobInfoHead *head) {
        head->numHosts = static_cast<int>(hostPtrs.size());
        head->hostNames = hostPtrs.empty() ? nullptr : hostPtrs.data();
        head->numStrRefTables = static_cast<int>(tables.size());
        head->strRefTable = tables.empty() ? nullptr : tables.data();
    }
};

}  // namespace

std::string encodeJobHeadReasons(const std::vector<std::int64_t> &jobIds,
                                 const std::vector<const SampleJob *> &jobs, int version) {
    std::vector<std::int64_t> ids = jobIds;
    ReasonTables reasons(jobs);
    jobInfoHead head{};
    head.numJobs = static_cast<int>(ids.size());
    head.jobIds = ids.empty() ? nullptr : ids.data();
    reasons.fill(&head);
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.version = static_cast<std::uint8_t>(version);
    std::vector<char> buf(256 + ids.size() * 8 + reasons.size);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = xdr_jobInfoHead(&xdrs, &head, &hdr);
    return encoded(buf, &xdrs, ok);
}

std::string encodeJobHead(const std::vector<std::int64_t> &jobIds,
                          const std::vector<std::string> &hosts, int version) {
    std::vector<std::int64_t> ids = jobIds;
    std::vector<std::string> names = hosts;
    std::vector<char *> namePtrs;
    for (std::string &h : names) namePtrs.push_back(mut(h));
    jobInfoHead head{};
    head.numJobs = static_cast<int>(ids.size());
    head.jobIds = ids.empty() ? nullptr : ids.data();
    head.numHosts = static_cast<int>(namePtrs.size());
    head.hostNames = namePtrs.empty() ? nullptr : namePtrs.data();
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.version = static_cast<std::uint8_t>(version);
    std::vector<char> buf(64 + ids.size() * 8 + names.size() * 72);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = xdr_jobInfoHead(&xdrs, &head, &hdr);
    return encoded(buf, &xdrs, ok);
}

std::vector<SampleHostGroup> sampleHostGroups() {
    return {SampleHostGroup{"hg1", "hostc hostd", 0x2}};
}

std::string encodeJobHeadGroups(const std::vector<std::int64_t> &jobIds,
                                const std::vector<SampleHostGroup> &groups, int numJobFields,
                                int version, const std::vector<const SampleJob *> &jobs) {
    std::vector<std::int64_t> ids = jobIds;
    std::vector<SampleHostGroup> own = groups;
    std::string empty;
    std::vector<groupInfoRec> recs;
    std::size_t textSize = 0;
    for (SampleHostGroup &g : own) {
        groupInfoRec r{};
        r.groupName = mut(g.name);
        r.memberList = mut(g.members);
        r.groupAdmin = mut(empty);
        r.options = g.options;
        recs.push_back(r);
        textSize += g.name.size() + g.members.size() + 64;
    }
    groupInfoReply reply{static_cast<int>(recs.size()), recs.empty() ? nullptr : recs.data()};
    ReasonTables reasons(jobs);
    jobInfoHead head{};
    head.numJobs = static_cast<int>(ids.size());
    head.jobIds = ids.empty() ? nullptr : ids.data();
    reasons.fill(&head);
    jobInfoHeadGrpReply cell{&head, &reply, numJobFields < 0 ? 0 : numJobFields};
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    hdr.version = static_cast<std::uint8_t>(version);
    std::vector<char> buf(256 + ids.size() * 8 + textSize + reasons.size);
    XDR xdrs;
    xdrmem_create(&xdrs, buf.data(), static_cast<unsigned>(buf.size()), XDR_ENCODE);
    const bool ok = xdr_jobInfoHeadGrpReply(&xdrs, &cell, &hdr);
    std::string out = encoded(buf, &xdrs, ok);
    // An old master sends no supported key count at all.
    if (ok && numJobFields < 0 && out.size() >= 4)
        out.resize(out.size() - 4);
    return out;
}

std::vector<SampleJob> resolveSharedReasons(const std::vector<const SampleJob *> &picked,
                                            const std::vector<SampleJob> &all) {
    std::vector<SampleJob> out;
    out.reserve(picked.size());
    for (const SampleJob *j : picked) {
        out.push_back(*j);
        SampleJob &last = out.back();
        if (last.sharesReasonsOf == 0)
            continue;
        const bool sentBefore = std::any_of(out.begin(), out.end() - 1, [&](const SampleJob &o) {
            return o.jobId() == last.sharesReasonsOf && o.sharesReasonsOf == 0;
        });
        const bool known = std::any_of(all.begin(), all.end(), [&](const SampleJob &o) {
            return o.jobId() == last.sharesReasonsOf;
        });
        if (known && !sentBefore)
            last.sharesReasonsOf = 0;
    }
    return out;
}

std::vector<SampleJob> sampleCluster() {
    std::vector<SampleJob> jobs;
    auto add = [&](int number, const char *user, int status, const char *queue) -> SampleJob & {
        SampleJob j;
        j.jobNumber = number;
        j.user = user;
        j.status = status;
        j.queue = queue;
        j.submitTime = 1700000000 + number * 60;
        j.cwd = std::string("/home/") + user;
        jobs.push_back(j);
        return jobs.back();
    };
    const char *users[] = {"alice", "bob", "carol"};
    const char *queues[] = {"normal", "short", "night"};
    // Running jobs: one host, several hosts, many slots on two hosts.
    for (int i = 0; i < 8; i++) {
        SampleJob &j = add(101 + i, users[i % 3], JOB_STAT_RUN, queues[i % 3]);
        j.startTime = j.submitTime + 30;
        j.jobPid = 4000 + i;
        j.cpuTime = 12.5f * static_cast<float>(i + 1);
        j.fromHost = i % 2 == 0 ? "hosta" : "hostb";
        const int slots = i < 4 ? 1 : (i < 6 ? 4 : 16);
        for (int s = 0; s < slots; s++)
            j.exHosts.push_back("host" +
                                std::string(1, static_cast<char>('c' + (s % 2) + (i % 3))));
    }
    // Pending jobs with reasons; 121 and 122 share the reasons of 120.
    for (int i = 0; i < 8; i++) {
        SampleJob &j = add(120 + i, users[i % 3], JOB_STAT_PEND, queues[(i + 1) % 3]);
        j.pendReasons = {1300 + i, 0x00010000 | 500};
        if (i == 1 || i == 2) {
            std::int64_t ref = 0;
            packJobId64(&ref, 120, 0);
            j.sharesReasonsOf = ref;
        }
    }
    // Suspended by the user and by the system, and suspended while pending.
    for (int i = 0; i < 4; i++) {
        SampleJob &j =
            add(140 + i, users[i % 3], i % 2 == 0 ? JOB_STAT_USUSP : JOB_STAT_SSUSP, "normal");
        j.startTime = j.submitTime + 10;
        j.exHosts = {"hostc"};
        j.reason = 0x20;
    }
    add(145, "bob", JOB_STAT_PSUSP, "short").pendReasons = {1302};
    // Done and exited jobs.
    for (int i = 0; i < 8; i++) {
        const bool exited = i % 3 == 0;
        SampleJob &j =
            add(160 + i, users[i % 3], exited ? JOB_STAT_EXIT : JOB_STAT_DONE, queues[i % 3]);
        j.startTime = j.submitTime + 20;
        j.endTime = j.startTime + 600;
        j.exHosts = {"hostd"};
        j.exitStatus = exited ? (2 << 8) : 0;
        j.cpuTime = 300.0f;
    }
    // A job array of six elements in several states.
    for (int e = 1; e <= 6; e++) {
        SampleJob &j =
            add(200, "carol", e <= 2 ? JOB_STAT_DONE : (e <= 4 ? JOB_STAT_RUN : JOB_STAT_PEND),
                "night");
        j.arrayIndex = e;
        j.jobName = "arr[1-6]";
        if (j.status == JOB_STAT_RUN) {
            j.startTime = j.submitTime + 5;
            j.exHosts = {"hoste"};
        } else if (j.status == JOB_STAT_DONE) {
            j.startTime = j.submitTime + 5;
            j.endTime = j.startTime + 100;
            j.exHosts = {"hoste"};
        } else {
            j.pendReasons = {1301};
        }
    }
    return jobs;
}

SampleJob syntheticJob(std::int64_t i) {
    static const char *const users[] = {"alice", "bob", "carol", "dave", "erin"};
    static const char *const queues[] = {"normal", "short", "night", "gpu"};
    static const int states[] = {JOB_STAT_RUN,  JOB_STAT_PEND,  JOB_STAT_RUN, JOB_STAT_DONE,
                                 JOB_STAT_EXIT, JOB_STAT_USUSP, JOB_STAT_PEND};
    SampleJob j;
    j.jobNumber = static_cast<int>(1 + i % 2000000000);
    j.user = users[i % 5];
    j.queue = queues[i % 4];
    j.status = states[i % 7];
    j.fromHost = "host" + std::to_string(i % 97);
    j.submitTime = 1700000000 + i;
    j.cwd = "/home/" + j.user;
    if (j.status != JOB_STAT_PEND) {
        j.startTime = j.submitTime + 10;
        const int slots = 1 + static_cast<int>(i % 4);
        for (int s = 0; s < slots; s++) j.exHosts.push_back("node" + std::to_string((i + s) % 500));
    } else {
        j.pendReasons = {1300 + static_cast<int>(i % 20)};
    }
    if (isFinished(j.status))
        j.endTime = j.startTime + 100;
    return j;
}

bool jobMatches(const SampleJob &job, const jobQueryReq &req) {
    if (req.jobId != 0) {
        int number = 0, index = 0;
        unpackJobId64(req.jobId, &number, &index);
        if (number != job.jobNumber || (index != 0 && index != job.arrayIndex))
            return false;
    }
    const std::string user = req.userName != nullptr ? req.userName : "";
    if (!user.empty() && user != "all" && user != job.user)
        return false;
    if (req.queue != nullptr && req.queue[0] != '\0' && job.queue != req.queue)
        return false;
    const int opts = req.options;
    if ((opts & 0x40000) != 0 && job.fwdCluster.empty())
        return false;
    if ((opts & 0x1) != 0)
        return true;
    bool wanted = false;
    if ((opts & 0x2) != 0 && isFinished(job.status))
        wanted = true;
    if ((opts & 0x4) != 0 && (job.status & (JOB_STAT_PEND | JOB_STAT_PSUSP)) != 0)
        wanted = true;
    if ((opts & 0x8) != 0 && (job.status & (JOB_STAT_SSUSP | JOB_STAT_USUSP | JOB_STAT_PSUSP)) != 0)
        wanted = true;
    if ((opts & 0x40) != 0 && (job.status & JOB_STAT_RUN) != 0)
        wanted = true;
    if ((opts & (0x2 | 0x4 | 0x8 | 0x40)) == 0)
        wanted = !isFinished(job.status);
    return wanted;
}

bool decodeJobQueryRequest(const QhbSeen &seen, jobQueryReq *req) {
    *req = jobQueryReq{};
    std::string body = seen.body;
    ZQVHeader hdr = seen.hdr;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    zqvAuth auth{};
    bool ok = xdr_zqvAuth(&xdrs, &auth, &hdr);
    xdr_freeWith_(xdr_zqvAuth, &auth, &hdr);
    ok = ok && xdr_jobQueryReq(&xdrs, req, &hdr);
    xdr_destroy(&xdrs);
    if (!ok)
        freeDecodedJobQuery(req);
    return ok;
}

void freeDecodedJobQuery(jobQueryReq *req) {
    ZQVHeader hdr{};
    initZQVHeader(&hdr);
    xdr_freeWith_(xdr_jobQueryReq, req, &hdr);
    *req = jobQueryReq{};
}

void installClassicQuery(FakeQhb &qhb, std::vector<SampleJob> jobs, ClassicQueryOptions opts) {
    qhb.setHandler(QHB_JOB_QUERY, [jobs = std::move(jobs), opts](const QhbSeen &seen) {
        std::vector<QhbPacket> packets;
        jobQueryReq req{};
        if (!decodeJobQueryRequest(seen, &req)) {
            packets.push_back(QhbPacket{61, {}, 0});  // the request did not decode
            return packets;
        }
        std::vector<const SampleJob *> picked;
        for (const SampleJob &j : jobs)
            if (jobMatches(j, req))
                picked.push_back(&j);
        const bool withGroups = (req.options & JQ_OPT_HOST_GROUPS) != 0;
        freeDecodedJobQuery(&req);
        if (picked.empty()) {
            packets.push_back(QhbPacket{opts.noMatchCode, {}, 0});
            return packets;
        }
        std::vector<std::int64_t> ids;
        for (const SampleJob *j : picked) ids.push_back(j->jobId());
        packets.push_back(QhbPacket{
            0,
            withGroups ? encodeJobHeadGroups(ids, opts.hostGroups, 0, ZQV_HDR_VERSION, picked)
                       : encodeJobHeadReasons(ids, picked),
            0});
        const std::vector<SampleJob> sent = resolveSharedReasons(picked, jobs);
        for (std::size_t i = 0; i < sent.size(); i++) {
            const auto left = static_cast<std::uint32_t>(sent.size() - i - 1);
            // The bits of the fields the record carries travel in its header.
            unsigned reserved0 = 0;
            std::string body = encodeJobRecord(sent[i], ZQV_HDR_VERSION, &reserved0);
            packets.push_back(
                QhbPacket{0, std::move(body), left, static_cast<std::uint16_t>(reserved0)});
        }
        // The end of the records: a packet without a body.
        packets.push_back(QhbPacket{0, {}, 0});
        return packets;
    });
}

// ---- Streaming master ----

struct StreamingJobMaster::Impl {
    std::int64_t count = 0;
    std::function<SampleJob(std::int64_t)> make;
    StreamOptions opts;
    int listenFd = -1;
    int port = 0;
    std::chrono::steady_clock::time_point deadline;
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> sent{0};
    std::atomic<std::int64_t> bytes{0};
    std::thread thread;

    bool expired() const { return stop || std::chrono::steady_clock::now() >= deadline; }

    bool readExactly(int fd, char *buf, int n) {
        int got = 0;
        while (got < n) {
            if (expired())
                return false;
            pollfd p{fd, POLLIN, 0};
            const int rc = ::poll(&p, 1, SLICE_MS);
            if (rc < 0)
                return false;
            if (rc == 0)
                continue;
            const ssize_t r = ::recv(fd, buf + got, static_cast<std::size_t>(n - got), 0);
            if (r <= 0)
                return false;
            got += static_cast<int>(r);
        }
        return true;
    }

    // Waits ms milliseconds; false when the master stops first.
    bool pause(int ms) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            if (expired())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Bytes of the current answer sent so far, and whether the delivery
    // applies to it (not to the handshake's answer).
    long long answerOffset = 0;
    bool shaped = false;

    bool sendAll(int fd, const char *data, std::size_t len) {
        const long long before = answerOffset;
        const Delivered d = deliverBytes(fd, data, len, shaped ? opts.delivery : Delivery{},
                                         &answerOffset, [this] { return expired(); });
        bytes += answerOffset - before;
        if (d == Delivered::Stalled)
            holdOpen(fd, [this] { return expired(); });
        return d == Delivered::All;
    }

    // A reply header of the given version and flag words, then the body.
    bool sendPacket(int fd, int code, const std::string &body, std::uint32_t flags,
                    unsigned reserved0, std::size_t cut = std::string::npos) {
        ZQVHeader hdr{};
        initZQVHeader(&hdr);
        hdr.opcode = static_cast<std::int16_t>(code);
        hdr.version = static_cast<std::uint8_t>(opts.version);
        hdr.reserved0 = static_cast<std::uint16_t>(reserved0);
        hdr.length = static_cast<std::uint32_t>(body.size());
        hdr.reserved1 = flags;
        char buf[ZQV_HDR_SIZE_ENHANCED] = {};
        if (!encodeHdrToBuf_(buf, &hdr))
            return false;
        // The encoder writes the current version; an older master's is put
        // in its place (bits 31-24 of the second word).
        buf[4] = static_cast<char>(opts.version);
        std::string packet(buf, static_cast<std::size_t>(getHdrSize_()));
        packet.append(body, 0, std::min(cut, body.size()));
        return sendAll(fd, packet.data(), packet.size());
    }

    // Reads one message: its header and body.  False when the peer closed.
    bool readMessage(int fd, ZQVHeader *hdr, std::string *body) {
        struct Reader {
            Impl *self;
            int fd;
        } reader{this, fd};
        auto readFn = [](std::intptr_t handle, char *buf, int len) {
            auto *r = reinterpret_cast<Reader *>(handle);
            return r->self->readExactly(r->fd, buf, len) ? len : 0;
        };
        char hbuf[ZQV_HDR_SIZE_ENHANCED] = {};
        XDR xdrs;
        xdrmem_create(&xdrs, hbuf, sizeof hbuf, XDR_DECODE);
        const int rc = readDecodeHdrPtr_(&reader, hbuf, readFn, &xdrs, hdr);
        xdr_destroy(&xdrs);
        if (rc < 0 || hdr->length > 16u * 1024 * 1024)
            return false;
        body->assign(hdr->length, '\0');
        return hdr->length == 0 || readExactly(fd, body->data(), static_cast<int>(hdr->length));
    }

    void serve(int fd) {
        ZQVHeader hdr{};
        std::string body;
        while (readMessage(fd, &hdr, &body)) {
            answerOffset = 0;
            shaped = hdr.opcode != 1024;
            if (hdr.opcode == 1024) {
                if (!sendPacket(fd, 1023, {}, 0, 0))
                    return;
                continue;
            }
            const bool streamed = opts.streamedOpcode != 0 && hdr.opcode == opts.streamedOpcode &&
                                  opts.streamedQuery != nullptr;
            if (hdr.opcode != QHB_JOB_QUERY && !streamed)
                return;
            if (opts.openCode != 0) {
                sendPacket(fd, opts.openCode, {}, 0, 0);
                return;
            }
            std::vector<std::int64_t> ids;
            for (std::int64_t i = 0; i < count && i < opts.headIds; i++)
                ids.push_back(make(i).jobId());
            StreamedAnswer answer;
            if (streamed) {
                QhbSeen seen;
                seen.hdr = hdr;
                seen.body = body;
                if (!opts.streamedQuery(seen, ids, &answer)) {
                    sendPacket(fd, 61, {}, 0, 0);  // the request did not decode
                    return;
                }
            } else {
                answer.head = encodeJobHead(ids, {}, opts.version);
            }
            ids = {};
            if (!sendPacket(fd, 0, answer.head, opts.openFlags, 0))
                return;
            for (std::int64_t i = 0; i < count; i++) {
                if (i == opts.cutAfter)
                    return;  // the stream breaks here
                if (i == opts.stallBefore) {
                    holdOpen(fd, [this] { return expired(); });
                    return;
                }
                if (opts.pauseEvery > 0 && i > 0 && i % opts.pauseEvery == 0 &&
                    !pause(opts.pauseMs))
                    return;
                unsigned reserved0 = opts.reserved0;
                const std::string rec = streamed
                                            ? answer.record(make(i))
                                            : encodeJobRecord(make(i), opts.version, &reserved0);
                const auto left = static_cast<std::uint32_t>(count - i - 1);
                if (i == opts.shortRecord) {
                    sendPacket(fd, 0, rec, left, reserved0, rec.size() / 2);
                    return;
                }
                if (!sendPacket(fd, 0, rec, left, reserved0))
                    return;
                ++sent;
            }
            if (!sendPacket(fd, 0, {}, 0, 0))
                return;
        }
    }

    void run() {
        while (!expired()) {
            pollfd p{listenFd, POLLIN, 0};
            if (::poll(&p, 1, SLICE_MS) <= 0)
                continue;
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            serve(fd);
            ::close(fd);
        }
    }
};

StreamingJobMaster::StreamingJobMaster(std::int64_t count,
                                       std::function<SampleJob(std::int64_t)> make,
                                       StreamOptions opts, int lifetimeMs)
    : impl_(new Impl) {
    impl_->count = count;
    impl_->make = std::move(make);
    impl_->opts = opts;
    impl_->deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(lifetimeMs);
    std::uint16_t port = 0;
    impl_->listenFd = listenLoopback(8, &port);
    if (impl_->listenFd < 0)
        return;
    impl_->port = port;
    impl_->thread = std::thread([this] { impl_->run(); });
}

StreamingJobMaster::~StreamingJobMaster() {
    impl_->stop = true;
    if (impl_->thread.joinable())
        impl_->thread.join();
    if (impl_->listenFd >= 0)
        ::close(impl_->listenFd);
    delete impl_;
}

int StreamingJobMaster::port() const {
    return impl_->port;
}
bool StreamingJobMaster::ok() const {
    return impl_->listenFd >= 0;
}
std::int64_t StreamingJobMaster::bytesSent() const {
    return impl_->bytes;
}
std::int64_t StreamingJobMaster::sent() const {
    return impl_->sent;
}

}  // namespace fakes
