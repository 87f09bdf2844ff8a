// Host and word lists split into arrays, and host entries expanded.
#include "baselib/cluster/host_list.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/cluster/cluster_info.h"
#include "baselib/conf/conf_line.h"
#include "baselib/conf/host_range.h"
#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "winlib/qwz_errno.h"

namespace {

// A longer name is cut to 63 characters, not rejected.
constexpr int nameMax = 63;     // longest host or word kept
// Condensed ranges get a larger limit because cutting one in the middle would change the hosts it
// stands for.
constexpr int rangeMax = 4096;  // longest condensed range kept
constexpr int firstRoom = 64;

// A growable array of owned names.
struct NameArray {
    // Has room for room pointers, of which the first count are in use.
    char **names = nullptr;
    int count = 0;
    int room = 0;

    // Frees the names as well as the array, so pointers handed out from it earlier become invalid.
    void clear() {
        for (int i = 0; i < count; i++) std::free(names[i]);
        std::free(names);
        names = nullptr;
        count = room = 0;
    }
    // Drops the previous content and allocates 64 slots. Text without words therefore still gives
    // a non-null array, and add has a room above 0 to double.
    bool start() {
        clear();
        names = static_cast<char **>(std::calloc(firstRoom, sizeof(char *)));
        if (names == nullptr)
            return false;
        room = firstRoom;
        return true;
    }
    // Appends a copy of at most max characters. On false the array is still consistent, and the
    // caller releases it with clear.
    bool add(const std::string &s, std::size_t max) {
        if (count == room) {
            // The 65th name grows the array from 64 to 128 slots. The result goes to a separate
            // pointer because a failed realloc leaves the old block allocated.
            auto *grown = static_cast<char **>(std::realloc(names, 2 * room * sizeof(char *)));
            if (grown == nullptr)
                return false;
            names = grown;
            room *= 2;
        }
        std::size_t n = std::min(s.size(), max);
        char *copy = static_cast<char *>(std::malloc(n + 1));
        if (copy == nullptr)
            return false;
        std::memcpy(copy, s.data(), n);
        copy[n] = '\0';
        names[count++] = copy;
        return true;
    }
};

NameArray hostArray;  // kept from one splitHostList call to the next
NameArray wordArray;  // kept from one splitWordList call to the next

// Splits text into arr and hands out arr's own pointers, not copies. An unresolved name does not
// stop the split: the list is completed and handed out, and only then does the call return -1.
int splitHosts(NameArray &arr, const char *text, char ***names, int *count, int *firstUnresolved,
               int lookup) {
    if (!arr.start()) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    if (firstUnresolved)
        *firstUnresolved = 0;
    bool unresolved = false;
    const char *p = text ? text : "";
    std::string word;
    char official[1025];
    while (nextBracketWord(p, word)) {
        bool ok;
        // A word with brackets is kept as written, without look-up or expansion.
        if (word.find_first_of("[]") != std::string::npos) {
            ok = arr.add(word, rangeMax);
        } else {
            // The cut comes before the look-up, so a 70-character word is looked up by its first
            // 63 characters.
            if (word.size() > nameMax)
                word.resize(nameMax);
            const char *name = word.c_str();
            // Known cluster names are not resolved as hosts. A name that fails to resolve is kept
            // as written.
            if (lookup && qwz_isknowncluster(name) != 1) {
                if (ns_getHostNameByName_(name, official, sizeof official) != nullptr) {
                    name = official;
                } else if (!unresolved) {
                    unresolved = true;
                    // The word is added further down, so the current count is the index it will
                    // get: 2 when the third word is the first to fail.
                    if (firstUnresolved)
                        *firstUnresolved = arr.count;
                }
            }
            ok = arr.add(name, nameMax);
        }
        if (!ok) {
            arr.clear();
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
    }
    // Set before the unresolved check, so the caller gets the list and can use *firstUnresolved to
    // name the bad entry.
    if (names)
        *names = arr.names;
    if (count)
        *count = arr.count;
    if (unresolved) {
        qwzerrno = QWZE_BAD_HOST;
        return -1;
    }
    return 0;
}

}  // namespace

int splitHostList(const char *text, char ***names, int *count, int *firstUnresolved, int lookup) {
    return splitHosts(hostArray, text, names, count, firstUnresolved, lookup);
}

// Uses a local array instead of hostArray, so the result survives later calls. The caller must
// free each name and then the array, also after a -1 for an unresolved name.
int splitHostListOwned(const char *text, char ***names, int *count, int *firstUnresolved,
                       int lookup) {
    NameArray own;
    int rc = splitHosts(own, text, names, count, firstUnresolved, lookup);
    // The caller now owns the array; own must not free it.
    own.names = nullptr;
    own.count = 0;
    return rc;
}

// The words belong to wordArray and last until the next call. Brackets get no special limit here:
// every word is cut to 63 characters.
int splitWordList(const char *text, char ***words, int *count) {
    if (!wordArray.start()) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    const char *p = text ? text : "";
    std::string word;
    while (nextBracketWord(p, word)) {
        if (!wordArray.add(word, nameMax)) {
            wordArray.clear();
            qwzerrno = QWZE_MALLOC;
            return -1;
        }
    }
    if (words)
        *words = wordArray.names;
    if (count)
        *count = wordArray.count;
    return 0;
}

// Takes the next word from p and moves p past it. At the end it returns false with p and word
// unchanged, which ends the callers' loops.
bool nextBracketWord(const char *&p, std::string &word) {
    char buf[4096];
    char *cursor = const_cast<char *>(p);
    if (getNextWordBracketBuf(&cursor, buf, sizeof buf) == nullptr) {
        return false;
    }
    p = cursor;
    word = buf;
    return true;
}

// ---- Expansion ----

namespace {

void freeHostNames(char **names, int n) {
    for (int i = 0; names && i < n; i++) std::free(names[i]);
    std::free(names);
}

}  // namespace

// Returns the number of slots in *names, which the caller frees one by one together with the
// array, or -1 with qwzerrno set and *names null.
int expandHostlist(char **entries, int count, char ***names, int *failedIndex, int *error) {
    const char *fn = "expandHostlist";
    if (names)
        *names = nullptr;
    if (count < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return -1;
    }
    if (count == 0 || entries == nullptr || names == nullptr) {
        return 0;
    }
    // Ten spare slots let small expansions fit without growing the array.
    std::size_t room = static_cast<std::size_t>(count) + 10;
    char **out = static_cast<char **>(std::calloc(room, sizeof(char *)));
    if (out == nullptr) {
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    int n = 0;
    // out and n are captured by reference, so the cleanup sees the array as it is after any
    // growth. qwzerrno is set last, after the frees.
    auto fail = [&](int err) {
        freeHostNames(out, n);
        qwzerrno = err;
        return -1;
    };
    for (int i = 0; i < count; i++) {
        const char *entry = entries[i];
        // An entry without '[' is copied whole and is not split into words, so "a b" stays one
        // name.
        if (entry == nullptr || std::strchr(entry, '[') == nullptr) {
            // A null entry leaves an empty slot and still counts.
            char *copy = nullptr;
            if (entry != nullptr && (copy = strdup(entry)) == nullptr)
                return fail(QWZE_MALLOC);
            if (static_cast<std::size_t>(n) == room) {
                auto *g = static_cast<char **>(std::realloc(out, (room + 10) * sizeof(char *)));
                if (g == nullptr) {
                    std::free(copy);
                    return fail(QWZE_MALLOC);
                }
                out = g;
                room += 10;
            }
            out[n++] = copy;
            continue;
        }
        // The expansion keeps one growing list per entry: a count of 0 starts
        // it, and every call returns the names of the entry so far.
        const char *p = entry;
        std::string word;
        int got = 0;
        char **list = nullptr;
        // got and list carry over from word to word: if the first word gives 2 names and the
        // second 3, got ends at 5 and list holds all five.
        while (nextBracketWord(p, word)) {
            int err = 0;
            list = expandCondensedHosts_(word.c_str(), &got, 2147483647, &err);
            if (list == nullptr) {
                if (logClassMask & LC_TRACE) {
                    logMessage(LOG_DEBUG, "%s: expand %s failed, result=%d, qwzerrno=%d", fn,
                               word.c_str(), err, qwzerrno);
                }
                if (failedIndex)
                    *failedIndex = i;
                if (error)
                    *error = err;
                return fail(qwzerrno);
            }
        }
        // No word was found in the entry, so it adds no slot to the result.
        if (list == nullptr) {
            continue;
        }
        // With 8 names present, 5 new ones and room for 12, the 13 needed do not fit and the array
        // grows to 23 slots.
        if (static_cast<std::size_t>(n) + static_cast<std::size_t>(got) > room) {
            std::size_t newRoom = static_cast<std::size_t>(n) + static_cast<std::size_t>(got) + 10;
            auto *g = static_cast<char **>(std::realloc(out, newRoom * sizeof(char *)));
            if (g == nullptr) {
                freeHostNames(list, got);
                return fail(QWZE_MALLOC);
            }
            out = g;
            room = newRoom;
        }
        // The names move into the result; the list array is freed.
        for (int k = 0; k < got; k++) out[n++] = list[k];
        // Only the array is freed, because the strings now belong to out.
        std::free(list);
    }
    *names = out;
    return n;
}
