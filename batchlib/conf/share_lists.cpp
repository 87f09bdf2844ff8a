// Share lists.
#include "batchlib/conf/share_lists.h"

#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "baselib/runtime/log.h"
#include "baselib/runtime/profiler.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

// Turns a list of bracketed entries into parallel arrays of owners and share counts, and stores
// such a list in a user group's record. zjq_parseShares cuts off one entry at a time and sends it
// through a chain of checks that work on one SharesParse; the SharesStep each returns tells the
// loop how to proceed. Results gather in vectors and are copied to heap arrays only after the list
// has ended, so a failed parse hands nothing out. doUserGroupShares replaces a group's entries
// only after a successful parse.
int defaultSharesUsed = 0;

namespace {

constexpr const char *SHARES_FN = "zjq_parseShares";
// The limit applies to the name without its trailing '@'.
constexpr int SHARES_MAX_NAME = 511;
// An entry of this many characters or more is shortened before it is quoted in a message.
constexpr std::size_t SHARES_KEPT_ENTRY = 1024;

// Formats a check-mode message, logs it at LOG_DEBUG under the reporting name
// and appends it, with a newline, to the heap text *buffer.
void sharesAppendMsg(const char *who, char **buffer, const char *fmt, ...) {
    // Without a buffer the message is not logged either.
    if (buffer == nullptr)
        return;
    // A longer message is cut to 2047 characters.
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    logMessage(LOG_DEBUG, "%s: %s", who != nullptr ? who : "", text);
    std::size_t old = *buffer != nullptr ? std::strlen(*buffer) : 0;
    std::size_t add = std::strlen(text);
    // The 2 extra bytes are for the newline and the terminator. realloc on a null *buffer
    // allocates the first text; when it fails, the old text stays valid in *buffer and only the
    // new message is lost.
    auto *grown = static_cast<char *>(std::realloc(*buffer, old + add + 2));
    if (grown == nullptr)
        return;
    std::memcpy(grown + old, text, add);
    grown[old + add] = '\n';
    grown[old + add + 1] = '\0';
    *buffer = grown;
}

// Null counts as blank. Only the space and the tab are blanks here, so a text holding a newline is
// not blank.
bool sharesBlank(const char *text) {
    if (text == nullptr)
        return true;
    for (; *text != '\0'; text++)
        if (*text != ' ' && *text != '\t')
            return false;
    return true;
}

// The comparison is exact, so "Others" is an ordinary owner name.
bool sharesIsCatchAll(const std::string &owner) {
    return owner == "others" || owner == "default" || owner == "others@" || owner == "default@";
}

// A decimal share count from 1 to MAX_USER_SHARES, or 0.
int sharesValue(const std::string &word) {
    // The wide type lets a count just above the int range be read and then refused by the limit.
    // from_chars accepts no leading blank or '+', and the ptr test refuses trailing characters:
    // "12x" stops at the 'x' and gives 0.
    long long value = 0;
    const char *end = word.data() + word.size();
    auto [ptr, ec] = std::from_chars(word.data(), end, value);
    if (ec != std::errc() || ptr != end || value < 1 || value > MAX_USER_SHARES)
        return 0;
    return static_cast<int>(value);
}

// The words of s split at blanks and tabs.
std::vector<std::string> sharesWords(const std::string &s) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') i++;
        // Trailing blanks bring i to the end with start equal to it, and no empty word is added.
        if (i > start)
            words.emplace_back(s, start, i - start);
    }
    return words;
}

// The two vectors run in parallel: names[i] has shares[i], so they must grow together, as they do
// in produce.
struct sharesResult {
    std::vector<std::string> names;
    std::vector<int> shares;
};

