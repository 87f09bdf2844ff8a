// The hosts file with host-name ranges, the DNS cache file and the
// registered-hosts cache file behind the host-name cache.
#include "baselib/hostnames/host_cache_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "baselib/hostnames/host_cache_report.h"
#include "baselib/hostnames/sock_addr.h"
#include "baselib/runtime/log_class.h"
#include "winlib/nt_log.h"

namespace {

hTab regHostsCache{};
// Newest modification time seen so far; the file is loaded again when its own time is later than
// this.
std::time_t regHostsMtime = 0;
std::string regHostsPath;
// Set once regHostsPath is worked out. ns_setRegHostsCacheName_ clears it, because the name can be
// part of the path.
bool regHostsPathDone = false;
std::string regHostsName;
// User id accepted as owner of the file besides root. While it is negative, a file must belong to
// root to be read.
long regHostsOwner = -1;

// Result buffer of nextToken_, shared by all its calls: a token lasts until the next call, so a
// caller that needs it longer has to copy it.
char tokenBuf[NS_MAX_NAME + 1];

// The carriage return counts as a separator, so lines ending in CR LF give the same words as lines
// ending in LF.
constexpr const char *WORD_SEPS = " \t\r";

struct FileCloser {
    void operator()(FILE *fp) const {
        if (fp != nullptr)
            std::fclose(fp);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// One line of a hosts-style file, cut at the newline or '#', as words.
std::vector<std::string> lineWords(char *line) {
    // strcspn stops at the terminator when neither character occurs, so the write stays inside the
    // text. A line that starts with '#' becomes empty and gives no words.
    line[std::strcspn(line, "\n#")] = '\0';
    std::vector<std::string> words;
    char *save = nullptr;
    // strtok_r cuts the caller's buffer in place and treats a run of separators as one, so no word
    // is empty. The words are copied out, and the buffer can be reused for the next line.
    for (char *w = strtok_r(line, WORD_SEPS, &save); w != nullptr;
         w = strtok_r(nullptr, WORD_SEPS, &save))
        words.emplace_back(w);
    return words;
}

std::string trim(const std::string &s) {
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    std::size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Parts of zero length are dropped: "1,,3" and ",1,3," both give "1" and "3". A part of blanks is
// kept, and chkRangeField refuses it later.
std::vector<std::string> splitSkipEmpty(const std::string &s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    // start may equal the size, after a trailing separator or for an empty text; that last pass
    // adds nothing and moves start past the end, which stops the loop.
    while (start <= s.size()) {
        std::size_t pos = s.find(sep, start);
        if (pos == std::string::npos)
            pos = s.size();
        if (pos > start)
            parts.push_back(s.substr(start, pos - start));
        start = pos + 1;
    }
    return parts;
}

// One item between the brackets, both ends inclusive. For letters the ends are character codes. A
// single value has lo equal to hi and pair false.
struct RangeField {
    int lo;
    int hi;
    bool pair;
};

// A range such as node[1-3,7]: the prefix "node" and the fields 1-3 and 7, in the order written.
// The flag letters holds for all fields, since checkRangeSyntax refuses a mix of numbers and
// letters.
struct RangeExpr {
    std::string prefix;
    std::vector<RangeField> fields;
    bool letters = false;
};

// A number gives its value, capped at INT_MAX, and a letter gives its character code: "12" is 12,
// "b" is 98. "007" is 7, so names built from it carry no leading zeros.
int fieldValue(const std::string &text) {
    std::string t = trim(text);
    if (!t.empty() && std::isdigit(static_cast<unsigned char>(t[0]))) {
        // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
        // otherwise be taken for a new one.
        errno = 0;
        long v = std::strtol(t.c_str(), nullptr, 10);
        return errno == ERANGE || v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }
    return t.empty() ? 0 : static_cast<unsigned char>(t[0]);
}

// Parses an expression that passed checkRangeSyntax.
RangeExpr parseRange(const char *expr) {
    // The check passed earlier guarantees a '[' after a non-empty prefix and a ']' as the last
    // non-blank character. Without them the positions below could be npos, and substr would throw
    // or cut the wrong text.
    RangeExpr r;
    std::string s = expr;
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t open = s.find('[');
    std::size_t close = s.find_last_not_of(" \t");
    r.prefix = s.substr(b, open - b);
    for (const std::string &item : splitSkipEmpty(s.substr(open + 1, close - open - 1), ',')) {
        std::string t = trim(item);
        // The first item decides between numbers and letters for the whole expression.
        if (r.fields.empty() && !t.empty())
            r.letters = std::isalpha(static_cast<unsigned char>(t[0])) != 0;
        if (item.find('-') != std::string::npos) {
            // Both ends exist, because checkRangeSyntax refuses an item with '-' that does not
            // split into exactly two parts.
            std::vector<std::string> ends = splitSkipEmpty(item, '-');
            r.fields.push_back({fieldValue(ends[0]), fieldValue(ends[1]), true});
        } else {
            int v = fieldValue(item);
            r.fields.push_back({v, v, false});
        }
    }
    return r;
}

// The index of a name after the prefix: a number, else the character code.
int nameIndex(const char *rest) {
    // Reads the leading digits, or takes the code of the first character. With the prefix node
    // already skipped, node12 gives 12 and nodec gives 99, values that compare directly with the
    // field ends.
    if (std::isdigit(static_cast<unsigned char>(rest[0]))) {
        errno = 0;
        long v = std::strtol(rest, nullptr, 10);
        return errno == ERANGE || v > INT_MAX ? INT_MAX : static_cast<int>(v);
    }
    return static_cast<unsigned char>(rest[0]);
}

// cur must have room for NS_MAX_NAME + 1 bytes, as the size is not passed in; a longer name is
// cut.
void writeRangeName(char *cur, const RangeExpr &r, int value, bool letters) {
    if (letters)
        std::snprintf(cur, NS_MAX_NAME + 1, "%s%c", r.prefix.c_str(), value);
    else
        std::snprintf(cur, NS_MAX_NAME + 1, "%s%d", r.prefix.c_str(), value);
}

// The name after cur in a parsed range (empty cur: the first), or null.
char *nextInRange(const RangeExpr &r, char *cur) {
    // The name in cur is the whole state of the walk: its index is found among the fields and the
    // successor written over it. For node[1-2,5], an empty cur gives node1, then node2. From
    // node2, 3 lies outside 1-2 but 2 is the end of that field, so found is set and the next field
    // gives node5. From node5 no field follows, and the result is null.
    const bool letters = r.letters;
    // node[] passes the syntax check with no fields, and so stands for no name at all.
    if (r.fields.empty())
        return nullptr;
    if (cur[0] == '\0') {
        writeRangeName(cur, r, r.fields[0].lo, letters);
        return cur;
    }
    std::size_t plen = r.prefix.size();
    // The name must go on after the prefix, which also means nameIndex has at least one character
    // to read.
    if (std::strlen(cur) <= plen || std::strncmp(cur, r.prefix.c_str(), plen) != 0)
        return nullptr;
    // Held in a long so that, where long is wider than int, idx + 1 does not overflow for an index
    // capped at INT_MAX.
    long idx = nameIndex(cur + plen);
    bool found = false;
    for (const RangeField &f : r.fields) {
        // A pair with an upper end of 0 goes to the other branch and counts as the single value
        // lo.
        if (f.pair && f.hi != 0) {
            // An earlier field ended on the current index, so the successor is the start of this
            // field. This is tested first, before the index is compared with this field's own
            // limits.
            if (found) {
                writeRangeName(cur, r, f.lo, letters);
                return cur;
            }
            if (f.lo <= idx + 1 && idx + 1 <= f.hi) {
                writeRangeName(cur, r, static_cast<int>(idx + 1), letters);
                return cur;
            }
            if (idx == f.hi)
                found = true;
        } else {
            if (found) {
                writeRangeName(cur, r, f.lo, letters);
                return cur;
            }
            if (idx == f.lo)
                found = true;
        }
    }
    // Either the index closed the last field, or it does not occur in the range.
    return nullptr;
}

// The values the fields of a parsed range hold.
long long rangeValueCount(const RangeExpr &r) {
    // node[3-5,7] holds 3 + 1 = 4 values. A pair whose upper end is below its lower end counts as
    // 1, since nextInRange gives just its lower end. The sum is a long long because 0 up to
    // INT_MAX alone is one more than an int can hold.
    long long n = 0;
    for (const RangeField &f : r.fields)
        n += f.pair && f.hi > f.lo ? static_cast<long long>(f.hi) - f.lo + 1 : 1;
    return n;
}

// Walks the names of one name word: a range is parsed once, a plain word is
// its only name.  Each name only knows its successor, so a field that steps
// back into an earlier one (node[3-5,1-2]: node2 is followed by node3 again)
// would cycle; the walk ends once it has given as many names as the fields
// hold values, which only a cycle goes beyond.
struct NameWalk {
    // Not copied: the text must outlive the walk.
    const char *word;
    bool isRange;
    RangeExpr range;
    // Names still to be given; used for a range, not for a plain word.
    long long left = 0;
    explicit NameWalk(const char *w) : word(w), isRange(checkRangeSyntax(w) != 0) {
        if (!isRange)
            return;
        range = parseRange(w);
        left = rangeValueCount(range);
    }
    // The caller empties cur before the first call and then passes it back unchanged, since the
    // next name is derived from it. Null ends the walk.
    char *next(char *cur) {
        if (isRange)
            return left-- > 0 ? nextInRange(range, cur) : nullptr;
        // A plain word has been given already when cur is no longer empty.
        if (cur[0] != '\0')
            return nullptr;
        std::snprintf(cur, NS_MAX_NAME + 1, "%s", word);
        return cur;
    }
};

// A new address element of the layer for a parsed address.
addrinfo *makeElement(const sockaddr_storage &addr, const char *canon) {
    // Makes a one-element list that the caller owns and ns_freeAddrinfo_ can free. calloc leaves
    // ai_next null, so the element can be linked at the end of a list as it is. canon may be null
    // for an element without a name.
    auto *ai = static_cast<addrinfo *>(std::calloc(1, sizeof(addrinfo)));
    // Room for the largest address kind is taken, while ai_addrlen below holds the real length for
    // the family.
    auto *sa = static_cast<sockaddr *>(std::calloc(1, sizeof(sockaddr_storage)));
    char *name = canon != nullptr ? strdup(canon) : nullptr;
    // A null name is an error just when one was asked for. free accepts null, so one cleanup
    // serves all three failures.
    if (ai == nullptr || sa == nullptr || (canon != nullptr && name == nullptr)) {
        ns_logf_(LOG_ERR, "%s: %s() failed, %s", "makeElement",
                 (canon != nullptr && name == nullptr) ? "strdup" : "calloc", std::strerror(errno));
        std::free(ai);
        std::free(sa);
        std::free(name);
        return nullptr;
    }
    int len = getSockAddrLen_(reinterpret_cast<const sockaddr *>(&addr));
    std::memcpy(sa, &addr, static_cast<std::size_t>(len));
    ai->ai_family = addr.ss_family;
    ai->ai_socktype = SOCK_STREAM;
    ai->ai_addrlen = static_cast<socklen_t>(len);
    ai->ai_addr = sa;
    ai->ai_canonname = name;
    return ai;
}

// Compares addresses with compareSockAddr_, where 0 means equal; elements without an address are
// passed over.
bool listHasAddr(const addrinfo *list, const sockaddr *addr) {
    for (; list != nullptr; list = list->ai_next)
        if (list->ai_addr != nullptr && compareSockAddr_(list->ai_addr, addr) == 0)
            return true;
    return false;
}

// Adds one name of a hosts-style line to the name cache.
void addHostsFileName(const char *cur, const char *official, const sockaddr_storage &addr,
                      int source) {
    // The table is keyed by the unified short name, and the entry lists the full names that share
    // it: node1.a.com and node1.b.com both go under "node1". The address is added to the entries
    // that equalHostName_ takes for the same host, and a spelling not yet listed gets an entry of
    // its own.
    hostLayerState &L = hostLayer_();
    char shortName[NS_MAX_NAME + 1];
    ns_shortName_(cur, shortName, sizeof shortName);
    char *key = unifyOfficialName(shortName);
    if (key == nullptr)
        return;
    int isNew = 0;
    hEnt *ent = hostCacheAddEnt_(&L.nameCache, key, &isNew);
    std::free(key);
    if (ent == nullptr) {
        ns_logf_(LOG_ERR, "%s: %s() failed.", "makeNameCacheFromFile", "h_addEnt_");
        return;
    }
    auto *ce = static_cast<cacheEnt *>(ent->data);
    if (ce == nullptr) {
        // Zeroed memory is a valid empty entry: count 0 and a null array, which realloc accepts
        // below.
        ce = static_cast<cacheEnt *>(std::calloc(1, sizeof(cacheEnt)));
        if (ce == nullptr) {
            ns_logf_(LOG_ERR, "%s: %s() failed, %s.", "makeNameCacheFromFile", "calloc",
                     std::strerror(errno));
            // Takes the entry out again, so that no key without data is left behind by a failed
            // allocation.
            h_removeEnt_(&L.nameCache, ent);
            return;
        }
        ent->data = ce;
    }
    const auto *sa = reinterpret_cast<const sockaddr *>(&addr);
    bool found = false;
    for (int i = 0; i < ce->count; i++) {
        nameEnt *ne = ce->array[i];
        if (ne == nullptr || !equalHostName_(ne->name, cur))
            continue;
        // An address already in the list is skipped, so repeated lines, or a file that is read
        // again, do not make it grow.
        if (!listHasAddr(ne->ai, sa)) {
            if (addrinfo *el = makeElement(addr, nullptr))
                insertCacheEntry(ne, el, official);
        }
        // The same host in another spelling got the address above but does not count as found; cur
        // then still gets its own entry, which starts with this one address.
        if (std::strcmp(ne->name, cur) == 0)
            found = true;
    }
    if (found)
        return;
    auto *ne = static_cast<nameEnt *>(std::calloc(1, sizeof(nameEnt)));
    // realloc is tried after the entry exists, and ce->array is replaced on success alone: when
    // realloc fails, the old array is still valid and still in use.
    auto **grown =
        ne == nullptr
            ? nullptr
            : static_cast<nameEnt **>(std::realloc(ce->array, sizeof(nameEnt *) * (ce->count + 1)));
    if (ne == nullptr || grown == nullptr) {
        ns_logf_(LOG_ERR, "%s: %s() failed, %s.", "makeNameCacheFromFile",
                 ne == nullptr ? "calloc" : "realloc", std::strerror(errno));
        std::free(ne);
        return;
    }
    ce->array = grown;
    // The count grows together with the array, so walks up to count do not run past its end.
    ce->array[ce->count++] = ne;
    ne->name = strndup(cur, NS_MAX_NAME);
    ne->source = source;
    ne->storedTime = ns_now_();
    if (addrinfo *el = makeElement(addr, nullptr))
        insertCacheEntry(ne, el, official);
}

// For log messages: gives a text even when the address cannot be rendered, so that no null reaches
// a %s.
std::string addrTextOrUnknown(const sockaddr *addr, bool withPort) {
    char buf[128];
    return sockaddr_ntop(addr, buf, sizeof buf, withPort ? 1 : 0) != nullptr ? buf : "<unknown>";
}

// hostsDir must not be null, since std::string cannot be built from a null pointer; the callers
// test it first.
std::string hostsFilePath() {
    return std::string(hostLayer_().hostsDir) + "/" + "hosts";
}

bool dirExists(const char *path) {
    struct stat st;
    return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The stored address of a registration: the data up to the first tab.
std::string regAddr(const char *data) {
    // Text without a tab is an address without a tag and is returned whole.
    const char *tab = std::strchr(data, '\t');
    return tab != nullptr ? std::string(data, static_cast<std::size_t>(tab - data))
                          : std::string(data);
}

}  // namespace

// ---- Host-name ranges ----

int chkRangeField(const char *field) {
    // Returns 0 for a number, 1 for a single letter and -1 for anything else, after trimming
    // blanks: "12" gives 0, "b" gives 1, while "ab", "1b" and "1 2" give -1. Tracing affects the
    // messages, not the result.
    const bool trace = ns_logOn_(LC_TRACE);
    std::string t = trim(field != nullptr ? field : "");
    if (t.empty()) {
        if (trace)
            ns_logf_(LOG_ERR, "%s: range min/max Field cannot be NULL", "chkRangeField");
        return -1;
    }
    std::size_t digits = 0;
    while (digits < t.size() && std::isdigit(static_cast<unsigned char>(t[digits]))) digits++;
    if (digits == t.size())
        return 0;
    if (digits == 0 && std::isalpha(static_cast<unsigned char>(t[0]))) {
        if (t.size() == 1)
            return 1;
        if (trace)
            ns_logf_(LOG_ERR, "%s: Alphabetical field can only be one letter", "chkRangeField");
        return -1;
    }
    // The test for all digits has returned by now, so t[digits] is a character inside the text.
    if (digits > 0 && std::isalpha(static_cast<unsigned char>(t[digits]))) {
        if (trace)
            ns_logf_(LOG_ERR, "%s: %s Cannot mix digital and alphabetical indices", "chkRangeField",
                     t.c_str());
        return -1;
    }
    if (trace)
        ns_logf_(LOG_ERR,
                 "%s: %s contains illegal range specification, no white spaces between values is "
                 "allowed",
                 "chkRangeField", t.c_str());
    return -1;
}

int checkRangeSyntax(const char *text) {
    // Returns 1 for a well-formed range and 0 for everything else, so 0 does not tell a plain name
    // from a malformed range. The callers handle both as plain text: node[1-x] is then a host name
    // spelled that way, not an error.
    if (text == nullptr || *text == '\0')
        return 0;
    const bool trace = ns_logOn_(LC_TRACE);
    const char *fn = "checkRangeSyntax";
    std::string s = text;
    std::size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return 0;
    std::size_t open = s.find('[', b);
    if (open == std::string::npos) {
        if (trace)
            ns_logf_(LOG_DEBUG, "%s: %s does not contain [, skip the syntax check.", fn, text);
        return 0;
    }
    if (open == b) {
        if (trace)
            ns_logf_(LOG_ERR, "%s: %s does not contain a name", fn, text);
        return 0;
    }
    std::size_t firstClose = s.find(']');
    std::size_t last = s.find_last_not_of(" \t");
    // The first ']' may not come before the '[', and nothing but blanks may follow the last one.
    // Another ']' in between ends up inside a value, where chkRangeField refuses it.
    if ((firstClose != std::string::npos && firstClose < open) || s[last] != ']') {
        if (trace)
            ns_logf_(LOG_ERR, "%s: [] do not match in %s", fn, text);
        return 0;
    }
    bool sawNumber = false, sawLetter = false;
    for (const std::string &item : splitSkipEmpty(s.substr(open + 1, last - open - 1), ',')) {
        std::vector<std::string> parts;
        if (item.find('-') != std::string::npos) {
            parts = splitSkipEmpty(item, '-');
            // Refuses "1-2-3", and also "-5" and "5-", which split into one part because empty
            // parts are dropped.
            if (parts.size() != 2)
                return 0;
        } else {
            parts.push_back(item);
        }
        for (const std::string &p : parts) {
            int kind = chkRangeField(p.c_str());
            if (kind < 0)
                return 0;
            (kind == 0 ? sawNumber : sawLetter) = true;
            // The flags run across all items, so node[1,a] is refused as well as node[1-b].
            // parseRange depends on this for its single letters flag.
            if (sawNumber && sawLetter) {
                if (trace)
                    ns_logf_(LOG_ERR, "%s: %s Cannot mix digital and alphabetical indices", fn,
                             text);
                return 0;
            }
        }
    }
    return 1;
}

char *nextAlphaNumericRange(char *cur, const char *expr) {
    // Single-step form of the walk: cur is empty for the first name or holds the previous one, and
    // needs NS_MAX_NAME + 1 bytes. The expression is parsed again at each call. No count is kept,
    // unlike in NameWalk, so rangeNameCount_ gives the number of steps for a range whose fields
    // step back.
    if (cur == nullptr || expr == nullptr || *expr == '\0')
        return nullptr;
    if (!checkRangeSyntax(expr)) {
        // A plain word is its own first and last name.
        if (cur[0] != '\0')
            return nullptr;
        std::snprintf(cur, NS_MAX_NAME + 1, "%s", expr);
        return cur;
    }
    return nextInRange(parseRange(expr), cur);
}

long long rangeNameCount_(const char *expr) {
    // 0 for null or empty text, 1 for a plain word or a malformed range, otherwise the sum over
    // the fields.
    if (expr == nullptr || *expr == '\0')
        return 0;
    return checkRangeSyntax(expr) ? rangeValueCount(parseRange(expr)) : 1;
}

int matchHostRange_(const char *host, const char *expr) {
    // A plain name as expr does not match here even when it equals host. Callers that want both
    // tests also call equalHostName_, as getAiFromZQVHostFileByName does.
    if (host == nullptr || *host == '\0' || expr == nullptr || *expr == '\0' ||
        !checkRangeSyntax(expr))
        return 0;
    while (*host == ' ' || *host == '\t') host++;
    RangeExpr r = parseRange(expr);
    std::size_t plen = r.prefix.size();
    // The prefix is compared with regard to case, and something must follow it for the index.
    if (std::strlen(host) <= plen || std::strncmp(host, r.prefix.c_str(), plen) != 0)
        return 0;
    int idx = nameIndex(host + plen);
    // The ends are inclusive and the order of the fields does not matter: node4 against
    // node[1-3,4] fails the first field and matches the second.
    for (const RangeField &f : r.fields) {
        if (f.pair && f.hi != 0) {
            if (f.lo <= idx && idx <= f.hi)
                return 1;
        } else if (idx == f.lo) {
            return 1;
        }
    }
    return 0;
}

int strAppendBounded_(char *buf, int size, const char *text) {
    // Appends as much as fits and keeps the text terminated; 0 means all of it fitted, -1 that it
    // was cut or could not be added. With size 8, "abc" in buf and "defgh" to add, the room is 8 -
    // 3 - 1 = 4, so buf becomes "abcdefg" and the result is -1.
    if (buf == nullptr || size <= 0 || text == nullptr)
        return -1;
    // strnlen does not look past size. A buffer without a terminator counts as full and is left
    // untouched.
    std::size_t used = strnlen(buf, static_cast<std::size_t>(size));
    if (used + 1 >= static_cast<std::size_t>(size))
        return -1;
    std::size_t room = static_cast<std::size_t>(size) - used - 1;
    std::size_t n = std::strlen(text);
    std::memcpy(buf + used, text, n < room ? n : room);
    buf[used + (n < room ? n : room)] = '\0';
    return n <= room ? 0 : -1;
}

char *nextToken_(const char **cursor, const char *separators) {
    if (cursor == nullptr || *cursor == nullptr || separators == nullptr)
        return nullptr;
    const char *p = *cursor;
    p += std::strspn(p, separators);
    if (*p == '\0') {
        *cursor = p;
        return nullptr;
    }
    std::size_t n = std::strcspn(p, separators);
    // A token longer than NS_MAX_NAME is cut in the result, but the cursor moves past the whole of
    // it, so its rest does not come back as another token.
    std::size_t copy = n < sizeof tokenBuf - 1 ? n : sizeof tokenBuf - 1;
    std::memcpy(tokenBuf, p, copy);
    tokenBuf[copy] = '\0';
    *cursor = p + n;
    return tokenBuf;
}

// ---- Hosts file ----

void insertCacheEntry(nameEnt *ent, addrinfo *element, const char *official) {
    // On success the element belongs to ent. When either argument is null nothing is taken over,
    // and the element stays with the caller.
    if (ent == nullptr || element == nullptr)
        return;
    hostLayerState &L = hostLayer_();
    // The first element of a list carries the official name in unified form, replacing any name it
    // came with. Later elements are linked at the end as they are, which keeps the order of the
    // lines.
    if (ent->ai == nullptr) {
        ent->ai = element;
        std::free(element->ai_canonname);
        element->ai_canonname = unifyOfficialName(official);
    } else {
        addrinfo *tail = ent->ai;
        while (tail->ai_next != nullptr) tail = tail->ai_next;
        tail->ai_next = element;
    }
    ent->errorCode = 0;
    int st = ns_callStatus_(element->ai_canonname, L.positiveTtl);
    // -1 means that no status was given. It is stored as status 0 with time 0, so statusTime is
    // set just for a real answer.
    ent->status = st == -1 ? 0 : st;
    ent->statusTime = st == -1 ? 0 : ns_now_();
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG,
                 "%s: addrss %s is inserted into namecache  for host %s   ai_canonname %s  strip "
                 "domain %s",
                 "insertCacheEntry", addrTextOrUnknown(element->ai_addr, true).c_str(), ent->name,
                 element->ai_canonname != nullptr ? element->ai_canonname : "",
                 L.stripText != nullptr ? L.stripText : "NULL");
}

int makeNameCacheFromFile(const char *path, int source) {
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: Entering with filename %s mode %d", "makeNameCacheFromFile",
                 path != nullptr ? path : "NULL", source);
    // Reads lines of the form address, official name, aliases, where a name may be a range. Both
    // the hosts file and the DNS cache file come through here; source marks the new entries and
    // turns on the reverse entries below. Returns 0 once the file could be opened, even if some
    // lines were skipped, else -1.
    if (path == nullptr)
        return -1;
    hostLayerState &L = hostLayer_();
    initializeHostCache();
    FilePtr fp(std::fopen(path, "r"));
    if (!fp) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: failed to open %s", "makeNameCacheFromFile", path);
        return -1;
    }
    char line[1024];
    char cur[NS_MAX_NAME + 1];
    char official[NS_MAX_NAME + 1];
    while (std::fgets(line, sizeof line, fp.get()) != nullptr) {
        std::vector<std::string> words = lineWords(line);
        if (words.empty())
            continue;
        sockaddr_storage addr;
        if (sockaddr_pton(&addr, words[0].c_str()) != 0) {
            if (ns_logOn_(LC_TRACE))
                ns_logf_(LOG_INFO, "%s: %s() failed.", "makeNameCacheFromFile", "sockaddr_pton");
            continue;
        }
        // Emptied for each line, so that an official name is not carried over to the next address.
        official[0] = '\0';
        bool endLine = false;
        bool firstName = true;
        for (std::size_t w = 1; w < words.size() && !endLine; w++) {
            cur[0] = '\0';
            NameWalk walk(words[w].c_str());
            while (walk.next(cur) != nullptr) {
                // While the first word is walked, each of its names is its own official name. With
                // node[1-3] as first word, node1 to node3 are official in turn, and the aliases
                // that follow are stored with the last one, node3.
                if (w == 1)
                    std::snprintf(official, sizeof official, "%s", cur);
                // The first word gave no name, as node[] does. The aliases would have no official
                // name, so the line is dropped.
                if (official[0] == '\0') {
                    endLine = true;
                    break;
                }
                // For resolver answers read back from the DNS cache file, the address also gets a
                // reverse entry under the short form of the line's first name. Lines of the hosts
                // file get none here.
                if (w == 1 && firstName && source == NS_SRC_RESOLVER) {
                    char shortName[NS_MAX_NAME + 1];
                    ns_shortName_(official, shortName, sizeof shortName);
                    if (char *key = unifyOfficialName(shortName)) {
                        putNameInAddrCache(reinterpret_cast<const sockaddr *>(&addr), key, source);
                        std::free(key);
                    }
                }
                firstName = false;
                addHostsFileName(cur, official, addr, source);
            }
        }
    }
    fp.reset();
    hWalk walk;
    // Ordering waits until the whole file is read, because the addresses of one name can come from
    // different lines. Lists with a single element need no ordering.
    for (hEnt *e = h_iterFirst_(&L.nameCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        auto *ce = static_cast<cacheEnt *>(e->data);
        for (int i = 0; ce != nullptr && i < ce->count; i++)
            if (ce->array[i] != nullptr && ce->array[i]->ai != nullptr &&
                ce->array[i]->ai->ai_next != nullptr)
                ns_orderAddrinfo_(&ce->array[i]->ai);
    }
    return 0;
}

void makeNameCacheFromZQVHostFile() {
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: Entering...", "makeNameCacheFromZQVHostFile");
    hostLayerState &L = hostLayer_();
    // The file is loaded once. With the cache disabled it is not loaded at all, since lookups then
    // read it themselves.
    if (L.cacheDisable || L.hostsFileLoaded || L.hostsDir == nullptr)
        return;
    initializeHostCache();
    // The flag is set on success alone, so a file that could not be opened is tried again at the
    // next call.
    if (makeNameCacheFromFile(hostsFilePath().c_str(), NS_SRC_HOSTS_FILE) == 0)
        L.hostsFileLoaded = 1;
}

addrinfo *getAiFromZQVHostFileByName(const char *name) {
    const char *fn = "getAiFromZQVHostFileByName";
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering... for <%s>", fn, name != nullptr ? name : "NULL");
    hostLayerState &L = hostLayer_();
    // Reads the file at each call and builds a new list that the caller frees, one element for
    // each matching line. Each element is named after the first name of its line, so a query for
    // node2 that matches node[1-3] gives an element named node1.
    if (name == nullptr || *name == '\0' || L.hostsDir == nullptr)
        return nullptr;
    std::string path = hostsFilePath();
    FilePtr fp(std::fopen(path.c_str(), "r"));
    if (!fp) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: failed to open %s", fn, path.c_str());
        return nullptr;
    }
    addrinfo *head = nullptr, *tail = nullptr, *best = nullptr, *bestPrev = nullptr;
    char line[1024];
    char first[NS_MAX_NAME + 1];
    while (std::fgets(line, sizeof line, fp.get()) != nullptr) {
        std::vector<std::string> words = lineWords(line);
        if (words.size() < 2)
            continue;
        bool applies = false;
        // A line applies when the name equals one of its words or lies in a range among them; the
        // search stops at the first hit.
        for (std::size_t w = 1; w < words.size() && !applies; w++)
            applies =
                equalHostName_(words[w].c_str(), name) || matchHostRange_(name, words[w].c_str());
        if (!applies)
            continue;
        sockaddr_storage addr;
        if (sockaddr_pton(&addr, words[0].c_str()) != 0) {
            if (ns_logOn_(LC_COMM))
                ns_logf_(LOG_ERR, "%s: sockaddr_pton() failed for <%s>", fn, words[0].c_str());
            continue;
        }
        first[0] = '\0';
        if (nextAlphaNumericRange(first, words[1].c_str()) == nullptr) {
            ns_logf_(LOG_ERR, "%s: nextAlphaNumericRange() failed", fn);
            continue;
        }
        addrinfo *el = makeElement(addr, first);
        if (el == nullptr)
            continue;
        // Remembers the first line whose own first name is the one asked for, together with the
        // element before it, which is the tail before el is linked.
        if (best == nullptr && equalHostName_(first, name)) {
            best = el;
            bestPrev = tail;
        }
        (tail == nullptr ? head : tail->ai_next) = el;
        tail = el;
    }
    // Moves that element to the front so that its name is the first the caller sees; the others
    // keep their order, so A, best, C becomes best, A, C. When best is not the head, an element
    // was linked before it, so bestPrev is not null.
    if (best != nullptr && best != head) {
        bestPrev->ai_next = best->ai_next;
        best->ai_next = head;
        head = best;
    }
    return head;
}

int getNiFromZQVHostFileBySockaddr(const sockaddr *addr, char *buf, int size) {
    const char *fn = "getNiFromZQVHostFileBySockaddr";
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering... for <%s>", fn,
                 addr != nullptr ? addrTextOrUnknown(addr, true).c_str() : "unknown");
    hostLayerState &L = hostLayer_();
    // Writes the first name of the first matching line into buf, cut to size - 1 characters, and
    // returns 0. Bad arguments, a family other than IPv4 or IPv6, a file that cannot be opened and
    // no match all give -1.
    if (addr == nullptr || buf == nullptr || size < 1 ||
        (addr->sa_family != AF_INET && addr->sa_family != AF_INET6) || L.hostsDir == nullptr)
        return -1;
    FilePtr fp(std::fopen(hostsFilePath().c_str(), "r"));
    if (!fp)
        return -1;
    char line[1024];
    char first[NS_MAX_NAME + 1];
    while (std::fgets(line, sizeof line, fp.get()) != nullptr) {
        std::vector<std::string> words = lineWords(line);
        if (words.empty())
            continue;
        sockaddr_storage a;
        if (sockaddr_pton(&a, words[0].c_str()) != 0) {
            ns_logf_(LOG_INFO, "%s: sockaddr_pton() failed", fn);
            continue;
        }
        if (compareSockAddrMapped_(reinterpret_cast<const sockaddr *>(&a), addr) != 0)
            continue;
        if (words.size() < 2) {
            ns_logf_(LOG_ERR, "%s: %s() failed, %s", fn, "strtok", "no host name");
            continue;
        }
        first[0] = '\0';
        if (nextAlphaNumericRange(first, words[1].c_str()) == nullptr) {
            ns_logf_(LOG_ERR, "%s: nextAlphaNumericRange() failed", fn);
            continue;
        }
        std::snprintf(buf, static_cast<std::size_t>(size), "%s", first);
        return 0;
    }
    return -1;
}

