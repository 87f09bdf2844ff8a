// The GPU sections of the long job display: the GPU_ALLOCATION table, the
// GPU REQUIREMENT DETAILS section and the per-GPU usage lines.
#include "cmd/vqshow/output/gpu_sections.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/str_util.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/gpu_alloc.h"
#include "batchlib/records/id_lists.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "winlib/qwz_errno.h"

namespace {

// Prints the GPU part of a job's long display: an allocation table, per-GPU usage lines and the
// requirement details. The table code walks hosts, then tasks, then each task's gdata and migs
// lists, and sends both kinds of row through printGpuRow. Link cells come from gpuNvlinkText,
// which hands out a static text that has to be printed before the next call. The usage and
// requirement functions share no state with the table and parse plain texts, the usage one adding
// energy figures to a total the caller owns.
constexpr char GPU_SECTIONS_UNIT_LETTERS[] = " KMGTPEZ";

// A GPU memory amount: in the limit unit when one is configured, else MB,
// shown in the largest fitting unit as "%g%c".
std::string gpuMemText(int value) {
    int unit = limitUnit > 0 ? limitUnit : UNIT_MB;
    float shown = 0;
    int shownUnit = unit;
    normUnitIntToFloat(value, unit, &shown, &shownUnit);
    char text[64];
    // The unit number is an index into the letters, 0 giving a blank, 1 K, 2 M and 3 G. The range
    // test keeps a unit outside 0 to 7 from reading past the array.
    const char letter =
        shownUnit >= 0 && shownUnit <= 7 ? GPU_SECTIONS_UNIT_LETTERS[shownUnit] : ' ';
    // %g drops trailing zeros, so 1.5 in unit 3 shows as "1.5G" and 16.0 as "16G".
    std::snprintf(text, sizeof text, "%g%c", static_cast<double>(shown), letter);
    return text;
}

const char *orDash(const char *text) {
    return text != nullptr ? text : "-";
}

// One table row.  MODEL, MTOTAL, FACTOR and SOCKET come from the static
// data, or stand for a GPU without it.
void printGpuRow(const char *host, int task, int gpuId, const char *giText, const char *ciText,
                 const gpuBasicData *bdata, const std::string &mrsv, const char *nvlink) {
    // Without static data the row still shows a formatted 0 here and "0.0" as factor, while the
    // text cells become "-".
    const std::string mtotal = gpuMemText(bdata != nullptr ? bdata->mtotal : 0);
    char factor[32];
    std::snprintf(factor, sizeof factor, "%d.%d", bdata != nullptr ? bdata->major_factor : 0,
                  bdata != nullptr ? bdata->minor_factor : 0);
    // The widths repeat those of the columns table in prtGPUAllocation, so change both together.
    // The precisions cut long texts to keep later columns in place; the two integer cells have
    // none and can push the row to the right.
    outPrintf(
        " %-16.16s %-4d %-7d %-13.13s %-13.13s %-12.12s %-7.7s %-6.6s %-7.7s %-6.6s "
        "%-32.32s\n",
        host, task, gpuId, giText, ciText, bdata != nullptr ? orDash(bdata->model) : "-",
        mtotal.c_str(), factor, mrsv.c_str(), bdata != nullptr ? orDash(bdata->socketid) : "-",
        nvlink);
}

// Accepts a null GPU, so callers can pass list entries unchecked. A true result means that bdata
// and mask may be dereferenced and that at least one mask segment exists.
bool hasLinkMask(const gpuData *gpu) {
    const gpuBasicData *b = gpu != nullptr ? gpu->bdata : nullptr;
    return b != nullptr && b->nvbits.ngpus > 0 && b->nvbits.num_seg > 0 &&
           b->nvbits.mask != nullptr;
}

}  // namespace

const char *gpuNvlinkText(const gpuData *gpu, const gpuJobHostData *host) {
    // Grows with the host's GPU count: two characters per linked GPU.
    static std::string text;
    if (gpu == nullptr || host == nullptr)
        return "-";

    // The host's GPUs that carry link masks, one per id (the first kept).
    hTab table{};
    h_initTab(&table, 2 * host->ngpus);
    for (int t = 0; host->tdata != nullptr && t < host->num_task; ++t) {
        const gpuJobTaskData &task = host->tdata[t];
        for (int g = 0; task.gdata != nullptr && g < task.ngpus; ++g) {
            gpuData *other = task.gdata[g];
            if (!hasLinkMask(other))
                continue;
            // Sixteen bytes hold any 32-bit id: "-2147483648" takes 11 characters and the
            // terminator.
            char key[16];
            std::snprintf(key, sizeof key, "%d", other->id);
            int isNew = 0;
            hEnt *ent = h_addEnt_(&table, key, &isNew);
            // Only a new entry receives the pointer, so a GPU listed under several tasks gives one
            // mark. The pointer is borrowed from the host's records, which is why the table is
            // released without its data.
            if (ent != nullptr && isNew)
                ent->data = other;
        }
    }
    if (h_tabEmpty_(&table)) {
        h_releaseTabKeepData_(&table);
        return "-";
    }

    // Stays null when the row's GPU has no mask of its own; the other GPUs are then marked N.
    const nvlink *own = hasLinkMask(gpu) ? &gpu->bdata->nvbits : nullptr;
    text.clear();
    hWalk walk{};
    // The marks come out in the table's walk order, which this code does not sort by id.
    for (hEnt *ent = h_iterFirst_(&table, &walk); ent != nullptr; ent = h_iterNext_(&walk)) {
        const int id = static_cast<const gpuData *>(ent->data)->id;
        char mark = 'N';
        // GPUs are matched by id, not by address, since the table may hold another record of the
        // same GPU. Each mask segment covers 32 ids: id 37 is bit 5 of segment 1. The segment
        // check comes before the read, and the cast to unsigned makes bit 31 shift down without
        // sign extension.
        if (id == gpu->id)
            mark = '-';
        else if (own != nullptr && id >= 0 && id / 32 < own->num_seg &&
                 (static_cast<unsigned>(own->mask[id / 32]) >> (id % 32) & 1u) != 0)
            mark = 'Y';
        if (!text.empty())
            text += '/';
        text += mark;
    }
    h_releaseTabKeepData_(&table);
    return text.c_str();
}

