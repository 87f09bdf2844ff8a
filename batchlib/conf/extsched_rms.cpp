// The RMS external scheduler options.
#include "batchlib/conf/extsched_rms.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/conf/extsched_section.h"

namespace {

const ExtMessageRow rmsMessages[] = {
    {-22,
     "%s: syntax error, square brackets are mis-matched in the RMS external scheduler "
     "section."},
    {-21, "%s: %s() failed, %m."},
    {-20, "%s: Unable to read from file zqv.conf."},
    {-15, "%s: ZQV_ENABLE_EXTSCHEDULER not enabled in zqv.conf."},
    {-14, " %s: Cannot have more than one RMS scheme option in -extsched/-ext. "},
    {-13, "%s: RMS base value is too long."},
    {-12, "%s: invalid syntax of base."},
    {-11, "%s: invalid syntax of railmask."},
    {-10, "%s: invalid syntax of rails."},
    {-9, "%s: invalid syntax of ptile."},
    {-8, "%s: invalid syntax of nodes."},
    {-7, "%s: invalid value for railmask."},
    {-6, "%s: invalid value for rails."},
    {-5, "%s: invalid value for ptile."},
    {-4, "%s: invalid value for nodes."},
    {-3, "%s: Railmask and rails are exclusive to each other in -extsched/-ext."},
    {-2, "%s: Cannot use both nodes and ptile options in -extsched/-ext."},
    {-1, "%s: Illegal external scheduling option enclosed in RMS[]."},
    {0, "%s, No RMS external scheduling options defined."},
    {1, "%s, RMS -extsched/-ext syntax check ok"},
};

constexpr int RMS_DEFAULT_MAXRAILS = 32;
constexpr int RMS_DEFAULT_MAXPTILE = 32;
constexpr int RMS_DEFAULT_MAXNODES = 1024;
constexpr std::size_t RMS_BASE_MAX = 63;

char rmsMsgBuf[EXT_MSG_SIZE];

struct RmsSchemeWord {
    const char *name;
    int scheme;
};
const RmsSchemeWord rmsSchemeWords[] = {
    {"RMS_MCONT", RMS_SCHEME_MCONT},
    {"ALPHASC_MCONT", RMS_SCHEME_MCONT},
    {"RMS_SLOAD", RMS_SCHEME_SLOAD},
    {"RMS_SNODE", RMS_SCHEME_SNODE},
};

int rmsSchemeOf(std::string_view keyword) {
    for (const RmsSchemeWord &w : rmsSchemeWords)
        if (keyword == w.name)
            return w.scheme;
    return 0;
}

// One piece: the keyword, and the value after '=' when there is one.
struct RmsPiece {
    std::string_view keyword;
    std::string_view value;
    bool hasValue;
};

// Calls fn for each piece of text split at ';' (empty pieces skipped); the
// first non-zero result ends the walk and is returned.
template <typename Fn>
int forEachRmsPiece(std::string_view text, Fn fn) {
    while (!text.empty()) {
        const auto semi = text.find(';');
        std::string_view piece = text.substr(0, semi);
        text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
        while (!piece.empty() && isExtBlank(piece.front())) piece.remove_prefix(1);
        if (piece.empty())
            continue;
        RmsPiece p{piece, {}, false};
        const auto eq = piece.find('=');
        if (eq != std::string_view::npos) {
            p.keyword = piece.substr(0, eq);
            while (!p.keyword.empty() && isExtBlank(p.keyword.back())) p.keyword.remove_suffix(1);
            p.value = piece.substr(eq + 1);
            p.hasValue = true;
        }
        const int rc = fn(p);
        if (rc != 0)
            return rc;
    }
    return 0;
}

// A number between bounds: 0 (an empty value leaves *number), the syntax
// code without a value, the value code for anything else.
int rmsNumberIn(const RmsPiece &p, long low, long high, int *number, int syntaxCode,
                int valueCode) {
    if (!p.hasValue)
        return syntaxCode;
    if (p.value.empty())
        return 0;
    const std::string text(p.value);
    char *end = nullptr;
    errno = 0;
    const long n = std::strtol(text.c_str(), &end, 0);
    if (end == text.c_str())
        return valueCode;
    while (isExtBlank(*end)) ++end;
    if (*end != '\0' || errno == ERANGE || n < low || n > high)
        return valueCode;
    *number = static_cast<int>(n);
    return 0;
}

struct RmsParse {
    rmsExtSchedOpt *opts;
    int maxRails, maxPtile, maxNodes;
    bool inSection;
    int schemes = 0;
    bool rails = false, railmask = false, ptile = false, nodes = false;
};

int parseRmsPiece(const RmsPiece &p, RmsParse *r) {
    rmsExtSchedOpt *o = r->opts;
    if (const int scheme = rmsSchemeOf(p.keyword); scheme != 0) {
        o->scheme = scheme;
        ++r->schemes;
        return 0;
    }
    if (p.keyword == "rails") {
        o->railsKind = RMS_RAILS_COUNT;
        r->rails = true;
        return rmsNumberIn(p, 1, r->maxRails, &o->railsValue, -10, -6);
    }
    if (p.keyword == "railmask") {
        o->railsKind = RMS_RAILS_MASK;
        r->railmask = true;
        return rmsNumberIn(p, INT_MIN, INT_MAX, &o->railsValue, -11, -7);
    }
    if (p.keyword == "ptile") {
        o->placement = RMS_PLACE_PTILE;
        r->ptile = true;
        return rmsNumberIn(p, 1, r->maxPtile, &o->placementValue, -9, -5);
    }
    if (p.keyword == "nodes") {
        o->placement = RMS_PLACE_NODES;
        r->nodes = true;
        return rmsNumberIn(p, 1, r->maxNodes, &o->placementValue, -8, -4);
    }
    if (p.keyword == "base") {
        if (!p.hasValue)
            return -12;
        if (p.value.size() > RMS_BASE_MAX)
            return -13;
        o->baseFlag = 1;
        p.value.copy(o->base, p.value.size());
        o->base[p.value.size()] = '\0';
        return 0;
    }
    if (r->inSection)
        return -1;
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG2, "%s: ignore syntax check for <%s>", "parseRmsOptions",
                   std::string(p.keyword).c_str());
    return 0;
}

