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

// The outer check from the first non-blank character; false (refused) when
// the text is ignored.  first is set to that character.
bool outerCheck(ResRsvParse &ps, const std::string &t, std::size_t *first) {
    std::size_t f = 0;
    while (f < t.size() && isBlank(t[f])) f++;
    *first = f;
    const char *fault = f < t.size() && t[f] == '['
                            ? outerBracketFault(t, f)
                            : "resources must be in square brackets; ignoring RESRSV_LIMIT.";
    if (fault == nullptr)
        return true;
    ps.refuse(fault[0] == 'r' ? ", %s" : " %s", fault);
    return false;
}

// The accepted items: their names kept unique, three texts each.
struct ResRsvItems {
    hTab names{};
    char *area = nullptr;
    int accepted = 0;

    char *slotText(int item, int which) const { return area + (item * 3 + which) * kItemText; }
};

// One item being checked: its text, its resource and the bounds of its
// values, its minimum and maximum.
struct ResRsvItem {
    std::string text;
    std::string name;
    bool bigSize = false;
    float upper = 0;
    double shownUpper = 0;
    std::string min;
    std::string max;

    // What the range check answers for a value out of the bounds.
    float refusedValue() const { return bigSize ? static_cast<float>(INT64_MAX) : 2147483648.0f; }
};

// How an item ends the loop: go on with the next item, stop, or stop with
// memory run out.
enum class ResRsvNext { Item, Stop, NoMemory };

// The name: the first word after '[' (the '=' ending it too), cut to 39.
std::string itemName(const std::string &t, std::size_t open, std::size_t close) {
    std::size_t pos = open + 1;
    std::string name = wordAt(t.substr(0, close), pos, "=");
    while (name.empty() && pos < close) {
        pos++;
        name = wordAt(t.substr(0, close), pos, "=");
    }
    return cut39(name);
}

// The item's resource must be a consumable resource of the table; sets the
// bounds of its values.
bool itemResource(ResRsvParse &ps, const qwzInfo *info, ResRsvItem &it) {
    const resourceEntry *res = nullptr;
    for (int i = 0; info != nullptr && i < info->nRes; i++)
        if (it.name == info->resTable[i].name)
            res = &info->resTable[i];
    if (res == nullptr) {
        ps.refuse(", resource <%s> not recognized; ignoring the resource <%s>.", it.name.c_str(),
                  it.name.c_str());
        return false;
    }
    if (res->flags & RESF_NOT_CONSUMABLE) {
        ps.refuse(
            ", non-consumable resource <%s> cannot be specified; ignoring the resource "
            "<%s>.",
            it.name.c_str(), it.name.c_str());
        return false;
    }
    it.bigSize = isSizeResource(it.name);
    it.upper = it.bigSize ? 9223372036854775808.0f : 2147483648.0f;
    it.shownUpper = static_cast<double>(it.upper - 1.0f);
    return true;
}

// The minimum, when a ',' before the item's ']' follows something other
// than blanks after '='; maxFrom is where the maximum is looked for.
bool itemMinimum(ResRsvParse &ps, const std::string &t, std::size_t eq, std::size_t close,
                 ResRsvItem &it, std::size_t *maxFrom) {
    *maxFrom = eq + 1;
    const std::size_t comma = t.find(',', eq);
    if (comma == std::string::npos || comma >= close)
        return true;
    *maxFrom = comma + 1;
    std::size_t q = eq + 1;
    while (q < comma && isBlank(t[q])) q++;
    if (q >= comma)
        return true;
    std::size_t w = eq + 1;
    it.min = wordAt(t.substr(0, comma), w);
    if (it.min.empty()) {
        ps.refuse(", no minimum value specified in <%s>; ignoring the resource <%s>.",
                  it.text.c_str(), it.name.c_str());
        return false;
    }
    it.min = cut39(convertSize(it.name, cut39(it.min)));
    if (strToFloatInRange(it.min.c_str(), it.upper, -0.001f) == it.refusedValue()) {
        ps.refuse(
            ", minimum value <%s> is not a float number between 0.0 and %4.1f; "
            "ignoring the resource <%s>.",
            it.min.c_str(), it.shownUpper, it.name.c_str());
        return false;
    }
    return true;
}

// The maximum: the next word, alone before the item's ']'.
bool itemMaximum(ResRsvParse &ps, const std::string &t, std::size_t maxFrom, ResRsvItem &it,
                 float *maxValue) {
    std::size_t w = maxFrom;
    it.max = wordAt(t, w);
    const std::size_t bracket = it.max.find(']');
    if (it.max.empty() || bracket == 0) {
        ps.refuse(", no maximum value specified in <%s>; ignoring the resource <%s>.",
                  it.text.c_str(), it.name.c_str());
        return false;
    }
    if (bracket != std::string::npos) {
        if (bracket != it.max.size() - 1) {
            ps.refuse(
                ", missing space between ']' and '[' near <%s>; ignoring the resource "
                "<%s>.",
                it.text.c_str(), it.name.c_str());
            return false;
        }
        it.max.erase(bracket);
    } else {
        while (w < t.size() && isBlank(t[w])) w++;
        if (w >= t.size() || t[w] != ']') {
            ps.refuse(
                ", duplicate maximum value specified for resource <%s>; ignoring the "
                "resource <%s>.",
                it.name.c_str(), it.name.c_str());
            return false;
        }
    }
    it.max = cut39(convertSize(it.name, cut39(it.max)));
    *maxValue = strToFloatInRange(it.max.c_str(), it.upper, -0.001f);
    if (*maxValue == it.refusedValue()) {
        ps.refuse(
            ", maximum value <%s> is not a float number between 0.0 and %4.1f; ignoring "
            "the resource <%s>.",
            it.max.c_str(), it.shownUpper, it.name.c_str());
        return false;
    }
    return true;
}