// ---- DNS cache file ----

char *getDnsCacheFilePath_(char *buf, int size) {
    if (buf == nullptr || size <= 0)
        return buf;
    hostLayerState &L = hostLayer_();
    // The directory depends on where the configuration came from, so confFromHxd and tempDir must
    // be set before the first load or flush.
    const char *dir = L.confFromHxd ? L.tempDir : L.hostsDir;
    std::snprintf(buf, static_cast<std::size_t>(size), "%s%s%s", dir != nullptr ? dir : "", "/",
                  ".hosts.dnscache");
    return buf;
}

void loadZQVDnsCacheFile() {
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG2, "%s: Entering...", "loadZQVDnsCacheFile");
    hostLayerState &L = hostLayer_();
    if (L.dnsCacheOff || L.dnsCacheLoaded || !L.dnsCacheFileUse || L.hostsDir == nullptr)
        return;
    initializeHostCache();
    char path[4096];
    // Loaded as resolver answers, so a later flush writes these entries out again. The loaded flag
    // is set on success alone, which leaves a missing file to be tried again.
    if (makeNameCacheFromFile(getDnsCacheFilePath_(path, sizeof path), NS_SRC_RESOLVER) == 0) {
        ns_logf_(LOG_DEBUG3, "%s: DNS Caching Loading file content successfully.",
                 "loadZQVDnsCacheFile");
        L.dnsCacheLoaded = 1;
    }
}

