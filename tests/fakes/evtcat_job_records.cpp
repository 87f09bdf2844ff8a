#include "tests/fakes/evtcat_job_records.h"

#include <cinttypes>
#include <cstdio>
#include <string>

#include "batchlib/events/job_modify_record.h"
#include "batchlib/events/job_new_record.h"
#include "tests/fakes/evtcat.h"

namespace {

struct evtcatFields {
    std::string *out;

    void num(const char *name, long long v) {
        *out += " " + std::string(name) + "=" + std::to_string(v);
    }
    void str(const char *name, const char *s) {
        *out +=
            " " + std::string(name) + "=" + (s ? "\"" + std::string(s) + "\"" : std::string("-"));
    }
    void real(const char *name, double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, " %s=%.2f", name, v);
        *out += buf;
    }
    void list(const char *name, int count, char *const *items) {
        *out += " " + std::string(name) + "=" + std::to_string(count) + "[";
        for (int i = 0; items && i < count; ++i)
            *out += (i ? "," : "") + (items[i] ? std::string(items[i]) : std::string("-"));
        *out += "]";
    }
    void limits(const char *name, const std::int32_t *l) {
        *out += " " + std::string(name) + "=";
        for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i) *out += (i ? "," : "") + std::to_string(l[i]);
    }
    void limits64(const char *name, const std::int64_t *l) {
        *out += " " + std::string(name) + "=";
        for (int i = 0; i < JOBLOG_RLIMIT_COUNT; ++i) *out += (i ? "," : "") + std::to_string(l[i]);
    }
    void xf(int count, const xfRequest *xf) {
        num("nxf", count);
        for (int i = 0; xf && i < count; ++i) {
            str("subFn", xf[i].subFn);
            str("execFn", xf[i].execFn);
            num("xfOptions", xf[i].options);
        }
    }
    void ext(const idValueList *ext) {
        *out += " submitExt=";
        if (!ext) {
            *out += "-";
            return;
        }
        for (int i = 0; i < ext->count; ++i)
            *out += (i ? "," : "") + std::to_string(ext->ids[i]) + ":" + ext->values[i];
    }
    void network(const logNetworkReq &n) {
        num("network.options", n.options);
        num("nInstance", n.nInstance);
        num("nProtocol", n.nProtocol);
        str("protocols", n.protocols);
    }
    void hosts(const allocHostInfo *h) {
        *out += " allocHosts=";
        if (!h) {
            *out += "-";
            return;
        }
        for (int i = 0; i < h->count; ++i)
            *out += (i ? "," : "") + std::string(h->allocHosts[i] ? h->allocHosts[i] : "-") + ":" +
                    std::to_string(h->numSlots[i]);
    }
    void stin(int count, const stinFileEntry *e) {
        num("nStinFile", count);
        for (int i = 0; e && i < count; ++i) {
            num("stinOptions", e[i].options);
            str("host", e[i].host);
            str("name", e[i].name);
            str("hash", e[i].hash);
            num("size", e[i].size);
            num("modifyTime", e[i].modifyTime);
        }
    }
};