// A minimum not above the maximum and a name not yet accepted: the item is
// stored.
ResRsvNext acceptItem(ResRsvParse &ps, const ResRsvItem &it, float maxValue, ResRsvItems &items) {
    if (!it.min.empty() && strToFloatInRange(it.min.c_str(), it.upper, -0.001f) > maxValue) {
        ps.refuse(
            ", minimum value <%s> cannot be larger than maximum value <%s>; ignoring "
            "the resource <%s>.",
            it.min.c_str(), it.max.c_str(), it.name.c_str());
        return ResRsvNext::Item;
    }
    if (h_getEnt_(&items.names, it.name.c_str()) != nullptr) {
        ps.refuse(
            ", resource name <%s> cannot be specified more than once; ignoring after "
            "first appearance.",
            it.name.c_str());
        return ResRsvNext::Item;
    }
    if (h_addEnt_(&items.names, it.name.c_str(), nullptr) == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "malloc",
                   static_cast<int>(it.name.size() + 1));
        return ResRsvNext::NoMemory;
    }
    std::memcpy(items.slotText(items.accepted, 0), it.name.c_str(), it.name.size());
    std::memcpy(items.slotText(items.accepted, 1), it.min.c_str(), it.min.size());
    std::memcpy(items.slotText(items.accepted, 2), it.max.c_str(), it.max.size());
    items.accepted++;
    return ResRsvNext::Item;
}

// The item at p ('['); p moves past its ']' when the loop goes on.
ResRsvNext takeItem(ResRsvParse &ps, const std::string &t, std::size_t &p, const qwzInfo *info,
                    ResRsvItems &items) {
    const std::size_t close = t.find(']', p);
    if (close == std::string::npos) {
        ps.refuse(" has mismatched square brackets; ignoring resources.");
        return ResRsvNext::Stop;
    }
    const std::size_t eq = t.find('=', p);
    if (eq == std::string::npos) {
        ps.refuse(" missing '=' near <%s>; ignoring the resource.", t.c_str() + p);
        return ResRsvNext::Stop;
    }
    ResRsvItem it;
    it.text = t.substr(p, close + 1 - p);
    const std::size_t next = close + 1;
    if (eq > close) {
        ps.refuse(" missing '=' near <%s>; ignoring the resource.", it.text.c_str());
        p = next;
        return ResRsvNext::Item;
    }
    it.name = itemName(t, p, close);
    p = next;
    if (!itemResource(ps, info, it))
        return ResRsvNext::Item;
    std::size_t maxFrom = 0;
    if (!itemMinimum(ps, t, eq, close, it, &maxFrom))
        return ResRsvNext::Item;
    float maxValue = 0;
    if (!itemMaximum(ps, t, maxFrom, it, &maxValue))
        return ResRsvNext::Item;
    return acceptItem(ps, it, maxValue, items);
}

// The accepted items as one normalised text in *result; false when memory
// ran out.
bool normalisedText(const ResRsvItems &items, const char *fileName, char **result) {
    // Each item adds "[", "=", "]", a blank, and "," when it has a minimum.
    std::size_t size = 1;
    for (int i = 0; i < items.accepted; i++)
        size += std::strlen(items.slotText(i, 0)) + std::strlen(items.slotText(i, 1)) +
                std::strlen(items.slotText(i, 2)) + 5;
    char *out = static_cast<char *>(std::calloc(size, 1));
    if (out == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "calloc",
                   static_cast<int>(size));
        return false;
    }
    std::size_t len = 0;
    for (int i = 0; i < items.accepted; i++) {
        const char *min = items.slotText(i, 1);
        len += static_cast<std::size_t>(std::snprintf(out + len, size - len, "%s[%s=%s%s%s]",
                                                      i ? " " : "", items.slotText(i, 0), min,
                                                      *min ? "," : "", items.slotText(i, 2)));
    }
    if (logClassMask & (LC_RESREQ | LC_M_LOG))
        logMessage(LOG_DEBUG2, "%s: converted RESRSV_LIMIT: %s", fileName, out);
    *result = out;
    return true;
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
    if (!outerCheck(ps, t, &first))
        return 0;

    std::size_t slots = 0;
    for (char c : t) slots += c == '[';
    ResRsvItems items;
    h_initTab(&items.names, 15);
    // Three texts per opening bracket, as the item table holds them.
    items.area = static_cast<char *>(std::calloc(slots * 3, kItemText));
    if (!h_tabReady_(&items.names) || items.area == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "parseResRsvLimit", "calloc",
                   static_cast<int>(slots * 3 * kItemText));
        std::free(items.area);
        h_releaseTabKeepData_(&items.names);
        return -1;
    }
    std::size_t p = first;
    ResRsvNext next = ResRsvNext::Item;
    while (next == ResRsvNext::Item) {
        while (p < t.size() && isBlank(t[p])) p++;
        if (p >= t.size() || t[p] != '[')
            break;
        next = takeItem(ps, t, p, info, items);
    }
    h_releaseTabKeepData_(&items.names);
    bool noMemory = next == ResRsvNext::NoMemory;
    if (!noMemory && items.accepted == 0)
        ps.refuse(" has no valid resource defined; ignoring RESRSV_LIMIT.");
    else if (!noMemory)
        noMemory = !normalisedText(items, fileName, result);
    std::free(items.area);
    if (noMemory)
        return -1;
    return items.accepted;
}
