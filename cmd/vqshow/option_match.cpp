// Matchers that pull vqshow's multi-character options out of the argument
// vector before the single-letter scan.
#include "cmd/vqshow/option_match.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "winlib/nt_log.h"

namespace {

void traceEntry(const char *fname) {
    if (logClassOn(LC_TRACE))
        logMessage(LOG_DEBUG, "%s, Entering this routine ...", fname);
}

// Removes n words at position pos, moving the null terminator with them.
void removeWords(int *argc, char **argv, int pos, int n) {
    std::memmove(&argv[pos], &argv[pos + n], sizeof(char *) * (*argc - pos - n + 1));
    *argc -= n;
}

const char *cmdName(char **argv) {
    return argv[0] != nullptr ? argv[0] : "";
}

}  // namespace

int handleMultiCharOptWithoutArg(int *argc, char **argv, const char *option) {
    traceEntry("handleMultiCharOptWithoutArg");
    if (option == nullptr)
        return -1;
    int found = 0;
    for (int i = 1; i < *argc;) {
        if (std::strcmp(argv[i], option) == 0) {
            removeWords(argc, argv, i, 1);
            found = 1;
        } else {
            ++i;
        }
    }
    return found;
}

int handleMultiCharOpt(int *argc, char **argv, char **value, const char *option) {
    traceEntry("handleMultiCharOpt");
    *value = nullptr;
    if (option == nullptr)
        return -1;
    const size_t len = std::strlen(option);
    char *found = nullptr;
    for (int i = 1; i < *argc;) {
        if (std::strncmp(argv[i], option, len) != 0) {
            ++i;
            continue;
        }
        if (argv[i][len] != '\0') {
            found = argv[i] + len;
            removeWords(argc, argv, i, 1);
        } else if (i + 1 < *argc) {
            found = argv[i + 1];
            removeWords(argc, argv, i, 2);
        } else {
            std::fprintf(stderr, "%s: option requires an argument -- %s\n", cmdName(argv),
                         option + (option[0] == '-' ? 1 : 0));
            return -1;
        }
    }
    *value = found;
    return 0;
}

int handleMultiCharOptWithOptionalArg(int *argc, char **argv, char **value, const char *option) {
    traceEntry("handleMultiCharOptWithOptionalArg");
    if (option == nullptr)
        return -1;
    *value = nullptr;
    for (int i = 1; i < *argc; ++i) {
        if (std::strcmp(argv[i], option) != 0)
            continue;
        if (i == *argc - 1)
            return handleMultiCharOptWithoutArg(argc, argv, option);
        return handleMultiCharOpt(argc, argv, value, option) == 0 ? 1 : -1;
    }
    return 0;
}

int handleMultiSectOpt(int *argc, char **argv, char ***values, const char *option) {
    traceEntry("handleMultiSectOpt");
    *values = nullptr;
    if (option == nullptr)
        return -1;
    const size_t len = std::strlen(option);
    int pos = 1;
    while (pos < *argc && std::strncmp(argv[pos], option, len) != 0) ++pos;
    if (pos >= *argc)
        return 0;

    char **list = static_cast<char **>(std::calloc(*argc - pos + 1, sizeof(char *)));
    if (list == nullptr) {
        std::fprintf(stderr, "%s: %s() failed, %s.\n", "handleMultiSectOpt", "calloc",
                     std::strerror(errno));
        return -1;
    }
    // The joined form advances the word past the option text and keeps it.
    int next;
    if (argv[pos][len] != '\0') {
        argv[pos] += len;
        next = pos;
    } else if (pos + 1 < *argc) {
        next = pos + 1;
    } else {
        std::fprintf(stderr, "%s: option requires an argument -- %s\n", cmdName(argv), option);
        std::free(list);
        return -1;
    }
    int n = 0;
    while (next < *argc && argv[next][0] != '-') {
        list[n] = putstr_(argv[next]);
        if (list[n] == nullptr) {
            std::fprintf(stderr, "%s: %s() failed, %s.\n", "handleMultiSectOpt", "putstr_",
                         std::strerror(errno));
            for (int k = 0; k < n; ++k) std::free(list[k]);
            std::free(list);
            return -1;
        }
        ++n;
        ++next;
    }
    // Everything from the first word not copied moves down to pos.
    removeWords(argc, argv, pos, next - pos);
    *values = list;
    return 0;
}