void evtcatJobNew(const logRec *rec, std::string *out) {
    const jobNewLog &r = rec->body.jobNew;
    evtcatFields f{out};
    f.num("jobId", r.jobId);
    f.num("userId", r.userId);
    f.str("userName", r.userName);
    f.num("options", r.options);
    f.num("options2", r.options2);
    f.num("numProcessors", r.numProcessors);
    f.num("subTime", r.subTime);
    f.num("beginTime", r.beginTime);
    f.num("termTime", r.termTime);
    f.num("sigValue", r.sigValue);
    f.num("chkpntPeriod", r.chkpntPeriod);
    f.num("restartPid", r.restartPid);
    f.limits("rLimits", r.rLimits);
    f.str("hostSpec", r.hostSpec);
    f.real("hostFactor", r.hostFactor);
    f.num("umask", r.umask);
    f.str("queue", r.queue);
    f.str("resReq", r.resReq);
    f.str("fromHost", r.fromHost);
    for (auto [n, s] : {std::pair{"cwd", r.cwd},
                        {"chkpntDir", r.chkpntDir},
                        {"inFile", r.inFile},
                        {"outFile", r.outFile},
                        {"errFile", r.errFile},
                        {"inFileSpool", r.inFileSpool},
                        {"commandSpool", r.commandSpool},
                        {"jobSpoolDir", r.jobSpoolDir},
                        {"subHomeDir", r.subHomeDir},
                        {"jobFile", r.jobFile}})
        f.str(n, s);
    f.list("askedHosts", r.numAskedHosts, r.askedHosts);
    for (auto [n, s] : {std::pair{"dependCond", r.dependCond},
                        {"timeEvent", r.timeEvent},
                        {"jobName", r.jobName},
                        {"command", r.command}})
        f.str(n, s);
    f.xf(r.nxf, r.xf);
    f.str("preExecCmd", r.preExecCmd);
    f.str("mailUser", r.mailUser);
    f.str("projectName", r.projectName);
    f.num("qwioPort", r.qwioPort);
    f.num("maxNumProcessors", r.maxNumProcessors);
    for (auto [n, s] : {std::pair{"schedHostType", r.schedHostType},
                        {"loginShell", r.loginShell},
                        {"userGroup", r.userGroup},
                        {"exceptList", r.exceptList}})
        f.str(n, s);
    f.num("idx", r.idx);
    f.num("userPriority", r.userPriority);
    f.str("rsvId", r.rsvId);
    f.str("jobGroup", r.jobGroup);
    f.str("extsched", r.extsched);
    f.num("warningTimePeriod", r.warningTimePeriod);
    f.str("warningAction", r.warningAction);
    f.str("sla", r.sla);
    f.num("SLArunLimit", r.SLArunLimit);
    f.str("licenseProject", r.licenseProject);
    f.num("options3", r.options3);
    f.str("app", r.app);
    f.str("postExecCmd", r.postExecCmd);
    f.num("runtimeEstimation", r.runtimeEstimation);
    f.str("requeueEValues", r.requeueEValues);
    f.num("initChkpntPeriod", r.initChkpntPeriod);
    f.num("migThreshold", r.migThreshold);
    f.str("notifyCmd", r.notifyCmd);
    f.str("jobDescription", r.jobDescription);
    f.ext(r.submitExt);
    f.str("srcCluster", r.srcCluster);
    f.num("srcJobId", r.srcJobId);
    f.str("dstCluster", r.dstCluster);
    f.num("dstJobId", r.dstJobId);
    f.num("options4", r.options4);
    f.list("askedClusters", r.numAskedClusters, r.askedClusters);
    for (auto [n, s] : {std::pair{"flow_id", r.flow_id},
                        {"subcwd", r.subcwd},
                        {"outdir", r.outdir},
                        {"vyqTmpls", r.vyqTmpls},
                        {"vyqVmActions", r.vyqVmActions}})
        f.str(n, s);
    f.network(r.network);
    f.str("allocHostfilePath", r.allocHostfilePath);
    f.hosts(r.allocHosts);
    f.stin(r.nStinFile, r.stinFile);
    f.str("dataGrp", r.dataGrp);
    f.limits64("rLimits64", r.rLimits64);
    f.list("excludeUsrGroups", r.numExcludeUsrGroups, r.excludeUsrGroups);
}