// Moves the result into two new arrays; false (logged, zjqerrno 55) when
// memory runs out.
bool sharesHandOut(const sharesResult &res, char ***names, int **shares) {
    *names = nullptr;
    *shares = nullptr;
    std::size_t n = res.names.size();
    // An empty result succeeds with both arrays null. It must not reach the allocations, where a
    // request for 0 bytes may return null and look like a lack of memory.
    if (n == 0)
        return true;
    // calloc leaves the slots not yet filled null, so the cleanup below can free all n of them
    // after a strdup failed halfway.
    auto *nameArr = static_cast<char **>(std::calloc(n, sizeof(char *)));
    auto *shareArr = static_cast<int *>(std::malloc(n * sizeof(int)));
    bool ok = nameArr != nullptr && shareArr != nullptr;
    for (std::size_t i = 0; ok && i < n; i++) {
        nameArr[i] = strdup(res.names[i].c_str());
        shareArr[i] = res.shares[i];
        ok = nameArr[i] != nullptr;
    }
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", SHARES_FN, "malloc",
                   static_cast<int>(n * sizeof(char *)));
        if (nameArr != nullptr)
            for (std::size_t i = 0; i < n; i++) std::free(nameArr[i]);
        std::free(nameArr);
        std::free(shareArr);
        // The outputs are still null here, so a caller never sees a partly filled array.
        zjqerrno = ZJQE_NO_MEM;
        return false;
    }
    *names = nameArr;
    *shares = shareArr;
    return true;
}

// How a step of the parse ends: go on with the entry, go to the next entry,
// finish with what was produced, or fail the parse.
enum class SharesStep { Go, Next, Finish, Fail };

// One parse: where messages point, the options, the owners seen, the names
// produced without expansion and the result.
struct SharesParse {
    // Kept as passed, possibly null, for sharesAppendMsg; the next field holds the same name with
    // null turned into an empty text for the "%s" of the log lines.
    const char *fileName;
    const char *file;
    const char *suffix;
    int line;
    int options;
    // The SHARES_STRICT bit of the options, taken out once because nearly every check asks for it.
    bool strict;
    char **messageBuffer;
    // Holds owners as written, '@' included, so "dev" and "dev@" are two owners and may stand in
    // one list.
    std::unordered_set<std::string> ownersSeen;
    // Holds the names as they went into the result. sharesExpandGroup reads it to leave out
    // members that already have an entry of their own.
    std::unordered_set<std::string> producedPlain;  // produced without expansion
    sharesResult res;
    bool catchAllTaken = false;

    void produce(const std::string &name, int share) {
        res.names.push_back(name);
        res.shares.push_back(share);
    }
};

// One bracketed entry: its text as quoted in messages, its words and owner.
struct SharesEntry {
    // Brackets included; used only for messages, so shortening it does not touch the words.
    std::string text;
    std::vector<std::string> words;
    std::string owner;
};

