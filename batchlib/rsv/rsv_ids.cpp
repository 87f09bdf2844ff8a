// Reservation ids and the id file, time window checks, disabled durations
// and the user-name text of an entry.
#include "batchlib/rsv/rsv_ids.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/proc_state.h"
#include "baselib/runtime/units.h"
#include "batchlib/codec/rsv_request_xdr.h"
#include "batchlib/records/rsv_entry.h"
#include "batchlib/records/zjq_errno.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/rsv_ent.h"
#include "batchlib/rsv/rsv_instances.h"
#include "batchlib/rsv/rsv_time_table.h"

namespace {

// Prefix -> current number (in the data word).
hTab *rsvIdTbl = nullptr;

// Creates the counter table at first need. The functions that add counters call this first; those
// that only read, write or drop the table test the pointer instead, so a missing table simply
// means no counters.
bool rsvIdsEnsureTbl(const char *tag) {
    if (rsvIdTbl != nullptr)
        return true;
    rsvIdTbl = static_cast<hTab *>(rsvAlloc(1, sizeof(hTab), tag));
    if (rsvIdTbl == nullptr)
        return false;
    h_initTab(rsvIdTbl, 37);
    return true;
}

void rsvIdsSetNumber(hEnt *e, int number) {
    // The number is stored in the pointer word itself, not behind it. Entries therefore own no
    // data, and the table must be released without freeing their data words.
    e->data = reinterpret_cast<void *>(intToPtr(number));
}

int rsvIdsNumber(const hEnt *e) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(e->data));
}

void rsvIdsTrace(const char *fn) {
    if (rsvDebugOn(true))
        logMessage(LOG_DEBUG, "%s: Entering...", fn);
}

// A half of a modification: the current value kept, moved by minutes, or
// replaced.
std::string rsvIdsModHalf(const std::string &cur, const std::string &mod) {
    // Only the first four characters are compared, so a half that merely begins with "null" also
    // keeps the current value.
    if (mod.compare(0, 4, "null") == 0)
        return cur;
    if (!mod.empty() && (mod[0] == '+' || mod[0] == '-')) {
        // The signed number counts minutes and the current value seconds: "+30" on "1000" adds
        // 1800 and gives "2800".
        const long n = std::strtol(mod.c_str(), nullptr, 10);
        const long base = std::strtol(cur.c_str(), nullptr, 10);
        long moved = 0, shift = 0;
        // A move past the range of times stops at its end.
        if (__builtin_mul_overflow(n, 60L, &shift) || __builtin_add_overflow(base, shift, &moved))
            moved = n < 0 ? LONG_MIN : LONG_MAX;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%ld", moved);
        return buf;
    }
    return mod;
}

// A complete decimal integer.
bool rsvIdsWholeInt(const char *text, int *out) {
    if (text == nullptr || *text == '\0')
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would make a
    // good number look bad.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // A leftover character such as the "x" in "5x" refuses the text. The lowest int is outside the
    // accepted range too.
    if (*end != '\0' || errno != 0 || v < -2147483647L || v > 2147483647L)
        return false;
    *out = static_cast<int>(v);
    return true;
}

}  // namespace

bool rsvSplitAt(const char *text, char sep, std::string &a, std::string &b) {
    const char *at = text != nullptr ? std::strchr(text, sep) : nullptr;
    // Without the separator a and b keep their former contents, which callers may have set
    // beforehand.
    if (at == nullptr)
        return false;
    a.assign(text, static_cast<std::size_t>(at - text));
    b.assign(at + 1);
    return true;
}

