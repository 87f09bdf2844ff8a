// The SLURM external scheduler options.
#include "batchlib/conf/extsched_slurm.h"

#include <strings.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "baselib/runtime/log.h"
#include "baselib/runtime/log_class.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/conf/extsched_section.h"

namespace {

// slurmErrMsg hands these texts to setExtMessage as formats with no arguments behind them, so a
// row must not hold a conversion such as %s.
const ExtMessageRow slurmMessages[] = {
    {-1, "External scheduler options syntax error"},
    {-2, "Failed to allocate memory"},
    {-3, "Incorrect function parameters"},
    {-4, "Syntax error, square brackets are mismatched"},
    {-5, "Syntax error, same external scheduler option keyword is specified more than once"},
    {-6, "Syntax error, external scheduler option does not follow \"keyword=value\" format"},
    {-51, "Syntax error, unknown SLURM option"},
    {-52, "Syntax error, duplicated SLURM options specified"},
    {-53, "Syntax error, incorrect SLURM option for NODES"},
    {-54, "Syntax error, incorrect SLURM option for MINCPUS"},
    {-55, "Syntax error, incorrect SLURM option for MEM"},
    {-56, "Syntax error, incorrect SLURM option for TMP"},
    {-57, "Syntax error, incorrect SLURM option for CONSTRAINT"},
    {-58, "Syntax error, incorrect SLURM option for NODELIST"},
    {-59, "Syntax error, incorrect SLURM option for EXCLUDE"},
    {-60, "Syntax error, incorrect SLURM option for CONTIGUOUS"},
};

char slurmMsgBuf[EXT_MSG_SIZE];

bool slurmNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool slurmNameChar(char c) {
    return slurmNameStart(c) || (c >= '0' && c <= '9') || c == '-';
}

// One or more letters, digits, '_' or '-'.
bool isSlurmName(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!slurmNameChar(c))
            return false;
    return true;
}

// Stricter than isSlurmName on the first character: "n1" passes, "1n" and "-n" do not, though both
// could stand in a constraint.
bool isSlurmHostName(std::string_view text) {
    return !text.empty() && slurmNameStart(text.front()) && isSlurmName(text);
}

// A non-negative integer, or a-b with a <= b.
bool isSlurmRange(std::string_view text) {
    int a = 0;
    int b = 0;
    // The split is at the first dash and both halves must be digits only, so "1-2-3" fails on
    // "2-3" and "-5" on its empty left half, while "4-4" passes.
    const auto dash = text.find('-');
    if (dash == std::string_view::npos)
        return parseExtDigits(text, &a);
    return parseExtDigits(text.substr(0, dash), &a) && parseExtDigits(text.substr(dash + 1), &b) &&
           a <= b;
}

// Items host or name[ranges] separated by commas; a group's ranges run over
// several items and the group closes with ']' at the end of its last item.
bool isSlurmNodeList(std::string_view list) {
    // This state outlives a single item because commas inside the brackets split the list too:
    // "h[1-3,5],k" arrives as "h[1-3", which opens the group, "5]", which closes it, and "k", a
    // plain host.
    bool inGroup = false;
    // One trimmed, non-empty item: false when it breaks the list.
    auto item = [&inGroup](std::string_view text) {
        std::string_view range = text;
        if (!inGroup) {
            const auto open = text.find('[');
            if (open == std::string_view::npos)
                return isSlurmHostName(text);
            if (!isSlurmHostName(text.substr(0, open)))
                return false;
            // What follows '[' is already the group's first range, so the opening item goes on to
            // the same checks as the later ones.
            range = text.substr(open + 1);
            inGroup = true;
        }
        if (range.find('[') != std::string_view::npos)
            return false;
        const auto close = range.find(']');
        if (close != std::string_view::npos) {
            // Nothing may follow the bracket within its item, so "h[1]x" is refused.
            if (close + 1 != range.size())
                return false;
            range.remove_suffix(1);
            inGroup = false;
        }
        return isSlurmRange(range);
    };
    for (;;) {
        const auto comma = list.find(',');
        const std::string_view text = trimExtBlanks(list.substr(0, comma));
        // Empty items are passed over, so "a,,b" and a trailing comma are accepted.
        if (!text.empty() && !item(text))
            return false;
        if (comma == std::string_view::npos)
            return true;
        list.remove_prefix(comma + 1);
    }
}

