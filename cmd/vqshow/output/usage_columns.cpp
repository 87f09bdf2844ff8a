// Value formatters of the hrusage, GPU, energy and hvfsio custom columns.
#include "cmd/vqshow/output/usage_columns.h"

#include <json-c/json.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/gpu/gpu_req.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/column_rules.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/hms_format.h"
#include "cmd/vqshow/output/job_list.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/output/vtg_figures.h"

namespace {

constexpr int ACTIVE_BITS = JOB_STAT_RUN | JOB_STAT_SSUSP | JOB_STAT_USUSP;
constexpr int USAGE_BITS = ACTIVE_BITS | JOB_STAT_DONE | JOB_STAT_EXIT;
constexpr std::string_view GPU_REQ_MARK = "EFFECTIVE GPU REQ";

const jobInfoRec *asJob(const void *object) {
    return static_cast<const jobInfoRec *>(object);
}

// Writes text whole, returning its length, or the size it needs.
int putWhole(char *buf, int size, const std::string &text) {
    if (buf == nullptr || size <= 0)
        return static_cast<int>(text.size()) + 1;
    if (static_cast<int>(text.size()) > size - 1) {
        buf[0] = '\0';
        return static_cast<int>(text.size()) + 1;
    }
    std::memcpy(buf, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

// Writes text cut to the buffer; the cut columns return 0.
int putCut(char *buf, int size, const std::string &text) {
    if (buf != nullptr && size > 0)
        std::snprintf(buf, size, "%s", text.c_str());
    return 0;
}

std::string printfText(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printfText(const char *fmt, ...) {
    char small[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return "";
    if (n < static_cast<int>(sizeof small))
        return std::string(small, n);
    std::string big(n + 1, '\0');
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    big.resize(n);
    return big;
}

// A memory or swap amount of a host (in the limit unit, KB when none) as the
// hrusage column shows it; the JSON form leads a column unit with a blank
// and leaves out the member name.
std::string usageAmount(std::int64_t value, int unit, bool json) {
    if (unit >= 1 && unit <= 7) {
        const double shown = convUnitValue(value, limitUnit, unit);
        return printfText(json ? " %g %c" : "%g %c", shown, unitLetter(unit));
    }
    const char *suffix = unit == 0 ? "bytes" : "";
    if (limitUnit <= 0) {
        if (value <= 1024)
            return printfText("%ld K%s", static_cast<long>(value), suffix);
        return printfText("%ld M%s", static_cast<long>(value / 1024), suffix);
    }
    float shown = 0;
    int shownUnit = limitUnit;
    normUnitInt64ToFloat(value, limitUnit, &shown, &shownUnit);
    return printfText("%g%c %s", static_cast<double>(shown), unitLetter(shownUnit), suffix);
}

// The value of the first pair of a host record with the key, or null.
const char *hostPairValue(const jRusageItem &host, const char *key) {
    for (int i = 0; host.params.entries != nullptr && i < host.params.count; ++i) {
        const PKVP &p = host.params.entries[i];
        if (p.key == nullptr || p.key[0] == '\0')
            continue;
        if (std::strcmp(p.key, key) == 0)
            return p.value;
    }
    return nullptr;
}

int slotCount(const jobInfoRec *job, const char *host) {
    return countNameInList(host, job->exHosts, job->exHosts != nullptr ? job->numExHosts : 0, 1);
}

bool hasHostUsage(const jobInfoRec *job) {
    return job->numHostRusage > 0 && job->hostRusage != nullptr;
}

int hrusageText(const jobInfoRec *job, int unit, char *buf, int size) {
    if ((job->status & ACTIVE_BITS) == 0 || !hasHostUsage(job))
        return putWhole(buf, size, "");
    std::string text;
    for (int i = 0; i < job->numHostRusage; ++i) {
        const jRusageItem &h = job->hostRusage[i];
        const char *name = h.hostName != nullptr ? h.hostName : "";
        text += printfText("HOST_NAME(%s) SLOT_NUM(%d) RU_UTIME(%ld) RU_STIME(%ld)", name,
                           slotCount(job, name), static_cast<long>(h.utime),
                           static_cast<long>(h.stime));
        text += " MEM_USAGE(" + usageAmount(h.mem, unit, false) + ")";
        text += " SWAP_USAGE(" + usageAmount(h.swap, unit, false) + ")";
        if (const char *pids = hostPairValue(h, "PIDs"))
            text += printfText(" PIDS(%s)", pids);
        text += ";";
    }
    return putWhole(buf, size, text);
}

// The job's GPU report: the first message 0 that names GPUs per host, cut
// where the requirement text starts.
bool gpuReportText(const jobInfoRec *job, std::string &report) {
    for (int i = 0; job->externalMsg != nullptr && i < job->numExternalMsg; ++i) {
        const extMsgEnt *msg = job->externalMsg[i];
        if (msg == nullptr || msg->msgId != 0 || msg->desc == nullptr ||
            std::strstr(msg->desc, ":gpus=") == nullptr)
            continue;
        report = msg->desc;
        const std::size_t cut = report.find(GPU_REQ_MARK);
        if (cut != std::string::npos)
            report.resize(cut);
        return true;
    }
    return false;
}

json_object *jsonText(std::string_view text) {
    return json_object_new_string_len(text.data(), static_cast<int>(text.size()));
}

json_object *gpuIdObject(std::string_view id, json_object *usage) {
    json_object *gpu = json_object_new_object();
    json_object_object_add(gpu, "GPU_ID", jsonText(id));
    json_object_object_add(gpu, "GPU_USAGE", usage != nullptr ? usage : json_object_new_object());
    return gpu;
}

json_object *hostObject(const char *host, json_object *resource, json_object *gpus) {
    json_object *obj = json_object_new_object();
    json_object_object_add(obj, "HOST_NAME", json_object_new_string(host));
    if (resource != nullptr)
        json_object_object_add(obj, "RESOURCE", resource);
    if (gpus != nullptr)
        json_object_object_add(obj, "GPU", gpus);
    return obj;
}

// Moves the report's entries of hosts without usage records into the array.
void addReportedHosts(json_object *hosts, std::string &report) {
    for (;;) {
        const std::size_t colon = report.find(':');
        if (report.empty() || colon == std::string::npos ||
            report.find(';', colon) == std::string::npos)
            return;
        const std::string host = report.substr(0, colon);
        json_object *gpus = json_object_new_array();
        int found = 0;
        takeHostGpuReq(host.c_str(), gpus, report, &found);
        if (!found) {
            json_object_put(gpus);
            return;
        }
        json_object_array_add(hosts, hostObject(host.c_str(), nullptr, gpus));
    }
}

json_object *hrusageJson(const jobInfoRec *job, int unit) {
    json_object *hosts = json_object_new_array();
    std::string report;
    const bool haveReport = (job->status & USAGE_BITS) != 0 && gpuReportText(job, report);

    if (haveReport && !hasHostUsage(job)) {
        addReportedHosts(hosts, report);
        return hosts;
    }
    if ((job->status & USAGE_BITS) == 0 || !hasHostUsage(job))
        return hosts;

    const bool active = (job->status & ACTIVE_BITS) != 0;
    const bool finished = (job->status & (JOB_STAT_DONE | JOB_STAT_EXIT)) != 0;
    for (int i = 0; i < job->numHostRusage; ++i) {
        const jRusageItem &h = job->hostRusage[i];
        const char *name = h.hostName != nullptr ? h.hostName : "";
        json_object *resource = json_object_new_object();
        if (active) {
            json_object_object_add(
                resource, "SLOT_NUM",
                json_object_new_string(printfText("%d", slotCount(job, name)).c_str()));
            json_object_object_add(
                resource, "RU_UTIME",
                json_object_new_string(printfText("%ld", static_cast<long>(h.utime)).c_str()));
            json_object_object_add(
                resource, "RU_STIME",
                json_object_new_string(printfText("%ld", static_cast<long>(h.stime)).c_str()));
            json_object_object_add(resource, "MEM_USAGE",
                                   json_object_new_string(usageAmount(h.mem, unit, true).c_str()));
            json_object_object_add(resource, "SWAP_USAGE",
                                   json_object_new_string(usageAmount(h.swap, unit, true).c_str()));
        }
        if (const char *pids = hostPairValue(h, "PIDs"))
            json_object_object_add(resource, "PIDS", json_object_new_string(pids));

        json_object *usageGpus = nullptr;
        if (finished) {
            if (const char *usage = hostPairValue(h, "HOST_GPU_USAGE")) {
                usageGpus = json_object_new_array();
                parseGpuUsage(usageGpus, usage);
            }
        }
        json_object *reqGpus = nullptr;
        int found = 0;
        if (haveReport) {
            if (usageGpus == nullptr) {
                reqGpus = json_object_new_array();
                takeHostGpuReq(name, reqGpus, report, &found);
            } else {
                dropHostGpuReq(name, report);
            }
        }
        if (active || usageGpus != nullptr || found) {
            json_object *gpus = usageGpus != nullptr ? usageGpus : reqGpus;
            json_object_array_add(hosts, hostObject(name, active ? resource : nullptr, gpus));
            if (!active)
                json_object_put(resource);
            if (gpus == usageGpus)
                json_object_put(reqGpus);
        } else {
            json_object_put(resource);
            json_object_put(usageGpus);
            json_object_put(reqGpus);
        }
    }
    if (haveReport)
        addReportedHosts(hosts, report);
    return hosts;
}

// The allocation when it names at least one host.
const gpuAlloc *jobGpuAlloc(const jobInfoRec *job) {
    const gpuAlloc *a = job->ext.gpuAlloc;
    return a != nullptr && a->num_hosts > 0 && a->hData != nullptr ? a : nullptr;
}

// The job's parsed GPU requirement, when it has an allocation and one.
bool jobGpuReq(const jobInfoRec *job, gpuReq *req) {
    if (jobGpuAlloc(job) == nullptr || job->submit.submitExt == nullptr)
        return false;
    const char *text = findIdValue(job->submit.submitExt, 1042);
    if (text == nullptr)
        return false;
    initGpuReq(req);
    return parseGpuReq(text, req) == 0;
}

// Calls fn with each piece of text between separators.
template <class Fn>
void forEachPiece(std::string_view text, char sep, Fn fn) {
    for (;;) {
        const std::size_t end = text.find(sep);
        if (!fn(text.substr(0, end)) || end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Fills the usage object of one GPU from its '!'-separated metrics.
void addGpuMetrics(json_object *usage, std::string_view metrics) {
    forEachPiece(metrics, '!', [&](std::string_view metric) {
        const std::size_t sep = metric.find(": ");
        if (sep == std::string_view::npos)
            return true;
        const std::string_view name = metric.substr(0, sep);
        const std::string_view value = metric.substr(sep + 2);
        const auto is = [&](std::string_view label) {
            return name.substr(0, label.size()) == label;
        };
        if (is("Total Execution Time")) {
            const std::string seconds(value.substr(0, value.find(' ')));
            char text[64];
            std::snprintf(text, sizeof text, "%s s", seconds.c_str());
            formatHMSFloat(text, std::strtod(seconds.c_str(), nullptr), displayOptions().hmsFlag);
            json_object_object_add(usage, "Total_Execution_Time", json_object_new_string(text));
        } else if (is("Energy Consumed")) {
            json_object_object_add(usage, "Energy_Consumed", jsonText(value));
        } else if (is("Max GPU Memory Used")) {
            json_object_object_add(usage, "Max_GPU_Memory_Used", jsonText(value));
        } else if (is("SM Utilization") || is("Memory Utilization")) {
            const std::size_t c1 = value.find(',');
            const std::size_t c2 = c1 == std::string_view::npos ? c1 : value.find(',', c1 + 1);
            if (c2 == std::string_view::npos)
                return false;
            std::string shares;
            forEachPiece(value, ',', [&](std::string_view part) {
                if (!shares.empty())
                    shares += ',';
                shares.append(part).push_back('%');
                return true;
            });
            json_object_object_add(usage, is("SM") ? "SM_Utilization" : "Memory_Utilization",
                                   jsonText(shares));
        }
        return true;
    });
}

// Shared scan of takeHostGpuReq and dropHostGpuReq: removes the host's
// entry from detail and returns it, or returns nothing (found false).
bool cutHostEntry(const char *host, std::string &detail, std::string &entry) {
    std::string kept;
    std::size_t pos = 0;
    while (pos < detail.size()) {
        std::size_t end = detail.find(';', pos);
        const std::size_t next = end == std::string::npos ? detail.size() : end + 1;
        if (end == std::string::npos)
            end = detail.size();
        const std::string piece = detail.substr(pos, end - pos);
        const std::size_t colon = piece.find(':');
        if (colon == std::string::npos)
            break;  // a broken entry ends the report
        if (equalHostName_(piece.substr(0, colon).c_str(), host)) {
            entry = piece;
            detail = kept + detail.substr(next);
            return true;
        }
        kept += piece + ";";
        pos = next;
    }
    detail = kept;
    return false;
}

}  // namespace

void parseGpuUsage(json_object *array, const char *usage) {
    if (array == nullptr || usage == nullptr)
        return;
    const std::string_view text(usage);
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        forEachPiece(text.substr(0, dash), ',', [&](std::string_view id) {
            if (!id.empty())
                json_object_array_add(array, gpuIdObject(id, nullptr));
            return true;
        });
        return;
    }
    forEachPiece(text, ';', [&](std::string_view entry) {
        if (entry.empty())
            return true;
        const std::size_t hash = entry.find('#');
        if (hash == std::string_view::npos)
            return false;
        const std::string_view label = entry.substr(0, hash);
        const std::size_t colon = label.find(':');
        if (colon == std::string_view::npos)
            return false;
        json_object *usageObj = json_object_new_object();
        addGpuMetrics(usageObj, entry.substr(hash + 1));
        json_object_array_add(array, gpuIdObject(trimBlanks(label.substr(colon + 1)), usageObj));
        return true;
    });
}

void takeHostGpuReq(const char *host, json_object *array, std::string &detail, int *found) {
    if (host == nullptr)
        return;
    std::string entry;
    if (!cutHostEntry(host, detail, entry))
        return;
    constexpr std::string_view mark = ":gpus=";
    const std::size_t at = entry.find(mark);
    if (at != std::string::npos && array != nullptr) {
        forEachPiece(std::string_view(entry).substr(at + mark.size()), ',',
                     [&](std::string_view id) {
                         if (!id.empty())
                             json_object_array_add(array, gpuIdObject(id, nullptr));
                         return true;
                     });
    }
    if (found != nullptr)
        *found = 1;
}

void dropHostGpuReq(const char *host, std::string &detail) {
    std::string entry;
    if (host != nullptr)
        cutHostEntry(host, detail, entry);
}

int fmtHrusage(const void *object, const flexOutputColumn *column, char *buf, int size) {
    const jobInfoRec *job = asJob(object);
    if (displayOptions().jsonMode != MODE_JSON)
        return hrusageText(job, columnUnit(column), buf, size);
    // The record builder takes the array over; one nobody took is dropped.
    if (printerState().flexRows.hrusageArray != nullptr)
        json_object_put(printerState().flexRows.hrusageArray);
    printerState().flexRows.hrusageArray = hrusageJson(job, columnUnit(column));
    return putWhole(buf, size, "");
}

int fmtJExclusive(const void *object, const flexOutputColumn *, char *buf, int size) {
    gpuReq req;
    if (!jobGpuReq(asJob(object), &req))
        return putWhole(buf, size, "");
    return putWhole(buf, size, req.j_exclusive == 1 ? "yes" : "no");
}

int fmtGpuMode(const void *object, const flexOutputColumn *, char *buf, int size) {
    gpuReq req;
    if (!jobGpuReq(asJob(object), &req))
        return putWhole(buf, size, "");
    return putWhole(buf, size, req.mode == 3 ? "exclusive_process" : "shared");
}

int fmtGpuNum(const void *object, const flexOutputColumn *, char *buf, int size) {
    const gpuAlloc *a = jobGpuAlloc(asJob(object));
    if (a == nullptr || a->hData[0].tdata == nullptr || a->hData[0].num_task <= 0 ||
        a->hData[0].tdata[0].gdata == nullptr)
        return putWhole(buf, size, "");
    long sum = 0;
    for (int h = 0; h < a->num_hosts; ++h) sum += a->hData[h].ngpus;
    return putWhole(buf, size, sum == 0 ? "" : printfText("%ld", sum));
}

int fmtGpuAlloc(const void *object, const flexOutputColumn *, char *buf, int size) {
    const gpuAlloc *a = jobGpuAlloc(asJob(object));
    if (a == nullptr)
        return putWhole(buf, size, "");
    std::string text;
    for (int h = 0; h < a->num_hosts; ++h) {
        const gpuJobHostData &host = a->hData[h];
        if (h > 0)
            text += ';';
        text += host.hostname != nullptr ? host.hostname : "";
        text += ':';
        bool first = true;
        const auto item = [&](const std::string &s) {
            if (!first)
                text += ',';
            text += s;
            first = false;
        };
        for (int t = 0; host.tdata != nullptr && t < host.num_task; ++t) {
            const gpuJobTaskData &task = host.tdata[t];
            for (int g = 0; g < task.ngpus; ++g) {
                if (task.gdata == nullptr || task.gdata[g] == nullptr)
                    return putWhole(buf, size, "");
                item(printfText("%d", task.gdata[g]->id));
            }
            for (int m = 0; task.migs != nullptr && m < task.numMigs; ++m) {
                const gpuMigAlloc &mig = task.migs[m];
                item(printfText("%d:%d/%d", mig.gpuId, mig.giIdSize & 0xff, mig.ciIdSize & 0xff));
            }
        }
    }
    return putWhole(buf, size, text);
}

int fmtEnergy(const void *, const flexOutputColumn *, char *buf, int size) {
    if (currentJobEnergy == nullptr)
        return putCut(buf, size, "");
    return putCut(buf, size, printfText("%.2lf Joule", currentJobEnergy->total_energy));
}

int fmtHvfsio(const void *, const flexOutputColumn *, char *buf, int size) {
    const jobIOInfo *io = currentJobIO;
    if (io == nullptr || io->numPools <= 0 || io->pools == nullptr)
        return putCut(buf, size, "");
    std::string text;
    for (int i = 0; i < io->numPools; ++i) {
        const jobIOPool &p = io->pools[i];
        text += printfText(
            "POOL(%s) READ_BYTES(%.2lf) WRITE_BYTES(%.2lf) READ_OPS(%.2lf) WRITE_OPS(%.2lf) "
            "READ_BPS(%.2lf) WRITE_BPS(%.2lf) READ_TIME_PO(%.6lf) WRITE_TIME_PO(%.6lf);",
            p.storage_pool != nullptr ? p.storage_pool : "", p.total_read_bytes,
            p.total_write_bytes, p.last_read_iops, p.last_write_iops, p.last_read_bps,
            p.last_write_bps, p.last_read_tpo, p.last_write_tpo);
    }
    return putCut(buf, size, text);
}