void removeDnsCacheFile_() {
    hostLayerState &L = hostLayer_();
    // Acts when use of the file is on but the DNS cache itself is off, so that a file from an
    // earlier run does not stay behind. A file that is already gone is no problem, as the result
    // of unlink is ignored.
    if (!L.dnsCacheFileUse || !L.dnsCacheOff)
        return;
    char path[4096];
    unlink(getDnsCacheFilePath_(path, sizeof path));
}

void checkDNSCacheFlush(const char *interval) {
    hostLayerState &L = hostLayer_();
    if (L.dnsCacheOff || !L.dnsCacheFileUse) {
        removeDnsCacheFile_();
        return;
    }
    long every = 86400;
    // interval is in seconds, and null means a day. Zero, a negative number or text that is not a
    // number (strtol gives 0) turns the periodic flush off.
    if (interval != nullptr)
        every = std::strtol(interval, nullptr, 10);
    if (every <= 0)
        return;
    std::time_t now = ns_now_();
    // lastFlush starts at 0, so the first call flushes unless setLastFlushTime_ has set a later
    // time.
    if (now - L.lastFlush <= every)
        return;
    // Set before the write, so a flush that fails is not repeated until another interval has
    // passed.
    L.lastFlush = now;
    flushHostDNSNameCacheToFile();
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: DNS Caching file is flushed with interval %d",
                 "checkDNSCacheFlush", static_cast<int>(every));
}

