// Host-list and name-list strings and small host-name and word helpers.
#include "batchlib/client/name_lists.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/hash_table.h"
#include "baselib/runtime/log.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Frees a routine's previous result and leaves it empty.
void resetList(nameCountList &list) {
    if (list.names != nullptr) {
        for (int i = 0; i < list.count; i++) {
            std::free(list.names[i]);
        }
    }
    std::free(list.names);
    std::free(list.counts);
    list = nameCountList{};
}

bool isWhite(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The white-space separated words of a text.
std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isWhite(text[i])) {
            i++;
        }
        std::size_t start = i;
        while (i < text.size() && !isWhite(text[i])) {
            i++;
        }
        if (i > start) {
            words.push_back(text.substr(start, i - start));
        }
    }
    return words;
}

char *dupView(std::string_view s) {
    auto *copy = static_cast<char *>(std::malloc(s.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, s.data(), s.size());
        copy[s.size()] = '\0';
    }
    return copy;
}

// Arrays of a list sized for `capacity` entries; false (logged) when memory
// runs out.
bool allocList(nameCountList &list, std::size_t capacity, const char *routine) {
    list.names = static_cast<char **>(std::calloc(capacity, sizeof(char *)));
    list.counts = static_cast<int *>(std::calloc(capacity, sizeof(int)));
    if (list.names == nullptr || list.counts == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "calloc");
        resetList(list);
        return false;
    }
    return true;
}

// Appends an entry (the name copied); false (logged) when memory runs out.
bool addEntry(nameCountList &list, std::string_view name, int count, const char *routine) {
    char *copy = dupView(name);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "malloc");
        return false;
    }
    list.names[list.count] = copy;
    list.counts[list.count] = count;
    list.count++;
    return true;
}

// Shrinks the arrays to the count; false (logged, list emptied) when that
// fails, which includes a list that holds no entry.
bool shrinkList(nameCountList &list, const char *routine) {
    std::size_t n = static_cast<std::size_t>(list.count);
    char **names =
        n > 0 ? static_cast<char **>(std::realloc(list.names, n * sizeof(char *))) : nullptr;
    if (names != nullptr) {
        list.names = names;
    }
    int *counts =
        names != nullptr ? static_cast<int *>(std::realloc(list.counts, n * sizeof(int))) : nullptr;
    if (counts == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "realloc");
        resetList(list);
        return false;
    }
    list.counts = counts;
    return true;
}

// Condenses names into a routine's static list.
nameCountList *compressInto(nameCountList &list, char **names, int n, const char *routine) {
    resetList(list);
    if (n <= 0) {
        return &list;
    }
    if (names == nullptr) {
        return nullptr;
    }
    // First-seen order of distinct names and their counts; one hash lookup per
    // name keeps the whole pass linear in n.
    std::vector<std::string_view> order;
    std::vector<int> counts;
    try {
        std::unordered_map<std::string_view, std::size_t> position;
        position.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; i++) {
            if (names[i] == nullptr) {
                continue;
            }
            auto [it, added] = position.try_emplace(std::string_view(names[i]), order.size());
            if (added) {
                order.emplace_back(names[i]);
                counts.push_back(1);
            } else {
                counts[it->second]++;
            }
        }
    } catch (const std::bad_alloc &) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "calloc");
        return nullptr;
    }
    if (order.empty()) {
        return &list;
    }
    if (!allocList(list, order.size(), routine)) {
        return nullptr;
    }
    for (std::size_t i = 0; i < order.size(); i++) {
        if (!addEntry(list, order[i], counts[i], routine)) {
            resetList(list);
            return nullptr;
        }
    }
    return &list;
}

}  // namespace

char *zjq_splitName(const char *entry, int *count) {
    static char name[NAMELIST_MAX_NAME + 1];
    static int lastCount = 1;
    if (entry == nullptr || count == nullptr) {
        logMessage(LOG_ERR, "%s: bad input.\n", "zjq_splitName");
        return nullptr;
    }
    std::string_view text(entry);
    std::size_t star = text.rfind('*');
    std::string_view namePart = star == std::string_view::npos ? text : text.substr(star + 1);
    lastCount = 1;
    if (star != std::string_view::npos && !namePart.empty()) {
        // The count is the field just before the last '*': "2*3*hostA" is 3.
        std::size_t prev = star == 0 ? std::string_view::npos : text.rfind('*', star - 1);
        std::size_t from = prev == std::string_view::npos ? 0 : prev + 1;
        std::string field(text.substr(from, star - from));
        int n = 0;
        if (std::sscanf(field.c_str(), "%d", &n) != 1 || n <= 0) {
            logMessage(LOG_ERR, "%s: bad input format.  Assuming 1 host.\n", "zjq_splitName");
        } else {
            lastCount = n;
        }
    }
    std::size_t len = namePart.size() < NAMELIST_MAX_NAME ? namePart.size() : NAMELIST_MAX_NAME;
    std::memcpy(name, namePart.data(), len);
    name[len] = '\0';
    *count = lastCount;
    return name;
}

