// Group administrators: syntax of an entry and its place in the group's
// administrator list.
#include "batchlib/conf/group_admins.h"

#include <grp.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "baselib/runtime/log.h"
#include "batchlib/conf/group_members.h"
#include "batchlib/conf/group_sections.h"
#include "batchlib/conf/live_messages.h"
#include "batchlib/conf/reader_tables.h"
#include "batchlib/records/group_info.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/identity.h"

namespace {

// Checks one administrator entry and adds it to the blank-separated text in the group's
// groupAdmin. addAdminMember works on a private copy of the entry; checkAdminString returns the
// bare name and may cut refused rights off that copy. The name is then tested against reserved
// words, known users and groups, and the administrators already listed. The tests use the name,
// but the copy with its remaining rights is what gets stored. Syntax errors are logged in both
// modes, while the later refusals go either to the log or, in check mode, to the caller's message
// buffer.
const groupAdminRight groupAdminRightTable[] = {
    {1, "usershares"},
    {2, "full"},
    {0, nullptr},
};

// Level at which check-mode refusals are collected.
constexpr int GROUP_ADMIN_CHECK_LEVEL = 7;

// Compares whole words exactly, so "full" matches but "Full", " full" and an empty piece do not.
// The loop stops at the zero code before it would read the null word.
bool groupAdminIsRight(std::string_view piece) {
    for (const groupAdminRight *r = groupAdminRightTable; r->code != 0; r++)
        if (piece == r->word)
            return true;
    return false;
}

// The texts come from strdup, so they must be released with free and not with the default delete.
struct groupAdminFree {
    void operator()(char *p) const { std::free(p); }
};
using groupAdminText = std::unique_ptr<char, groupAdminFree>;

}  // namespace

const groupAdminRight *groupAdminRights() {
    return groupAdminRightTable;
}

// A non-null result does not mean that the rights were accepted: zjqerrno may be 98 with entry
// shortened. When all rights pass, entry is left whole so that the caller can store it with them.
char *checkAdminString(const char *groupName, char *entry, const char *fileName, int lineNo) {
    static const char fname[] = "checkAdminString";
    const std::size_t len = std::strlen(entry);
    char *copy = strdup(entry);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fname, "putstr_", static_cast<int>(len));
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    const std::string_view text(entry, len);
    const auto open = text.find('[');
    if (open == std::string_view::npos)
        return copy;
    // The first ']' must be the last character and a name must precede '['. "ops[full]" passes
    // with open 3, close 8 and length 9; "[full]" and "ops[full]x" are malformed and yield no name
    // at all.
    const auto close = text.find(']');
    if (open == 0 || close == std::string_view::npos || close < open || close + 1 != len) {
        logMessage(LOG_ERR,
                   "%s: File %s at line %d: Format error. GROUP_ADMIN rights of <%s> for GROUP "
                   "<%s> ignored.",
                   fname, fileName, lineNo, copy, groupName);
        zjqerrno = ZJQE_ERROR_98;
        std::free(copy);
        return nullptr;
    }
    copy[open] = '\0';  // the copy becomes the name
    // The copy has just been cut at '[', so the messages below take the complete entry from here.
    const std::string original(text);
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    // Empty or blank brackets lose only the rights: "ops[]" continues as the plain administrator
    // "ops".
    if (inside.find_first_not_of(' ') == std::string_view::npos) {
        const std::string brackets(text.substr(open));
        logMessage(LOG_WARNING,
                   "%s: File %s at line %d: GROUP_ADMIN rights <%s> in <%s> for GROUP <%s> is not "
                   "valid syntax. GROUP_ADMIN rights ignored.",
                   fname, fileName, lineNo, brackets.c_str(), original.c_str(), groupName);
        zjqerrno = ZJQE_ERROR_98;
        entry[open] = '\0';
        return copy;
    }
    // The loop goes on after a bad word so that each one is logged, yet a single bad word costs
    // the entry all its rights: "ops[full,bad]" ends as "ops".
    bool refused = false;
    std::string_view rest = inside;
    for (;;) {
        const auto comma = rest.find(',');
        // Without a comma the count is npos and the piece is the whole rest. A trailing comma, as
        // in "full,", leaves an empty last piece, which is refused.
        const std::string piece(rest.substr(0, comma));
        if (!groupAdminIsRight(piece)) {
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: GROUP_ADMIN rights <%s> in <%s> for GROUP <%s> is "
                       "not valid. GROUP_ADMIN rights ignored.",
                       fname, fileName, lineNo, piece.c_str(), original.c_str(), groupName);
            zjqerrno = ZJQE_ERROR_98;
            refused = true;
        }
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (refused)
        entry[open] = '\0';
    return copy;
}