int flushHostDNSNameCacheToFile() {
    const char *fn = "flushHostDNSNameCacheToFile";
    hostLayerState &L = hostLayer_();
    // One output line for each pair of address and official name, with its aliases. The map and
    // the set drop duplicates and sort the output. They also hold copies of all texts, so the file
    // can be written after the lock is released.
    std::map<std::string, std::set<std::string>> lines;
    {
        ns_lock_();
        if (L.dnsCacheOff || !L.cacheInit || !L.dnsCacheFileUse) {
            removeDnsCacheFile_();
            ns_unlock_();
            return 0;
        }
        if (h_tabEmpty_(&L.nameCache)) {
            ns_logf_(LOG_DEBUG3, "%s: name cache has no entry.", fn);
            ns_unlock_();
            return 0;
        }
        hWalk walk;
        for (hEnt *e = h_iterFirst_(&L.nameCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
            auto *ce = static_cast<cacheEnt *>(e->data);
            for (int i = 0; ce != nullptr && i < ce->count; i++) {
                nameEnt *ne = ce->array[i];
                // Just positive resolver answers are kept; entries from the hosts file or the
                // registered-hosts file are left out.
                if (ne == nullptr || ne->source != NS_SRC_RESOLVER || ne->ai == nullptr)
                    continue;
                // -1 has all bits set, so it needs its own test to keep entries without a status.
                // Otherwise either of the two bits is enough to leave the entry out: status 16 is
                // skipped, 15 is kept.
                if (ne->status != -1 && (ne->status & (16 | 32)) != 0)
                    continue;
                for (addrinfo *ai = ne->ai; ai != nullptr; ai = ai->ai_next) {
                    char text[128];
                    if (ai->ai_canonname == nullptr || ai->ai_addr == nullptr ||
                        sockaddr_ntop(ai->ai_addr, text, sizeof text, 0) == nullptr ||
                        std::strcmp(text, "127.0.0.1") == 0)
                        continue;
                    std::string key = std::string(text) + "\t" + ai->ai_canonname;
                    // Creates the line even when no alias follows, so a host known by its official
                    // name alone is written too.
                    auto &aliases = lines[key];
                    if (std::strcmp(ne->name, ai->ai_canonname) != 0)
                        aliases.insert(ne->name);
                }
            }
        }
        ns_unlock_();
    }
    // With nothing to write, a file from before stays as it is.
    if (lines.empty())
        return 0;
    char path[4096];
    getDnsCacheFilePath_(path, sizeof path);
    // A private temporary file beside the target, then an atomic rename.
    std::string tmp = std::string(path) + ".XXXXXX";
    // mkstemp puts the chosen name into tmp, which the later unlink and rename use.
    int fd = mkstemp(tmp.data());
    if (fd < 0) {
        ns_logf_(LOG_DEBUG3, "%s: can not create temporary name cache file %s", fn, tmp.c_str());
        return -1;
    }
    FILE *fp = fdopen(fd, "w");
    if (fp == nullptr) {
        // The descriptor is still ours when fdopen fails; after a success, fclose closes it as
        // well.
        close(fd);
        unlink(tmp.c_str());
        ns_logf_(LOG_DEBUG3, "%s: can not create temporary name cache file %s", fn, tmp.c_str());
        return -1;
    }
    bool ok = true;
    for (const auto &[key, aliases] : lines) {
        ok = ok && std::fprintf(fp, "%s", key.c_str()) >= 0;
        for (const std::string &a : aliases) ok = ok && std::fprintf(fp, "\t%s", a.c_str()) >= 0;
        ok = ok && std::fputc('\n', fp) != EOF;
    }
    // The calls stand before "&& ok" so that they run even after an earlier failure; above all the
    // stream must be closed either way. A full disk may show up as late as the flush or the close,
    // so both results count.
    ok = std::fflush(fp) == 0 && ok;
    // mkstemp creates the file for its owner alone; this lets other users read it.
    ok = fchmod(fileno(fp), 0644) == 0 && ok;
    ok = std::fclose(fp) == 0 && ok;
    if (!ok) {
        unlink(tmp.c_str());
        ns_logf_(LOG_ERR, "%s: failed to write temporary name cache file %s", fn, tmp.c_str());
        return -1;
    }
    if (std::rename(tmp.c_str(), path) != 0) {
        // Saved first, because unlink may change errno.
        int err = errno;
        unlink(tmp.c_str());
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: Fail to rename <%s> as <%s> and error is <%s>", fn,
                     tmp.c_str(), path, std::strerror(err));
        return -1;
    }
    return 0;
}