void prtGPUAllocation(const jobInfoRec *job, int leadingBlank) {
    const gpuAlloc *alloc = job != nullptr ? job->ext.gpuAlloc : nullptr;
    if (alloc == nullptr || alloc->num_hosts <= 0 || alloc->hData == nullptr)
        return;

    prtLine(leadingBlank == 1 ? "\n GPU_ALLOCATION:\n" : "\nGPU_ALLOCATION:\n");
    static const struct {
        const char *name;
        int width;
    } columns[] = {{"HOST", 16},       {"TASK", 4},   {"GPU_ID", 7},      {"GI_ID/SIZE", 13},
                   {"CI_ID/SIZE", 13}, {"MODEL", 12}, {"MTOTAL", 7},      {"FACTOR", 6},
                   {"MRSV", 7},        {"SOCKET", 6}, {"NVLINK/XGMI", 32}};
    outPrintf(" ");
    for (const auto &c : columns) prtAlignedField(c.width, c.name, 0);
    outPrintf("\n");

    for (int h = 0; h < alloc->num_hosts; ++h) {
        const gpuJobHostData &host = alloc->hData[h];
        const char *hostName = orDash(host.hostname);
        for (int t = 0; host.tdata != nullptr && t < host.num_task; ++t) {
            const gpuJobTaskData &task = host.tdata[t];
            // A reservation the task states applies to all of its rows.
            char *rsvText = nullptr;
            // rsvText starts as null and is tested afterwards, so a task without the key falls
            // back to the host's or the entry's own amount.
            if (task.kvs != nullptr && task.numkvs > 0)
                findKeyValue(task.kvs, task.numkvs, "GPU_MEM_RSV", &rsvText);
            const bool taskRsv = rsvText != nullptr;
            const std::string taskMrsv = taskRsv ? gpuMemText(std::atoi(rsvText)) : "";

            // Counts printed rows rather than list positions, so a null entry ahead of the first
            // GPU does not use up the row that carries the host name.
            int row = 0;
            for (int g = 0; task.gdata != nullptr && g < task.ngpus; ++g) {
                const gpuData *gpu = task.gdata[g];
                if (gpu == nullptr)
                    continue;
                // The host name goes on the first row of the host's first task; later rows get a
                // blank, which keeps the column filled.
                const char *shownHost = row++ == 0 && t == 0 ? hostName : " ";
                printGpuRow(shownHost, task.taskid, gpu->id, "-", "-", gpu->bdata,
                            taskRsv ? taskMrsv : gpuMemText(host.memrsv),
                            gpuNvlinkText(gpu, &host));
            }
            // The count restarts, so the first migs row of task 0 carries the host name again even
            // after gdata rows.
            row = 0;
            for (int m = 0; task.migs != nullptr && m < task.numMigs; ++m) {
                const gpuMigAlloc &mig = task.migs[m];
                char gi[32], ci[32];
                // Two numbers are packed into one integer, the upper one in multiples of 256: 769
                // is 3 * 256 + 1 and shows as "3/1".
                std::snprintf(gi, sizeof gi, "%d/%d", mig.giIdSize / 256, mig.giIdSize % 256);
                std::snprintf(ci, sizeof ci, "%d/%d", mig.ciIdSize / 256, mig.ciIdSize % 256);
                const char *shownHost = row++ == 0 && t == 0 ? hostName : " ";
                printGpuRow(shownHost, task.taskid, mig.gpuId, gi, ci, mig.bdata,
                            taskRsv ? taskMrsv : gpuMemText(mig.migMem), "-");
            }
        }
    }
}

