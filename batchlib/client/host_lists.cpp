// Host names given by users: condensed expressions, host files, host-name
// files, slot sums and the order of names with a cluster suffix.
#include "batchlib/client/host_lists.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "baselib/conf/conf_line.h"
#include "baselib/conf/host_range.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// Arrays of the readers grow by this many entries at a time.
constexpr int LIST_STEP = 512;
// Longest host name kept from a file, and the word buffer around it.
constexpr int HOST_NAME_KEEP = 1023;

struct FileCloser {
    void operator()(std::FILE *fp) const { std::fclose(fp); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Grows a malloc'd array of n elements to n + LIST_STEP; false when memory
// runs out (the old array stays valid).
template <class T>
bool growArray(T **array, int n) {
    void *p = std::realloc(*array, sizeof(T) * static_cast<std::size_t>(n + LIST_STEP));
    if (p == nullptr)
        return false;
    *array = static_cast<T *>(p);
    return true;
}

// A positive decimal slot count that fits an int.
bool parseSlots(const char *word, int *slots) {
    const char *end = word + std::strlen(word);
    int value = 0;
    auto [ptr, ec] = std::from_chars(word, end, value);
    if (ec != std::errc() || ptr != end || value <= 0)
        return false;
    *slots = value;
    return true;
}

}  // namespace

int countCondensedHosts(const char *expr, int *error) {
    int local = 0;
    return countCondensedHosts_(expr, error != nullptr ? error : &local);
}

char **splitCondensedHosts(const char *expr, int *count, int limit, int *error) {
    int local = 0;
    int *err = error != nullptr ? error : &local;
    char **list = checkCondensedHosts_(expr, count, limit, err);
    if (list == nullptr)
        zjqerrno = *err;
    return list;
}

char **expandCondensedHosts(const char *expr, int *count, int limit, int *error) {
    int local = 0;
    int *err = error != nullptr ? error : &local;
    char **list = expandCondensedHosts_(expr, count, limit, err);
    if (list == nullptr)
        zjqerrno = *err;
    return list;
}

int expandCondensedHostsMax(const char *expr, int *count, int limit, int *error, char ***list) {
    int local = 0;
    int *err = error != nullptr ? error : &local;
    if (expandCondensedHostsMax_(expr, count, limit, err, list) == 0)
        return 0;
    zjqerrno = *err;
    return -1;
}

int readHostFile(const char *path, allocHostInfo **list, int *lineNum) {
    if (path == nullptr || path[0] == '\0' || list == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    if (lineNum != nullptr)
        *lineNum = -1;

    FilePtr fp(std::fopen(path, "r"));
    if (!fp) {
        zjqerrno = (errno == EACCES || errno == ENOENT) ? ZJQE_BAD_HOSTFILE_ACCESS : ZJQE_SYS_CALL;
        return -1;
    }

    auto *hosts = static_cast<allocHostInfo *>(std::calloc(1, sizeof(allocHostInfo)));
    if (hosts == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return -1;
    }
    // The list owns what was appended so far; freeAllocHostInfo releases it
    // on every failure below.
    auto fail = [&](int err, int line) {
        zjqerrno = err;
        if (line >= 0 && lineNum != nullptr)
            *lineNum = line;
        freeAllocHostInfo(&hosts);
        return -1;
    };

    int capacity = 0;
    int total = 0;
    int lines = 0;
    char *line;
    while ((line = getNextNonBlankLine(fp.get(), &lines, 1)) != nullptr) {
        char *cursor = line;
        char host[HOST_NAME_KEEP + 1];
        if (getNextWordBuf(&cursor, host, sizeof host) == nullptr || host[0] == '#')
            continue;
        if (!std::isalnum(static_cast<unsigned char>(host[0])))
            return fail(ZJQE_BAD_HOSTFILE_FORMAT, lines);

        int slots = 1;
        if (const char *word = getNextWord(&cursor); word != nullptr) {
            if (!parseSlots(word, &slots))
                return fail(ZJQE_BAD_HOSTFILE_FORMAT, lines);
            if (getNextWord(&cursor) != nullptr)
                return fail(ZJQE_BAD_HOSTFILE_FORMAT, lines);
        }
        // A total beyond an int cannot be reported; such a file is refused
        // rather than summed wrongly.
        if (slots > INT_MAX - total)
            return fail(ZJQE_BAD_HOSTFILE_FORMAT, lines);

        int last = hosts->count - 1;
        if (last >= 0 && std::strncmp(hosts->allocHosts[last], host, HOST_NAME_KEEP) == 0) {
            hosts->numSlots[last] += slots;
        } else {
            if (hosts->count == capacity) {
                if (!growArray(&hosts->allocHosts, capacity) ||
                    !growArray(&hosts->numSlots, capacity))
                    return fail(ZJQE_NO_MEM, -1);
                capacity += LIST_STEP;
            }
            char *copy = strdup(host);
            if (copy == nullptr)
                return fail(ZJQE_NO_MEM, -1);
            hosts->allocHosts[hosts->count] = copy;
            hosts->numSlots[hosts->count] = slots;
            hosts->count++;
        }
        total += slots;
    }

    if (hosts->count == 0)
        return fail(ZJQE_BAD_HOSTFILE_FORMAT, -1);
    *list = hosts;
    return total;
}

int sumAllocSlots(const allocHostInfo *list) {
    if (list == nullptr)
        return -1;
    int sum = 0;
    for (int i = 0; i < list->count && list->numSlots != nullptr; i++) sum += list->numSlots[i];
    return sum;
}

int readHostNameFile(char ***names, const char *path) {
    if (names == nullptr || path == nullptr) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    FilePtr fp(std::fopen(path, "r"));
    if (!fp) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }

    char **array = nullptr;
    int count = 0;
    int capacity = 0;
    auto fail = [&](int err) {
        for (int i = 0; i < count; i++) std::free(array[i]);
        std::free(array);
        zjqerrno = err;
        return -1;
    };

    char *line;
    while ((line = getNextLine_(fp.get(), 1)) != nullptr) {
        char *cursor = line;
        char word[HOST_NAME_KEEP + 1];
        if (getNextWordBuf(&cursor, word, sizeof word) == nullptr)
            continue;
        if (count == capacity) {
            if (!growArray(&array, capacity))
                return fail(ZJQE_NO_MEM);
            capacity += LIST_STEP;
        }
        char *copy = strdup(word);
        if (copy == nullptr)
            return fail(ZJQE_NO_MEM);
        array[count++] = copy;
    }
    if (count == 0)
        return fail(ZJQE_INTERNAL);
    *names = array;
    return count;
}

int compareHostNames(const void *a, const void *b) {
    const char *x = *static_cast<const char *const *>(a);
    const char *y = *static_cast<const char *const *>(b);
    if (x == nullptr || y == nullptr)
        return (x != nullptr) - (y != nullptr);
    const char *atX = std::strchr(x, '@');
    const char *atY = std::strchr(y, '@');
    if (atX == nullptr && atY == nullptr)
        return std::strcmp(x, y);
    if (atX == nullptr)
        return -1;
    if (atY == nullptr)
        return 1;
    int bySuffix = std::strcmp(atX + 1, atY + 1);
    if (bySuffix != 0)
        return bySuffix < 0 ? -1 : 1;
    return std::strcmp(x, y);
}