void ns_resetCache_() {
    ns_lock_();
    hostLayerState &L = hostLayer_();
    // Does nothing unless the DNS cache is on and its file has been loaded, so a process without
    // that file keeps its caches.
    if (L.dnsCacheOff || !L.cacheInit || !L.dnsCacheLoaded || !L.dnsCacheFileUse) {
        ns_unlock_();
        return;
    }
    // The layer's entries own further memory, so each table is released with a function that frees
    // the inner parts too.
    h_releaseTabWith_(&L.nameCache, [](void *d) { freeCacheEnt_(static_cast<cacheEnt *>(d)); });
    h_releaseTabWith_(&L.addrCache, [](void *d) {
        auto *ae = static_cast<addrEnt *>(d);
        std::free(ae->name);
        std::free(ae);
    });
    h_releaseTab_(&L.oldNameCache);
    // Must be cleared before the calls below, since initializeHostCache does nothing while the
    // caches count as set up.
    L.cacheInit = 0;
    if (L.hostsFileLoaded) {
        // Cleared first, because makeNameCacheFromZQVHostFile returns at once while it is set.
        L.hostsFileLoaded = 0;
        makeNameCacheFromZQVHostFile();
    }
    // Needed when the hosts file was not loaded before; otherwise the reload has done this
    // already.
    initializeHostCache();
    ns_unlock_();
}