// Test the return value, not zjqerrno, for a refusal: zjqerrno can also be set when the entry was
// appended, after cut rights or an unknown name.
int addAdminMember(groupInfoRec *group, const char *entry, const char *fileName, int lineNo,
                   int checkMode, char **messageBuffer) {
    static const char fname[] = "addAdminMember";
    const char *groupName = group->groupName;
    const int refusedErr = checkMode ? ZJQE_LIVE_REJECTED : ZJQE_ERROR_98;
    // checkAdminString may write into the text it is given, so it gets a copy and the caller's
    // entry stays untouched.
    groupAdminText written(strdup(entry));
    if (written == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "zjq_addAdminMember", "malloc",
                   static_cast<int>(std::strlen(entry) + 1));
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    groupAdminText name(checkAdminString(groupName, written.get(), fileName, lineNo));
    if (name == nullptr) {
        // Null stands for two failures and only zjqerrno separates them. Lack of memory is passed
        // on as it is; a format error gets the check-mode code when checkMode is set.
        if (zjqerrno == ZJQE_NO_MEM)
            return 0;
        if (checkMode) {
            LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fname, messageBuffer,
                          "The format error in group administrator");
            zjqerrno = refusedErr;
        }
        return 0;
    }
    const char *n = name.get();

    bool allWord = std::strcmp(n, "all") == 0;
    const bool self = groupName != nullptr && std::strcmp(n, groupName) == 0;
    // A group that names itself brings in its own members, so if all is among them the entry is
    // handled like the word all. Otherwise check mode stops here with success and the list
    // unchanged, while a normal read carries on and appends the name.
    if (self && isGroupMember("all", group, 1, 1))
        allWord = true;
    else if (self && checkMode)
        return 1;

    if (std::strchr(n, '!') != nullptr) {
        if (checkMode)
            LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fname, messageBuffer,
                          "The use of xmembers is not supported as a group administrator");
        else
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: The use of xmembers is not supported as a group "
                       "administrator. The administrative privileges of <%s> for GROUP <%s> are "
                       "ignored.",
                       fname, fileName, lineNo, n, groupName);
        zjqerrno = refusedErr;
        return 0;
    }
    if (allWord) {
        if (checkMode)
            LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fname, messageBuffer,
                          "Reserved word <all> is not permitted directly or recursively in "
                          "GROUP_ADMIN of group <%s>",
                          groupName);
        else
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Reserved word <all> is not permitted directly or "
                       "recursively in GROUP_ADMIN of group <%s>; It will be ignored.",
                       fname, fileName, lineNo, groupName);
        zjqerrno = refusedErr;
        return 0;
    }
    for (const char *reserved : {"others", "default"}) {
        if (std::strcmp(n, reserved) != 0)
            continue;
        if (checkMode)
            LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fname, messageBuffer,
                          "Reserved word <%s> is not permitted in GROUP_ADMIN of group <%s>",
                          reserved, groupName);
        else
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: Reserved word <%s> is not permitted in "
                       "GROUP_ADMIN of group <%s>; It will be ignored.",
                       fname, fileName, lineNo, reserved, groupName);
        zjqerrno = refusedErr;
        return 0;
    }

    // A known user is a user; anything else counts as a group, looked up
    // among the operating-system groups when it is no configured one.
    const bool isUser = !self && getpwzqvuserEnh(n) != nullptr;
    if (!self && !isUser) {
        const groupInfoRec *configured = findUserGrp(n);
        // A configured group flagged as removed counts as absent, so the operating-system groups
        // are tried for its name.
        if (configured == nullptr || (configured->options & GROUP_REMOVED) != 0) {
            std::string osName(n);
            // The slash is dropped for this look-up only: "staff/" is searched as "staff" but
            // stored as "staff/".
            if (!osName.empty() && osName.back() == '/')
                osName.pop_back();
            const struct group *os = confGetgrnam(osName.c_str());
            if (os == nullptr) {
                if (checkMode)
                    LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fname, messageBuffer,
                                  "The user or user group  <%s> in group <%s> is unknown", n,
                                  groupName);
                else
                    logMessage(LOG_WARNING,
                               "%s: File %s at line %d: The user or user group  <%s> in group "
                               "<%s> is unknown. If it is a Windows user or belongs to another "
                               "domain, include the domain name in all caps: DOMAIN/user.",
                               fname, fileName, lineNo, n, groupName);
                zjqerrno = refusedErr;
            } else if (checkMode && (os->gr_mem == nullptr || os->gr_mem[0] == nullptr)) {
                LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fileName, messageBuffer,
                              "No valid users in Unix group <%s>", n);
                // Neither this branch nor the unknown-name branch returns. The entry still goes
                // through the duplicate test and can be appended, with zjqerrno left as the sign
                // of the complaint.
                zjqerrno = refusedErr;
            }
        }
    }

    // The bare name is passed, not the entry with its rights. isUser matters here only for the
    // wording of the message.
    if (isAdminListed(n, group)) {
        if (checkMode)
            LiC_appendMsg(GROUP_ADMIN_CHECK_LEVEL, fname, messageBuffer,
                          "You specified <%s> more than once in the GROUP_ADMIN field for group "
                          "<%s>",
                          n, groupName);
        else
            logMessage(LOG_ERR,
                       "%s: File %s at line %d: You specified %s <%s> more than once in the "
                       "GROUP_ADMIN field for group <%s>. The duplicate will be ignored.",
                       fname, fileName, lineNo, isUser ? "user" : "group", n, groupName);
        zjqerrno = refusedErr;
        return 0;
    }

    // Measured after checkAdminString, which may have shortened the text at '['.
    const std::size_t add = std::strlen(written.get());
    // A null and an empty list are treated alike, so the first entry gets no leading blank. The
    // old buffer is freed only once the new one exists.
    if (group->groupAdmin == nullptr || group->groupAdmin[0] == '\0') {
        char *list = static_cast<char *>(std::malloc(add + 1));
        if (list == nullptr) {
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "zjq_addAdminMember", "malloc",
                       static_cast<int>(add + 1));
            zjqerrno = ZJQE_NO_MEM;
            return 0;
        }
        std::memcpy(list, written.get(), add + 1);
        std::free(group->groupAdmin);
        group->groupAdmin = list;
        return 1;
    }
    const std::size_t old = std::strlen(group->groupAdmin);
    // The result goes into its own pointer: if realloc fails, the group still owns its old, intact
    // list. Adding "dev[full]" to "ops" asks for 3 + 1 + 9 + 1 = 14 bytes, for the old text, the
    // blank, the entry and the terminator.
    char *list = static_cast<char *>(std::realloc(group->groupAdmin, old + 1 + add + 1));
    if (list == nullptr) {
        logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", "zjq_addAdminMember", "myrealloc",
                   static_cast<int>(old + 1 + add + 1));
        zjqerrno = ZJQE_NO_MEM;
        return 0;
    }
    // The blank overwrites the old terminator; the copy below brings the new one along.
    list[old] = ' ';
    std::memcpy(list + old + 1, written.get(), add + 1);
    group->groupAdmin = list;
    return 1;
}