void initRsvIdTbl(const char *path) {
    static const char *const fn = "initRsvIdTbl";
    // Counters already in the table survive a load: prefixes found in the file are overwritten and
    // others stay.
    if (!rsvIdsEnsureTbl(fn) || path == nullptr)
        return;
    FILE *fp = std::fopen(path, "r");
    if (fp == nullptr) {
        if (errno == ENOENT)
            logMessage(LOG_INFO,
                       "%s: %s file doesn't exist, no advance reservation configuration found "
                       "for now",
                       fn, path);
        else if (errno == EACCES)
            logMessage(LOG_ERR, "%s: failed to open <%s> for reading: ", fn, path);
        return;
    }
    char line[2048];
    int lineNum = 0;
    int count = 0;
    // The first line is read and passed over without a look at its text; the second holds the
    // number of entries that follow.
    if (std::fgets(line, sizeof line, fp) != nullptr && ++lineNum &&
        std::fgets(line, sizeof line, fp) != nullptr) {
        ++lineNum;
        count = std::atoi(line);
        // Reading ends at the stated count or at the end of the file, whichever comes first. A
        // malformed line is skipped but still uses up one of the count.
        for (int i = 0; i < count && std::fgets(line, sizeof line, fp) != nullptr; i++) {
            ++lineNum;
            line[std::strcspn(line, "\n")] = '\0';
            char word[2048];
            int number = 0;
            // The width leaves room for the terminator in word. The prefix ends at the first
            // blank, so a line "system 12" sets the counter of system to 12.
            if (std::sscanf(line, "%2047s %d", word, &number) != 2) {
                logMessage(LOG_ERR, "%s: failed to convert line %d <%s>, skip the line", fn,
                           lineNum, line);
                continue;
            }
            hEnt *e = h_addEnt_(rsvIdTbl, word, nullptr);
            if (e != nullptr)
                rsvIdsSetNumber(e, number);
        }
    }
    std::fclose(fp);
}

void freeRsvIdTbl() {
    if (rsvIdTbl == nullptr)
        return;
    // The data words are numbers in disguise, so freeing them as pointers would corrupt the heap.
    h_releaseTabWith_(rsvIdTbl, H_KEEP_DATA);
    std::free(rsvIdTbl);
    // With the pointer null again, the next rsvIdsEnsureTbl builds a new table instead of using
    // the released one.
    rsvIdTbl = nullptr;
}

void RsvTimeTbl_logId(RsvTimeTbl *tbl) {
    // The file is written in run mode 0 alone; in any other mode it is left untouched.
    if (tbl == nullptr || getProcRunMode() != 0)
        return;
    // Opening with "w" empties the file, so each call writes the whole set of counters and not
    // just the changed one.
    FILE *fp = std::fopen(tbl->idFile != nullptr ? tbl->idFile : "", "w");
    if (fp == nullptr) {
        logMessage(LOG_ERR, "%s: failed to open %s for writing", "RsvTimeTbl_logId",
                   tbl->idFile != nullptr ? tbl->idFile : "");
        return;
    }
    // This is the layout initRsvIdTbl reads back: a version line, the number of entries, then one
    // line of prefix and number for each.
    std::fprintf(fp, "%s\n%d\n", RSV_VERSION, rsvIdTbl != nullptr ? rsvIdTbl->count : 0);
    if (rsvIdTbl != nullptr) {
        hWalk walk{};
        for (hEnt *e = h_iterFirst_(rsvIdTbl, &walk); e != nullptr; e = h_iterNext_(&walk))
            std::fprintf(fp, "%s %d \n", e->key, rsvIdsNumber(e));
    }
    std::fclose(fp);
}

// Builds ids of the form owner#number, starting one past the prefix's current number and wrapping
// at the range. With a system range of 100 and the counter at 99, system#0 is tried next. Each
// number is tried at most once, so a prefix whose ids are all in use ends in null and not in an
// endless loop.
char *RsvId_new(RsvTimeTbl *tbl, const rsvAddReq *req, const char *prefix) {
    static const char *const fn = "RsvId_new";
    if (tbl == nullptr || req == nullptr)
        return nullptr;
    // A name supplied under this option bit becomes the id unchanged: no counter moves, and the
    // table is not searched for it.
    if ((req->options & 0x80000) && req->rsvName != nullptr && req->rsvName[0] != '\0')
        return rsvStrDup(req->rsvName);
    const char *owner = (req->options & 0x4) ? "system" : prefix;
    if (owner == nullptr || !rsvIdsEnsureTbl(fn))
        return nullptr;
    const int range = (req->options & 0x4) ? rsvLimit() : 100000;
    int isNew = 0;
    hEnt *e = h_addEnt_(rsvIdTbl, owner, &isNew);
    if (e == nullptr)
        return nullptr;
    // A prefix seen for the first time starts at 0; a known one goes on after the last number
    // given out, so a freed id is not reused at once.
    int number = isNew ? 0 : (rsvIdsNumber(e) + 1) % range;
    char id[522];
    for (int tries = 0; tries < range; tries++) {
        std::snprintf(id, sizeof id, "%s#%d", owner, number);
        if (h_getEnt_(&tbl->rsvTab, id) == nullptr) {
            char *copy = rsvStrDup(id);
            if (copy == nullptr)
                break;
            // The counter moves only once the copy exists, so a call that runs out of memory does
            // not use up a number.
            rsvIdsSetNumber(e, number);
            return copy;
        }
        number = (number + 1) % range;
    }
    // An entry added by this failed call is taken out again; otherwise RsvId_getCur would report a
    // number for a prefix that never received an id.
    if (isNew)
        h_removeEntKeepData_(rsvIdTbl, e);
    return nullptr;
}

