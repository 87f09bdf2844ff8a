// The -sum slot summary table and the -psum pending-reason summary of
// vqshow.
#include "cmd/vqshow/output/summaries.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/hxd_exchange.h"
#include "batchlib/client/job_summary.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/output_buffer.h"

namespace {

// Replaces every occurrence of from by to (of the same length) in line.
void replaceAll(std::string &line, const char *from, const char *to) {
    const size_t n = std::strlen(from);
    for (size_t at = line.find(from); at != std::string::npos; at = line.find(from, at + n))
        line.replace(at, n, to);
}

// Cuts a reason text at its first line end or ';' and trims its blanks.
void trimReason(char *text) {
    if (text == nullptr)
        return;
    text[std::strcspn(text, "\n;")] = '\0';
    size_t len = std::strlen(text);
    while (len > 0 && std::isspace(static_cast<unsigned char>(text[len - 1]))) text[--len] = '\0';
    size_t start = 0;
    while (start < len && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    if (start > 0)
        std::memmove(text, text + start, len - start + 1);
}

// Lists the entries whose count is above 0 with the singular or plural word.
void listReasons(const pendReasonSummaryEnt *list, int count, bool byOccurrence, const char *one,
                 const char *many) {
    if (list == nullptr)
        return;
    for (int i = 0; i < count; ++i) {
        const long n = byOccurrence ? list[i].occurrence : list[i].pendjobsnum;
        if (n <= 0)
            continue;
        outPrintf(n == 1 ? one : many, list[i].reasonmsg != nullptr ? list[i].reasonmsg : "", n);
    }
}

}  // namespace

void prtJobSumTable(const jobSlotSummary *sum) {
    if (sum == nullptr)
        return;
    const char *prov = batchParams[BT_ZJQ_VYQ_DISP_PROVISION_TIME].value;
    const bool showProv = prov != nullptr && strcasecmp(prov, "y") == 0;
    if (!displayOptions().noHeaderFlag)
        outPrintf("%-10s %-10s %-10s %-10s %-10s %-10s %-10s\n", "RUN", "SSUSP", "USUSP", "UNKNOWN",
                  "PEND", "FWD_PEND", showProv ? "PROV" : "PSUSP");
    char row[256];
    std::snprintf(row, sizeof row, "%-10d %-10d %-10d %-10d %-10d %-10d %-10d\n", sum->run,
                  sum->ssusp, sum->ususp, sum->unknown, sum->pend, sum->fwdpend,
                  showProv ? sum->prov : sum->psusp);
    std::string line(row);
    // Same lengths as the numbers they replace, so the columns stay aligned.
    replaceAll(line, "-1", "- ");
    replaceAll(line, "2147483647", "INFINITE  ");
    outPuts(line.c_str());
}

void prtPendReasonSummary(pendReasonSummary *sum, int level, const char *hostList) {
    if (sum == nullptr)
        return;
    char timeText[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr)
        std::strftime(timeText, sizeof timeText, "%c", &local);

    const char *cluster = hostList;
    if (qwz_isknowncluster(hostList) == 0) {
        cluster = qwz_getclustername();
    }
    if (cluster == nullptr)
        cluster = "";

    long total = 0;
    for (int i = 0; sum->mainreasons != nullptr && i < sum->nMainreasons; ++i) {
        trimReason(sum->mainreasons[i].reasonmsg);
        total += sum->mainreasons[i].pendjobsnum;
    }
    for (int i = 0; sum->hostreasons != nullptr && i < sum->nHostreasons; ++i)
        trimReason(sum->hostreasons[i].reasonmsg);

    outPrintf("Pending reason summary: published %s\n", timeText);
    outPrintf("Summarizing %ld pending jobs in cluster (%s): \n", total, cluster);
    listReasons(sum->mainreasons, sum->nMainreasons, false, "  %-64s %-ld job\n",
                "  %-64s %-ld jobs\n");

    const char *oneOcc = "  %-64s %-ld occurrence\n";
    const char *manyOcc = "  %-64s %-ld occurrences\n";
    if (sum->nHostreasons > 0) {
        outPrintf("\nIndividual host based reasons:\n");
        if (level != 2 && level != 3)
            listReasons(sum->hostreasons, sum->nHostreasons, true, oneOcc, manyOcc);
    }
    if ((level == 2 || level == 3) && sum->nCandidaterns > 0) {
        outPrintf(" Candidate host pending reasons:\n");
        listReasons(sum->candidaterns, sum->nCandidaterns, true, oneOcc, manyOcc);
    }
    if (level == 3 && sum->nNoncandidaterns > 0) {
        outPrintf("\n Non-candidate host pending reasons:\n");
        listReasons(sum->noncandidaterns, sum->nNoncandidaterns, true, oneOcc, manyOcc);
    }
}
