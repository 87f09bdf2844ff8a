// The reservation entry and its one-line text form.
#include "batchlib/rsv/rsv_ent.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "batchlib/records/rsv_records.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ids.h"
#include "batchlib/rsv/rsv_time_table.h"

const char *const RSV_VERSION = "10.108";

namespace {

constexpr const char *kRsvReader = "RsvEnt_newByString";

void rsvEntFreeJob(listEntry *e) {
    std::free(e);
}

// Appends text to out in double quotes with embedded quotes doubled.
void rsvEntQuote(std::string &out, const char *text) {
    out += " \"";
    for (const char *p = text != nullptr ? text : ""; *p != '\0'; ++p) {
        if (*p == '"')
            out += '"';
        out += *p;
    }
    out += '"';
}

void rsvEntAppendf(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void rsvEntAppendf(std::string &out, const char *fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (n < static_cast<int>(sizeof buf)) {
        out += buf;
        return;
    }
    std::vector<char> big(static_cast<std::size_t>(n) + 1);
    va_start(ap, fmt);
    std::vsnprintf(big.data(), big.size(), fmt, ap);
    va_end(ap);
    out += big.data();
}

// The line reader: a cursor that moves past each field and the single
// separator after it, never beyond the end of the line.
struct RsvLineCursor {
    const char *p;
    void skipSeparator() {
        if (*p == ' ')
            ++p;
    }
    // A run of non-blank characters (possibly empty) of at most max bytes.
    bool token(std::string &out, std::size_t max) {
        const char *start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') ++p;
        const std::size_t n = static_cast<std::size_t>(p - start);
        if (n > max)
            return false;
        out.assign(start, n);
        skipSeparator();
        return true;
    }
    // A signed 32-bit decimal token.
    bool number(int &out) {
        const char *save = p;
        std::string tok;
        if (!token(tok, 32) || !rsvEntToInt(tok, out)) {
            p = save;
            return false;
        }
        return true;
    }
    // A quoted text; false (cursor unchanged) without both quotes.
    bool quoted(std::string &out) {
        if (*p != '"')
            return false;
        std::vector<char> buf(std::strlen(p) + 1);
        const int n = readQuotedStr(p, buf.data());
        if (n < 0)
            return false;
        out = buf.data();
        p += n;
        skipSeparator();
        return true;
    }
    bool atEnd() const { return *p == '\0' || *p == '\n'; }
    static bool rsvEntToInt(const std::string &tok, int &out) {
        if (tok.empty())
            return false;
        char *end = nullptr;
        errno = 0;
        const long v = std::strtol(tok.c_str(), &end, 10);
        if (*end != '\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
            return false;
        out = static_cast<int>(v);
        return true;
    }
};

void rsvEntWrongFormat(const char *rest) {
    logMessage(LOG_ERR, "%s: the reservation string <%s> has the wrong format", kRsvReader, rest);
}

// Splits a blank- or tab-separated list of names.
std::vector<std::string> rsvEntSplitNames(const char *text) {
    std::vector<std::string> names;
    const char *p = text;
    while (p != nullptr && *p != '\0') {
        while (*p == ' ' || *p == '\t') ++p;
        const char *start = p;
        while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
        if (p > start)
            names.emplace_back(start, static_cast<std::size_t>(p - start));
    }
    return names;
}

void rsvEntFreeUsers(RsvEnt *ent) {
    for (int i = 0; i < ent->numUsers; i++) std::free(ent->users[i]);
    std::free(ent->users);
    ent->users = nullptr;
    ent->numUsers = 0;
}

// Replaces users (and name) by the sorted names; false when memory runs out
// (the entry is then unchanged).
bool rsvEntStoreUsers(RsvEnt *ent, const std::vector<std::string> &names) {
    char **users = static_cast<char **>(rsvAlloc(names.size(), sizeof(char *), "RsvEnt_setUser"));
    if (users == nullptr)
        return false;
    for (std::size_t i = 0; i < names.size(); i++) {
        users[i] = rsvStrDup(names[i].c_str());
        if (users[i] == nullptr) {
            for (std::size_t j = 0; j < i; j++) std::free(users[j]);
            std::free(users);
            return false;
        }
    }
    char *first = names.empty() ? nullptr : rsvStrDup(names[0].c_str());
    if (!names.empty() && first == nullptr) {
        for (std::size_t j = 0; j < names.size(); j++) std::free(users[j]);
        std::free(users);
        return false;
    }
    rsvEntFreeUsers(ent);
    ent->users = users;
    ent->numUsers = static_cast<int>(names.size());
    if (first != nullptr) {
        std::free(ent->name);
        ent->name = first;
    }
    return true;
}

}  // namespace

RsvEnt *RsvEnt_new(int options, const char *name, const char *timeWindow) {
    RsvEnt *ent = static_cast<RsvEnt *>(rsvAlloc(1, sizeof(RsvEnt), "RsvEnt_new"));
    if (ent == nullptr) {
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    ent->rsvReqTime = static_cast<std::int64_t>(calNow());
    ent->options = options;
    ent->version = rsvStrDup(RSV_VERSION);
    ent->name = rsvStrDup(name != nullptr ? name : "");
    ent->timeWindow = rsvStrDup(timeWindow != nullptr ? timeWindow : "");
    ent->nextInstance = rsvStrDup("");
    ent->kvs.text = rsvStrDup("");
    if (ent->version == nullptr || ent->name == nullptr || ent->timeWindow == nullptr ||
        ent->nextInstance == nullptr || ent->kvs.text == nullptr) {
        RsvEnt_destroy(ent);
        std::free(ent);
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    ent->duration = RsvTimeWindow_duration(ent->timeWindow);
    return ent;
}

void RsvEnt_destroy(RsvEnt *ent) {
    if (ent == nullptr)
        return;
    std::free(ent->version);
    std::free(ent->rsvId);
    std::free(ent->name);
    RsvAlloc_freeVector(&ent->rsvHosts, ent->numRsvHosts);
    ent->numRsvHosts = 0;
    std::free(ent->timeWindow);
    if (ent->rsvJobs != nullptr)
        listDestroy(ent->rsvJobs, rsvEntFreeJob);
    ent->rsvJobs = nullptr;
    ent->numRsvJobs = 0;
    if (ent->execCmd != nullptr)
        freeRsvExecCmd(&ent->execCmd);
    std::free(ent->desc);
    std::free(ent->nextInstance);
    if (ent->disabledDurations != nullptr)
        listDestroy(ent->disabledDurations, nullptr);
    ent->disabledDurations = nullptr;
    std::free(ent->rsvUnit);
    rsvEntFreeUsers(ent);
    freePKVPs(&ent->kvs);
    ent->version = ent->rsvId = ent->name = ent->timeWindow = nullptr;
    ent->desc = ent->nextInstance = ent->rsvUnit = nullptr;
}

char *RsvEnt_ToString(RsvEnt *ent) {
    static const char *const fn = "RsvEnt_ToString";
    if (ent == nullptr)
        return nullptr;
    if (ent->numUsers > 1)
        std::qsort(ent->users, static_cast<std::size_t>(ent->numUsers), sizeof(char *),
                   compareNamePtrs);
    std::string out;
    try {
        const char *first = ent->numUsers > 0 ? ent->users[0] : ent->name;
        const char *window =
            ent->timeWindow != nullptr && ent->timeWindow[0] != '\0' ? ent->timeWindow : "-";
        rsvEntAppendf(out, "%s %d %d %s %s %s %d %d", ent->version != nullptr ? ent->version : "",
                      static_cast<int>(ent->rsvReqTime), ent->options,
                      ent->rsvId != nullptr ? ent->rsvId : "", first != nullptr ? first : "",
                      window, ent->numRsvHosts, ent->uid);
        for (int i = 0; i < ent->numRsvHosts; i++)
            rsvEntAppendf(out, " %s %d", ent->rsvHosts[i].resName, ent->rsvHosts[i].count);
        rsvEntAppendf(out, " %s", ent->creator);
        rsvEntQuote(out, ent->desc);
        const int numDur = ent->disabledDurations != nullptr ? ent->disabledDurations->numEnts : 0;
        rsvEntAppendf(out, " %d", numDur);
        if (numDur > 0) {
            for (listEntry *e = ent->disabledDurations->forw;
                 e != reinterpret_cast<listEntry *>(ent->disabledDurations); e = e->forw) {
                const auto *d = reinterpret_cast<const RsvDisabledDuration *>(e);
                rsvEntAppendf(out, " %d %d %d %d %d %d %d %d", d->start.mday, d->start.wday,
                              d->start.mon, d->start.year, d->end.mday, d->end.wday, d->end.mon,
                              d->end.year);
            }
        }
        rsvEntAppendf(out, " %d", ent->activeTime > 0 ? static_cast<int>(ent->activeTime) : 0);
        rsvEntQuote(out, ent->rsvUnit);
        std::string users;
        for (int i = 0; i < ent->numUsers; i++) {
            if (i > 0)
                users += ' ';
            users += ent->users[i];
        }
        rsvEntQuote(out, users.c_str());
        const int numKvs = ent->kvs.entries != nullptr ? ent->kvs.count : 0;
        rsvEntAppendf(out, " %d", numKvs);
        for (int i = 0; i < numKvs; i++) {
            rsvEntAppendf(out, " %s",
                          ent->kvs.entries[i].key != nullptr ? ent->kvs.entries[i].key : "");
            rsvEntQuote(out, ent->kvs.entries[i].value);
        }
    } catch (const std::bad_alloc &) {
        logMessage(LOG_ERR, "%s: failed to re-allocate memory (<%d> bytes) for sbuf", fn,
                   static_cast<int>(out.size() * 2));
        return nullptr;
    }
    char *line = static_cast<char *>(rsvAlloc(out.size() + 1, 1, fn));
    if (line == nullptr) {
        logMessage(LOG_ERR, "%s: failed to allocate memory (<%d> bytes) for sbuf", fn,
                   static_cast<int>(out.size() + 1));
        zjqerrno = ZJQE_NO_MEM;
        return nullptr;
    }
    std::memcpy(line, out.c_str(), out.size() + 1);
    return line;
}

namespace {

// Reads the fields after the eight (or seven) leading ones.  false: wrong
// format (logged); *partial set: a quoted text is missing (the entry stays
// with what was read).
bool rsvEntReadRest(RsvLineCursor &c, double version, RsvEnt *ent, const std::string &nameField,
                    bool *noMem) {
    for (int i = 0; i < ent->numRsvHosts; i++) {
        std::string host;
        int count = 0;
        if (!c.token(host, 1023) || host.empty() || !c.number(count)) {
            rsvEntWrongFormat(c.p);
            return false;
        }
        char *official = rsvOfficialName(host.c_str());
        ent->rsvHosts[i].resName = official != nullptr ? official : rsvStrDup(host.c_str());
        if (ent->rsvHosts[i].resName == nullptr) {
            *noMem = true;
            return false;
        }
        ent->rsvHosts[i].count = count;
    }
    if (version > 5) {
        std::string creator;
        if (!c.token(creator, 39)) {
            rsvEntWrongFormat(c.p);
            return false;
        }
        std::memcpy(ent->creator, creator.c_str(), creator.size() + 1);
    }
    auto missing = [&]() {
        logMessage(LOG_WARNING,
                   "%s: missing data for reservation <%s>, initializing the reservation with "
                   "the available data",
                   kRsvReader, ent->rsvId);
        return true;
    };
    if (version > 7.02) {
        std::string desc;
        if (!c.quoted(desc))
            return missing();
        if (!desc.empty() && (ent->desc = rsvStrDup(desc.c_str())) == nullptr) {
            *noMem = true;
            return false;
        }
        int numDur = 0;
        if (!c.number(numDur)) {
            rsvEntWrongFormat(c.p);
            return false;
        }
        if (numDur > 0) {
            ent->disabledDurations = listCreate("disabledDurations");
            if (ent->disabledDurations == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", kRsvReader, "listCreate");
                *noMem = true;
                return false;
            }
        }
        for (int i = 0; i < numDur; i++) {
            int v[8];
            for (int &x : v) {
                if (!c.number(x)) {
                    rsvEntWrongFormat(c.p);
                    return false;
                }
            }
            auto *d = static_cast<RsvDisabledDuration *>(
                rsvAlloc(1, sizeof(RsvDisabledDuration), kRsvReader));
            if (d == nullptr) {
                logMessage(LOG_ERR, "%s: %s() failed.", kRsvReader, "calloc");
                *noMem = true;
                return false;
            }
            d->start = RsvDay{v[0], v[1], v[2], v[3]};
            d->end = RsvDay{v[4], v[5], v[6], v[7]};
            if (listInsertEntryAtBack(ent->disabledDurations, &d->links) < 0) {
                std::free(d);
                logMessage(LOG_ERR, "%s: %s() failed.", kRsvReader, "listInsertEntryAtBack");
                *noMem = true;
                return false;
            }
        }
        int active = 0;
        if (!c.number(active)) {
            rsvEntWrongFormat(c.p);
            return false;
        }
        ent->activeTime = active;
    }
    std::string users = nameField;
    std::string unit;
    if (version >= 9.13) {
        if (!c.quoted(unit) || !c.quoted(users))
            return missing();
    }
    if (!rsvSetText(&ent->rsvUnit, unit.c_str())) {
        *noMem = true;
        return false;
    }
    const int rc = RsvEnt_setUser(nullptr, users.c_str(), nullptr, ent);
    if (rc == ZJQE_NO_MEM) {
        *noMem = true;
        return false;
    }
    int numKvs = 0;
    if (c.atEnd() || !c.number(numKvs) || numKvs <= 0)
        return true;
    // The count is checked against what the line can hold before allocating.
    if (static_cast<std::size_t>(numKvs) > std::strlen(c.p) / 4 + 1) {
        rsvEntWrongFormat(c.p);
        return false;
    }
    PKVP *pairs =
        static_cast<PKVP *>(rsvAlloc(static_cast<std::size_t>(numKvs), sizeof(PKVP), kRsvReader));
    if (pairs == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", kRsvReader, "calloc");
        *noMem = true;
        return false;
    }
    ent->kvs.entries = pairs;
    for (int i = 0; i < numKvs; i++) {
        std::string key, value;
        if (!c.token(key, 1023) || key.empty()) {
            rsvEntWrongFormat(c.p);
            return false;
        }
        if (!c.quoted(value)) {
            rsvEntWrongFormat(c.p);
            return false;
        }
        pairs[i].key = rsvStrDup(key.c_str());
        pairs[i].value = rsvStrDup(value.c_str());
        ent->kvs.count = i + 1;
        if (pairs[i].key == nullptr || pairs[i].value == nullptr) {
            *noMem = true;
            return false;
        }
    }
    return true;
}

}  // namespace

RsvEnt *RsvEnt_newByString(const char *line) {
    if (line == nullptr)
        return nullptr;
    RsvEnt *ent = RsvEnt_new(0, "", "");
    if (ent == nullptr)
        return nullptr;
    auto fail = [ent]() -> RsvEnt * {
        RsvEnt_destroy(ent);
        std::free(ent);
        return nullptr;
    };
    RsvLineCursor c{line};
    // The leading fields are blank-separated words as a scan reads them.
    std::string f[8];
    int found = 0;
    {
        const char *p = line;
        for (; found < 8; found++) {
            while (*p == ' ' || *p == '\t') ++p;
            const char *start = p;
            while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') ++p;
            if (p == start)
                break;
            f[found].assign(start, static_cast<std::size_t>(p - start));
        }
    }
    int reqTime = 0, options = 0, numHosts = 0, uid = 0;
    auto numeric = [](const std::string &s, int &v) { return RsvLineCursor::rsvEntToInt(s, v); };
    int fields = 0;
    if (found >= 1) {
        fields = 1;
        if (found >= 2 && numeric(f[1], reqTime)) {
            fields = 2;
            if (found >= 3 && numeric(f[2], options)) {
                fields = found >= 6 ? 6 : found;
                if (found >= 7 && numeric(f[6], numHosts)) {
                    fields = 7;
                    if (found >= 8 && numeric(f[7], uid))
                        fields = 8;
                }
            }
        }
    }
    if (fields == 7) {
        logMessage(LOG_WARNING, "%s: the reservation string <%s> has the old format", kRsvReader,
                   line);
        uid = 0;
    } else if (fields != 8) {
        rsvEntWrongFormat(line);
        return fail();
    }
    if (f[0].size() > 79 || f[5].size() > 79 || f[3].size() > 1023 || f[4].size() > 1023 ||
        numHosts < 0 || static_cast<std::size_t>(numHosts) > std::strlen(line) / 4) {
        rsvEntWrongFormat(line);
        return fail();
    }
    // Move the cursor past the leading fields.
    for (int i = 0; i < fields; i++) {
        while (*c.p == ' ' || *c.p == '\t') ++c.p;
        while (*c.p != '\0' && *c.p != ' ' && *c.p != '\t' && *c.p != '\n') ++c.p;
    }
    c.skipSeparator();
    const double version = std::strtod(f[0].c_str(), nullptr);
    ent->rsvReqTime = reqTime;
    ent->options = options;
    ent->uid = uid;
    const std::string window = f[5] == "-" ? std::string() : f[5];
    if (!rsvSetText(&ent->rsvId, f[3].c_str()) || !rsvSetText(&ent->name, f[4].c_str()) ||
        !rsvSetText(&ent->timeWindow, window.c_str())) {
        zjqerrno = ZJQE_NO_MEM;
        return fail();
    }
    ent->duration = RsvTimeWindow_duration(ent->timeWindow);
    if (numHosts > 0) {
        ent->rsvHosts = ResAlloc_new(numHosts);
        if (ent->rsvHosts == nullptr) {
            logMessage(LOG_ERR, "%s: %s() failed.", kRsvReader, "calloc");
            zjqerrno = ZJQE_NO_MEM;
            return fail();
        }
        ent->numRsvHosts = numHosts;
    }
    bool noMem = false;
    if (!rsvEntReadRest(c, version, ent, f[4], &noMem)) {
        if (noMem)
            zjqerrno = ZJQE_NO_MEM;
        return fail();
    }
    return ent;
}

int RsvEnt_setUser(RsvTimeTbl *tbl, const char *add, const char *remove, RsvEnt *ent) {
    static const char *const fn = "RsvEnt_setUser";
    if (ent == nullptr)
        return ZJQE_BAD_ARG;
    if (add == nullptr && remove == nullptr)
        return 0;
    // 1 an existing name, 2 a new one.
    std::map<std::string, int> names;
    for (int i = 0; i < ent->numUsers; i++) names[ent->users[i]] = 1;
    bool anyNew = false;
    if (add != nullptr) {
        for (const std::string &n : rsvEntSplitNames(add)) {
            if (names.emplace(n, 2).second)
                anyNew = true;
        }
        if (!anyNew) {
            if (rsvDebugOn())
                logMessage(LOG_DEBUG,
                           "%s: all specified user/group names to be added are already in AR. "
                           "Nothing to do",
                           fn);
            return 0;
        }
    }
    bool removed = false;
    if (remove != nullptr) {
        for (const std::string &n : rsvEntSplitNames(remove)) {
            auto it = names.find(n);
            if (it != names.end() && it->second == 1) {
                names.erase(it);
                removed = true;
            } else if (it != names.end()) {
                names.erase(it);
            }
        }
        if (!removed)
            return ZJQE_RSV_NOT_USER;
    }
    if (names.empty())
        return ZJQE_RSV_NO_USER;
    std::vector<std::string> all;
    for (const auto &[n, mark] : names) all.push_back(n);
    if (!anyNew) {
        if (removed)
            return rsvEntStoreUsers(ent, all) ? 0 : ZJQE_NO_MEM;
        if (rsvDebugOn())
            logMessage(LOG_DEBUG, "%s: specified names all are exist names. AR entry unchanged",
                       fn);
        return 0;
    }
    if (tbl != nullptr) {
        const int limit = rsvLimit();
        std::map<std::string, int> held;
        hWalk walk{};
        for (hEnt *e = h_iterFirst_(&tbl->rsvTab, &walk); e != nullptr; e = h_iterNext_(&walk)) {
            const RsvEnt *other = static_cast<const RsvEnt *>(e->data);
            if (other == ent || rsvIdIsRemote(other->rsvId))
                continue;
            for (int i = 0; i < other->numUsers; i++) held[other->users[i]]++;
        }
        for (const auto &[n, mark] : names) {
            if (mark == 2 && held[n] >= limit) {
                logMessage(LOG_ERR,
                           "%s: Too many reservations for <%s> in the system; can't accept any "
                           "new reservatoin for the moment",
                           fn, n.c_str());
                return ZJQE_RSV_LIMIT;
            }
        }
    }
    return rsvEntStoreUsers(ent, all) ? 0 : ZJQE_NO_MEM;
}

ResAlloc *RsvEnt_DupAllocVector(const RsvEnt *ent) {
    if (ent == nullptr || ent->numRsvHosts <= 0 || ent->rsvHosts == nullptr)
        return nullptr;
    ResAlloc *copy = ResAlloc_new(ent->numRsvHosts);
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < ent->numRsvHosts; i++) {
        copy[i] = ent->rsvHosts[i];
        copy[i].resName = rsvStrDup(ent->rsvHosts[i].resName);
        if (ent->rsvHosts[i].resName != nullptr && copy[i].resName == nullptr) {
            RsvAlloc_freeVector(&copy, i);
            return nullptr;
        }
    }
    return copy;
}

void RsvAlloc_freeVector(ResAlloc **vec, int count) {
    if (vec == nullptr || *vec == nullptr)
        return;
    for (int i = 0; i < count; i++) std::free((*vec)[i].resName);
    std::free(*vec);
    *vec = nullptr;
}