void RsvId_setCur(const char *rsvId) {
    // The longest id accepted has 521 characters, which with the terminator just fills the buffer
    // below.
    if (rsvId == nullptr || std::strlen(rsvId) >= 522 || !rsvIdsEnsureTbl("RsvId_setCur"))
        return;
    char copy[522];
    std::strcpy(copy, rsvId);
    // The prefix ends at the first '#': "alice#7" sets the counter of alice to 7, and RsvId_new
    // then tries alice#8. An id without '#' belongs to no counter and changes nothing.
    char *hash = std::strchr(copy, '#');
    if (hash == nullptr)
        return;
    *hash = '\0';
    hEnt *e = h_addEnt_(rsvIdTbl, copy, nullptr);
    if (e != nullptr)
        rsvIdsSetNumber(e, std::atoi(hash + 1));
}

int RsvId_getCur(const char *prefix) {
    const hEnt *e =
        rsvIdTbl != nullptr && prefix != nullptr ? h_getEnt_(rsvIdTbl, prefix) : nullptr;
    return e != nullptr ? rsvIdsNumber(e) : -1;
}

std::int64_t RsvTimeWindow_duration(const char *window) {
    std::string b, e;
    if (window == nullptr || !rsvSplitAt(window, '-', b, e))
        return 0;
    const std::int64_t start = RsvTime_nextOccurrence(b.c_str(), calNow(), 1);
    // The end is searched from the start and not from now, so a window over midnight comes out
    // right: "22:0-6:0" finds 6:00 on the day after the start and gives 28800 seconds when no
    // clock change falls between.
    const std::int64_t end = RsvTime_nextOccurrence(e.c_str(), start, 1);
    std::int64_t duration = 0;
    // Times beyond any calendar have no duration.
    if (__builtin_sub_overflow(end, start, &duration))
        return 0;
    return duration;
}

char *RsvMod_buildTimeWindow(const char *current, const char *mod) {
    static const char *const fn = "RsvMod_buildTimeWindow";
    rsvIdsTrace(fn);
    if (current == nullptr || mod == nullptr)
        return nullptr;
    std::string B, E, result;
    if (!rsvSplitAt(mod, '&', B, E))
        return nullptr;
    if (current[0] != '\0') {
        std::string b, e;
        if (!rsvSplitAt(current, '-', b, e))
            return nullptr;
        // Each half is changed on its own: "null&+30" applied to "1000-4600" keeps the begin,
        // moves the end by 1800 seconds and gives "1000-6400".
        result = rsvIdsModHalf(b, B) + "-" + rsvIdsModHalf(e, E);
    } else {
        // With no current window there is nothing to keep or move, so both halves are taken
        // literally, even one that starts with a sign.
        result = B + "-" + E;
    }
    char *text = static_cast<char *>(rsvAlloc(result.size() + 1, 1, fn));
    if (text != nullptr)
        std::memcpy(text, result.c_str(), result.size() + 1);
    return text;
}

int isNonRecValidTimeWindow(const char *window) {
    static const char *const fn = "isNonRecValidTimeWindow";
    rsvIdsTrace(fn);
    if (window == nullptr) {
        if (rsvDebugOn(true))
            logMessage(LOG_DEBUG, "%s: function called with NULL input", fn);
        return ZJQE_BAD_TIME;
    }
    std::string b, e;
    // A text without '-' passes here, whereas isRecValidTimeWindow refuses it.
    if (!rsvSplitAt(window, '-', b, e))
        return 0;
    if (!isDigitStr(b.c_str()) || !isDigitStr(e.c_str()))
        return ZJQE_BAD_TIME;
    const long long now = static_cast<long long>(calNow());
    // A begin equal to the present second already counts as past. It is tested before the end, so
    // a window wholly in the past reports the begin.
    if (now >= std::strtoll(b.c_str(), nullptr, 10))
        return ZJQE_RSV_BEGIN_PAST;
    if (now >= std::strtoll(e.c_str(), nullptr, 10))
        return ZJQE_RSV_END_PAST;
    return 0;
}

