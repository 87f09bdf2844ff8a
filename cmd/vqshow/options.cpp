// The option parser of vqshow and the product banner.
#include "cmd/vqshow/options.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/cluster/cluster_info.h"
#include "baselib/cluster/host_info.h"
#include "baselib/conf/base_params.h"
#include "baselib/runtime/profiler.h"
#include "baselib/runtime/units.h"
#include "batchlib/transport/daemon_ports.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/admin_check.h"
#include "cmd/vqshow/cmd_help.h"
#include "cmd/vqshow/job_args.h"
#include "cmd/vqshow/job_visibility.h"
#include "cmd/vqshow/option_match.h"
#include "cmd/vqshow/track_eligible_pend.h"
#include "winlib/getopt.h"
#include "winlib/identity.h"

namespace {

const char kBanner[] =
    "ZQV 10.1.0.0 build 1, Dec 15 2026\n"
    "Copyright ZQV Project 2026. All rights reserved.\n"
    "binary type: linux-x86_64\n";
const char kLegacyBanner[] =
    "Tarnwell ZQV 10.1.0.0 build 1, Dec 15 2026\n"
    "Copyright ZQV Project 2026. All rights reserved.\n"
    "binary type: linux-x86_64\n";

const char kHelpHint[] = "-h[elp] [all] [description] [category_name ...] [-option_name ...]";

char allUsers[] = "all";

const char *cmd = "";  // the command's first word, for messages
const char *envMarker = nullptr;
const char *scriptMarker = nullptr;
const char *psumMarker = nullptr;
// The name of the last option processed that conflicts with -o, or null.
const char *oConflictMarker = nullptr;

// Markers an option sets to its own name.
enum : unsigned { ME = 1, MS = 2, MO = 4, MP = 8 };

void mark(const char *name, unsigned markers) {
    if (markers & ME)
        envMarker = name;
    if (markers & MS)
        scriptMarker = name;
    if (markers & MO)
        oConflictMarker = name;
    if (markers & MP)
        psumMarker = name;
}

[[noreturn]] void usage() {
    usageExit(cmd);
}

[[noreturn]] void failWith(const char *fmt) {
    std::fprintf(stderr, fmt, cmd);
    std::exit(255);
}

[[noreturn]] void usageWith(const char *fmt) {
    std::fprintf(stderr, fmt, cmd);
    usage();
}

// With the job summary chosen, options that change the job list conflict.
void sumCheck(const RunOptions &o, const char *name) {
    if (o.display.displayMode != DISP_SUMMARY)
        return;
    std::fprintf(stderr, "%s: option -sum does not work with %s option\n", cmd, name);
    usage();
}

bool fwdGiven(const RunOptions &o) {
    return (o.queryOptions & QO_FORWARDED) != 0;
}
bool wOptsGiven(const RunOptions &o) {
    return (o.queryOptions & QO_SPROW_MASK) != 0;
}

void requireTracking() {
    fetchTrackEligiblePendInfo();
    if (!trackEligiblePendInfo)
        failWith(
            "%s: You must define TRACK_ELIGIBLE_PENDINFO=Y in zjq.params to use this option.\n");
}

// -l and -UF: the long display conflicts with the wide one, absolute
// priorities, the -W columns and priority factors.
void longDisplayChecks(const RunOptions &o) {
    if (o.display.displayMode == DISP_WIDE || (o.queryOptions & (QO_APS | QO_SPROW_MASK)) ||
        o.priorityFlag)
        usage();
}

void setLong(RunOptions &o) {
    o.display.displayMode = DISP_LONG;
    o.queryOptions &= ~QO_CONDENSED_HG;
    o.queryOptions |= QO_LONG_RECORD;
}

bool flag(int *argc, char **argv, const char *name) {
    int r = handleMultiCharOptWithoutArg(argc, argv, name);
    if (r < 0)
        usage();
    return r == 1;
}

// A value option: null when absent; an empty value or a missing one ends in
// usage.
char *value(int *argc, char **argv, const char *name) {
    char *v = nullptr;
    if (handleMultiCharOpt(argc, argv, &v, name) < 0)
        usage();
    if (v != nullptr && v[0] == '\0')
        usage();
    return v;
}

// Occurrences of -rusage as the matcher will consume them.
int countRusage(int argc, char **argv) {
    int n = 0;
    for (int i = 1; i < argc;) {
        if (std::strncmp(argv[i], "-rusage", 7) == 0) {
            ++n;
            i += argv[i][7] == '\0' ? 2 : 1;
        } else {
            ++i;
        }
    }
    return n;
}

// -env, -script, -k8s, the eligibility options, -noheader, -sum and -psum.
void listModeOptions(int *argc, char **argv, RunOptions &o) {
    if (flag(argc, argv, "-env")) {
        o.queryOptions2 |= QO2_ENV;
        mark("-env", MS);
    }
    if (flag(argc, argv, "-script")) {
        o.queryOptions2 |= QO2_SCRIPT;
        mark("-script", ME);
    }
    if (flag(argc, argv, "-k8s")) {
        o.queryOptions |= QO_UNFINISHED | QO_SHORT_DISP;
        o.queryOptions2 |= QO2_K8S;
        mark("-k8s", ME | MS);
    }
    static const struct {
        const char *name;
        int bits2;
        float split;
    } pendOpts[] = {
        {"-pei", QO2_ELIG_SPLIT, 1},
        {"-pe", QO2_ELIGIBLE, -1},
        {"-pi", QO2_INELIGIBLE, -1},
    };
    for (const auto &p : pendOpts) {
        if (!flag(argc, argv, p.name))
            continue;
        requireTracking();
        if (p.split >= 0)
            o.display.eligibilitySplit = p.split;
        o.queryOptions |= QO_PEND_JOBS;
        o.queryOptions2 |= p.bits2;
        mark(p.name, ME | MS);
    }
    if (flag(argc, argv, "-noheader")) {
        o.display.noHeaderFlag = 1;
        mark("-noheader", ME | MS | MP);
    }
    if (flag(argc, argv, "-sum")) {
        o.display.displayMode = DISP_SUMMARY;
        mark("-sum", ME | MS | MO);
    }
    if (flag(argc, argv, "-psum")) {
        if (o.display.displayMode == DISP_SUMMARY)
            usageWith("%s: option -sum does not work with -psum option\n");
        o.queryOptions |= QO_PEND_JOBS;
        o.queryOptions2 |= QO2_PEND_SUMMARY;
        o.display.displayMode = DISP_PEND_SUMMARY;
        mark("-psum", ME | MS | MO);
    }
}

// The service class, license project and application filters, the priority
// views, -fwd and -cname.
void filterAndPriorityOptions(int *argc, char **argv, RunOptions &o) {
    if ((o.serviceClass = value(argc, argv, "-sla")) != nullptr)
        mark("-sla", ME | MS);
    if ((o.licenseProject = value(argc, argv, "-Lp")) != nullptr)
        mark("-Lp", ME | MS);
    if ((o.appProfile = value(argc, argv, "-app")) != nullptr)
        mark("-app", ME | MS);
    if (flag(argc, argv, "-prio")) {
        sumCheck(o, "-prio");
        o.priorityFlag = 1;
        o.queryOptions2 |= QO2_PRIO;
        mark("-prio", ME | MS | MO);
    }
    if (flag(argc, argv, "-aps")) {
        sumCheck(o, "-aps");
        o.queryOptions |= QO_APS;
        o.queryOptions2 &= ~QO2_PRIO;
        mark("-aps", ME | MS | MO);
    }
    if (flag(argc, argv, "-fwd")) {
        if (o.serviceClass != nullptr)
            usageWith("%s: You cannot use the -fwd option together with the -sla option.\n");
        o.queryOptions |= QO_FORWARDED;
        mark("-fwd", ME | MS);
    }
    if (flag(argc, argv, "-cname")) {
        if (isLargeClusterHere() == 0) {
            std::fputs("The -cname option is only supported on ZQV/QKW submission clusters.\n",
                       stderr);
            std::exit(255);
        }
        sumCheck(o, "-cname");
        o.display.clusterNameFlag = 1;
        mark("-cname", ME | MS);
    }
}

// The -W columns, -sprun, -mr and -UF, which exclude one another.
void columnAndRowOptions(int *argc, char **argv, RunOptions &o) {
    static const struct {
        const char *name;
        int bit;
    } wOpts[] = {{"-WL", QO_TIME_LEFT}, {"-WF", QO_FINISH_TIME}, {"-WP", QO_PERCENT}};
    for (const auto &w : wOpts) {
        if (!flag(argc, argv, w.name))
            continue;
        if ((o.queryOptions & (QO_ARRAY_OR_R | QO_ARRAY_SUMMARY)) ||
            o.display.displayMode == DISP_WIDE)
            usage();
        sumCheck(o, w.name);
        o.queryOptions |= w.bit;
        mark(w.name, ME | MS | MO | MP);
    }
    if (flag(argc, argv, "-sprun")) {
        if (o.priorityFlag || (o.queryOptions & QO_APS) || wOptsGiven(o))
            usage();
        if (fwdGiven(o))
            usageWith("%s: You cannot use the -fwd option together with the -sprun option.\n");
        sumCheck(o, "-sprun");
        o.queryOptions |= QO_SPROW;
        o.queryOptions2 &= ~QO2_ELIG_SPLIT;
        o.display.eligibilitySplit = 0;
        mark("-sprun", ME | MS | MO | MP);
    }
    if (flag(argc, argv, "-mr")) {
        if (o.priorityFlag || (o.queryOptions & (QO_APS | QO_SPROW)) || wOptsGiven(o))
            usage();
        if (fwdGiven(o))
            usageWith("%s: You cannot use the -fwd option together with the -mr option.\n");
        sumCheck(o, "-mr");
        o.queryOptions2 |= QO2_MAPREDUCE;
        o.queryOptions2 &= ~QO2_ELIG_SPLIT;
        o.display.eligibilitySplit = 0;
        mark("-mr", ME | MS | MO);
    }
    if (flag(argc, argv, "-UF")) {
        sumCheck(o, "-UF");
        longDisplayChecks(o);
        if (o.display.noHeaderFlag)
            usageWith("%s: You cannot use the -noheader option together with the -UF option.\n");
        setLong(o);
        o.display.unformattedFlag = 1;
        mark("-UF", ME | MS | MO | MP);
    }
}

// -Jd, -ruv, -debugvtg, -aff, -hostfile and -data.
void descriptionAndDataOptions(int *argc, char **argv, RunOptions &o) {
    if ((o.jobDescription = value(argc, argv, "-Jd")) != nullptr)
        mark("-Jd", ME | MS);
    if (flag(argc, argv, "-ruv")) {
        o.display.portalMode = MODE_PORTAL;
        o.display.dataFlag = 1;
        mark("-ruv", ME | MS | MO);
    }
    if (flag(argc, argv, "-debugvtg")) {
        o.display.debugVtgFlag = 1;
        mark("-debugvtg", ME | MS);
    }
    static const struct {
        const char *name;
        int DisplayOptions::*flag;
        unsigned markers;
    } longFlags[] = {
        {"-aff", &DisplayOptions::affinityFlag, ME | MS | MO},
        {"-hostfile", &DisplayOptions::hostFileFlag, ME | MS | MO},
        {"-data", &DisplayOptions::dataFlag, ME | MS | MO | MP},
    };
    for (const auto &f : longFlags) {
        if (!flag(argc, argv, f.name))
            continue;
        sumCheck(o, f.name);
        o.display.*f.flag = 1;
        mark(f.name, f.markers);
    }
}

// -rusage: one resource list of at most 199 characters.
void rusageOption(int *argc, char **argv, RunOptions &o) {
    const int occurrences = countRusage(*argc, argv);
    const int before = *argc;
    char *rusage = nullptr;
    if (handleMultiCharOpt(argc, argv, &rusage, "-rusage") < 0)
        usage();
    if (rusage != nullptr) {
        if (std::strlen(rusage) > 199) {
            std::fputs(
                "The resource list for rusage exceeds the maximum length (200 characters) "
                "supported in the filter.\n",
                stderr);
            std::exit(255);
        }
        if (rusage[0] == '\0')
            usage();
        if (occurrences > 1 || before - *argc > 2)
            usageWith("%s: multiple -rusage options cannot be used together.\n");
        o.rusageFilter = rusage;
        o.queryOptions2 |= QO2_RUSAGE;
        mark("-rusage", ME | MS);
    }
}

// The pending-reason levels, -gpu, -ignorebadjobid, -hms, -plan and -json.
void levelAndOutputOptions(int *argc, char **argv, RunOptions &o) {
    static const char *const levels[] = {"-p0", "-p1", "-p2", "-p3"};
    for (int level = 0; level < 4; ++level) {
        if (!flag(argc, argv, levels[level]))
            continue;
        o.queryOptions |= QO_PEND_JOBS;
        o.display.pendReasonLevel = level;
        if (trackEligiblePendInfo)
            o.queryOptions2 |= QO2_TRACK_PEND;
        mark(levels[level], ME | MS);
    }
    if (flag(argc, argv, "-gpu")) {
        sumCheck(o, "-gpu");
        o.display.gpuFlag = 1;
        mark("-gpu", ME | MS | MO);
    }
    if (flag(argc, argv, "-ignorebadjobid")) {
        o.ignoreBadIdMode = MODE_IGNORE_BAD_ID;
        o.queryOptions2 |= QO2_IGNORE_BAD_ID;
        mark("-ignorebadjobid", ME | MS);
    }
    if (flag(argc, argv, "-hms")) {
        o.display.hmsFlag = 1;
        o.queryOptions2 |= QO2_HMS;
        mark("-hms", ME | MS);
    }
    if (flag(argc, argv, "-plan")) {
        o.queryOptions2 |= QO2_PLAN;
        mark("-plan", ME | MS);
    }
    if (flag(argc, argv, "-json")) {
        o.display.jsonMode = MODE_JSON;
        o.queryOptions2 |= QO2_JSON;
    }
}

// The multi-character options, in the order they are matched.
void multiCharOptions(int *argc, char **argv, RunOptions &o) {
    listModeOptions(argc, argv, o);
    filterAndPriorityOptions(argc, argv, o);
    columnAndRowOptions(argc, argv, o);
    descriptionAndDataOptions(argc, argv, o);
    rusageOption(argc, argv, o);
    levelAndOutputOptions(argc, argv, o);
}

// A value option that keeps one slot: repeated or empty ends in usage.
void setSlot(char **slot, char *v) {
    if (*slot != nullptr || v == nullptr || v[0] == '\0')
        usage();
    *slot = v;
}

// The single letters that choose the display: -A, -N, -W, -l and -w, with
// their conflicts.  False for any other letter.
bool letterDisplayOption(int c, char *v, RunOptions &o) {
    switch (c) {
        case 'A':
            if (fwdGiven(o))
                failWith("%s: You cannot use the -fwd option together with the -A option.\n");
            if (o.display.dataFlag)
                failWith(o.display.portalMode == MODE_PORTAL
                             ? "%s: The -A option cannot be used with -ruv.\n"
                             : "%s: The -A option cannot be used with -data.\n");
            if (o.rusageFilter != nullptr)
                usageWith("%s: option -A does not work with -rusage option.\n");
            if (wOptsGiven(o) || (o.queryOptions & QO_SPROW) || (o.queryOptions2 & QO2_MAPREDUCE))
                usage();
            sumCheck(o, "-A");
            o.queryOptions |= QO_ARRAY_SUMMARY | QO_ARRAY_OR_R;
            o.queryOptions2 &= ~QO2_ELIG_SPLIT;
            o.display.eligibilitySplit = 0;
            mark("-A", ME | MS | MO | MP);
            return true;
        case 'N':
            if (wOptsGiven(o) || (o.queryOptions & QO_SPROW) || (o.queryOptions2 & QO2_MAPREDUCE))
                usage();
            sumCheck(o, "-N");
            if (fwdGiven(o))
                usageWith("%s: You cannot use the -fwd option together with the -N option.\n");
            if (v == nullptr || v[0] == '\0')
                usage();
            o.cpuFactorText = v;
            o.nGivenFlag = 1;
            mark("-N", ME | MS | MP);
            return true;
        case 'W':
            sumCheck(o, "-W");
            if (wOptsGiven(o) || (o.queryOptions & QO_SPROW) || (o.queryOptions2 & QO2_MAPREDUCE) ||
                o.priorityFlag)
                usage();
            o.display.wGivenFlag = 1;
            o.display.displayMode = DISP_WIDE;
            mark("-W", ME | MS | MO | MP);
            return true;
        case 'l':
            sumCheck(o, "-l");
            longDisplayChecks(o);
            if (o.display.noHeaderFlag)
                usageWith("%s: You cannot use the -noheader option together with the -l option.\n");
            setLong(o);
            o.lGivenFlag = 1;
            mark("-l", ME | MS | MO | MP);
            return true;
        case 'w':
            sumCheck(o, "-w");
            if (o.display.displayMode == DISP_LONG || (o.queryOptions & (QO_APS | QO_SPROW_MASK)) ||
                o.priorityFlag)
                usage();
            o.display.displayMode = DISP_WIDE;
            mark("-w", ME | MS | MO | MP);
            return true;
        default:
            return false;
    }
}

// The single letters that keep a value: -G, -J, -P, -U, -g, -m, -o, -q and
// -u.  False for any other letter.
bool letterValueOption(int c, char *v, RunOptions &o) {
    switch (c) {
        case 'G':
            setSlot(&o.userName, v);
            if (std::strcmp(v, "all") == 0)
                usageWith("%s: keyword \"all\" is not supported by -G option\n");
            o.userGivenFlag = 1;
            o.queryOptions |= QO_USER_GROUP;
            mark("-G", ME | MS);
            return true;
        case 'J':
            setSlot(&o.jobName, v);
            mark("-J", ME | MS);
            return true;
        case 'P':
            setSlot(&o.projectName, v);
            mark("-P", ME | MS);
            return true;
        case 'U':
            setSlot(&o.advRsvName, v);
            mark("-U", ME | MS);
            return true;
        case 'g':
            if (v == nullptr || v[0] == '\0')
                usage();
            o.jobGroup = v;
            mark("-g", ME | MS);
            return true;
        case 'm':
            setSlot(&o.hostList, v);
            if (o.display.clusterNameFlag && qwz_isknowncluster(v) == 1) {
                std::fputs(
                    "The -cname option cannot be used with cluster_name in the vqshow "
                    "command.\n",
                    stderr);
                std::exit(255);
            }
            mark("-m", ME | MS);
            return true;
        case 'o':
            setSlot(&o.outputFormat, v);
            o.display.estimatedTimeFlag = 1;
            mark("-o", ME | MS);
            return true;
        case 'q':
            setSlot(&o.queueName, v);
            mark("-q", ME | MS);
            return true;
        case 'u':
            setSlot(&o.userName, v);
            o.userGivenFlag = 1;
            mark("-u", ME | MS);
            return true;
        default:
            return false;
    }
}

// The single letters that only set bits of the query options: -R, -S, -X,
// -a, -d, -p, -r, -s and -x.  False for any other letter.
bool letterSelectionOption(int c, RunOptions &o) {
    switch (c) {
        case 'R':
            sumCheck(o, "-R");
            o.queryOptions |= QO_ARRAY_OR_R;
            mark("-R", ME | MS | MO);
            return true;
        case 'S':
            sumCheck(o, "-S");
            o.queryOptions |= QO_S_OPTION;
            mark("-S", ME | MS | MO);
            return true;
        case 'X':
            sumCheck(o, "-X");
            o.queryOptions &= ~QO_CONDENSED_HG;
            mark("-X", ME | MS | MP);
            return true;
        case 'a':
            sumCheck(o, "-a");
            o.queryOptions |= QO_ALL_JOBS;
            mark("-a", ME | MS | MP);
            return true;
        case 'd':
            if (fwdGiven(o))
                usageWith("%s: You cannot use the -fwd option together with the -d option.\n");
            sumCheck(o, "-d");
            o.queryOptions |= QO_DONE_JOBS;
            mark("-d", ME | MS | MP);
            return true;
        case 'p':
            o.queryOptions |= QO_PEND_JOBS;
            if (trackEligiblePendInfo)
                o.queryOptions2 |= QO2_TRACK_PEND;
            mark("-p", ME | MS);
            return true;
        case 'r':
            o.queryOptions |= QO_RUN_JOBS;
            mark("-r", ME | MS | MP);
            return true;
        case 's':
            o.queryOptions |= QO_SUSP_JOBS;
            mark("-s", ME | MS | MP);
            return true;
        case 'x':
            if (fwdGiven(o))
                usageWith("%s: You cannot use the -fwd option together with the -x option.\n");
            sumCheck(o, "-x");
            o.queryOptions |= QO_EXCEPTION;
            mark("-x", ME | MS | MP);
            return true;
        default:
            return false;
    }
}

void singleLetterOptions(int argc, char **argv, RunOptions &o) {
    int c;
    while ((c = nt::getopt(argc, argv, "VladpsrwxWRg:AhJ:q:U:o:u:G:m:N:P:S:Lp:X")) != -1) {
        char *v = nt::optarg;
        if (c == 'V') {
            std::fputs(productBanner(), stderr);
            std::exit(0);
        }
        // '?', -h, -L and letters without a meaning here end in usage.
        if (!letterDisplayOption(c, v, o) && !letterValueOption(c, v, o) &&
            !letterSelectionOption(c, o))
            usage();
    }
}

[[noreturn]] void conflictExit(const char *fmt, const char *other) {
    std::fprintf(stderr, fmt, cmd, other);
    usage();
}

[[noreturn]] void planConflict(const char *other) {
    std::fprintf(stderr, "%s: option %s does not work with option %s.\n", cmd, other, "-plan");
    usage();
}

void planChecks(const RunOptions &o) {
    static const struct {
        int bit;
        const char *name;
    } runStates[] = {{QO_EXCEPTION, "-x"}, {QO_RUN_JOBS, "-r"}, {QO_DONE_JOBS, "-d"}};
    for (const auto &s : runStates)
        if (o.queryOptions & s.bit)
            planConflict(s.name);
    const char *other = nullptr;
    if (o.queryOptions & (QO_ARRAY_OR_R | QO_ARRAY_SUMMARY))
        other = "-A";
    else if (o.queryOptions & QO_SUSP_JOBS)
        other = "-s";
    else if (o.queryOptions & QO_SPROW)
        other = "-sprun";
    else if (o.display.eligibilitySplit != 0)
        other = "-pei";
    else if (o.queryOptions2 & QO2_ELIGIBLE)
        other = "-pe";
    else if (o.queryOptions2 & QO2_INELIGIBLE)
        other = "-pi";
    if (other != nullptr)
        planConflict(other);
}

void cpuFactorOption(RunOptions &o) {
    o.queryOptions |= QO_DONE_JOBS;
    o.queryOptions &= ~QO_CONDENSED_HG;
    if (o.display.noHeaderFlag && o.outputFormat == nullptr)
        usage();
    static std::uint32_t site;
    float *factor = timedCall(0, &site, "getCpuFactorWait",
                              [&] { return getCpuFactorWait(o.cpuFactorText, 0); });
    if (factor != nullptr) {
        o.display.cpuFactorArg = *factor;
        return;
    }
    float hostFactor = 0;
    int r = getHostCpuFactor_(o.cpuFactorText, &hostFactor);
    if (r == 0) {
        o.display.cpuFactorArg = hostFactor;
    } else if (r == -1) {
        if (!isFloatStr(o.cpuFactorText) || std::strtof(o.cpuFactorText, nullptr) <= 0) {
            std::fprintf(stderr,
                         "<%s> is neither a host model, nor a host name, nor a CPU factor\n",
                         o.cpuFactorText);
            std::exit(255);
        }
        o.display.cpuFactorArg = std::strtof(o.cpuFactorText, nullptr);
    } else {
        std::fprintf(stderr, "host <%s> exists in more than one cluster\n", o.cpuFactorText);
        std::exit(255);
    }
}

}  // namespace

