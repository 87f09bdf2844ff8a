// Reads the input as the word lists and option texts of the configuration
// reader: the word-list helpers (split, join, find, add, remove, the word
// tests), the member-list tests over host groups built from the input, the
// script/init/period option text and the host-pattern wrappers.  First
// byte: the operation; second: the hooks of the pattern wrappers.
// Operations on two texts take them split at the first NUL byte.  What they
// build is released, so a leak on any path is a LeakSanitizer report.
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "batchlib/conf/hooks.h"
#include "batchlib/conf/hosts_accessors.h"
#include "batchlib/conf/member_words.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "fuzz/fuzz_input.h"

namespace {

void dropLine(int, const char *) {}

char *identityCompile(const char *text) {
    return strdup(text);
}

int prefixMatch(const char *compiled, const char *host) {
    return std::strncmp(compiled, host, std::strlen(host)) == 0 ? 1 : 0;
}

// The host comparison resolves names through the name service, which a
// fuzz run must not wait on: words compare exactly here.
void wordLists(const std::string &text, const std::string &word) {
    const int hostFlag = 0;
    char **words = nullptr;
    const int count = splitWordList(text.c_str(), &words);
    findWordInList(words, count, word.c_str(), hostFlag);
    char *joined = nullptr;
    joinWordList(&joined, words, count);
    freeWordArray(words, count);
    if (joined != nullptr) {
        addWordToText(&joined, word.c_str(), hostFlag);
        removeWordFromText(&joined, word.c_str(), hostFlag);
        std::free(joined);
    }
    char *grown = strdup(text.c_str());
    addWordToText(&grown, word.c_str(), hostFlag);
    removeWordFromText(&grown, word.c_str(), hostFlag);
    std::free(grown);
    isWordInText(text.c_str(), word.c_str());
    hasStarWord(text.c_str());
    hasAllRemoteWord(text.c_str());
    hasAllWord(text.c_str());
    allWordsExcluded(text.c_str());
}

// Each line of groups is "name members...": the host groups of the reader's
// table (at most 64), then the member tests run on the list.
void memberTests(const std::string &groups, const std::string &list) {
    std::size_t pos = 0;
    while (pos < groups.size() && readerTabs.numHgroups < 64) {
        std::size_t end = groups.find('\n', pos);
        if (end == std::string::npos)
            end = groups.size();
        const std::string line = groups.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t cut = line.find(' ');
        auto *g = static_cast<groupInfoRec *>(std::calloc(1, sizeof(groupInfoRec)));
        if (g == nullptr)
            break;
        g->groupName = strdup(line.substr(0, cut).c_str());
        g->memberList = strdup(cut == std::string::npos ? "" : line.substr(cut + 1).c_str());
        readerTabs.hgroups[readerTabs.numHgroups] = g;
        indexGroupSlot(readerTabs.hgroups, readerTabs.numHgroups);
        readerTabs.numHgroups++;
    }
    hasGroupWithAllRemote(list.c_str());
    groupHasAllRemote(list.c_str(), 2);
    findHostGrp(list.c_str());
    for (int i = 0; i < readerTabs.numHgroups; i++) {
        std::free(readerTabs.hgroups[i]->groupName);
        std::free(readerTabs.hgroups[i]->memberList);
        std::free(readerTabs.hgroups[i]);
        readerTabs.hgroups[i] = nullptr;
    }
    readerTabs.numHgroups = 0;
}

void scriptText(const std::string &text) {
    char *script = nullptr;
    int init = 0, period = 0;
    if (parseScriptInitPeriod(text.c_str(), &script, &init, &period) == 0)
        std::free(script);
}

void patterns(const std::string &pattern, const std::string &host, std::uint8_t arg) {
    setRegExpCompileHook(arg & 1 ? identityCompile : nullptr);
    setRegExpMatchHook(arg & 2 ? prefixMatch : nullptr);
    int count = 0;
    std::free(expandHostPatternList(pattern.c_str(), &count));
    char *re = toHostRegExp(pattern.c_str());
    matchHostRegExp(re, host.c_str());
    std::free(re);
    setRegExpCompileHook(nullptr);
    setRegExpMatchHook(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    setSysLogSink(dropLine);
    logMask = 0xffffffffu;
    logState = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const std::uint8_t arg = in.take();
    const auto [first, second] = in.twoTexts();
    switch (what % 4) {
        case 0:
            wordLists(first, second);
            break;
        case 1:
            memberTests(first, second);
            break;
        case 2:
            scriptText(first);
            break;
        default:
            patterns(first, second, arg);
            break;
    }
    return 0;
}