namespace {

// Splits text at sep, handing each non-empty piece to fn.
template <class Fn>
void forEachPiece(std::string_view text, char sep, Fn fn) {
    // Empty pieces are skipped, so "a,,b" gives "a" and "b". The pieces are views into the
    // caller's text and carry no terminator of their own.
    while (!text.empty()) {
        const std::size_t end = text.find(sep);
        const std::string_view piece = text.substr(0, end);
        if (!piece.empty())
            fn(piece);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

void prtJobGPUUsage(const char *indent, const char *usage, double *energyTotal) {
    if (indent == nullptr || usage == nullptr || energyTotal == nullptr)
        return;
    // Unformatted output drops the indentation and the empty lines, and ends each piece with "; "
    // instead of a newline.
    const bool uf = displayOptions().unformattedFlag != 0;
    const std::string gpuPrefix = uf ? "" : std::string(indent) + "    ";
    const std::string figPrefix = uf ? "" : gpuPrefix + "    ";
    const std::string lineEnd = uf ? std::string(";") + " " : "\n";
    const auto line = [&](const std::string &prefix, std::string_view text) {
        prtLine((prefix + std::string(text) + lineEnd).c_str());
    };

    const std::string_view text(usage);
    // A dash anywhere in the text selects this form: "0,1-" lists GPUs 0 and 1 with "-" for each
    // figure. What follows the dash is not read, and the energy total stays unchanged.
    const std::size_t dash = text.find('-');
    if (dash != std::string_view::npos) {
        // GPUs for which no figures were collected.
        static const char *const figures[] = {"Total Execution Time: -", "Energy Consumed: -",
                                              "SM Utilization (%): -", "Memory Utilization (%): -",
                                              "Max GPU Memory Used: -"};
        forEachPiece(text.substr(0, dash), ',', [&](std::string_view id) {
            line(gpuPrefix, "GPU ID: " + std::string(id));
            for (const char *f : figures) line(figPrefix, f);
            if (!uf)
                prtLine("\n");
        });
        return;
    }

    constexpr std::string_view energyLabel = "Energy Consumed: ";
    // Items are separated by ';'. Within an item the part before '#' is the GPU's title line and
    // the part after it holds the figures, separated by '!'.
    forEachPiece(text, ';', [&](std::string_view item) {
        const std::size_t hash = item.find('#');
        line(gpuPrefix, item.substr(0, hash));
        if (hash != std::string_view::npos) {
            forEachPiece(item.substr(hash + 1), '!', [&](std::string_view figure) {
                line(figPrefix, figure);
                // The length test ensures that something follows the 17-character label before it
                // is cut off. The copy gives atof a terminated string, and atof stops at the first
                // character that is not part of a number, so "Energy Consumed: 1234 J" adds 1234.
                if (figure.size() > energyLabel.size() && figure.substr(0, 6) == "Energy")
                    *energyTotal +=
                        std::atof(std::string(figure.substr(energyLabel.size())).c_str());
            });
        }
        if (!uf)
            prtLine("\n");
    });
    if (!uf)
        prtLine("\n");
}

void prtGPUReq(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    const char *combined = findIdValue(job->submit.submitExt, 1043);
    const char *effectiveExt = findIdValue(job->submit.submitExt, 1042);
    if (combined == nullptr && effectiveExt == nullptr)
        return;
    // At least one of the two texts exists here, so combined cannot be null from this point on.
    if (combined == nullptr)
        combined = effectiveExt;

    std::string effective = effectiveExt != nullptr ? effectiveExt : "";
    bool haveEffective = effectiveExt != nullptr;
    if (!haveEffective) {
        // The master also posts the effective requirement as a job message.
        constexpr std::string_view label = "EFFECTIVE GPU REQ: ";
        for (int i = 0; job->externalMsg != nullptr && i < job->numExternalMsg; ++i) {
            const extMsgEnt *msg = job->externalMsg[i];
            if (msg == nullptr || msg->desc == nullptr ||
                std::strstr(msg->desc, "EFFECTIVE GPU REQ") == nullptr)
                continue;
            // The label with its colon and blank must be present to yield a value: "EFFECTIVE GPU
            // REQ: num=1;" gives "num=1".
            if (const char *at = std::strstr(msg->desc, label.data())) {
                effective = at + label.size();
                // The message ends its requirement with the entry separator.
                if (!effective.empty() && effective.back() == ';')
                    effective.pop_back();
                haveEffective = true;
            }
            // The first message that mentions the phrase ends the search, whether or not a value
            // was taken from it.
            break;
        }
    }

    // The buffer is sized by the longer text because the same storage is reused for each line; the
    // extra 512 bytes cover the title, labels and punctuation.
    const std::size_t longest = std::max(std::strlen(combined), effective.size());
    char *buf = static_cast<char *>(std::malloc(longest + 512));
    if (buf == nullptr) {
        qwzerrno = QWZE_MALLOC;
        printLibError("prtGPUReq");
        return;
    }
    const std::size_t size = longest + 512;
    std::snprintf(buf, size, "\n %s:\n", "GPU REQUIREMENT DETAILS");
    prtLine(buf);
    std::snprintf(buf, size, " %s: %s\n", "Combined", combined);
    prtLine(buf);
    std::snprintf(buf, size, " %s: %s\n", "Effective", haveEffective ? effective.c_str() : "-");
    prtLine(buf);
    std::free(buf);
}
