// The resource limits with the runtime estimate, the task binding table and
// the user's host file of the long job display.
#include "cmd/vqshow/output/estimate_lines.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/job_pieces_xdr.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/load_limits.h"
#include "cmd/vqshow/output/long_format.h"

namespace {

// Where the runtime estimate came from.
struct estimateSourceRow {
    // Compared with the job's estRunTimeHow.
    int source;
    const char *text;
};
const estimateSourceRow estimateSources[] = {
    {1, "based on user-provided runtime estimation."},
    {2, "based on application profile configuration."},
    {3, "based on queue configuration."},
    {4, "based on cluster wide configuration."},
};

const char *estimateSourceText(int source) {
    for (const estimateSourceRow &row : estimateSources)
        if (row.source == source)
            return row.text;
    // An unlisted source gives null, and the caller then leaves the phrase out.
    return nullptr;
}

// Binding types and levels of an affinity row.
struct bindWordRow {
    int code;
    const char *word;
};
// One table serves the TYPE, LEVEL and EXCL columns. The longest word, "socket", just fills their
// six-character width, so a longer one would push the rest of the row to the right.
const bindWordRow bindWords[] = {{2, "numa"}, {3, "socket"}, {4, "core"}, {5, "thread"}};

const char *bindWord(int code) {
    for (const bindWordRow &row : bindWords)
        if (row.code == code)
            return row.word;
    // Unlisted codes show a dash, so the column is never blank.
    return "-";
}

const char *memPolicyWord(int policy) {
    return policy == 1 ? "local" : policy == 2 ? "pref" : "-";
}

// The per-task memory bound (MB): in the limit unit when one is set, scaled
// down while it is 1024 or more, else in MB.
std::string memBoundText(float mb) {
    // Without a limit unit the figure stays in MB: 512 is written as "512.0MB".
    if (limitUnit > 0) {
        static const char letters[] = " KMGTPEZ";
        const float inUnit = static_cast<float>(unitScale_(mb, UNIT_MB, limitUnit));
        // Value and unit change together in the scaling call, so the letter has to be taken from
        // the unit after it, not from limitUnit.
        float value = inUnit;
        int unit = limitUnit;
        normUnitFloatRaw(inUnit, limitUnit, &value, &unit);
        // The index is checked before the eight-character letter list is read. Index 0 is a blank,
        // index 3 is G; an index outside 0 to 7 also gives a blank.
        const char letter = unit >= 0 && unit <= 7 ? letters[unit] : ' ';
        return textPrintf("%-3.1f%cB", static_cast<double>(value), letter);
    }
    return textPrintf("%-3.1fMB", static_cast<double>(mb));
}

// The IDs text split at its commas.
std::vector<std::string> splitIds(const char *ids) {
    // The result has at least one piece, even for an empty text, which is what lets the table
    // printer use ids[0] unchecked. "0,1,2" gives three pieces, and "4," gives "4" and an empty
    // one.
    std::vector<std::string> pieces;
    const char *p = ids;
    for (;;) {
        const char *comma = mbStrChr(p, ',');
        if (comma == nullptr) {
            pieces.emplace_back(p);
            break;
        }
        pieces.emplace_back(p, static_cast<std::size_t>(comma - p));
        p = comma + 1;
    }
    return pieces;
}

// The host name as the table shows it.
std::string affinityHostName(const char *name, int keepCluster, int noCut) {
    std::string shown = name != nullptr ? name : "";
    // Cuts from the first '@' on, so "hostA@east" is shown as "hostA".
    if (!keepCluster) {
        const char *at = mbStrChr(shown.c_str(), '@');
        if (at != nullptr)
            shown.resize(static_cast<std::size_t>(at - shown.c_str()));
    }
    // 19 is the width of the HOST column. With noCut a longer name is printed whole and shifts the
    // rest of its row to the right.
    if (!noCut && shown.size() > 19)
        shown.resize(19);
    return shown;
}

}  // namespace

void prtRuntimeEstimate(const jobInfoRec *job, const char *hostText, float cpuFactor, int flags) {
    const submitJobReq &s = job->submit;
    // Has to come before the limits block, which receives the flag; flags is a by-value copy, so
    // the caller's word does not change.
    if (isHardMemLimit(s.submitExt) == 1)
        flags |= RT_EST_HARD_MEMLIMIT;
    prtLimitsBlock(s.rLimits, s.rLimits64, hostText, cpuFactor, nullptr, nullptr, flags);
    // A negative estimate means there is none, and only the limits are printed; an estimate of 0
    // still gets its line.
    if (s.runtimeEstimation < 0)
        return;
    prtLine(" ESTIMATED_RUNTIME:\n");
    // Any one of the three flags is enough to withhold the host text from the estimate line.
    const bool absolute =
        (flags & (RT_EST_ABS_RUNLIMIT | RT_EST_NO_NORM_8 | RT_EST_NO_NORM_80)) != 0;
    prtLimitInMinutes(s.runtimeEstimation, absolute ? nullptr : hostText, cpuFactor);
    // Follows the value on the same line; the line is ended below whether or not a source is
    // known.
    if (const char *source = estimateSourceText(job->ext.estRunTimeHow))
        prtLinef(" %s", source);
    prtLine("\n");
}

