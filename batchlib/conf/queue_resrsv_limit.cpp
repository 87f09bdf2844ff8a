// Queue reservation limits.
#include "batchlib/conf/queue_resrsv_limit.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/resources.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/settings.h"
#include "baselib/runtime/units.h"
#include "batchlib/records/zjq_errno.h"

namespace resrsv {

constexpr std::size_t kItemText = 40;  // 39 characters and the terminator

bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The 39-character form the item texts keep.
std::string cut39(const std::string &text) {
    return text.substr(0, kItemText - 1);
}

bool isSizeResource(const std::string &name) {
    return name == "mem" || name == "swp" || name == "tmp";
}

// The outer check of the text's brackets.  0 when it passes; else the
// refusal message (after the common frame) to log.
const char *outerBracketFault(const std::string &t, std::size_t first) {
    static const char kSquare[] = "resources must be in square brackets; ignoring RESRSV_LIMIT.";
    static const char kSyntax[] =
        "syntax error. Expecting '[res={min,} max] ...'; ignoring RESRSV_LIMIT.";
    int opens = 1;
    int closes = 0;
    char last = '[';
    bool textSince = false;
    for (std::size_t i = first + 1; i < t.size(); i++) {
        char c = t[i];
        if (c == '[') {
            if (last == '[')
                return kSyntax;
            if (textSince)
                return kSquare;
            opens++;
            last = '[';
            textSince = false;
        } else if (c == ']') {
            if (last == ']' || !textSince)
                return kSyntax;
            closes++;
            last = ']';
            textSince = false;
        } else if (!isBlank(c)) {
            if (opens == closes)
                return kSquare;
            textSince = true;
        }
    }
    if (opens != closes)
        return "has mismatched square brackets; ignoring RESRSV_LIMIT.";
    return nullptr;
}

// One parse: where messages point and the text as given.
struct ResRsvParse {
    const char *fileName;
    int lineNum;
    const char *text;

    template <class... A>
    void refuse(const char *tail, A... args) {
        std::string fmt = std::string(
                              "%s: File %s in section Queue ending at line %d: RESRSV_LIMIT "
                              "<%s>") +
                          tail;
        logMessage(LOG_ERR, fmt.c_str(), "parseResRsvLimit", fileName, lineNum, text, args...);
        zjqerrno = ZJQE_ERROR_98;
    }
};

// A size value of mem, swp or tmp in the configured unit ("%.2f"); other
// texts unchanged.
std::string convertSize(const std::string &name, const std::string &value) {
    if (!isSizeResource(name) || isDigitStr(value.c_str()))
        return value;
    int unit = 0;  // the configured unit
    if (name == "tmp") {
        const char *tmpUnit = baseParamValue("ZQV_ENABLE_TMP_UNIT");
        if (tmpUnit == nullptr || strcasecmp(tmpUnit, "Y") != 0)
            unit = UNIT_MB;
    }
    double v = convUnitString2Double(value.c_str(), unit);
    if (v == -1)
        return value;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    return buf;
}

// The next word from pos up to a blank (or any of the extra enders).
std::string wordAt(const std::string &t, std::size_t &pos, const char *enders = "") {
    while (pos < t.size() && isBlank(t[pos])) pos++;
    std::size_t start = pos;
    while (pos < t.size() && !isBlank(t[pos]) && std::strchr(enders, t[pos]) == nullptr) pos++;
    return t.substr(start, pos - start);
}

}  // namespace resrsv

