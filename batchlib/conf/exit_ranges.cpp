// Exit-value ranges.
#include "batchlib/conf/exit_ranges.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/units.h"

int parseExitRangeWord(char *word, int *exclude, int *start, int *end, const char **error) {
    static char integerText[512];
    static char endText[512];
    if (word == nullptr || *word == '\0' || exclude == nullptr || start == nullptr ||
        end == nullptr)
        return -1;
    auto fail = [&](const char *text) {
        if (error != nullptr)
            *error = text;
        return -1;
    };
    char *p = word;
    *exclude = 0;
    if (*p == '~') {
        *exclude = 1;
        p++;
    }
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return fail(*exclude ? "expecting a digit" : "expecting a digit or tilde (~)");
    char *dash = std::strchr(p, '-');
    if (dash != nullptr)
        *dash = '\0';
    int result = 0;
    if (!isIntStr(p)) {
        std::snprintf(integerText, sizeof integerText, "expecting an integer (<= %d)", INT_MAX);
        result = fail(integerText);
    } else if ((*start = static_cast<int>(std::strtol(p, nullptr, 10))) <= 0) {
        result = fail("expecting an integer greater than zero");
    } else {
        *end = *start;
        if (dash != nullptr) {
            if (!isIntStr(dash + 1)) {
                std::snprintf(endText, sizeof endText,
                              "expecting an integer (<= %d) to end a range", INT_MAX);
                result = fail(endText);
            } else {
                *end = static_cast<int>(std::strtol(dash + 1, nullptr, 10));
                if (*start >= *end)
                    result = fail("expecting the start of a range to be smaller than the end");
            }
        }
    }
    if (dash != nullptr)
        *dash = '-';
    return result;
}

void mergeExitRanges(hTab *tab) {
    if (tab == nullptr || tab->buckets == nullptr || tab->count < 2)
        return;
    std::vector<hEnt *> entries;
    hWalk walk;
    for (hEnt *e = h_iterFirst_(tab, &walk); e != nullptr; e = h_iterNext_(&walk))
        entries.push_back(e);
    std::vector<bool> removed(entries.size(), false);
    auto drop = [&](std::size_t i) {
        h_removeEnt_(tab, entries[i]);
        removed[i] = true;
    };
    for (std::size_t i = 0; i < entries.size(); i++) {
        if (removed[i])
            continue;
        if (entries[i]->data == nullptr) {
            drop(i);
            continue;
        }
        for (std::size_t j = 0; j < entries.size(); j++) {
            if (j == i || removed[j])
                continue;
            if (entries[j]->data == nullptr) {
                drop(j);
                continue;
            }
            const auto *p = static_cast<exitRange *>(entries[i]->data);
            auto *r = static_cast<exitRange *>(entries[j]->data);
            bool merged = true;
            if (r->start <= p->start && p->end <= r->end) {
                // p lies inside r
            } else if (p->start < r->start && r->start <= p->end && p->end <= r->end) {
                r->start = p->start;
            } else if (r->start <= p->start && p->start <= r->end && r->end < p->end) {
                r->end = p->end;
            } else if (p->end != INT_MAX && p->end + 1 == r->start) {
                r->start = p->start;
            } else {
                merged = false;
            }
            if (merged) {
                drop(i);
                break;
            }
        }
    }
}

void *myDupData(void *range) {
    if (range == nullptr)
        return nullptr;
    auto *copy = static_cast<exitRange *>(std::calloc(1, sizeof(exitRange)));
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", "myDupData", "calloc");
        return nullptr;
    }
    *copy = *static_cast<exitRange *>(range);
    return copy;
}

namespace {

bool inAnyRange(hTab *tab, int value) {
    hWalk walk;
    for (hEnt *e = h_iterFirst_(tab, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        const auto *r = static_cast<exitRange *>(e->data);
        if (r != nullptr && r->start <= value && value <= r->end)
            return true;
    }
    return false;
}

// Reads every word of the text into the include and exclude tables; false
// for a bad word or when memory runs out.
bool readExitRanges(const char *text, hTab *include, hTab *exclude) {
    char buf[512];
    char *cursor = const_cast<char *>(text);
    for (char *word; (word = getNextWordBuf(&cursor, buf, sizeof buf)) != nullptr;) {
        int excluded = 0;
        exitRange range{};
        if (parseExitRangeWord(word, &excluded, &range.start, &range.end, nullptr) != 0)
            return false;
        int isNew = 0;
        hEnt *e = h_addEnt_(excluded ? exclude : include, word, &isNew);
        if (e == nullptr)
            return false;
        if (isNew) {
            e->data = myDupData(&range);
            if (e->data == nullptr)
                return false;
        }
    }
    return true;
}

}  // namespace

int isExitValueInRanges(const char *text, int value) {
    if (text == nullptr || *text == '\0')
        return 0;
    hTab include;
    hTab exclude;
    h_initTab(&include, 5);
    h_initTab(&exclude, 5);
    int result = 0;
    if (readExitRanges(text, &include, &exclude))
        result = !inAnyRange(&exclude, value) && inAnyRange(&include, value) ? 1 : 0;
    h_releaseTab_(&include);
    h_releaseTab_(&exclude);
    return result;
}