int isRecValidTimeWindow(const char *window) {
    static const char *const fn = "isRecValidTimeWindow";
    rsvIdsTrace(fn);
    if (window == nullptr) {
        if (rsvDebugOn(true))
            logMessage(LOG_DEBUG, "%s: function called with NULL input", fn);
        return ZJQE_BAD_TIME;
    }
    std::string b, e;
    if (!rsvSplitAt(window, '-', b, e))
        return ZJQE_BAD_TIME;
    float hb = 0, he = 0;
    int db = 0, de = 0;
    // The parser gets the local copies b and e, so the caller's window text stays as it was.
    if (dayHourMinToHours(b.data(), &hb, &db) != 0 || dayHourMinToHours(e.data(), &he, &de) != 0)
        return ZJQE_BAD_TIME;
    // A weekday must stand in both halves or in neither, since a mixed window would have no clear
    // length.
    if ((db == 0) != (de == 0))
        return ZJQE_RSV_DAY_BOTH;
    // Only within one named weekday is a begin after the end refused. Without days, "22:0-6:0"
    // passes, as it runs over midnight.
    if (db == de && db != 0 && hb > he)
        return ZJQE_RSV_END_PAST;
    if (db == de && hb == he)
        return ZJQE_RSV_END_PAST;
    return 0;
}

// Reads one to three numbers, with colons telling how many separators to expect. Parts left out
// come from today's date: "5" is the 5th of this month and "3:5" is 5 March of this year. The text
// is cut in place at the colons, so callers pass a copy they can spare.
int parseDisableDate(char *text, RsvDay *day, int colons, int pastCheck) {
    if (text == nullptr || day == nullptr || colons < 0 || colons > 2) {
        zjqerrno = ZJQE_RSV_BAD_DISABLE;
        return -1;
    }
    std::tm now{};
    const std::time_t t = calNow();
    localtime_r(&t, &now);
    int year = now.tm_year + 1900, month = now.tm_mon + 1, mday = 0;
    char *parts[3] = {text, nullptr, nullptr};
    for (int i = 1; i <= colons; i++) {
        char *c = std::strchr(parts[i - 1], ':');
        if (c == nullptr) {
            zjqerrno = ZJQE_RSV_BAD_DISABLE;
            return -1;
        }
        *c = '\0';
        parts[i] = c + 1;
    }
    int k = 0;
    bool ok = true;
    if (colons == 2)
        ok = rsvIdsWholeInt(parts[k++], &year) && year >= 1900;
    if (ok && colons >= 1)
        ok = rsvIdsWholeInt(parts[k++], &month) && month > 0;
    // The last part must be a whole number, so a text with more colons than announced fails here.
    if (ok)
        ok = rsvIdsWholeInt(parts[k], &mday) && mday != 0;
    if (!ok) {
        zjqerrno = ZJQE_RSV_BAD_DISABLE;
        return -1;
    }
    std::tm tm{};
    tm.tm_mday = mday;
    tm.tm_mon = month - 1;
    tm.tm_year = year - 1900;
    // Noon keeps the day clear of clock changes near midnight, which could otherwise move it to
    // the neighbouring date.
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    // mktime turns an impossible day into a real one, so a changed field reveals it: "2:30"
    // becomes a day in March and is refused.
    if (std::mktime(&tm) == static_cast<std::time_t>(-1) || tm.tm_mday != mday ||
        tm.tm_mon != month - 1 || tm.tm_year != year - 1900) {
        zjqerrno = ZJQE_RSV_BAD_DISABLE;
        return -1;
    }
    *day = RsvDay{tm.tm_mday, tm.tm_wday, tm.tm_mon, tm.tm_year + 1900};
    // Today itself is still accepted; only earlier days count as past, and only when the caller
    // asks for the check.
    if (pastCheck && calDateNum(day->year, day->mon, day->mday) <
                         calDateNum(now.tm_year + 1900, now.tm_mon, now.tm_mday)) {
        zjqerrno = ZJQE_RSV_DISABLE_PAST;
        return -1;
    }
    return 0;
}

int RsvDay_num(const RsvDay *day) {
    // The month here counts from 0, as in struct tm. Date numbers grow with the calendar, so
    // callers compare them directly, but must not subtract them to count days.
    return calDateNum(day->year, day->mon, day->mday);
}

bool RsvDay_isDayBefore(const RsvDay *a, const RsvDay *b) {
    return a != nullptr && b != nullptr && calAddDays(RsvDay_num(a), -1) == RsvDay_num(b);
}