// An empty list: the single entry default with 1 share.
int sharesEmptyList(const SharesParse &ps, char ***names, int **shares) {
    // The check-mode message is appended in either mode, but only a strict parse fails here;
    // otherwise the default entry is still produced.
    if (ps.options & SHARES_EMPTY_IS_MISSING) {
        sharesAppendMsg(ps.fileName, ps.messageBuffer,
                        "Missing a valid value for keyword <FAIRSHARE>");
        if (ps.strict) {
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    if (!(ps.options & SHARES_EMPTY_QUIET))
        logMessage(LOG_INFO,
                   "%s: File %s Line %d: USER_SHARES not specified. All users are eligible "
                   "and possess the same amount of shares",
                   SHARES_FN, ps.file, ps.line);
    sharesResult def;
    def.names.emplace_back("default");
    def.shares.push_back(1);
    if (!sharesHandOut(def, names, shares))
        return -1;
    // Set only once the entry has been handed out. Nothing here resets it, so a caller that wants
    // to know about one list clears it first.
    defaultSharesUsed = 1;
    return 1;
}

// The next entry from cur: its brackets and comma, its text and words; cur
// moves past its ']'.
SharesStep sharesCutEntry(const SharesParse &ps, const std::string &all, std::size_t &cur,
                          SharesEntry *e) {
    // The search passes over whatever stands between cur and the next '['; text is reported only
    // when no '[' follows it.
    std::size_t lb = all.find('[', cur);
    if (lb == std::string::npos) {
        if (!sharesBlank(all.c_str() + cur)) {
            logMessage(LOG_ERR,
                       "%s: File %s%s at line %d: Bad share definition <%s> - expecting '[' "
                       "but got none; ignored",
                       SHARES_FN, ps.file, ps.suffix, ps.line, all.c_str() + cur);
            // Finish is not a failure: the entries produced so far are still returned, and
            // zjqerrno alone tells of the leftover text.
            zjqerrno = ZJQE_ERROR_98;
        }
        return SharesStep::Finish;
    }
    std::size_t rb = all.find(']', lb);
    if (rb == std::string::npos) {
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Bad share definition <%s> - unmatched [; ignored",
                   SHARES_FN, ps.file, ps.suffix, ps.line, all.c_str() + lb);
        zjqerrno = ZJQE_ERROR_98;
        return SharesStep::Finish;
    }
    // The comma is searched for in the whole rest of the list, so one found behind the ']' belongs
    // to a later entry.
    std::size_t comma = all.find(',', lb);
    if (comma == std::string::npos || comma > rb) {
        if (ps.strict)
            return SharesStep::Fail;
        // In "[a 1] [b,2]" the comma lies behind the first ']', so only "[a 1]" is quoted and
        // dropped and the parse goes on with b. With no comma left at all, no later entry can be
        // good either, so the whole rest is quoted and the list ends.
        std::string quoted =
            comma == std::string::npos ? all.substr(lb) : all.substr(lb, rb - lb + 1);
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Bad share definition <%s> - expecting ',' but "
                   "got none; ignored",
                   SHARES_FN, ps.file, ps.suffix, ps.line, quoted.c_str());
        zjqerrno = ZJQE_ERROR_98;
        if (comma == std::string::npos)
            return SharesStep::Finish;
        cur = rb + 1;
        return SharesStep::Next;
    }
    // Moving on before the entry is checked means that a dropped entry is not cut again.
    cur = rb + 1;
    e->text = all.substr(lb, rb - lb + 1);
    // 1018 characters and the 4 of "...]" make 1022, which stays below the limit and still ends in
    // a bracket.
    if (e->text.size() >= SHARES_KEPT_ENTRY)
        e->text = e->text.substr(0, 1018) + "...]";
    std::string inner = all.substr(lb + 1, rb - lb - 1);
    // The position is shifted by the '[' and all before it: in "[ab,3]" lb is 0 and the comma is
    // at 3, so index 2 of "ab,3" becomes a blank and the words are "ab" and "3". Only the first
    // comma is replaced; "[a,1,2]" gives "1,2" as the second word, which is no valid count.
    inner[comma - lb - 1] = ' ';
    e->words = sharesWords(inner);
    // An entry such as "[,]" has no words and gets an empty owner; the test for two words in
    // sharesShareCount then stops it.
    e->owner = e->words.empty() ? std::string() : e->words[0];
    return SharesStep::Go;
}

// At most one of the catch-all owners per list, unless they may repeat.
SharesStep sharesCatchAll(SharesParse &ps, const std::string &owner) {
    // When repeats are allowed the flag is never set, so the later checks treat these owners like
    // others.
    if ((ps.options & SHARES_REPEAT_CATCH_ALL) || !sharesIsCatchAll(owner))
        return SharesStep::Go;
    // One flag serves all four spellings, so "[others,1] [default,2]" loses its second entry.
    if (ps.catchAllTaken) {
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: <others> or <default> is multiply defined; "
                   "ignoring <%s>",
                   SHARES_FN, ps.file, ps.suffix, ps.line, owner.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return SharesStep::Next;
    }
    // The place is taken before the share count is looked at, so an entry with a bad count holds
    // it too.
    ps.catchAllTaken = true;
    return SharesStep::Go;
}

// The entry's share count; a missing one ends the list.
SharesStep sharesShareCount(const SharesParse &ps, const SharesEntry &e, int *share) {
    // In "[a,5] [b,] [c,2]" the second entry has one word; a is kept, and neither b nor c is
    // produced.
    if (e.words.size() < 2) {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Bad share definition <%s> - define one user "
                   "share for each user. User shares ignored.",
                   SHARES_FN, ps.file, ps.suffix, ps.line, e.text.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return SharesStep::Finish;
    }
    *share = sharesValue(e.words[1]);
    // 0 can stand for a refused word because the smallest valid count is 1.
    if (*share == 0) {
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Share value <%s> is not a positive integer "
                   "between 1 and %d; ignored",
                   SHARES_FN, ps.file, ps.suffix, ps.line, e.words[1].c_str(), MAX_USER_SHARES);
        zjqerrno = ZJQE_ERROR_98;
        return SharesStep::Next;
    }
    return SharesStep::Go;
}