void setLastFlushTime_(std::time_t t) {
    // Moves the start of the interval that checkDNSCacheFlush measures; the current time puts the
    // next flush off by a full interval.
    hostLayer_().lastFlush = t;
}

std::time_t getLastFlushTime_() {
    return hostLayer_().lastFlush;
}

// ---- Registered-hosts cache file ----

// Nothing to make ahead: the table's buckets come with its first entry
// (hostCacheAddEnt_), and lookups and walks take a table without them.
void initRegHostsCache_() {}

hTab *regHostsTable_() {
    initRegHostsCache_();
    // Gives callers a table that already has its buckets, even before the first entry.
    if (!h_tabReady_(&regHostsCache))
        h_initTab(&regHostsCache, HOST_CACHE_BUCKETS);
    return &regHostsCache;
}

void ns_setRegHostsCacheOwner_(long uid) {
    // Read when a file is loaded, so it has to be set before the load it is meant for.
    regHostsOwner = uid;
}

const char *getRegHostsCacheFilePath() {
    hostLayerState &L = hostLayer_();
    // The flags are tested at each call, so a path worked out earlier is not returned once both
    // are off.
    if (!L.floatHosts && !L.regHostCache) {
        if (ns_logOn_(LC_EXEC | LC_TRACE))
            ns_logf_(LOG_DEBUG2, "%s: Don't access hostcache file - flag is <%d>",
                     "getRegHostsCacheFilePath", 0);
        return nullptr;
    }
    if (regHostsPathDone)
        return regHostsPath.c_str();
    // Floating hosts use the share directory itself, otherwise a directory under the registered
    // name, and as a last choice the parent of hostsDir. With shareDir /share and the name c1, the
    // second case gives /share/c1/zan/reghostscache.
    if (L.floatHosts && dirExists(L.shareDir)) {
        regHostsPath = std::string(L.shareDir) + "/" + "reghostscache";
    } else if (L.regHostCache && L.shareDir != nullptr && !regHostsName.empty() &&
               dirExists(L.shareDir)) {
        regHostsPath =
            std::string(L.shareDir) + "/" + regHostsName + "/" + "zan" + "/" + "reghostscache";
    } else if (L.hostsDir != nullptr) {
        regHostsPath = std::string(L.hostsDir) + "/" + ".." + "/" + "reghostscache";
    } else {
        return nullptr;
    }
    // Reached when a path was found; without one the next call tries again. The returned pointer
    // is into regHostsPath and holds until the path is worked out anew.
    regHostsPathDone = true;
    return regHostsPath.c_str();
}