// Keeps the list sorted by start, with at least one free day between neighbours. The new duration
// goes before the first entry that lies beyond a gap and then absorbs earlier ones it overlaps or
// touches. Adding days 10 to 12 to a list of 5 to 9 and 20 to 21 leaves 5 to 12 and 20 to 21.
// rsvInstSkipDisabled stops early because of this order.
int addDurationToDisabledList(RsvEnt *ent, RsvDisabledDuration *dur) {
    static const char *const fn = "addDurationToDisabledList";
    rsvIdsTrace(fn);
    if (ent == nullptr || (ent->options & 0x8) == 0 || dur == nullptr) {
        std::free(dur);
        zjqerrno = ZJQE_INTERNAL;
        return -1;
    }
    if (rsvDebugOn(true))
        logMessage(LOG_DEBUG, "%s: adding a disabled duration %d/%d/%d-%d/%d/%d to reservation %s",
                   fn, dur->start.year, dur->start.mon, dur->start.mday, dur->end.year,
                   dur->end.mon, dur->end.mday, ent->rsvId != nullptr ? ent->rsvId : "");
    if (ent->disabledDurations == nullptr) {
        ent->disabledDurations = listCreate("disabled durations");
        if (ent->disabledDurations == nullptr) {
            std::free(dur);
            zjqerrno = ZJQE_NO_MEM;
            return -1;
        }
    }
    linkedList *list = ent->disabledDurations;
    listEntry *const head = reinterpret_cast<listEntry *>(list);
    const int ns = RsvDay_num(&dur->start), ne = RsvDay_num(&dur->end);
    // The list header doubles as the end marker, so inserting before it appends when no later
    // entry is found.
    listEntry *before = head;
    for (listEntry *e = list->forw; e != head; e = e->forw) {
        const auto *d = reinterpret_cast<const RsvDisabledDuration *>(e);
        // Neighbours never touch, so a range that is fully disabled already lies inside a single
        // entry, and testing the entries one by one is enough.
        if (RsvDay_num(&d->start) <= ns && ne <= RsvDay_num(&d->end)) {
            std::free(dur);
            zjqerrno = ZJQE_RSV_DISABLED;
            return -1;
        }
        if (ne < RsvDay_num(&d->start) && !RsvDay_isDayBefore(&d->start, &dur->end)) {
            before = e;
            break;
        }
    }
    listInsertEntryBefore(list, before, &dur->links);
    // Only entries before the new one need a look, since the search stopped at the first that is
    // clear of its end. The walk goes backwards until a free day separates the two.
    while (dur->links.back != head) {
        auto *prev = reinterpret_cast<RsvDisabledDuration *>(dur->links.back);
        if (RsvDay_num(&dur->start) > RsvDay_num(&prev->end) &&
            !RsvDay_isDayBefore(&dur->start, &prev->end))
            break;
        if (RsvDay_num(&prev->end) > RsvDay_num(&dur->end))
            dur->end = prev->end;
        if (RsvDay_num(&prev->start) < RsvDay_num(&dur->start))
            dur->start = prev->start;
        // The entry is unlinked before it is freed, so links.back names the next earlier one when
        // the loop tests it again.
        listRemoveEntry(list, &prev->links);
        std::free(prev);
    }
    return 0;
}

char *RsvEnt_getUserNameAsString(const RsvEnt *ent) {
    if (ent == nullptr || ent->numUsers <= 0)
        return nullptr;
    // Each name counts one extra byte for its blank, and the spare bytes hold the terminator: "al"
    // and "bob" get 17 bytes for "al bob".
    std::size_t size = 10;
    for (int i = 0; i < ent->numUsers; i++) size += std::strlen(ent->users[i]) + 1;
    char *text = static_cast<char *>(rsvAlloc(size, 1, "RsvEnt_getUserNameAsString"));
    if (text == nullptr)
        return nullptr;
    std::size_t pos = 0;
    // The buffer fits all the names, so the value returned by snprintf is the length really
    // written and pos stays on the terminator.
    for (int i = 0; i < ent->numUsers; i++)
        pos += static_cast<std::size_t>(
            std::snprintf(text + pos, size - pos, i == 0 ? "%s" : " %s", ent->users[i]));
    return text;
}

int compareNamePtrs(const void *a, const void *b) {
    // qsort passes the addresses of array elements, here pointers to char pointers, hence the
    // extra dereference.
    return std::strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
}