// The owner's name, with a trailing '@' set aside as an expansion request;
// the owner, with its '@', is taken once.
SharesStep sharesOwnerName(SharesParse &ps, const std::string &owner, bool *expand,
                           std::string *name) {
    *expand = owner.size() >= 2 && owner.back() == '@';
    *name = *expand ? owner.substr(0, owner.size() - 1) : owner;
    // Measured after the '@' is removed, so a name of 511 characters followed by '@' passes. A
    // lone "@" is too short to be an expansion request and stays a name.
    if (name->size() > SHARES_MAX_NAME) {
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: The user/group name <%s> in USER_SHARES cannot be "
                   "longer than %d characters. Ignoring the user/group.",
                   SHARES_FN, ps.file, ps.line, name->c_str(), SHARES_MAX_NAME);
        zjqerrno = ZJQE_ERROR_98;
        return SharesStep::Next;
    }
    // insert tells through second whether the owner is new, so the test and the recording are one
    // step. Names refused above as too long are not recorded.
    if (!ps.ownersSeen.insert(owner).second) {
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: User name <%s> cannot be specified more than "
                   "once; ignoring line.",
                   SHARES_FN, ps.file, ps.line, owner.c_str());
        zjqerrno = ZJQE_ERROR_98;
        return SharesStep::Next;
    }
    return SharesStep::Go;
}

// The owner as a configured user group, an operating-system group (made a
// user group when asked) or a user; unknown names are reported and kept.
SharesStep sharesClassify(SharesParse &ps, const std::string &owner, const std::string &name,
                          groupInfoRec **grpOut, bool *osGroup) {
    // A group marked GROUP_REMOVED is treated as not configured, and its name can then still be
    // found as an operating-system group below.
    groupInfoRec *grp = findUserGrp(name.c_str());
    if (grp != nullptr && (grp->options & GROUP_REMOVED))
        grp = nullptr;
    *grpOut = grp;
    *osGroup = false;
    // "default" is a reserved word here and is not looked up as an account.
    bool isUser = name != "default" && getpwzqvuserEnh(name.c_str()) != nullptr;
    // A trailing '/' asks for the group even when a user of the same name exists; "dev/" is looked
    // up as "dev".
    bool slash = name.size() >= 2 && name.back() == '/';
    // The group lookup is skipped when no option is set, when a configured group was found, and
    // for users, "default" and "others" written without a '/'.
    if (ps.options == 0 || grp != nullptr ||
        !(slash || (!isUser && name != "default" && name != "others")))
        return SharesStep::Go;
    std::string lookup = slash ? name.substr(0, name.size() - 1) : name;
    group *og = confGetgrnam(lookup.c_str());
    if (og != nullptr && (ps.options & SHARES_ADD_UNIX_GROUPS)) {
        *grpOut = addUnixGrp(og, slash ? name.c_str() : nullptr, ps.file, ps.line, ps.suffix, 0);
        if (*grpOut == nullptr) {
            // Running out of memory fails the parse in any mode; another cause drops the entry
            // unless the parse is strict.
            if (zjqerrno == ZJQE_NO_MEM || ps.strict)
                return SharesStep::Fail;
            logMessage(LOG_WARNING,
                       "%s: File %s at line %d: No valid users defined in Unix group "
                       "<%s>; ignoring",
                       SHARES_FN, ps.file, ps.line, name.c_str());
            zjqerrno = ZJQE_ERROR_98;
            // The dropped owner is forgotten again, so a later entry with the same owner is not
            // refused as a repetition.
            ps.ownersSeen.erase(owner);
            return SharesStep::Next;
        }
    } else if (og != nullptr) {
        *osGroup = true;
    } else if (!(ps.options & SHARES_UNKNOWN_QUIET)) {
        // The message is appended before the strict test, so a strict caller finds the reason in
        // its buffer although nothing is logged as a warning. Outside strict mode the step stays
        // Go and the name is produced like a user.
        sharesAppendMsg(ps.fileName, ps.messageBuffer,
                        "Unknown name <%s> in [user, share]; May be a Windows user or of "
                        "another domain.",
                        name.c_str());
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Unknown name <%s> in [user, share]; May be a "
                   "Windows user or of another domain.",
                   SHARES_FN, ps.file, ps.line, name.c_str());
        zjqerrno = ZJQE_ERROR_98;
    }
    return SharesStep::Go;
}