nameCountList *zjq_parseShortStr(const char *text, int form) {
    static nameCountList list;
    static const char *const routine = "zjq_parseShortStr";
    if (text == nullptr || *text == '\0') {
        return nullptr;
    }
    resetList(list);
    std::size_t capacity = std::strlen(text) / 2 + 1;
    if (!allocList(list, capacity, routine)) {
        return nullptr;
    }
    std::vector<std::string_view> words = splitWords(text);
    for (std::size_t i = 0; i < words.size(); i++) {
        if (static_cast<std::size_t>(list.count) >= capacity) {
            logMessage(LOG_ERR, "%s: list exceeded allocated memory (shouldn't happen)\n", routine);
            resetList(list);
            return nullptr;
        }
        bool ok = false;
        if (form == NAMELIST_FORM_MCPU) {
            if (i + 1 >= words.size()) {
                logMessage(LOG_ERR, "%s: ZJQ_MCPU_HOSTS format error\n", routine);
                resetList(list);
                return nullptr;
            }
            std::string countWord(words[i + 1]);
            ok = addEntry(list, words[i], std::atoi(countWord.c_str()), routine);
            i++;
        } else {
            std::string word(words[i]);
            int n = 1;
            char *name = zjq_splitName(word.c_str(), &n);
            ok = addEntry(list, name, n, routine);
        }
        if (!ok) {
            resetList(list);
            return nullptr;
        }
    }
    if (!shrinkList(list, routine)) {
        return nullptr;
    }
    return &list;
}

nameCountList *zjq_parseLongStr(const char *text) {
    static nameCountList list;
    static const char *const routine = "zjq_parseLongStr";
    if (text == nullptr || *text == '\0') {
        logMessage(LOG_ERR, "%s: bad input", routine);
        return nullptr;
    }
    resetList(list);
    std::vector<std::string_view> words = splitWords(text);
    if (words.empty()) {
        logMessage(LOG_ERR, "%s: blank input\n", routine);
        return &list;
    }
    std::size_t capacity = std::strlen(text) / 2 + 1;
    if (!allocList(list, capacity, routine)) {
        return nullptr;
    }
    for (std::size_t i = 0; i < words.size();) {
        std::size_t run = 1;
        while (i + run < words.size() && words[i + run] == words[i]) {
            run++;
        }
        if (static_cast<std::size_t>(list.count) >= capacity) {
            logMessage(LOG_ERR, "%s: list exceeded allocated memory (shouldn't happen)\n", routine);
            resetList(list);
            return nullptr;
        }
        if (!addEntry(list, words[i], static_cast<int>(run), routine)) {
            resetList(list);
            return nullptr;
        }
        i += run;
    }
    if (!shrinkList(list, routine)) {
        return nullptr;
    }
    return &list;
}

char *zjq_printNameList(const nameCountList *list, int form) {
    static char *text = nullptr;
    static const char *const routine = "zjq_printNameList";
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: NULL input.\n", routine);
        return nullptr;
    }
    std::free(text);
    text = nullptr;
    std::string out;
    try {
        for (int i = 0; i < list->count; i++) {
            const char *name =
                list->names != nullptr && list->names[i] != nullptr ? list->names[i] : "";
            int n = list->counts != nullptr ? list->counts[i] : 0;
            char entry[512];
            if (form == NAMELIST_FORM_COUNT_STAR) {
                std::snprintf(entry, sizeof entry, "%d*%s ", n, name);
                out += entry;
            } else if (form == NAMELIST_FORM_MCPU) {
                std::snprintf(entry, sizeof entry, "%s %d ", name, n);
                out += entry;
            } else {
                for (int k = 0; k < n; k++) {
                    out += name;
                    out += ' ';
                }
            }
        }
    } catch (const std::bad_alloc &) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "realloc");
        return nullptr;
    }
    text = static_cast<char *>(std::malloc(out.size() + 1));
    if (text == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "calloc");
        return nullptr;
    }
    std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}