int parseRmsText(const char *options, rmsExtSchedOpt *opts, const confParamEnt *table) {
    if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, "%s, Entering this routine ...", "parseRmsOptions");
    rmsMsgBuf[0] = '\0';
    if (options == nullptr || opts == nullptr || table == nullptr)
        return 0;
    RmsParse r{opts, extParamMaximum(table, "ZJQ_RMS_MAXNUMRAILS", RMS_DEFAULT_MAXRAILS),
               extParamMaximum(table, "ZJQ_RMS_MAXPTILE", RMS_DEFAULT_MAXPTILE),
               extParamMaximum(table, "ZJQ_RMS_MAXNUMNODES", RMS_DEFAULT_MAXNODES), false};

    std::string_view text(options);
    const char *at = std::strstr(options, "RMS[");
    if (at != nullptr && extSectionMayStart(options, at)) {
        const char *p = at + 4;
        while (isExtBlank(*p)) ++p;
        const char *close = std::strchr(p, ']');
        if (*p == '\0' || close == nullptr)
            return -22;
        text = std::string_view(p, static_cast<std::size_t>(close - p));
        r.inSection = true;
    } else {
        // The older form is recognised by a scheme keyword alone.
        const int schemes =
            forEachRmsPiece(text, [](const RmsPiece &p) { return rmsSchemeOf(p.keyword); });
        if (schemes == 0)
            return 0;
    }

    if (const int rc =
            forEachRmsPiece(text, [&r](const RmsPiece &p) { return parseRmsPiece(p, &r); });
        rc < 0)
        return rc;
    if (r.schemes > 1)
        return -14;
    if (r.rails && r.railmask)
        return -3;
    if (r.ptile && r.nodes)
        return -2;
    return 1;
}

}  // namespace

int parseRmsOptions(const char *options, rmsExtSchedOpt *opts, const confParamEnt *table) {
    try {
        return parseRmsText(options, opts, table);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return -21;
    }
}

int rmsSyntaxCheck(const char *options, const confParamEnt *table) {
    rmsMsgBuf[0] = '\0';
    auto *opts = static_cast<rmsExtSchedOpt *>(std::calloc(1, sizeof(rmsExtSchedOpt)));
    if (opts == nullptr) {
        setExtMessage(rmsMsgBuf, extMessageFormat(rmsMessages, -21), "rmsSyntaxCheck", "calloc");
        return 0;
    }
    const int rc = parseRmsOptions(options, opts, table);
    std::free(opts);
    const char *fmt = extMessageFormat(rmsMessages, rc);
    if (rc < 0)
        setExtMessage(rmsMsgBuf, fmt, "rmsSyntaxCheck", "putstr_");
    else if (logClassMask & LC_TRACE)
        logMessage(LOG_DEBUG, fmt, "rmsSyntaxCheck");
    return rc;
}

const char *getRmsErrMsg() {
    return rmsMsgBuf;
}