void ns_setRegHostsCacheName_(const char *name) {
    regHostsName = name != nullptr ? name : "";
    // Has to come before the call below, which would otherwise get the path made with the old
    // name.
    regHostsPathDone = false;
    setLastModifiedTime4RegHostsCache(getRegHostsCacheFilePath());
}

int setLastModifiedTime4RegHostsCache(const char *path) {
    // Returns 1 when the file is newer than the last one seen and a load was started, else 0. A
    // result of 1 does not say that any record was accepted, as the load reports nothing back.
    if (path == nullptr)
        return 0;
    struct stat st;
    if (stat(path, &st) != 0) {
        if (ns_logOn_(LC_EXEC | LC_TRACE))
            ns_logf_(LOG_DEBUG2, "%s: stat failed on file: %s", "setLastModifiedTime4RegHostsCache",
                     path);
        return 0;
    }
    if (st.st_mtime <= regHostsMtime)
        return 0;
    regHostsMtime = st.st_mtime;
    loadRegHostsCacheFile(path);
    if (ns_logOn_(LC_TRACE)) {
        char when[64];
        std::tm tmv;
        localtime_r(&st.st_mtime, &tmv);
        std::strftime(when, sizeof when, "%b %d %H:%M:%S %Y", &tmv);
        ns_logf_(LOG_DEBUG, "%s: File <%s> is updated at <%s>", "setLastModifiedTime4RegHostsCache",
                 path, when);
    }
    return 1;
}

void loadRegHostsCacheFile(const char *path) {
    const char *fn = "loadRegHostsCacheFile";
    initRegHostsCache_();
    if (path == nullptr)
        return;
    // O_NOFOLLOW makes the open fail when the path itself is a symbolic link. The checks below use
    // the open descriptor and not the path, so the file that is tested is the one that is read.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: %s(%s) failed, %s.", fn, "fopen", path, std::strerror(errno));
        return;
    }
    // The file can outrank every other source: trust it only when root or the
    // cluster administrator owns it and nobody else can write it.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        (st.st_uid != 0 && (regHostsOwner < 0 || st.st_uid != static_cast<uid_t>(regHostsOwner))) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ns_logf_(LOG_WARNING,
                 "%s: file %s is not owned by root or the cluster administrator, or is writable "
                 "by others; ignored",
                 fn, path);
        close(fd);
        return;
    }
    // From here on the stream owns the descriptor, and closing it closes both.
    FilePtr fp(fdopen(fd, "r"));
    if (!fp) {
        close(fd);
        return;
    }
    char line[1024];
    while (std::fgets(line, sizeof line, fp.get()) != nullptr) {
        std::vector<std::string> words = lineWords(line);
        if (words.empty())
            continue;
        if (words.size() < 2) {
            if (ns_logOn_(LC_TRACE))
                ns_logf_(LOG_DEBUG, "%s: Bad record at line for host <%s>, ignored", fn,
                         words[0].c_str());
            continue;
        }
        // Here the name comes first and the address second, the reverse of a hosts file. Records
        // are merged into the table: a name missing from the file keeps the entry it had.
        addRegHostsCacheEntry_(words[0].c_str(), words[1].c_str(),
                               words.size() > 2 ? words[2].c_str() : nullptr);
    }
}