// One entry per member of the group, except members an earlier entry
// produced by name; a group without members produces nothing.
SharesStep sharesExpandGroup(SharesParse &ps, const char *groupName, const std::string &name,
                             int share) {
    int count = 0;
    // Cleared because an earlier entry may have left a code behind; the test below must see only
    // what expandGrp sets.
    zjqerrno = 0;
    char **members = expandGrp(groupName, &count, 1);
    if (members == nullptr && zjqerrno == ZJQE_NO_MEM)
        return SharesStep::Fail;
    // A single member "all" counts as no members, so the group is not expanded into that word.
    bool none =
        members == nullptr || count <= 0 || (count == 1 && std::strcmp(members[0], "all") == 0);
    if (none) {
        sharesAppendMsg(ps.fileName, ps.messageBuffer,
                        "User group <%s> with no members is ignored.", name.c_str());
        if (!ps.strict) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: user group <%s> with no members is "
                       "ignored",
                       SHARES_FN, ps.file, ps.line, name.c_str());
            zjqerrno = ZJQE_ERROR_98;
        }
    } else {
        // Each member gets the full count, not a part of it. With ann and bob in dev, "[ann,5]
        // [dev@,10]" gives ann 5 and bob 10, because ann already has an entry by name.
        for (int i = 0; i < count; i++)
            if (ps.producedPlain.count(members[i]) == 0)
                ps.produce(members[i], share);
    }
    // The names and the array are freed here in every case, also when the only member was "all";
    // produce has made its own copies.
    for (int i = 0; members != nullptr && i < count; i++) std::free(members[i]);
    std::free(members);
    // The group stands for its members, so it gets no entry of its own and the step is never Go.
    return none && ps.strict ? SharesStep::Fail : SharesStep::Next;
}

// The entry under the owner's own name, once; an '@' on a name that is no
// group is reported.
SharesStep sharesProduceByName(SharesParse &ps, const std::string &name, bool expand, bool isGroup,
                               int share) {
    // Outside strict mode this is only a warning, and the name is still produced below.
    if (expand && !isGroup) {
        sharesAppendMsg(ps.fileName, ps.messageBuffer,
                        "Name <%s@> in [user, share] is not a user group name. To use the "
                        "\"@\" syntax for user shares, you must specify a user group name.",
                        name.c_str());
        if (ps.strict)
            return SharesStep::Fail;
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: Name <%s@> in [user, share] is not a user group "
                   "name. To use the \"@\" syntax for user shares, you must specify a user "
                   "group name.",
                   SHARES_FN, ps.file, ps.line, name.c_str());
        zjqerrno = ZJQE_ERROR_98;
    }
    std::string produced = name;
    // A group with '@' comes here only without SHARES_ADD_UNIX_GROUPS, since it is expanded
    // otherwise; it keeps the '@' so that the request is not lost. A name that is no group loses
    // it, unless SHARES_REPEAT_CATCH_ALL is set.
    if (expand && (isGroup || (ps.options & SHARES_REPEAT_CATCH_ALL)))
        produced += '@';
    // "ann" and "ann@" pass the owner check as two owners but can both end up as "ann". The first
    // one wins: "[ann,5] [ann@,7]" gives ann 5 when ann is a user and '@' is not kept.
    if (ps.producedPlain.insert(produced).second)
        ps.produce(produced, share);
    return SharesStep::Next;
}