void prtAffinityHosts(const namedFloatList *hosts, int count, int indent, int keepCluster,
                      int noCut) {
    if (count <= 0 || hosts == nullptr)
        return;
    const char *lead = indent ? " " : "";
    static const char *const titles[] = {
        "AFFINITY:",
        "                    CPU BINDING                          MEMORY BINDING",
        "                    ------------------------             --------------------",
        "HOST                TYPE   LEVEL  EXCL   IDS             POL   NUMA SIZE",
    };
    prtLine("\n");
    for (const char *title : titles) {
        prtLinef("%s%s", lead, title);
        prtLine("\n");
    }
    for (int h = 0; h < count; h++) {
        const namedFloatList &host = hosts[h];
        // Skipped only when name and array are both missing. A host with a name but no array gets
        // this far and prints no rows, because the task loop tests the array.
        if (host.name == nullptr && host.array == nullptr)
            continue;
        const std::string name = affinityHostName(host.name, keepCluster, noCut);
        for (int t = 0; t < host.count && host.array != nullptr; t++) {
            const namedFloatListEnt &task = host.array[t];
            // A task without an ID text gets no row at all, not a row of dashes.
            if (task.text == nullptr || task.text[0] == '\0')
                continue;
            const std::vector<std::string> ids = splitIds(task.text);
            std::string row = textPrintf("%s%-19s ", lead, name.c_str());
            row += textPrintf("%-6s ", bindWord(task.number));
            row += textPrintf("%-6s ", bindWord(task.bindLevel));
            // The first ID shares the row with the binding words; any further ones go on rows of
            // their own below.
            row += textPrintf("%-6s %-14s  ", bindWord(task.exclusive), ids[0].c_str());
            row += textPrintf("%-5s ", memPolicyWord(task.memPolicy));
            // Node -1 stands for no node. Both forms fill the same five characters, so SIZE stays
            // in its column.
            row +=
                task.numaNode != -1 ? textPrintf("%-4d ", task.numaNode) : textPrintf("%-4s ", "-");
            // The size comes from the host entry, so all task rows of one host show the same
            // bound. It depends on the policy code alone: an unlisted nonzero code shows "-" under
            // POL but still prints a size.
            row += task.memPolicy != 0 ? memBoundText(host.value) : "-";
            prtLine(row);
            prtLine("\n");
            // The blank fields repeat the widths of the first row (20 + 7 + 7 + 7 = 41
            // characters), which puts each further ID under the first. "0,1,2" therefore takes one
            // full row and two short ones.
            for (std::size_t i = 1; i < ids.size(); i++) {
                prtLinef("%s%-19s %-6s %-6s %-6s %-14s", lead, "", "", "", "", ids[i].c_str());
                prtLine("\n");
            }
        }
    }
}

void prtAffinityAlloc(const jobInfoRec *job, int indent, int keepCluster, int noCut) {
    prtAffinityHosts(job->affinityAlloc, job->numAffinityHosts, indent, keepCluster, noCut);
}

void prtUserHostFile(const jobInfoRec *job, int indent) {
    const allocHostInfo *file = job->allocHostInfo;
    // Without a host file not even the title is printed.
    if (file == nullptr || file->count <= 0)
        return;
    const char *lead = indent ? " " : "";
    prtLine("\n");
    prtLinef("%s%s", lead, "USER-SPECIFIED HOST FILE:");
    prtLine("\n");
    prtLine(
        textPrintf("%s%s", lead,
                   isHpcAllocationEnabled()
                       ? "HOST                                                             TASKS"
                       : "HOST                                                             SLOTS"));
    prtLine("\n");
    // With a count but no host array, the title and heading appear without rows.
    for (int i = 0; i < file->count && file->allocHosts != nullptr; i++) {
        if (file->allocHosts[i] == nullptr)
            continue;
        // A missing slot array shows 0 for every host instead of dropping the rows.
        const int slots = file->numSlots != nullptr ? file->numSlots[i] : 0;
        // The format both pads and cuts the name to 64 characters, so a long name cannot move the
        // number out of its column.
        prtLinef("%s%-64.64s %-6d ", lead, file->allocHosts[i], slots);
        prtLine("\n");
    }
}