nameCountList *zjq_compressStrList(char **names, int n) {
    static nameCountList list;
    return compressInto(list, names, n, "zjq_compressStrList");
}

nameCountList *zjq_compressStrList2(char **names, int n) {
    static nameCountList list;
    return compressInto(list, names, n, "zjq_compressStrList2");
}

char *generateHostOfficialName(const char *name) {
    static const char *const routine = "generateHostOfficialName";
    if (name == nullptr) {
        return nullptr;
    }
    auto copyOrFail = [](const char *text, const char *call) -> char * {
        char *copy = strdup(text);
        if (copy == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, call);
            zjqerrno = ZJQE_NO_MEM;
        }
        return copy;
    };
    if (std::strcmp(name, "lost_and_found") == 0) {
        return copyOrFail(name, "strdup");
    }
    std::string_view whole(name);
    std::size_t at = whole.find('@');
    std::string host(whole.substr(0, at));
    bool hasCluster = at != std::string_view::npos;
    std::string cluster = hasCluster ? std::string(whole.substr(at + 1)) : std::string();
    std::size_t dot = host.find('.');
    if (dot != std::string::npos) {
        host.resize(dot);
    }
    char official[1024];
    const char *found = nullptr;
    if (host.find(':') == std::string::npos) {
        found = ns_getHostNameByName_(host.c_str(), official, sizeof official);
    }
    if (found == nullptr) {
        return hasCluster ? copyOrFail(name, "strdup") : nullptr;
    }
    if (!hasCluster) {
        return copyOrFail(found, "strdup");
    }
    std::size_t size = std::strlen(found) + cluster.size() + 2;
    auto *result = static_cast<char *>(std::calloc(size, 1));
    if (result == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", routine, "calloc");
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::snprintf(result, size, "%s@%s", found, cluster.c_str());
    return result;
}

int compareHostAtCluster(const char *a, const char *b) {
    if (a == nullptr || b == nullptr) {
        return a == b ? 0 : (a != nullptr ? 1 : -1);
    }
    if (std::strchr(a, '@') != nullptr) {
        return std::strcmp(a, b);
    }
    const char *at = std::strchr(b, '@');
    std::size_t blen = at != nullptr ? static_cast<std::size_t>(at - b) : std::strlen(b);
    int r = std::strncmp(a, b, blen);
    if (r != 0) {
        return r;
    }
    // The first blen characters agree, so a is at least that long.
    return static_cast<unsigned char>(a[blen]);
}

int isNqsDest(const char *text) {
    return text != nullptr && std::strncmp(text, "nqs://", 6) == 0 ? 1 : 0;
}

int nqsDestFromQueueHost(const char *text, char *buf, int size) {
    if (text == nullptr || buf == nullptr) {
        return -1;
    }
    std::size_t len = std::strlen(text);
    const char *at = std::strchr(text, '@');
    if (at == nullptr || size < 0 || static_cast<std::size_t>(size) < 6 + len + 1) {
        return -1;
    }
    std::snprintf(buf, static_cast<std::size_t>(size), "nqs://%s:%.*s", at + 1,
                  static_cast<int>(at - text), text);
    return 0;
}

int countWords(const char *text) {
    if (text == nullptr) {
        return -1;
    }
    int words = 0;
    bool inWord = false;
    for (const char *p = text; *p != '\0'; p++) {
        if (*p == ' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            words++;
        }
    }
    return words;
}

int uniqueWords(const char *text, char **result) {
    if (text == nullptr || result == nullptr) {
        return -1;
    }
    std::free(*result);
    *result = nullptr;
    auto noMemory = [&]() {
        zjqerrno = ZJQE_NO_MEM;
        return -2;
    };
    char *work = strdup(text);
    if (work == nullptr) {
        return noMemory();
    }
    hTab seen;
    h_initTab(&seen, 20);
    std::string out;
    bool failed = false;
    char *cursor = work;
    try {
        for (char *word = getNextWordBracket(&cursor); word != nullptr;
             word = getNextWordBracket(&cursor)) {
            int isNew = 0;
            if (h_addEnt_(&seen, word, &isNew) == nullptr) {
                failed = true;
                break;
            }
            if (isNew) {
                if (!out.empty()) {
                    out += ' ';
                }
                out += word;
            }
        }
    } catch (const std::bad_alloc &) {
        failed = true;
    }
    h_releaseTabKeepData_(&seen);
    std::free(work);
    if (failed) {
        return noMemory();
    }
    *result = strdup(out.c_str());
    if (*result == nullptr) {
        return noMemory();
    }
    return out.empty() ? -1 : 0;
}
