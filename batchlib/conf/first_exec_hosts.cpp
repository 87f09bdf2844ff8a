// First execution host words of a queue's HOSTS list.
#include "batchlib/conf/first_exec_hosts.h"

#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/zjq_errno.h"

// File-local helpers under a name of their own: the library is built in
// unity batches.
namespace {
namespace firstexechosts {

// Decides whether a HOSTS word ending in '!' may serve as a queue's first execution host.
// checkFirstExecHost has stripFirstExecMark cut the mark and recognise plain hosts, then sorts
// what is left into reserved words, partitions and, through judgeHostGroup, host groups. The word
// is edited in place. Its buffer stays with the caller on a 0 return and is freed here on a 1
// return, so the caller must check the result before touching the word again.
enum class groupVerdict { notAGroup, accepted, onlyAll };

// A host group is a first execution host unless a member of its expansion
// is all or allremote.  Words that name no host group are not expanded.
groupVerdict judgeHostGroup(const char *word) {
    if (findHostGrp(word) == nullptr)
        return groupVerdict::notAGroup;
    int count = 0;
    char **members = expandGrp(word, &count, 2);
    if (members == nullptr)
        return groupVerdict::notAGroup;
    // One matching member is enough, whatever else the group holds. The result goes into a flag so
    // that the loop always reaches the single release of the array.
    bool all = false;
    for (int i = 0; i < count; i++)
        if (members[i] != nullptr &&
            (std::strcmp(members[i], "all") == 0 || std::strcmp(members[i], "allremote") == 0))
            all = true;
    freeWordArray(members, count);
    return all ? groupVerdict::onlyAll : groupVerdict::accepted;
}

}  // namespace firstexechosts
}  // namespace

int stripFirstExecMark(char *word, int *valid) {
    if (word == nullptr)
        return 0;
    const std::size_t length = std::strlen(word);
    // The empty word is tested first, since length - 1 would wrap around for it.
    if (length == 0 || word[length - 1] != '!')
        return 0;
    // The mark goes before the look-ups so that they see the bare name: "hostA!" is searched as
    // "hostA".
    word[length - 1] = '\0';
    if (valid != nullptr && (std::strchr(word, '@') != nullptr ||
                             (isHostName(word) != 0 && findHostEnt(word) != nullptr)))
        *valid = 0;
    return 1;
}

int checkFirstExecHost(char *word, int *firstExec, const char *fname, int lineNum,
                       const char *fileName, const char *fileSuffix) {
    using namespace firstexechosts;
    // Must start at 1, because stripFirstExecMark writes only 0; otherwise every marked word would
    // pass as a valid host.
    int invalid = 1;
    if (stripFirstExecMark(word, &invalid) == 0)
        return 0;
    if (invalid == 0) {
        *firstExec = 1;
        return 0;
    }
    if (std::strcmp(word, "others") == 0) {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d : \"others\" specified as first execution host; "
                   "ignored.",
                   fname, fileName, fileSuffix, lineNum);
    } else if (std::strcmp(word, "all") == 0) {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d : \"all\" specified as first execution host; "
                   "ignored.",
                   fname, fileName, fileSuffix, lineNum);
    } else if (findHpartEnt(word) != nullptr) {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d : host partition <%s> specified as first "
                   "execution host; ignored.",
                   fname, fileName, fileSuffix, lineNum, word);
    } else {
        switch (judgeHostGroup(word)) {
            case groupVerdict::accepted:
                *firstExec = 1;
                return 0;
            case groupVerdict::onlyAll:
                logMessage(LOG_ERR,
                           "%s: File %s%s at line %d : host group <%s> with only \"all\" or "
                           "\"allremote\" specified as first execution host; ignored.",
                           fname, fileName, fileSuffix, lineNum, word);
                break;
            case groupVerdict::notAGroup:
                logMessage(LOG_ERR,
                           "%s: File %s%s at line %d : Invalid first execution host <%s>, not a "
                           "valid host name; ignored.",
                           fname, fileName, fileSuffix, lineNum, word);
                break;
        }
    }
    // All refusals meet here. The word is freed only now because the messages above print it.
    zjqerrno = ZJQE_ERROR_98;
    std::free(word);
    return 1;
}