// The checks of one cut entry and what it produces.
SharesStep sharesTakeEntry(SharesParse &ps, const SharesEntry &e) {
    // The order matters: an owner is recorded as seen only after its share count was accepted, so
    // "[a,0] [a,5]" outside strict mode drops the first entry and keeps a with 5.
    SharesStep step = sharesCatchAll(ps, e.owner);
    if (step != SharesStep::Go)
        return step;
    int share = 0;
    if ((step = sharesShareCount(ps, e, &share)) != SharesStep::Go)
        return step;
    bool expand = false;
    std::string name;
    if ((step = sharesOwnerName(ps, e.owner, &expand, &name)) != SharesStep::Go)
        return step;
    // Check-only parsing ends before any user or group lookup, so unknown names go unreported and
    // the count returned is 0.
    if (ps.options & SHARES_CHECK_ONLY)
        return SharesStep::Next;
    groupInfoRec *grp = nullptr;
    bool osGroup = false;
    if ((step = sharesClassify(ps, e.owner, name, &grp, &osGroup)) != SharesStep::Go)
        return step;
    const bool isGroup = grp != nullptr || osGroup;
    // The members are asked for under the group record's own name, while messages use the name
    // from the list.
    if (expand && isGroup && (ps.options & SHARES_ADD_UNIX_GROUPS))
        return sharesExpandGroup(ps, grp != nullptr ? grp->groupName : name.c_str(), name, share);
    return sharesProduceByName(ps, name, expand, isGroup, share);
}

// The end of a list that did not fail: a lone others entry is refused
// unless accepted by the options.
int sharesFinish(const SharesParse &ps, char ***names, int **shares) {
    // The test looks at what was produced, not at what was written, so a list whose other entries
    // were all dropped is refused as well. The count is then 0 and both arrays stay null.
    if (!(ps.options & SHARES_ALLOW_LONE_OTHERS) && ps.res.names.size() == 1 &&
        ps.res.names[0] == "others") {
        logMessage(LOG_ERR,
                   "%s: File %s%s at line %d: Bad share definition as a singleton [others, %d] "
                   "results, ignored",
                   SHARES_FN, ps.file, ps.suffix, ps.line, ps.res.shares[0]);
        zjqerrno = ZJQE_ERROR_98;
        return 0;
    }
    if (!sharesHandOut(ps.res, names, shares))
        return -1;
    return static_cast<int>(ps.res.names.size());
}

}  // namespace