// Names joined by '|' or '&'; only the last part may be empty.
bool isSlurmConstraint(std::string_view text) {
    for (;;) {
        const auto sep = text.find_first_of("|&");
        if (sep == std::string_view::npos)
            return text.empty() || isSlurmName(text);
        // "a|b&" passes because the rest after the last separator may be empty; "a||b" fails here
        // on its empty middle part.
        if (!isSlurmName(text.substr(0, sep)))
            return false;
        text.remove_prefix(sep + 1);
    }
}

// A count: empty (-1) or a plain number.
bool takeSlurmCount(std::string_view value, int *field) {
    // Empty is stored as -1 because 0 stands for "not given"; being nonzero, it also makes a later
    // repeat of the key count as a duplicate.
    if (value.empty()) {
        *field = -1;
        return true;
    }
    return parseExtDigits(value, field);
}

// A node list or constraint text: empty gives EXTSCH_OPTION_DISABLE.
int takeSlurmText(std::string_view value, std::string *field, bool (*valid)(std::string_view),
                  bool *given, int code) {
    // The flag, not the stored text, tells a repeat. A second constraint answers with its own code
    // -57, a second node list with the general -52.
    if (*given)
        return code == -57 ? -57 : -52;
    if (!value.empty() && !valid(value))
        return code;
    *field = value.empty() ? std::string(EXTSCH_OPTION_DISABLE) : std::string(value);
    *given = true;
    return 0;
}

// Options gather here instead of in the caller's record, so a section refused halfway leaves that
// record as it was. Texts stay in the std::string members; the char pointers inside numbers remain
// null.
struct SlurmParse {
    slurmExtSchedOpt numbers{};
    std::string constraint, nodelist, exclude;
    bool hasConstraint = false, hasNodelist = false, hasExclude = false;
};

int parseSlurmOption(std::string_view key, std::string_view value, SlurmParse *p) {
    slurmExtSchedOpt &n = p->numbers;
    struct CountKey {
        const char *name;
        int *field;
        int code;
    };
    const CountKey counts[] = {
        {"mincpus", &n.mincpus, -54}, {"mem", &n.mem, -55}, {"tmp", &n.tmp, -56}};
    // strcasecmp needs a terminated string, which a view into the middle of the options is not.
    // Keys therefore match in any letter case.
    const std::string name(key);
    if (strcasecmp(name.c_str(), "nodes") == 0) {
        if (n.minNodes != 0 || n.maxNodes != 0)
            return -52;
        if (value.empty()) {
            n.minNodes = n.maxNodes = -1;
            return 0;
        }
        const auto dash = value.find('-');
        // A single number fills minNodes only: "nodes=3" gives 3 and 0, "nodes=2-4" gives 2 and 4.
        if (dash == std::string_view::npos)
            return parseExtDigits(value, &n.minNodes) ? 0 : -53;
        int low = 0;
        int high = 0;
        if (!parseExtDigits(value.substr(0, dash), &low) ||
            !parseExtDigits(value.substr(dash + 1), &high) || high < low)
            return -53;
        n.minNodes = low;
        n.maxNodes = high;
        return 0;
    }
    for (const CountKey &c : counts) {
        if (strcasecmp(name.c_str(), c.name) == 0) {
            if (*c.field != 0)
                return -52;
            return takeSlurmCount(value, c.field) ? 0 : c.code;
        }
    }
    if (strcasecmp(name.c_str(), "constraint") == 0)
        return takeSlurmText(value, &p->constraint, isSlurmConstraint, &p->hasConstraint, -57);
    if (strcasecmp(name.c_str(), "nodelist") == 0)
        return takeSlurmText(value, &p->nodelist, isSlurmNodeList, &p->hasNodelist, -58);
    if (strcasecmp(name.c_str(), "exclude") == 0)
        return takeSlurmText(value, &p->exclude, isSlurmNodeList, &p->hasExclude, -59);
    if (strcasecmp(name.c_str(), "contiguous") == 0) {
        if (n.contiguous != 0)
            return -52;
        const std::string v(value);
        // An explicit "no" is kept as -1 so that it differs from an option that was never given,
        // and so that a repeat is noticed.
        if (v.empty() || strcasecmp(v.c_str(), "no") == 0)
            n.contiguous = -1;
        else if (strcasecmp(v.c_str(), "yes") == 0)
            n.contiguous = 1;
        else
            return -60;
        return 0;
    }
    return -51;
}