int addRegHostsCacheEntry_(const char *name, const char *addr, const char *tag) {
    // Returns 0 when the address was stored, 1 when the name already had it, and -1 when the entry
    // was refused or memory ran out.
    if (name == nullptr || addr == nullptr)
        return -1;
    initRegHostsCache_();
    char *u = unifyOfficialName(name);
    if (u == nullptr)
        return -1;
    std::string uname = u;
    std::free(u);
    hWalk walk;
    // The table is keyed by name, so finding the holder of an address takes a walk over all
    // entries. Addresses are compared as text.
    for (hEnt *e = h_iterFirst_(&regHostsCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        if (e->data == nullptr || regAddr(static_cast<char *>(e->data)) != addr)
            continue;
        if (uname == e->key)
            return 1;
        // Another name held this address; its entry goes, which keeps an address with a single
        // name.
        h_removeEnt_(&regHostsCache, e);
    }
    int isNew = 0;
    hEnt *ent = hostCacheAddEnt_(&regHostsCache, uname.c_str(), &isNew);
    if (ent == nullptr)
        return -1;
    if (!isNew && ent->data != nullptr) {
        const char *old = static_cast<char *>(ent->data);
        const char *oldTab = std::strchr(old, '\t');
        if (oldTab != nullptr && (tag == nullptr || std::strcmp(oldTab + 1, tag) != 0))
            return -1;
        // Comes after the tag test, because old and oldTab point into this text.
        std::free(ent->data);
        ent->data = nullptr;
    }
    std::string data = tag != nullptr ? std::string(addr) + "\t" + tag : std::string(addr);
    ent->data = strdup(data.c_str());
    if (ent->data == nullptr) {
        // An entry without data would be a name without an address, so it is taken out again.
        h_removeEnt_(&regHostsCache, ent);
        return -1;
    }
    return 0;
}

int dumpRegHostsCacheFile() {
    const char *path = getRegHostsCacheFilePath();
    if (path == nullptr)
        return -1;
    initRegHostsCache_();
    FilePtr fp(std::fopen(path, "w"));
    if (!fp) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_DEBUG, "%s: %s(%s) failed, %s.", "dumpRegHostsCacheFile", "fopen", path,
                     std::strerror(errno));
        return -1;
    }
    hWalk walk;
    // The data already holds the tab and the tag when there is one, so the line is name, address
    // and optional tag, as loadRegHostsCacheFile expects.
    for (hEnt *e = h_iterFirst_(&regHostsCache, &walk); e != nullptr; e = h_iterNext_(&walk))
        if (e->data != nullptr)
            std::fprintf(fp.get(), "%s\t%s\n", e->key, static_cast<char *>(e->data));
    // release hands the stream over, so FilePtr does not close it a second time. The result is
    // tested because buffered output may fail as late as the close.
    if (std::fclose(fp.release()) != 0)
        return -1;
    // Takes away write access for group and others whatever the umask was; loadRegHostsCacheFile
    // ignores a file that they can write.
    chmod(path, 0644);
    return 0;
}

int existInRegHostsCahe(const char *name) {
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering... for <%s>", "existInRegHostsCahe",
                 name != nullptr ? name : "NULL");
    if (name == nullptr || *name == '\0')
        return 0;
    initRegHostsCache_();
    // The keys are unified names, so the name is brought into the same form before the lookup.
    char *u = unifyOfficialName(name);
    if (u == nullptr)
        return 0;
    hEnt *e = h_getEnt_(&regHostsCache, u);
    if (e != nullptr && ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: Found host <%s> in reghostscache.", "existInRegHostsCahe()", u);
    std::free(u);
    return e != nullptr ? 1 : 0;
}

addrinfo *getAddrFromRegHostsCacheFilebyName(const char *name) {
    const char *fn = "getAddrFromRegHostsCacheFilebyName";
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering... for <%s>", fn, name != nullptr ? name : "NULL");
    if (name == nullptr || *name == '\0')
        return nullptr;
    initRegHostsCache_();
    hEnt *e = h_getEnt_(&regHostsCache, name);
    if (e == nullptr || e->data == nullptr) {
        if (ns_logOn_(LC_EXEC | LC_TRACE))
            ns_logf_(LOG_DEBUG2, "%s: Could not get addr in hostcache FILE for %s", fn, name);
        return nullptr;
    }
    std::string a = regAddr(static_cast<char *>(e->data));
    sockaddr_storage addr;
    if (sockaddr_pton(&addr, a.c_str()) != 0) {
        if (ns_logOn_(LC_TRACE))
            ns_logf_(LOG_ERR, "%s: sockaddr_pton() failed for <%s>", fn, a.c_str());
        return nullptr;
    }
    char *u = unifyOfficialName(name);
    // Gives a list of one element that the caller frees, named with the unified form of the name.
    // When memory runs out for that name, the result is null.
    addrinfo *el = u != nullptr ? makeElement(addr, u) : nullptr;
    std::free(u);
    return el;
}

int getNiFromRegHostsCacheFileBySockaddr(const sockaddr *addr, char *buf, int size) {
    const char *fn = "getNiFromRegHostsCacheFileBySockaddr";
    if (addr == nullptr || buf == nullptr || size < 1)
        return -1;
    char text[128];
    // The port is left out, because registrations hold a bare address.
    if (sockaddr_ntop(addr, text, sizeof text, 0) == nullptr) {
        ns_logf_(LOG_INFO, "%s: sockaddr_pton() failed", fn);
        return -1;
    }
    if (ns_logOn_(LC_TRACE))
        ns_logf_(LOG_DEBUG, "%s: entering... for <%s>", fn, text);
    initRegHostsCache_();
    hWalk walk;
    for (hEnt *e = h_iterFirst_(&regHostsCache, &walk); e != nullptr; e = h_iterNext_(&walk)) {
        // The addresses are compared as text, so a registration is found when it is spelled as
        // sockaddr_ntop writes it. buf gets the unified name that serves as the key, cut to size -
        // 1 characters.
        if (e->data != nullptr && regAddr(static_cast<char *>(e->data)) == text) {
            std::snprintf(buf, static_cast<std::size_t>(size), "%s", e->key);
            return 0;
        }
    }
    return -1;
}