void evtcatJobMod(const logRec *rec, std::string *out) {
    const jobModLog &r = rec->body.jobMod;
    evtcatFields f{out};
    f.str("jobIdStr", r.jobIdStr);
    f.num("options", r.options);
    f.num("options2", r.options2);
    f.num("delOptions", r.delOptions);
    f.num("delOptions2", r.delOptions2);
    f.num("userId", r.userId);
    f.str("userName", r.userName);
    f.num("submitTime", r.submitTime);
    f.num("umask", r.umask);
    f.num("numProcessors", r.numProcessors);
    f.num("beginTime", r.beginTime);
    f.num("termTime", r.termTime);
    f.num("sigValue", r.sigValue);
    f.num("restartPid", r.restartPid);
    f.str("jobName", r.jobName);
    f.str("queue", r.queue);
    f.list("askedHosts", r.numAskedHosts, r.askedHosts);
    f.str("resReq", r.resReq);
    f.limits("rLimits", r.rLimits);
    for (auto [n, s] : {std::pair{"hostSpec", r.hostSpec},
                        {"dependCond", r.dependCond},
                        {"timeEvent", r.timeEvent},
                        {"subHomeDir", r.subHomeDir},
                        {"inFile", r.inFile},
                        {"outFile", r.outFile},
                        {"errFile", r.errFile},
                        {"command", r.command},
                        {"inFileSpool", r.inFileSpool},
                        {"commandSpool", r.commandSpool}})
        f.str(n, s);
    f.num("chkpntPeriod", r.chkpntPeriod);
    f.str("chkpntDir", r.chkpntDir);
    f.xf(r.nxf, r.xf);
    for (auto [n, s] : {std::pair{"jobFile", r.jobFile},
                        {"fromHost", r.fromHost},
                        {"cwd", r.cwd},
                        {"preExecCmd", r.preExecCmd},
                        {"mailUser", r.mailUser},
                        {"projectName", r.projectName}})
        f.str(n, s);
    f.num("qwioPort", r.qwioPort);
    f.num("maxNumProcessors", r.maxNumProcessors);
    for (auto [n, s] : {std::pair{"loginShell", r.loginShell},
                        {"schedHostType", r.schedHostType},
                        {"userGroup", r.userGroup},
                        {"exceptList", r.exceptList}})
        f.str(n, s);
    f.num("userPriority", r.userPriority);
    f.str("rsvId", r.rsvId);
    f.str("extsched", r.extsched);
    f.num("warningTimePeriod", r.warningTimePeriod);
    for (auto [n, s] : {std::pair{"warningAction", r.warningAction},
                        {"jobGroup", r.jobGroup},
                        {"sla", r.sla},
                        {"licenseProject", r.licenseProject}})
        f.str(n, s);
    f.num("options3", r.options3);
    f.num("delOptions3", r.delOptions3);
    f.str("app", r.app);
    f.str("spsString", r.spsString);
    f.str("postExecCmd", r.postExecCmd);
    f.num("runtimeEstimation", r.runtimeEstimation);
    f.str("requeueEValues", r.requeueEValues);
    f.num("initChkpntPeriod", r.initChkpntPeriod);
    f.num("migThreshold", r.migThreshold);
    f.str("notifyCmd", r.notifyCmd);
    f.str("jobDescription", r.jobDescription);
    f.ext(r.submitExt);
    f.str("srcCluster", r.srcCluster);
    f.num("srcJobId", r.srcJobId);
    f.str("dstCluster", r.dstCluster);
    f.num("dstJobId", r.dstJobId);
    f.num("options4", r.options4);
    f.num("delOptions4", r.delOptions4);
    f.list("askedClusters", r.numAskedClusters, r.askedClusters);
    f.num("rmtJobCtrlStage", r.rmtJobCtrlStage);
    f.num("numRmtCtrl", r.numRmtCtrl);
    for (int i = 0; r.rmtCtrl && i < r.numRmtCtrl; ++i) {
        f.str("rmtCluster", r.rmtCtrl[i].rmtCluster);
        f.str("rmtJobCtrlId", r.rmtCtrl[i].rmtJobCtrlId);
        f.num("numSuccJobId", r.rmtCtrl[i].numSuccJobId);
        f.num("numFailJobId", r.rmtCtrl[i].numFailJobId);
    }
    for (auto [n, s] : {std::pair{"outdir", r.outdir},
                        {"vyqTmpls", r.vyqTmpls},
                        {"vyqVmActions", r.vyqVmActions}})
        f.str(n, s);
    f.network(r.network);
    f.str("allocHostfilePath", r.allocHostfilePath);
    f.hosts(r.allocHosts);
    f.stin(r.nStinFile, r.stinFile);
    f.str("dataGrp", r.dataGrp);
    f.num("numRmtCtrlResult2", r.numRmtCtrlResult2);
    for (int i = 0; r.rmtCtrlResult2 && i < r.numRmtCtrlResult2; ++i) {
        const rmtJobCtrlRangeRec &c = r.rmtCtrlResult2[i];
        f.str("rmtCluster", c.rmtCluster);
        f.str("rmtJobCtrlId", c.rmtJobCtrlId);
        for (int k = 0; c.succJobIdArray && k < c.numSuccJobId; ++k) {
            f.num("succ", c.succJobIdArray[k].baseID);
            f.num("ranges", c.succJobIdArray[k].arrayIndex.indexRangeCnt);
        }
        for (int k = 0; c.failJobIdArray && k < c.numFailJobId; ++k) {
            f.num("fail", c.failJobIdArray[k].baseID);
            f.num("reason", c.failReason ? c.failReason[k] : 0);
        }
    }
    f.limits64("rLimits64", r.rLimits64);
    f.list("excludeUsrGroups", r.numExcludeUsrGroups, r.excludeUsrGroups);
}

}  // namespace

void evtcatRegisterJobRecords() {
    evtcatSetBodyPrinter(1, evtcatJobNew);
    evtcatSetBodyPrinter(17, evtcatJobNew);
    evtcatSetBodyPrinter(44, evtcatJobMod);
}