int zjq_parseShares(const char *text, const char *fileName, const int *lineNo, char ***names,
                    int **shares, const char *fileSuffix, char **messageBuffer, int options) {
    // Missing pointers are replaced here once, so the checks can print the file, the suffix and
    // the line without testing them again.
    SharesParse ps{fileName,
                   fileName != nullptr ? fileName : "",
                   fileSuffix != nullptr ? fileSuffix : "",
                   lineNo != nullptr ? *lineNo : 0,
                   options,
                   (options & SHARES_STRICT) != 0,
                   messageBuffer,
                   {},
                   {},
                   {}};
    *names = nullptr;
    *shares = nullptr;
    // Must come before the std::string below, which cannot be built from a null text.
    if (sharesBlank(text))
        return sharesEmptyList(ps, names, shares);

    const std::string all(text);
    std::size_t cur = 0;
    // The loop ends because sharesCutEntry moves cur past a ']' whenever it returns Go or Next,
    // and returns Finish when no '[' is left.
    for (;;) {
        SharesEntry e;
        SharesStep step = sharesCutEntry(ps, all, cur, &e);
        if (step == SharesStep::Go)
            step = sharesTakeEntry(ps, e);
        if (step == SharesStep::Finish)
            break;
        if (step == SharesStep::Fail) {
            // Overwrites the code of an earlier dropped entry, so a strict fault and a lack of
            // memory look the same to the caller.
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    return sharesFinish(ps, names, shares);
}

int doUserGroupShares(groupInfoRec *group, const char *text, const char *fileName,
                      const int *lineNo, int options) {
    char **names = nullptr;
    int *shares = nullptr;
    int count =
        zjq_parseShares(text, fileName, lineNo, &names, &shares, " UserGroup", nullptr, options);
    // Nothing of the group has been touched yet, so a failed parse leaves its old entries in
    // place.
    if (count < 0)
        return 0;
    // From here on the old entries are gone, even when the new list is refused below.
    for (int i = 0; i < group->numUserShares; i++) std::free(group->userShares[i].shareUser);
    std::free(group->userShares);
    group->userShares = nullptr;
    group->numUserShares = 0;

    bool recursive = false;
    // Names are compared as produced and in exact case. A group without a name cannot be found
    // recursive.
    for (int i = 0; i < count && !recursive; i++)
        recursive = group->groupName != nullptr && std::strcmp(names[i], group->groupName) == 0;
    groupShareEnt *ents = nullptr;
    // With no entries ents stays null and is stored with a count of 0, which still counts as
    // success.
    if (!recursive && count > 0)
        ents = static_cast<groupShareEnt *>(std::calloc(count, sizeof(groupShareEnt)));
    if (recursive || (count > 0 && ents == nullptr)) {
        // No entry has taken over the names yet, so they are freed here with both arrays.
        for (int i = 0; i < count; i++) std::free(names[i]);
        std::free(names);
        std::free(shares);
        if (recursive) {
            logMessage(LOG_ERR,
                       "%s: Recursive user group(%s) reference in user share definition,ignored.",
                       "doUserGroupShares()", group->groupName);
            zjqerrno = ZJQE_ERROR_98;
        } else {
            zjqerrno = ZJQE_NO_MEM;
        }
        return 0;
    }
    for (int i = 0; i < count; i++) {
        ents[i].shareUser = names[i];  // the array takes the names over
        ents[i].shares = shares[i];
    }
    // Only the pointer array goes; the strings now belong to the group's entries and are freed
    // when its list is replaced.
    std::free(names);
    std::free(shares);
    group->userShares = ents;
    group->numUserShares = count;
    return 1;
}

int doUserGroupSharesNoFile(groupInfoRec *group, const char *text, const int *lineNo, int options) {
    // There is no file to name, so the log lines show this text in its place.
    return doUserGroupShares(group, text, "doUserGroupShares()", lineNo, options);
}

group *lookupShareOwnerGroup(const char *name) {
    if (name == nullptr)
        return nullptr;
    // Each lookup is timed under its own label.
    static std::uint32_t userSite = 0, slashGroupSite = 0, groupSite = 0;
    const bool isUser = timedCall(0, &userSite, "parseShares_getpwnam",
                                  [&] { return getpwzqvuserEnh(name) != nullptr; });
    const std::size_t len = std::strlen(name);
    // A lone "/" is too short to count as a marked group and is looked up as it stands. "dev/"
    // returns the result for "dev" at once, so the user test below does not apply to it.
    if (len >= 2 && name[len - 1] == '/') {
        const std::string bare(name, len - 1);
        return timedCall(0, &slashGroupSite, "parseShares_getprnam",
                         [&] { return confGetgrnam(bare.c_str()); });
    }
    // A user hides a group of the same name here; the trailing '/' is the way to reach that group.
    if (isUser || std::strcmp(name, "default") == 0 || std::strcmp(name, "others") == 0)
        return nullptr;
    return timedCall(0, &groupSite, "parseShares_getgrnam", [&] { return confGetgrnam(name); });
}