// The text of the first SLURM section that may start, up to its matching
// ']': 1 found, 0 none, -4 no matching ']'.
int findSlurmSection(const char *options, std::string_view *section) {
    for (const char *at = std::strstr(options, "SLURM["); at != nullptr;
         at = std::strstr(at + 1, "SLURM[")) {
        // A name that is only the tail of another word, as in "XSLURM[", is passed over and the
        // search resumes one character on.
        if (!extSectionMayStart(options, at))
            continue;
        // This is the '[' itself, so the scan starts by raising depth to 1. For
        // "SLURM[nodelist=h[1-2]]" depth runs 1, 2, 1, 0, and the section ends at the last
        // bracket, not at the one closing the host group.
        const char *open = at + 5;
        int depth = 0;
        for (const char *p = open; *p != '\0'; ++p) {
            if (*p == '[') {
                ++depth;
            } else if (*p == ']' && --depth == 0) {
                *section = std::string_view(open + 1, static_cast<std::size_t>(p - open - 1));
                return 1;
            }
        }
        // The first section that may start decides: when its brackets do not match, no later SLURM
        // section is tried.
        return -4;
    }
    return 0;
}

// Replaces a record's string by a copy (null for an option not given).
bool refillSlurmText(char **field, const std::string &text, bool given) {
    std::free(*field);
    *field = nullptr;
    if (!given)
        return true;
    *field = putstr_(text.c_str());
    return *field != nullptr;
}

int parseSlurmSection(const char *options, slurmExtSchedOpt *record) {
    if (logClassMask & (LC_TRACE | LC_HPC))
        logMessage(LOG_DEBUG, "%s: entering ...", "slurmSyntaxCheck");
    if (options == nullptr)
        return 0;
    std::string_view section;
    const int found = findSlurmSection(options, &section);
    if (found <= 0)
        return found;

    SlurmParse parse;
    while (!section.empty()) {
        const auto semi = section.find(';');
        const std::string_view piece = trimExtBlanks(section.substr(0, semi));
        // The rest is cut off before the piece is looked at, so skipping an empty piece, as in
        // "mem=5;;tmp=1", still moves the loop forward.
        section = semi == std::string_view::npos ? std::string_view() : section.substr(semi + 1);
        if (piece.empty())
            continue;
        // Only the first '=' splits. A further one stays in the value, where the value checks
        // refuse it; an empty key ends as the unknown option -51.
        const auto eq = piece.find('=');
        if (eq == std::string_view::npos)
            return -6;
        const int rc = parseSlurmOption(trimExtBlanks(piece.substr(0, eq)),
                                        trimExtBlanks(piece.substr(eq + 1)), &parse);
        if (rc < 0)
            return rc;
    }
    if (record != nullptr) {
        // The struct copy below overwrites the record's pointers with the null ones of numbers, so
        // the old strings are set aside and put back for refillSlurmText to free. On entry each
        // pointer must therefore be null or a heap string; a new record has to start zeroed.
        char *constraint = record->constraint;
        char *nodelist = record->nodelist;
        char *exclude = record->exclude;
        *record = parse.numbers;
        record->constraint = constraint;
        record->nodelist = nodelist;
        record->exclude = exclude;
        // On a failed copy the numbers are already the new ones, but each pointer is null or an
        // owned string, since refillSlurmText clears a field before refilling it. The record can
        // still go to freeSlurmExtSchedOpt.
        if (!refillSlurmText(&record->constraint, parse.constraint, parse.hasConstraint) ||
            !refillSlurmText(&record->nodelist, parse.nodelist, parse.hasNodelist) ||
            !refillSlurmText(&record->exclude, parse.exclude, parse.hasExclude))
            return -2;
    }
    return 1;
}

}  // namespace

int slurmSyntaxCheck(const char *options, slurmExtSchedOpt *record) {
    // The std::string work of the parse can throw. It is finished before the record is written, so
    // a -2 from here leaves the record unchanged.
    try {
        return parseSlurmSection(options, record);
    } catch (const std::bad_alloc &) {
        return -2;
    }
}

const char *slurmErrMsg(int code) {
    return setExtMessage(slurmMsgBuf, extMessageFormat(slurmMessages, code));
}

void freeSlurmExtSchedOpt(slurmExtSchedOpt *record) {
    if (record == nullptr)
        return;
    std::free(record->constraint);
    std::free(record->nodelist);
    std::free(record->exclude);
    // The record itself is released too, so it must come from malloc or calloc, never from new or
    // the stack.
    std::free(record);
}
