// Time windows, the time-zone table and the conversion to local time.
#include "baselib/conf/time_window.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "winlib/qwz_errno.h"

namespace {

struct timeZoneRow {
    const char *abbr;
    int offset;  // minutes east of UTC
};

// Sorted by abbreviation (byte order) for the search by halving.
const timeZoneRow timeZoneTable[] = {
    {"ACDT", 639},  {"ACST", 570},  {"ACWST", 525},  {"ADT", -180},   {"AEDT", 660},
    {"AEST", 600},  {"AFT", 270},   {"AKDT", -480},  {"AKST", -540},  {"ALMT", 360},
    {"AMST", -180}, {"AMT", -240},  {"ANAST", 720},  {"ANAT", 720},   {"AOE", -720},
    {"AQTT", 300},  {"ART", -180},  {"AST", -240},   {"AWDT", 540},   {"AWST", 480},
    {"AZOST", 0},   {"AZOT", -60},  {"AZST", 300},   {"AZT", 240},    {"BNT", 480},
    {"BOT", -240},  {"BRST", -120}, {"BRT", -180},   {"BST", 60},     {"BTT", 360},
    {"CAST", 480},  {"CAT", 120},   {"CCT", 390},    {"CDT", -300},   {"CEST", 120},
    {"CET", 60},    {"CHADT", 825}, {"CHAST", 765},  {"CHOST", 540},  {"CHOT", 480},
    {"CHST", 600},  {"CHUT", 600},  {"CIDST", -240}, {"CIST", -300},  {"CKT", -600},
    {"CLST", -180}, {"CLT", -240},  {"COT", -300},   {"CST", 480},    {"CT", -360},
    {"CVT", -60},   {"CXT", 420},   {"DAVT", 420},   {"DDUT", 600},   {"EASST", -300},
    {"EAST", -360}, {"EAT", 180},   {"ECT", -300},   {"EDT", -240},   {"EEST", 180},
    {"EET", 120},   {"EGST", 0},    {"EGT", -60},    {"EST", -300},   {"FET", 180},
    {"FJST", 780},  {"FJT", 720},   {"FKST", -180},  {"FKT", -240},   {"FNT", -120},
    {"GALT", -360}, {"GAMT", -540}, {"GET", 240},    {"GFT", -180},   {"GILT", 720},
    {"GMT", 0},     {"GST", -120},  {"GYT", -240},   {"HDT", -540},   {"HKT", 480},
    {"HOVST", 480}, {"HOVT", 420},  {"HST", -600},   {"ICT", 420},    {"IDT", 180},
    {"IOT", 360},   {"IRDT", 270},  {"IRKST", 540},  {"IRKT", 480},   {"IRST", 210},
    {"IST", 330},   {"JST", 540},   {"KGT", 360},    {"KOST", 660},   {"KRAST", 480},
    {"KRAT", 420},  {"KST", 540},   {"KUYT", 240},   {"LHDT", 660},   {"LHST", 630},
    {"LINT", 840},  {"MAGST", 720}, {"MAGT", 660},   {"MART", -570},  {"MAWT", 300},
    {"MDT", -360},  {"MHT", 720},   {"MMT", 390},    {"MSD", 240},    {"MSK", 180},
    {"MST", -420},  {"MUT", 240},   {"MVT", 300},    {"MYT", 480},    {"NCT", 660},
    {"NDT", -150},  {"NFT", 660},   {"NOVST", 420},  {"NOVT", 420},   {"NPT", 345},
    {"NRT", 720},   {"NST", -210},  {"NUT", -660},   {"NZDT", 780},   {"NZST", 720},
    {"OMSST", 420}, {"OMST", 360},  {"ORAT", 300},   {"PDT", -420},   {"PET", -300},
    {"PETST", 720}, {"PETT", 720},  {"PGT", 600},    {"PHOT", 780},   {"PHT", 480},
    {"PKT", 300},   {"PMDT", -120}, {"PMST", -180},  {"PONT", 660},   {"PST", -480},
    {"PWT", 540},   {"PYST", -180}, {"PYT", -240},   {"QYZT", 360},   {"RET", 240},
    {"ROTT", -180}, {"SAKT", 660},  {"SAMT", 240},   {"SAST", 120},   {"SBT", 660},
    {"SCT", 240},   {"SGT", 480},   {"SRET", 660},   {"SRT", -180},   {"SST", -660},
    {"SYOT", 180},  {"TAHT", -600}, {"TFT", 300},    {"TJT", 300},    {"TKT", 780},
    {"TLT", 540},   {"TMT", 300},   {"TOST", 840},   {"TOT", 780},    {"TRT", 180},
    {"TVT", 720},   {"ULAST", 540}, {"ULAT", 480},   {"UTC", 0},      {"UYST", -120},
    {"UYT", -180},  {"UZT", 300},   {"VET", -240},   {"VLAST", 660},  {"VLAT", 600},
    {"VOST", 360},  {"VUT", 660},   {"WAKT", 720},   {"WARST", -180}, {"WAST", 120},
    {"WAT", 60},    {"WEDT", 60},   {"WEST", 60},    {"WESZ", 60},    {"WET", 0},
    {"WEZ", 0},     {"WFT", 720},   {"WGST", -120},  {"WGT", -180},   {"WIB", 420},
    {"WIT", 540},   {"WITA", 480},  {"WST", 60},     {"WT", 0},       {"YAKST", 600},
    {"YAKT", 540},  {"YAPT", 600},  {"YEKST", 360},  {"YEKT", 300},
};
constexpr int TIME_ZONE_ROWS = sizeof timeZoneTable / sizeof timeZoneTable[0];
static_assert(TIME_ZONE_ROWS == 199, "the zone table has 199 rows");

constexpr int UNKNOWN_ZONE = 1440;

// A complete non-negative decimal integer (digits only, at most 9 of them).
bool readNumber(const char *text, int *out) {
    if (!text || !*text || std::strlen(text) > 9)
        return false;
    int v = 0;
    for (const char *p = text; *p; ++p) {
        if (!std::isdigit(static_cast<unsigned char>(*p)))
            return false;
        v = v * 10 + (*p - '0');
    }
    *out = v;
    return true;
}

bool windowTextHasLetter(const char *text) {
    for (const char *p = text; *p; ++p) {
        if (std::isalpha(static_cast<unsigned char>(*p)))
            return true;
    }
    return false;
}

// Minutes the host's clock is ahead of UTC now, from the weekday, hour and
// minute of both clocks (a week boundary between them folded back).
int localOffsetMinutes() {
    tzset();
    time_t now = std::time(nullptr);
    struct tm loc {};
    struct tm utc {};
    localtime_r(&now, &loc);
    gmtime_r(&now, &utc);
    int l = (loc.tm_wday * 1440 + loc.tm_hour * 60 + loc.tm_min) -
            (utc.tm_wday * 1440 + utc.tm_hour * 60 + utc.tm_min);
    if (l <= -1440)
        l += 10080;
    else if (l >= 1440)
        l -= 10080;
    return l;
}

int floorDiv(int a, int b) {
    int q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Shifts one time point by delta minutes.  The hour is brought back into
// 0..23 however far the shift went, moving the day with it.
void shiftPoint(int *day, int *hour, int *minute, int delta) {
    int m = *minute + delta;
    int h = floorDiv(m, 60);
    *hour += h;
    *minute = m - 60 * h;
    while (*hour >= 24) {
        *hour -= 24;
        ++*day;
    }
    while (*hour < 0) {
        *hour += 24;
        --*day;
    }
}

void wrapDay(int *day) {
    while (*day >= 8) *day -= 7;
    while (*day <= 0) *day += 7;
}

int lineOf(const int *lineNum) {
    return lineNum ? *lineNum : 0;
}

}  // namespace

int parseTimePoint(char *text, int *day, int *hour, int *minute) {
    if (!text)
        return -1;
    int d = 0, h = 0, m = 0;
    char *last = std::strrchr(text, ':');
    if (last) {
        *last = '\0';
        if (!readNumber(last + 1, &m))
            return -1;
        char *first = std::strrchr(text, ':');
        if (first) {
            *first = '\0';
            if (!readNumber(first + 1, &h) || !readNumber(text, &d))
                return -1;
            if (d > 7)
                return -1;
            if (d == 0)
                d = 7;
        } else if (!readNumber(text, &h)) {
            return -1;
        }
    } else if (!readNumber(text, &h)) {
        return -1;
    }
    if (h > 23 || m > 59)
        return -1;
    if (day)
        *day = d;
    if (hour)
        *hour = h;
    if (minute)
        *minute = m;
    return 0;
}

int parseTimePointHours(char *text, float *hours, int *day) {
    int d = 0, h = 0, m = 0;
    if (parseTimePoint(text, &d, &h, &m) < 0)
        return -1;
    if (hours)
        *hours = static_cast<float>(h) + static_cast<float>(m) / 60.0f;
    if (day)
        *day = d;
    return 0;
}

int checkWindowExpr(char *window, const char *section) {
    const char *sect = section ? section : "";
    char *dash = window ? std::strchr(window, '-') : nullptr;
    if (!dash) {
        logMessage(LOG_ERR, "Bad time expression in %s", sect);
        return -1;
    }
    *dash = '\0';
    float startHours = 0, endHours = 0;
    int startDay = 0, endDay = 0;
    if (parseTimePointHours(dash + 1, &endHours, &endDay) < 0 ||
        parseTimePointHours(window, &startHours, &startDay) < 0) {
        logMessage(LOG_ERR, "Bad time expression in %s", sect);
        return -1;
    }
    if ((startDay == 0) != (endDay == 0)) {
        logMessage(LOG_ERR, "Ambiguous time in %s", sect);
        return -1;
    }
    return 0;
}

int getTimeZoneOffset(const char *abbr) {
    if (!abbr)
        return UNKNOWN_ZONE;
    std::string up(abbr);
    for (char &c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int lo = 0, hi = TIME_ZONE_ROWS - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(up.c_str(), timeZoneTable[mid].abbr);
        if (cmp == 0)
            return timeZoneTable[mid].offset;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return UNKNOWN_ZONE;
}

char *convertWindowToLocal(const char *window, int zoneOffset) {
    if (!window)
        return nullptr;
    std::string text(window);
    std::string::size_type dash = text.find('-');
    if (dash == std::string::npos)
        return nullptr;
    std::string startText = text.substr(0, dash), endText = text.substr(dash + 1);
    int sd = 0, sh = 0, sm = 0, ed = 0, eh = 0, em = 0;
    if (parseTimePoint(endText.data(), &ed, &eh, &em) < 0 ||
        parseTimePoint(startText.data(), &sd, &sh, &sm) < 0)
        return nullptr;
    bool withDay = sd != 0;
    int delta = localOffsetMinutes() - zoneOffset;
    shiftPoint(&sd, &sh, &sm, delta);
    shiftPoint(&ed, &eh, &em, delta);
    char buf[64];
    if (withDay) {
        wrapDay(&sd);
        wrapDay(&ed);
        std::snprintf(buf, sizeof buf, "%d:%02d:%02d-%d:%02d:%02d", sd, sh, sm, ed, eh, em);
    } else if (sm != 0 || em != 0) {
        std::snprintf(buf, sizeof buf, "%d:%02d-%d:%02d", sh, sm, eh, em);
    } else {
        std::snprintf(buf, sizeof buf, "%d-%d", sh, eh);
    }
    char *out = strdup(buf);
    if (!out)
        errno = ENOMEM;
    return out;
}

char *validWindow(const char *text, const char *path, int *lineNum, const char *section) {
    if (!text)
        return nullptr;
    const char *file = path ? path : "";
    const char *sect = section ? section : "";
    bool zoneForm = windowTextHasLetter(text);
    std::string source(text);
    char *cursor = source.data();
    std::string result;
    char *word;
    while ((word = getNextWord(&cursor)) != nullptr) {
        std::string window(word);
        std::string checked(window);
        if (checkWindowExpr(checked.data(), sect) < 0) {
            logMessage(LOG_ERR, "File %s section %s at line %d: Bad time expression <%s>; ignored.",
                       file, sect, lineOf(lineNum), window.c_str());
            qwzerrno = QWZE_CONF_SYNTAX;
            continue;
        }
        if (zoneForm) {
            char *zone = getNextWord(&cursor);
            if (zone) {
                int offset = getTimeZoneOffset(zone);
                if (offset == UNKNOWN_ZONE) {
                    logMessage(LOG_ERR,
                               "File %s section %s at line %d: Invalid time zone <%s>; ignored.",
                               file, sect, lineOf(lineNum), zone);
                    qwzerrno = QWZE_CONF_SYNTAX;
                    continue;
                }
                char *local = convertWindowToLocal(window.c_str(), offset);
                if (!local)
                    return nullptr;
                window = local;
                std::free(local);
            }
        }
        if (!result.empty())
            result += ' ';
        result += window;
    }
    if (result.empty())
        return nullptr;
    char *out = strdup(result.c_str());
    if (!out)
        errno = ENOMEM;
    return out;
}