const char *productBanner() {
    return isLegacyNamingConfigured() ? kLegacyBanner : kBanner;
}

void do_options(int *argc, char **argv, RunOptions &o) {
    cmd = argv[0] != nullptr ? argv[0] : "";
    o.queryOptions = QO_INITIAL;
    o.queryOptions2 = 0;
    o.display.displayMode = DISP_SHORT;
    o.display.cpuFactorArg = -1;
    o.outputFormat = nullptr;

    if (*argc >= 2 && (std::strcmp(argv[1], "-help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        int ok = 1;
        if (*argc == 2) {
            ok = prtCmdHelp(cmd, nullptr, vqshowHelpTable);
        } else {
            for (int i = 2; i < *argc && ok; ++i) ok = prtCmdHelp(cmd, argv[i], vqshowHelpTable);
        }
        if (ok)
            std::exit(0);
        std::fprintf(stderr, "%s %s\n", cmd, kHelpHint);
        std::exit(255);
    }

    multiCharOptions(argc, argv, o);
    singleLetterOptions(*argc, argv, o);

    if (o.display.displayMode == DISP_LONG)
        o.display.estimatedTimeFlag = 1;
    if (o.outputFormat != nullptr && oConflictMarker != nullptr)
        conflictExit("%s: You cannot use the -o option together with the %s option.\n",
                     oConflictMarker);
    if ((o.queryOptions2 & QO2_PEND_SUMMARY) && psumMarker != nullptr)
        conflictExit("%s: You cannot use the -psum option together with the %s option.\n",
                     psumMarker);
    if ((o.queryOptions2 & QO2_ENV) && envMarker != nullptr)
        conflictExit("%s: You cannot use the -env option together with the %s option.\n",
                     envMarker);
    if ((o.queryOptions2 & QO2_SCRIPT) && scriptMarker != nullptr)
        conflictExit("%s: You cannot use the -script option together with the %s option.\n",
                     scriptMarker);
    if (o.display.displayMode != DISP_LONG) {
        if (o.display.affinityFlag)
            usageWith("%s: You cannot use the -aff option without the -l or -UF option.\n");
        if (o.display.hostFileFlag)
            usageWith("%s: Cannot use the -hostfile option without the -l or -UF option.\n");
        if (o.display.gpuFlag)
            usageWith("%s: You cannot use the -gpu option without the -l or -UF option.\n");
    }

    static std::uint32_t jobIdSite;
    o.numJobArgs = timedCall(1, &jobIdSite, "getSpecJobIds", [&] {
        return getSpecJobIds(*argc, argv, &o.jobArgIds, nullptr, &o.jobArgClusters);
    });

    if (o.numJobArgs > 0) {
        o.userName = allUsers;
        o.queryOptions |= QO_ALL_JOBS;
    } else if (!o.userGivenFlag && o.display.wGivenFlag && (getuid() == 0 || isZQVAdmin())) {
        o.userName = allUsers;
    }
    if (o.display.portalMode == MODE_PORTAL && !(o.numJobArgs > 0 && o.lGivenFlag))
        failWith("%s: Option -ruv must be specified with -l jobid. \n");
    if (o.display.jsonMode == MODE_JSON && o.display.noHeaderFlag)
        failWith("%s: You cannot use the -json option together with the -noheader option. \n");
    if (o.queryOptions2 & QO2_PLAN)
        planChecks(o);
    if (o.nGivenFlag)
        cpuFactorOption(o);

    constexpr int selectNothing1 = QO_JGRP_INFO | QO_ARRAY_OR_R | QO_ARRAY_SUMMARY | QO_S_OPTION |
                                   QO_EXCEPTION | QO_FORWARDED | QO_CONDENSED_HG | QO_ENTRY_BIT |
                                   QO_LONG_RECORD | QO_APS | QO_USER_GROUP | QO_SPROW;
    constexpr int selectNothing2 =
        QO2_MAPREDUCE | QO2_RUSAGE | QO2_JSON | QO2_IGNORE_BAD_ID | QO2_HMS | QO2_PRIO;
    if ((o.queryOptions & ~selectNothing1) == 0 && (o.queryOptions2 & ~selectNothing2) == 0)
        o.queryOptions |= QO_UNFINISHED;
    if (hideRecalledJobs)
        o.queryOptions |= QO_HIDE_RECALLED;
    o.display.oConflictFlag = oConflictMarker != nullptr ? 1 : 0;
}