int parseResRsvLimit(const char *text, const char *fileName, int lineNum, qwzInfo *info,
                     char **result) {
    using namespace resrsv;
    if (text == nullptr || *text == '\0' || result == nullptr)
        return 0;
    char *copy = strdup(text);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "malloc",
                   static_cast<int>(std::strlen(text) + 1));
        return -1;
    }
    std::string t(copy);
    std::free(copy);
    if (logClassMask & (LC_RESREQ | LC_M_LOG))
        logMessage(LOG_DEBUG2, "%s: original RESRSV_LIMIT: %s", fileName, text);
    *result = nullptr;
    ResRsvParse ps{fileName, lineNum, text};

    std::size_t first = 0;
    while (first < t.size() && isBlank(t[first])) first++;
    const char *fault = first < t.size() && t[first] == '['
                            ? outerBracketFault(t, first)
                            : "resources must be in square brackets; ignoring RESRSV_LIMIT.";
    if (fault != nullptr) {
        ps.refuse(fault[0] == 'r' ? ", %s" : " %s", fault);
        return 0;
    }

    std::size_t slots = 0;
    for (char c : t) slots += c == '[';
    hTab names{};
    h_initTab(&names, 15);
    // Three texts per opening bracket, as the item table holds them.
    char *area = static_cast<char *>(std::calloc(slots * 3, kItemText));
    if (!h_tabReady_(&names) || area == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "calloc",
                   static_cast<int>(slots * 3 * kItemText));
        std::free(area);
        h_releaseTabKeepData_(&names);
        return -1;
    }
    int accepted = 0;
    auto slotText = [&](int item, int which) { return area + (item * 3 + which) * kItemText; };

    std::size_t p = first;
    int status = 0;
    while (status == 0) {
        while (p < t.size() && isBlank(t[p])) p++;
        if (p >= t.size() || t[p] != '[')
            break;
        const std::size_t close = t.find(']', p);
        if (close == std::string::npos) {
            ps.refuse(" has mismatched square brackets; ignoring resources.");
            break;
        }
        const std::size_t eq = t.find('=', p);
        if (eq == std::string::npos) {
            ps.refuse(" missing '=' near <%s>; ignoring the resource.", t.c_str() + p);
            break;
        }
        const std::string itemText = t.substr(p, close + 1 - p);
        const std::size_t next = close + 1;
        if (eq > close) {
            ps.refuse(" missing '=' near <%s>; ignoring the resource.", itemText.c_str());
            p = next;
            continue;
        }
        std::size_t pos = p + 1;
        std::string name = wordAt(t.substr(0, close), pos, "=");
        while (name.empty() && pos < close) {
            pos++;
            name = wordAt(t.substr(0, close), pos, "=");
        }
        name = cut39(name);
        p = next;

        const resourceEntry *res = nullptr;
        for (int i = 0; info != nullptr && i < info->nRes; i++)
            if (name == info->resTable[i].name)
                res = &info->resTable[i];
        if (res == nullptr) {
            ps.refuse(", resource <%s> not recognized; ignoring the resource <%s>.", name.c_str(),
                      name.c_str());
            continue;
        }
        if (res->flags & RESF_NOT_CONSUMABLE) {
            ps.refuse(
                ", non-consumable resource <%s> cannot be specified; ignoring the resource "
                "<%s>.",
                name.c_str(), name.c_str());
            continue;
        }
        const bool bigSize = isSizeResource(name);
        const float upper = bigSize ? 9223372036854775808.0f : 2147483648.0f;
        const double shownUpper = static_cast<double>(upper - 1.0f);

        std::string min;
        std::size_t maxFrom = eq + 1;
        const std::size_t comma = t.find(',', eq);
        if (comma != std::string::npos && comma < close) {
            maxFrom = comma + 1;
            std::size_t q = eq + 1;
            while (q < comma && isBlank(t[q])) q++;
            if (q < comma) {
                std::size_t w = eq + 1;
                min = wordAt(t.substr(0, comma), w);
                if (min.empty()) {
                    ps.refuse(", no minimum value specified in <%s>; ignoring the resource <%s>.",
                              itemText.c_str(), name.c_str());
                    continue;
                }
                min = cut39(convertSize(name, cut39(min)));
                if (strToFloatInRange(min.c_str(), upper, -0.001f) ==
                    (bigSize ? static_cast<float>(INT64_MAX) : 2147483648.0f)) {
                    ps.refuse(
                        ", minimum value <%s> is not a float number between 0.0 and %4.1f; "
                        "ignoring the resource <%s>.",
                        min.c_str(), shownUpper, name.c_str());
                    continue;
                }
            }
        }

        std::size_t w = maxFrom;
        std::string max = wordAt(t, w);
        const std::size_t bracket = max.find(']');
        if (max.empty() || bracket == 0) {
            ps.refuse(", no maximum value specified in <%s>; ignoring the resource <%s>.",
                      itemText.c_str(), name.c_str());
            continue;
        }
        if (bracket != std::string::npos) {
            if (bracket != max.size() - 1) {
                ps.refuse(
                    ", missing space between ']' and '[' near <%s>; ignoring the resource "
                    "<%s>.",
                    itemText.c_str(), name.c_str());
                continue;
            }
            max.erase(bracket);
        } else {
            while (w < t.size() && isBlank(t[w])) w++;
            if (w >= t.size() || t[w] != ']') {
                ps.refuse(
                    ", duplicate maximum value specified for resource <%s>; ignoring the "
                    "resource <%s>.",
                    name.c_str(), name.c_str());
                continue;
            }
        }
        max = cut39(convertSize(name, cut39(max)));
        const float maxValue = strToFloatInRange(max.c_str(), upper, -0.001f);
        if (maxValue == (bigSize ? static_cast<float>(INT64_MAX) : 2147483648.0f)) {
            ps.refuse(
                ", maximum value <%s> is not a float number between 0.0 and %4.1f; ignoring "
                "the resource <%s>.",
                max.c_str(), shownUpper, name.c_str());
            continue;
        }
        if (!min.empty() && strToFloatInRange(min.c_str(), upper, -0.001f) > maxValue) {
            ps.refuse(
                ", minimum value <%s> cannot be larger than maximum value <%s>; ignoring "
                "the resource <%s>.",
                min.c_str(), max.c_str(), name.c_str());
            continue;
        }
        if (h_getEnt_(&names, name.c_str()) != nullptr) {
            ps.refuse(
                ", resource name <%s> cannot be specified more than once; ignoring after "
                "first appearance.",
                name.c_str());
            continue;
        }
        if (h_addEnt_(&names, name.c_str(), nullptr) == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "malloc",
                       static_cast<int>(name.size() + 1));
            status = -1;
            break;
        }
        std::memcpy(slotText(accepted, 0), name.c_str(), name.size());
        std::memcpy(slotText(accepted, 1), min.c_str(), min.size());
        std::memcpy(slotText(accepted, 2), max.c_str(), max.size());
        accepted++;
    }
    h_releaseTabKeepData_(&names);
    if (status == 0 && accepted == 0) {
        ps.refuse(" has no valid resource defined; ignoring RESRSV_LIMIT.");
    } else if (status == 0) {
        // Each item adds "[", "=", "]", a blank, and "," when it has a minimum.
        std::size_t size = 1;
        for (int i = 0; i < accepted; i++)
            size += std::strlen(slotText(i, 0)) + std::strlen(slotText(i, 1)) +
                    std::strlen(slotText(i, 2)) + 5;
        char *out = static_cast<char *>(std::calloc(size, 1));
        if (out == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "calloc",
                       static_cast<int>(size));
            status = -1;
        } else {
            std::size_t len = 0;
            for (int i = 0; i < accepted; i++) {
                const char *min = slotText(i, 1);
                len += static_cast<std::size_t>(
                    std::snprintf(out + len, size - len, "%s[%s=%s%s%s]", i ? " " : "",
                                  slotText(i, 0), min, *min ? "," : "", slotText(i, 2)));
            }
            if (logClassMask & (LC_RESREQ | LC_M_LOG))
                logMessage(LOG_DEBUG2, "%s: converted RESRSV_LIMIT: %s", fileName, out);
            *result = out;
        }
    }
    std::free(area);
    if (status < 0)
        return -1;
    return accepted;
}
