// The command help printer of the batch commands.
#include "batchlib/client/cmd_help.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "baselib/runtime/or_empty.h"
#include "batchlib/records/zjq_errno.h"

namespace {

// A word as the matching sees it: leading blanks skipped, cut at the next
// blank.
std::string_view trimWord(std::string_view w) {
    size_t b = w.find_first_not_of(" \t");
    if (b == std::string_view::npos)
        return {};
    w.remove_prefix(b);
    return w.substr(0, w.find_first_of(" \t"));
}

bool isEnd(const cmdHelpEnt &e) {
    return e.option == nullptr && e.categories == nullptr && e.description == nullptr;
}

// True when word equals one element of list split at sep; the copy of the
// word may fail, which throws.
bool listMatches(const char *list, const std::string &word, char sep) {
    if (list == nullptr)
        return false;
    std::string_view rest(list);
    for (;;) {
        size_t cut = rest.find(sep);
        if (trimWord(rest.substr(0, cut)) == word)
            return true;
        if (cut == std::string_view::npos)
            return false;
        rest.remove_prefix(cut + 1);
    }
}

int printHelp(const char *cmd, const char *askedWord, const cmdHelpEnt *table) {
    if (askedWord == nullptr) {
        if (table[0].description != nullptr)
            std::fprintf(stderr, "\n%s\n%s", orEmpty(cmd), table[0].description);
        return 1;
    }
    const std::string word(trimWord(askedWord));
    bool category = false;
    for (int i = 1; !isEnd(table[i]); ++i) {
        const cmdHelpEnt &e = table[i];
        if (e.option == nullptr || e.option[0] != '\0')
            continue;
        if (!listMatches(e.categories, word, ','))
            continue;
        std::fprintf(stderr, "\n%s%s\n%s",
                     strcasecmp(askedWord, "description") == 0 ? "" : "Category: ",
                     orEmpty(e.categories), orEmpty(e.description));
        category = true;
        break;
    }
    const bool all = std::strcmp(askedWord, "all") == 0;
    if (category || all) {
        for (int i = 1; !isEnd(table[i]); ++i) {
            const cmdHelpEnt &e = table[i];
            if (e.option == nullptr || e.option[0] == '\0')
                continue;
            if (all || listMatches(e.categories, word, ','))
                std::fprintf(stderr, "\t%s\t%s\n", e.option, orEmpty(e.summary));
        }
        return 1;
    }
    bool found = false;
    for (int i = 1; !isEnd(table[i]); ++i) {
        const cmdHelpEnt &e = table[i];
        if (e.option == nullptr || !listMatches(e.option, word, '|'))
            continue;
        found = true;
        std::fprintf(stderr, "\n%s %s\n\n", orEmpty(cmd), e.option);
        if (e.summary != nullptr)
            std::fprintf(stderr, "%s\n\n", e.summary);
        if (e.categories != nullptr)
            std::fprintf(stderr, "Category\n       %s\n\n", e.categories);
        if (e.description != nullptr)
            std::fprintf(stderr, "%s", e.description);
    }
    if (!found) {
        std::fprintf(stderr, "-help: unknown option %s\n\n", askedWord);
        return 0;
    }
    return 1;
}

}  // namespace

int prtCmdHelp(const char *cmd, const char *word, const cmdHelpEnt *table) {
    if (table == nullptr)
        return 0;
    try {
        return printHelp(cmd, word, table);
    } catch (const std::bad_alloc &) {
        zjqerrno = 55;  // memory allocation failed
        return 0;
    }
}
