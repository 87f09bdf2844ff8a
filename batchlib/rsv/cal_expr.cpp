// Calendar expression parser and the time-of-day list parser.
//
// The calendar parser reads the grammar a table-driven automaton would, but
// keeps what nests (parentheses, '!' and the operators, which group to the
// right) on an explicit stack of frames, so no input can exhaust the C stack.
// It counts the states such an automaton would hold: every token read and
// every symbol reduced from them is one, and a text that needs more than
// CAL_PARSE_STACK_MAX of them fails as "yacc stack overflow".  Lists
// ("1,2,3", "mon,wed") grow the count by two states per element, as their
// right-recursive rules do.
#include "batchlib/rsv/cal_expr.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "baselib/runtime/expr_scan.h"
#include "baselib/runtime/units.h"
#include "batchlib/rsv/cal_dates.h"
#include "batchlib/rsv/cal_eval.h"

// Asked for a calendar by its written name and, failing that, with '@' and the user or "SYS"
// added. While the hook is null, any calendar reference in a text fails its check.
calEntry *(*calLookupHook)(const char *ref) = nullptr;
// Called once for a reference that the parser took with calEntryRef. calPatternFree passes on a
// day item's calendar as it stands, null for a name that was not found, so an implementation has
// to accept null.
void (*calReleaseHook)(calEntry *cal) = nullptr;

namespace {

// Records a check's message and error number; the parse goes on.
void calCheckFailed(int err, const char *fmt, ...) {
    // A later failed check overwrites the message and number of an earlier one. The tree is still
    // built to the end; calParse then sees the number and frees it.
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(calParseErrText, CAL_PARSE_ERR_TEXT_SIZE, fmt, ap);
    va_end(ap);
    calParseErrno = err;
}

template <typename T>
T *calNew(parseAllocNode **list) {
    // Blocks go on the parse's allocation list, so a parse that fails midway needs no cleanup in
    // the individual rules. The builders below leave next members unset and rely on this memory
    // being zeroed.
    T *p = static_cast<T *>(parseAlloc(list, sizeof(T)));
    if (p == nullptr)
        calParseErrno = 7;
    return p;
}

// The value of an integer token's text: as written when it fits below
// INT_MAX, else INT_MAX.  A character whose code is the integer token's
// number carries no text of its own; it reads as 0 when there is none.
int calNumberValue(const std::string &text) {
    if (text.empty())
        return 0;
    return strToIntInRange(text.c_str(), INT_MAX, -1);
}

// The text of a number or name token.  A character whose code is one of
// those token numbers carries no text: its value is empty (a number 0), not
// the text of an earlier token.  False when the scanner had no memory to
// keep the token's text.
bool calTokenValue(int tok, std::string *val) {
    // Unsigned because std::isalpha is undefined for negative character values.
    const unsigned char c = static_cast<unsigned char>(lexText[0]);
    const bool own =
        tok == TOK_INTEGER ? (c >= '0' && c <= '9') : tok == TOK_NAME && std::isalpha(c);
    // Cleared for tokens without text too, so a value cannot carry over from the token before.
    val->clear();
    if (!own)
        return true;
    if (lexTokenText == nullptr)
        return false;
    *val = lexTokenText;
    return true;
}

}  // namespace

// The kind fixes what the two pointers are: a calPattern for a pattern, a child node for '!', two
// child nodes for an operator, a date list for dates. calEvalNode and calExprFree cast by it, so
// kind and pointers must agree.
calExprNode *calExprNodeNew(int kind, void *first, void *second) {
    calExprNode *n = calNew<calExprNode>(&calParseAllocList);
    if (n != nullptr) {
        n->kind = kind;
        n->first = first;
        n->second = second;
    }
    return n;
}

// A null years or months means that the part was not written; calEvalPattern then uses the whole
// window, or the whole year range.
calPattern *calPatternNew(calYearItem *years, calMonthItem *months, calDayItem *days) {
    calPattern *p = calNew<calPattern>(&calParseAllocList);
    if (p != nullptr) {
        p->years = years;
        p->months = months;
        p->days = days;
    }
    return p;
}

calYearItem *calYearItemNew(int kind, calRange *range) {
    calYearItem *y = calNew<calYearItem>(&calParseAllocList);
    if (y != nullptr) {
        y->kind = kind;
        y->range = range;
    }
    return y;
}

calMonthItem *calMonthItemNew(int kind, calRange *range) {
    calMonthItem *m = calNew<calMonthItem>(&calParseAllocList);
    if (m != nullptr) {
        m->kind = kind;
        m->range = range;
    }
    return m;
}

// For a calendar item the caller has already taken the reference to cal, and refText must come
// from the parse's allocation list. For a plain weekday, kind is the weekday number itself.
calDayItem *calDayItemNew(int kind, calEntry *cal, char *refText, calRange *range) {
    calDayItem *d = calNew<calDayItem>(&calParseAllocList);
    if (d != nullptr) {
        d->kind = kind;
        d->cal = cal;
        d->refText = refText;
        d->range = range;
    }
    return d;
}

// The numbers mean different things by the item that holds them: positions counted from 1
// (negative from the end), plain years, months or days, or two date numbers for an explicit date
// range.
calRange *calRangeNew(int start, int end, int step) {
    calRange *r = calNew<calRange>(&calParseAllocList);
    if (r != nullptr) {
        r->start = start;
        r->end = end;
        r->step = step;
    }
    return r;
}

// Uses parseFree and not std::free, because the nodes are still on calParseAllocList and would
// otherwise be freed again with it.
void calFreeTempList(calNumRange *list) {
    while (list != nullptr) {
        calNumRange *next = list->next;
        parseFree(&calParseAllocList, list);
        list = next;
    }
}

// Turns the neutral number list into day items once the parser knows that the numbers are days.
// Items come out in reverse order of the text, which does no harm since evaluation takes their
// union. The temporary list is used up on success and on failure.
calDayItem *calDayNumberItems(calNumRange *list) {
    calDayItem *items = nullptr;
    bool failed = false;
    for (const calNumRange *r = list; r != nullptr && !failed; r = r->next) {
        // An open range such as "10-" arrives with the end INT_MAX and fails here, as does "10-5".
        // The item is still built, so that the rest of the text gets parsed.
        if (r->end < r->start || r->start < 1 || r->start > 31 || r->end < 1 || r->end > 31) {
            if (r->start == r->end)
                calCheckFailed(3, " day error <%d>", r->start);
            else
                calCheckFailed(3, " day error <%d-%d>", r->start, r->end);
        }
        calRange *range = calRangeNew(r->start, r->end, 1);
        calDayItem *d = range ? calDayItemNew(CAL_DAY_MONTHDAYS, nullptr, nullptr, range) : nullptr;
        if (d == nullptr) {
            failed = true;
            break;
        }
        d->next = items;
        items = d;
    }
    calFreeTempList(list);
    return failed ? nullptr : items;
}

// Month numbers are written and stored as 1 to 12, unlike the month in a date number, which counts
// from 0.
calMonthItem *calMonthNumberItems(calNumRange *list) {
    calMonthItem *items = nullptr;
    bool failed = false;
    for (const calNumRange *r = list; r != nullptr; r = r->next) {
        if (r->end < r->start || r->start < 1 || r->start > 12 || r->end < 1 || r->end > 12) {
            if (r->start == r->end)
                calCheckFailed(2, " month error <%d>", r->start);
            else
                calCheckFailed(2, " month error <%d-%d>", r->start, r->end);
        }
        calRange *range = calRangeNew(r->start, r->end, 1);
        calMonthItem *m = range ? calMonthItemNew(CAL_MONTH_RANGE, range) : nullptr;
        if (m == nullptr) {
            failed = true;
            break;
        }
        m->next = items;
        items = m;
    }
    calFreeTempList(list);
    return failed ? nullptr : items;
}

calYearItem *calYearNumberItems(calNumRange *list) {
    calYearItem *items = nullptr;
    bool failed = false;
    for (const calNumRange *r = list; r != nullptr; r = r->next) {
        // Only a lower bound is checked, so "2024-", stored as 2024 to INT_MAX, is accepted.
        // Two-digit years are refused here, while those in a full date have 1900 added.
        if (r->start < 1900 || r->end < 1900)
            calCheckFailed(1, "Invalid Year spec %d-%d \n", r->start, r->end);
        calRange *range = calRangeNew(r->start, r->end, 1);
        calYearItem *y = range ? calYearItemNew(CAL_YEAR_RANGE, range) : nullptr;
        if (y == nullptr) {
            failed = true;
            break;
        }
        y->next = items;
        items = y;
    }
    calFreeTempList(list);
    return failed ? nullptr : items;
}

namespace {

// Tells calExprParse how to report and clean up: running out of memory takes a different path from
// the two kinds of bad text.
enum class CalFail { None, Syntax, Overflow, NoMem };

// The user name of the parse under way, for calendar references.
const char *calParseUser = nullptr;

// Places of a pattern: what the items of a part can be.
enum class CalRole { Year, Month, Day };

// Recursive-descent parser for one text. Small rules read their tokens with shift and expect and
// return false after storing the reason in fail_. Nesting is left to run, which keeps its own
// stack. What lies outside the allocation list is noted in members so that releaseHeld can return
// it.
class CalExprParser {
  public:
    explicit CalExprParser(const char *user) : user_(user) {}
    CalFail run(calExprNode **tree);
    // Gives back what the tree parts built so far hold outside the parse's
    // allocation list: the calendars referred to and the date lists.
    void releaseHeld();

  private:
    const char *user_;
    int tok_ = TOK_EOF;
    std::string val_;
    bool peeked_ = false;
    int peekTok_ = TOK_EOF;
    std::string peekVal_;
    // Simulated automaton stack height. A rule remembers the height at its start and, when
    // complete, sets it to that plus 1, as if its tokens had been replaced by one symbol.
    int depth_ = 0;
    CalFail fail_ = CalFail::None;
    // References taken from calEntryRef so far. Freeing the parse's memory would not release them.
    std::vector<calEntry *> refs_;
    // Nodes that own a list from the date pool, which the allocation list does not cover.
    std::vector<calExprNode *> dateNodes_;
    // Dates read for a list that has no node yet; null outside dateListPart except after a failure
    // there.
    dateList *curDates_ = nullptr;

    int lexNext(std::string *val) {
        int t = exprLex();
        if (!calTokenValue(t, val)) {
            // The made-up end token stops the rules soon, and run checks fail_ before it accepts
            // an end of text.
            fail_ = CalFail::NoMem;
            return TOK_EOF;
        }
        return t;
    }
    void next() {
        if (peeked_) {
            peeked_ = false;
            tok_ = peekTok_;
            // Swapped, not copied: the old value is no longer needed and its storage is reused by
            // the next peek.
            val_.swap(peekVal_);
            return;
        }
        tok_ = lexNext(&val_);
    }
    // Looks one token ahead without disturbing the current one. The text goes into peekVal_,
    // because the scanner's own buffer holds just the latest token.
    int peek() {
        if (!peeked_) {
            peekTok_ = lexNext(&peekVal_);
            peeked_ = true;
        }
        return peekTok_;
    }
    // One more state; false (and the failure kept) when the stack is full.
    bool push() {
        if (++depth_ > CAL_PARSE_STACK_MAX) {
            fail_ = CalFail::Overflow;
            return false;
        }
        return true;
    }
    // Takes the current token as one state and reads the next.
    bool shift() {
        // Counts before reading, so an overflow is reported without scanning any further.
        if (!push())
            return false;
        next();
        return true;
    }
    bool syntax() {
        // Keeps an earlier reason. After a memory failure the parser sees a false end of text and
        // may well end up here, and that must not be reported as a syntax error.
        if (fail_ == CalFail::None)
            fail_ = CalFail::Syntax;
        return false;
    }
    bool noMem() {
        fail_ = CalFail::NoMem;
        return false;
    }
    bool expect(int t) { return tok_ == t ? shift() : syntax(); }

    // These tests need the weekday tokens Monday to Sunday, and the month tokens below, to be
    // numbered consecutively.
    static bool isWeekday(int t) { return t >= TOK_MON && t <= TOK_SUN; }
    static bool isMonth(int t) { return t >= TOK_JAN && t <= TOK_DEC; }
    // Converts to the numbering of calWeekday: Monday is 1, Saturday 6, and Sunday, the last
    // token, becomes 0.
    static int weekdayOf(int t) { return t == TOK_SUN ? 0 : t - TOK_MON + 1; }

    bool dateStart();
    bool datePart(int *value);
    bool date(int *value);
    bool dateListPart(calExprNode **node);
    bool selector(calRange **range, bool *present);
    bool numberList(calNumRange **list);
    bool yearItem(calYearItem **items);
    bool yearPartRest(calYearItem **items);
    bool dateRange(calYearItem **items);
    bool monthNames(calMonthItem **items);
    bool periodList(calMonthItem **items);
    bool weekdayList(calDayItem **items);
    bool dayFunctions(calDayItem **items);
    bool calendarRef(std::string *text);
    bool dayPartAfter(calDayItem **items);
    bool pattern(calExprNode **node);
    // Walks to the end so that items keep the order of the text; the item given may itself head a
    // list.
    template <typename T>
    static void append(T **list, T *items) {
        while (*list != nullptr) list = &(*list)->next;
        *list = items;
    }
};

// For a failed parse only. It reads the date nodes, so it must run before the allocation list that
// owns them is freed.
void CalExprParser::releaseHeld() {
    for (calExprNode *n : dateNodes_) {
        dateListFree(static_cast<dateList *>(n->first));
        // Cleared so that the node no longer points at a list that has gone back to the pool.
        n->first = nullptr;
    }
    dateNodes_.clear();
    dateListFree(curDates_);
    curDates_ = nullptr;
    if (calReleaseHook != nullptr)
        for (calEntry *cal : refs_) calReleaseHook(cal);
    refs_.clear();
}

// A date starts with a number or '*' followed by '/', or with '-'.
bool CalExprParser::dateStart() {
    if (tok_ == '-')
        return true;
    // The look at the following '/' separates "(2025/3/15)", a date list, from "(10-15)", a
    // pattern in parentheses.
    return (tok_ == TOK_INTEGER || tok_ == '*') && peek() == '/';
}

// Reads '*' as INT_MAX, '-' and a number as a negative value, or a plain number. Since a number is
// at most INT_MAX, negating it cannot overflow.
bool CalExprParser::datePart(int *value) {
    if (tok_ == '*') {
        *value = INT_MAX;
        return shift();
    }
    if (tok_ == '-') {
        if (!shift())
            return false;
        if (tok_ != TOK_INTEGER)
            return syntax();
        *value = -calNumberValue(val_);
        if (!shift())
            return false;
        --depth_;  // '-' number reduced to one date part
        return true;
    }
    if (tok_ != TOK_INTEGER)
        return syntax();
    *value = calNumberValue(val_);
    return shift();
}

// Reads year/month/day into a date number: "2025/3/15" becomes 20250215 and "25/3/15" 19250215. A
// failed check is recorded but does not stop the parse, and a bad day hides a bad month.
bool CalExprParser::date(int *value) {
    const int base = depth_;
    int year = 0, month = 0, day = 0;
    if (!datePart(&year) || !expect('/') || !datePart(&month) || !expect('/') || !datePart(&day))
        return false;
    // The five parts and slashes collapse into one symbol.
    depth_ = base + 1;
    if (day < 1 || day > 31)
        calCheckFailed(3, " day error <%d>", day);
    else if (month < 1 || month > 12)
        calCheckFailed(2, " month error <%d>", month);
    if (year < 100)
        year += 1900;
    *value = calDateNum(year, month - 1, day);
    return true;
}

// '(' date-list ')' with the '(' already read: a kind-5 node.
bool CalExprParser::dateListPart(calExprNode **node) {
    const int base = depth_;
    for (;;) {
        int value = 0;
        if (!date(&value))
            return false;
        dateList *grown = dateListInsert(value, curDates_);
        // Tested before curDates_ is replaced, so the dates read so far stay on record for
        // releaseHeld.
        if (grown == nullptr)
            return noMem();
        curDates_ = grown;
        depth_ = base + 1;
        if (tok_ != ',')
            break;
        if (!shift())
            return false;
    }
    calExprNode *n = calExprNodeNew(CAL_NODE_DATES, curDates_, nullptr);
    if (n == nullptr)
        return noMem();
    // From here the node owns the list. Dropping it from curDates_ while recording the node gives
    // the list a single owner if the parse fails later.
    curDates_ = nullptr;
    dateNodes_.push_back(n);
    *node = n;
    return true;
}

// (nothing) / '(' date-part ')' / '(' date-part ',' date-part ',' date-part ')'
bool CalExprParser::selector(calRange **range, bool *present) {
    *range = nullptr;
    if (present != nullptr)
        *present = tok_ == '(';
    // Without a selector the range stays null, which calApplySelector takes as all elements.
    if (tok_ != '(')
        return push();  // the empty selector is one state
    const int base = depth_;
    int start = 0, end = 0, step = 1;
    if (!shift() || !datePart(&start))
        return false;
    // "(3)" means position 3 alone, from 3 to 3 with step 1. The long form needs all three values,
    // so "(1,5)" is a syntax error and "(1,-1,2)" takes every second element.
    if (tok_ == ')') {
        end = start;
    } else {
        if (!expect(',') || !datePart(&end) || !expect(',') || !datePart(&step))
            return false;
        if (tok_ != ')')
            return syntax();
    }
    if (!shift())
        return false;
    depth_ = base + 1;
    *range = calRangeNew(start, end, step);
    return *range != nullptr ? true : noMem();
}

// number-range (',' number-range)*, read into a temporary list in order.
bool CalExprParser::numberList(calNumRange **list) {
    // The list is read before it is known whether the numbers are years, months or days, which
    // depends on the token after it; the caller converts it then.
    const int base = depth_;
    calNumRange **tail = list;
    int count = 0;
    for (;;) {
        if (tok_ != TOK_INTEGER)
            return syntax();
        const int elementBase = depth_;
        int start = calNumberValue(val_);
        int end = start;
        if (!shift())
            return false;
        if (tok_ == '-') {
            if (!shift())
                return false;
            if (tok_ == TOK_INTEGER) {
                end = calNumberValue(val_);
                if (!shift())
                    return false;
            } else {
                // A number followed by a bare '-' is open at the top, and the check of the later
                // conversion decides whether that is allowed.
                end = INT_MAX;
            }
        }
        // An element shrinks to one state whatever its form, and the comma adds another. For
        // "1,2,3" the height grows by 1, 3 and then 5 before the finished list falls back to 1.
        depth_ = elementBase + 1;
        if (end < start)
            calCheckFailed(5, " range error <%d-%d>", start, end);
        // On the allocation list like the tree itself, so a return halfway through needs no
        // cleanup here.
        auto *r = static_cast<calNumRange *>(parseAlloc(&calParseAllocList, sizeof(calNumRange)));
        if (r == nullptr)
            return noMem();
        r->start = start;
        r->end = end;
        *tail = r;
        tail = &r->next;
        ++count;
        if (tok_ != ',')
            break;
        if (!shift())
            return false;
    }
    depth_ = base + 1;
    return true;
}

// One year item that is not a number list: '*', "yy" or "fy" selector.
bool CalExprParser::yearItem(calYearItem **items) {
    if (tok_ == '*') {
        calYearItem *y = calYearItemNew(CAL_YEAR_EVERY, nullptr);
        if (y == nullptr)
            return noMem();
        *items = y;
        return shift();
    }
    if (tok_ == TOK_INTEGER) {
        calNumRange *list = nullptr;
        if (!numberList(&list))
            return false;
        *items = calYearNumberItems(list);
        // The list holds at least one number, so a null result can only mean that memory ran out.
        return *items != nullptr ? true : noMem();
    }
    if (tok_ != TOK_YY && tok_ != TOK_FY)
        return syntax();
    const bool fiscal = tok_ == TOK_FY;
    const int base = depth_;
    if (!shift())
        return false;
    int kind = CAL_YEAR_EVERY;
    calRange *range = nullptr;
    // "yy(*)" is the same as plain "yy": the kind stays "every year" with no range. The extra
    // token of lookahead is needed because '*' in the first place is handled apart from the
    // general selector.
    if (tok_ == '(' && peek() == '*') {
        if (!shift() || !shift())
            return false;
        if (tok_ != ')') {
            // '(' '*' ... as a selector whose start is '*'.
            int end = 0, step = 1;
            if (!expect(',') || !datePart(&end) || !expect(',') || !datePart(&step))
                return false;
            if (tok_ != ')')
                return syntax();
            range = calRangeNew(INT_MAX, end, step);
            if (range == nullptr)
                return noMem();
            kind = CAL_YEAR_RANGE;
        }
        if (!shift())
            return false;
    } else {
        bool present = false;
        if (!selector(&range, &present))
            return false;
        if (range != nullptr)
            kind = CAL_YEAR_RANGE;
    }
    if (range != nullptr) {
        // Years are absolute numbers, so positions counted from the end, being negative, fail
        // here. The step is not checked; calForSelected takes nothing for a step below 1.
        if (range->start < 1900)
            calCheckFailed(1, "Invalid Year spec %d ", range->start);
        else if (range->end < 1900)
            calCheckFailed(1, "Invalid Year spec %d ", range->end);
    }
    // The parsing is the same for both words; "fy" merely switches to the fiscal kind, with or
    // without a range.
    if (fiscal)
        kind = kind == CAL_YEAR_EVERY ? CAL_YEAR_EVERY_FISCAL : CAL_YEAR_FISCAL_RANGE;
    calYearItem *y = calYearItemNew(kind, range);
    if (y == nullptr)
        return noMem();
    depth_ = base + 1;
    *items = y;
    return true;
}

// The rest of a year part after its first item: (',' year-item)*.
bool CalExprParser::yearPartRest(calYearItem **items) {
    const int base = depth_;
    while (tok_ == ',') {
        if (!shift())
            return false;
        calYearItem *more = nullptr;
        if (!yearItem(&more))
            return false;
        append(items, more);
    }
    // Falls back to the height at entry, where the first item already stands as one state for the
    // whole part.
    depth_ = base;
    return true;
}

// "range" '(' date ')' / "range" '(' date ',' date ')'
bool CalExprParser::dateRange(calYearItem **items) {
    const int base = depth_;
    if (!shift() || !expect('('))
        return false;
    // With one date the range stays open, and calYearRanges cuts it at the window's end. Dates in
    // the wrong order raise no error here; calAddRange later drops the inverted span.
    int from = 0, to = INT_MAX;
    if (!date(&from))
        return false;
    if (tok_ == ',') {
        if (!shift() || !date(&to))
            return false;
    }
    if (!expect(')'))
        return false;
    calRange *range = calRangeNew(from, to, 1);
    calYearItem *y = range ? calYearItemNew(CAL_YEAR_DATES, range) : nullptr;
    if (y == nullptr)
        return noMem();
    depth_ = base + 1;
    *items = y;
    return true;
}

// month-range (',' month-range)*: kind-14 items in order.
bool CalExprParser::monthNames(calMonthItem **items) {
    const int base = depth_;
    calMonthItem **tail = items;
    for (;;) {
        if (!isMonth(tok_))
            return syntax();
        const int elementBase = depth_;
        // Counted from 0 for comparing, stored from 1: "mar-may" becomes 3 to 5, which
        // calMonthRanges compares with the calendar month plus 1.
        const int m1 = tok_ - TOK_JAN;
        int start = m1 + 1, end = m1 + 1;
        if (!shift())
            return false;
        if (tok_ == '-') {
            if (!shift())
                return false;
            if (isMonth(tok_)) {
                const int m2 = tok_ - TOK_JAN;
                if (m2 < m1)
                    calCheckFailed(2, " month error <%d-%d>", m1, m2);
                end = m2 + 1;
                if (!shift())
                    return false;
            } else {
                // A month followed by a bare '-' runs to December, so "oct-" is 10 to 12.
                end = 12;
            }
        }
        calRange *range = calRangeNew(start, end, 1);
        calMonthItem *m = range ? calMonthItemNew(CAL_MONTH_RANGE, range) : nullptr;
        if (m == nullptr)
            return noMem();
        *tail = m;
        tail = &m->next;
        depth_ = elementBase + 1;
        if (tok_ != ',')
            break;
        if (!shift())
            return false;
    }
    depth_ = base + 1;
    return true;
}

// A list of "week", "month" or "quarter" selectors, all of one word.
bool CalExprParser::periodList(calMonthItem **items) {
    // The first word binds the whole list: "week(1),week(3)" is accepted, while a different word
    // after the comma is a syntax error.
    const int word = tok_;
    const int kind = word == TOK_WEEK    ? CAL_MONTH_WEEKS
                     : word == TOK_MONTH ? CAL_MONTH_MONTHS
                                         : CAL_MONTH_QUARTERS;
    const int base = depth_;
    calMonthItem **tail = items;
    for (;;) {
        if (tok_ != word)
            return syntax();
        const int elementBase = depth_;
        calRange *range = nullptr;
        if (!shift() || !selector(&range, nullptr))
            return false;
        calMonthItem *m = calMonthItemNew(kind, range);
        if (m == nullptr)
            return noMem();
        *tail = m;
        tail = &m->next;
        depth_ = elementBase + 1;
        if (tok_ != ',')
            break;
        if (!shift())
            return false;
    }
    depth_ = base + 1;
    return true;
}

// weekday-item (',' weekday-item)*
bool CalExprParser::weekdayList(calDayItem **items) {
    const int base = depth_;
    calDayItem **tail = items;
    for (;;) {
        if (!isWeekday(tok_))
            return syntax();
        const int elementBase = depth_;
        const int w1 = weekdayOf(tok_);
        calDayItem *d = nullptr;
        if (!shift())
            return false;
        if (tok_ == '-') {
            if (!shift())
                return false;
            // Stored counted from 1 for Sunday, as calEvalDayItem expects: "mon-fri" becomes 2 to
            // 6, and "wed-" runs from 4 to 7, Saturday.
            int start = w1 + 1, end = 7;
            if (isWeekday(tok_)) {
                const int w2 = weekdayOf(tok_);
                // Sunday is 0 and thus the first day, so "fri-sun" compares 0 with 5 and is
                // refused.
                if (w2 < w1)
                    calCheckFailed(3, " week day error <%d-%d>", w1, w2);
                end = w2 + 1;
                if (!shift())
                    return false;
            }
            calRange *range = calRangeNew(start, end, 1);
            d = range ? calDayItemNew(CAL_DAY_WEEKDAYS, nullptr, nullptr, range) : nullptr;
        } else {
            calRange *range = nullptr;
            if (!selector(&range, nullptr))
                return false;
            // A single weekday uses its number as the kind and may carry a selector, as in
            // "mon(2)"; a weekday range takes none.
            d = calDayItemNew(w1, nullptr, nullptr, range);
        }
        if (d == nullptr)
            return noMem();
        *tail = d;
        tail = &d->next;
        depth_ = elementBase + 1;
        if (tok_ != ',')
            break;
        if (!shift())
            return false;
    }
    depth_ = base + 1;
    return true;
}

// name ('@' name)*, as "%s" / "%s@%s".
bool CalExprParser::calendarRef(std::string *text) {
    const int base = depth_;
    if (tok_ != TOK_NAME)
        return syntax();
    *text = val_;
    if (!shift())
        return false;
    while (tok_ == '@') {
        if (!shift())
            return false;
        if (tok_ != TOK_NAME)
            return syntax();
        *text += '@';
        *text += val_;
        if (!shift())
            return false;
        // Set back in the loop, so a name of many '@' parts does not grow the height the way comma
        // lists do.
        depth_ = base + 1;
    }
    depth_ = base + 1;
    return true;
}

// day-function (',' day-function)*: "day" selector / calendar-reference selector.
bool CalExprParser::dayFunctions(calDayItem **items) {
    const int base = depth_;
    calDayItem **tail = items;
    for (;;) {
        const int elementBase = depth_;
        calDayItem *d = nullptr;
        if (tok_ == TOK_DAY) {
            calRange *range = nullptr;
            if (!shift() || !selector(&range, nullptr))
                return false;
            d = calDayItemNew(CAL_DAY_DAY, nullptr, nullptr, range);
            if (d == nullptr)
                return noMem();
        } else if (tok_ == TOK_NAME) {
            std::string ref;
            if (!calendarRef(&ref))
                return false;
            // The text is kept with the item for messages, such as the one calEvalDayItem logs
            // about a cycle.
            auto *copy = static_cast<char *>(parseAlloc(&calParseAllocList, ref.size() + 1));
            if (copy == nullptr)
                return noMem();
            std::memcpy(copy, ref.c_str(), ref.size() + 1);
            calEntry *cal = nullptr;
            if (calLookupHook != nullptr) {
                // The name as written wins, then the user's own calendar, then the shared one:
                // "hol" for user u1 is tried as "hol", "hol@u1" and "hol@SYS".
                cal = calLookupHook(ref.c_str());
                if (cal == nullptr && user_ != nullptr)
                    cal = calLookupHook((ref + "@" + user_).c_str());
                if (cal == nullptr)
                    cal = calLookupHook((ref + "@SYS").c_str());
            }
            // Null for an unknown name and also for an entry of status -1, so both fail the same
            // check. The item is still built, with no calendar, so that errors further on are
            // found.
            cal = calEntryRef(cal);
            // Noted before the selector is read, since a failure from there on must still give the
            // reference back.
            if (cal != nullptr)
                refs_.push_back(cal);
            else
                calCheckFailed(4, "calendar invalid/non-exist <%s>", ref.c_str());
            calRange *range = nullptr;
            if (!selector(&range, nullptr))
                return false;
            d = calDayItemNew(CAL_DAY_CALENDAR, cal, copy, range);
            if (d == nullptr)
                return noMem();
        } else {
            return syntax();
        }
        *tail = d;
        tail = &d->next;
        depth_ = elementBase + 1;
        if (tok_ != ',')
            break;
        if (!shift())
            return false;
    }
    depth_ = base + 1;
    return true;
}

// A day part that starts with a weekday, "day" or a name.
bool CalExprParser::dayPartAfter(calDayItem **items) {
    // Numbers and '*' are not taken here, because what they mean depends on the next token, which
    // the callers examine first.
    if (isWeekday(tok_))
        return weekdayList(items);
    if (tok_ == TOK_DAY || tok_ == TOK_NAME)
        return dayFunctions(items);
    return syntax();
}

// pattern: day-part / year-part ':' day-part / year-part ':' month-part ':'
// day-part.  '*' and number lists take their place from what follows them.
bool CalExprParser::pattern(calExprNode **node) {
    const int base = depth_;
    calYearItem *years = nullptr;
    calMonthItem *months = nullptr;
    calDayItem *days = nullptr;
    // The place that the next part falls into; Day means that the day part has been read. In
    // "2025:mar:mon(1)" it goes from Year to Month and stays there for the third part, while
    // "10-15" alone sets it to Day at once.
    CalRole role = CalRole::Year;

    // The head: a year part when ':' follows, else the day part.
    if (tok_ == TOK_RANGE) {
        if (!dateRange(&years) || !expect(':'))
            return false;
        role = CalRole::Month;
    } else if (tok_ == TOK_YY || tok_ == TOK_FY ||
               (tok_ == '*' && (peek() == ',' || peek() == ':'))) {
        // A '*' gets here only when ',' or ':' follows; otherwise it is the day part and means
        // every day.
        if (!yearItem(&years) || !yearPartRest(&years) || !expect(':'))
            return false;
        role = CalRole::Month;
    } else if (tok_ == '*') {
        days = calDayItemNew(CAL_DAY_EVERY, nullptr, nullptr, nullptr);
        if (days == nullptr)
            return noMem();
        if (!shift())
            return false;
        role = CalRole::Day;
    } else if (tok_ == TOK_INTEGER) {
        calNumRange *list = nullptr;
        if (!numberList(&list))
            return false;
        // The token after the numbers decides: "2025:" makes them years, while "15" before an
        // operator, ')' or the end makes them days of the month.
        if (tok_ == ':' || tok_ == ',') {
            years = calYearNumberItems(list);
            if (years == nullptr)
                return noMem();
            if (!yearPartRest(&years) || !expect(':'))
                return false;
            role = CalRole::Month;
        } else {
            days = calDayNumberItems(list);
            if (days == nullptr)
                return noMem();
            role = CalRole::Day;
        }
    } else {
        if (!dayPartAfter(&days))
            return false;
        role = CalRole::Day;
    }

    // The second place: months when ':' follows, else the day part.
    if (role == CalRole::Month) {
        if (tok_ == '*') {
            // Same choice one place on: in "2025:*:mon" the '*' stands for the months, in "2025:*"
            // for the days.
            if (peek() == ':') {
                months = calMonthItemNew(CAL_MONTH_EVERY, nullptr);
                if (months == nullptr)
                    return noMem();
                if (!shift() || !expect(':'))
                    return false;
            } else {
                days = calDayItemNew(CAL_DAY_EVERY, nullptr, nullptr, nullptr);
                if (days == nullptr)
                    return noMem();
                if (!shift())
                    return false;
                role = CalRole::Day;
            }
        } else if (tok_ == TOK_INTEGER) {
            calNumRange *list = nullptr;
            if (!numberList(&list))
                return false;
            if (tok_ == ':') {
                months = calMonthNumberItems(list);
                if (months == nullptr)
                    return noMem();
                if (!expect(':'))
                    return false;
            } else {
                // "2025:15" has no month part, so it names the 15th of each month in 2025.
                days = calDayNumberItems(list);
                if (days == nullptr)
                    return noMem();
                role = CalRole::Day;
            }
        } else if (isMonth(tok_)) {
            // Month names can only be a month part, so ':' and a day part must follow; "2025:mar"
            // alone is a syntax error.
            if (!monthNames(&months) || !expect(':'))
                return false;
        } else if (tok_ == TOK_WEEK || tok_ == TOK_MONTH || tok_ == TOK_QUARTER) {
            if (!periodList(&months) || !expect(':'))
                return false;
        } else {
            if (!dayPartAfter(&days))
                return false;
            role = CalRole::Day;
        }
        // The third place: the day part.
        if (role == CalRole::Month) {
            // The day part is the last, so its numbers need no look at what follows; a further ':'
            // is refused by run.
            if (tok_ == '*') {
                days = calDayItemNew(CAL_DAY_EVERY, nullptr, nullptr, nullptr);
                if (days == nullptr)
                    return noMem();
                if (!shift())
                    return false;
            } else if (tok_ == TOK_INTEGER) {
                calNumRange *list = nullptr;
                if (!numberList(&list))
                    return false;
                days = calDayNumberItems(list);
                if (days == nullptr)
                    return noMem();
            } else if (!dayPartAfter(&days)) {
                return false;
            }
        }
    }

    calPattern *p = calPatternNew(years, months, days);
    calExprNode *n = p ? calExprNodeNew(CAL_NODE_PATTERN, p, nullptr) : nullptr;
    if (n == nullptr)
        return noMem();
    depth_ = base + 1;
    *node = n;
    return true;
}

// A pending piece of an expression: a '!', an operator with its left
// operand, or an open parenthesis.
struct CalFrame {
    // For Op the frame holds the node kind and the finished left operand. Not and Paren leave both
    // unused.
    enum Kind { Not, Op, Paren } kind;
    int op;
    calExprNode *left;
};

// Alternates between reading an operand and deciding what follows it. Open '!', '(' and operators
// wait in frames until a ')' or the end of the text closes them. Success leaves the finished tree
// in *tree; otherwise the reason is returned and *tree is untouched.
CalFail CalExprParser::run(calExprNode **tree) {
    std::vector<CalFrame> frames;
    depth_ = 0;
    if (!push())
        return fail_;
    next();
    calExprNode *operand = nullptr;

    // Builds the nodes of the frames above the innermost parenthesis (or
    // all of them): the operators group to the right and '!' takes all that
    // follows it, so each frame takes the expression built so far.
    auto reduce = [&](bool toParen) -> bool {
        // No operator binds tighter than another: "a && b || c" becomes a && (b || c), and "!a &&
        // b" becomes !(a && b). Frames come off innermost first, and each wraps the operand built
        // so far.
        while (!frames.empty() && frames.back().kind != CalFrame::Paren) {
            CalFrame f = frames.back();
            frames.pop_back();
            calExprNode *n = f.kind == CalFrame::Not
                                 ? calExprNodeNew(CAL_NODE_NOT, operand, nullptr)
                                 : calExprNodeNew(f.op, f.left, operand);
            if (n == nullptr)
                return noMem();
            operand = n;
            // '!' and its operand are two states that become one; an operator with two operands is
            // three that become one.
            depth_ -= f.kind == CalFrame::Not ? 1 : 2;
        }
        // A ')' needs an open parenthesis left on the stack and the end of the text must find
        // none, so unbalanced parentheses of either kind end here.
        if (toParen != (!frames.empty()))
            return syntax();
        return true;
    };

    for (;;) {
        // An operand: '!'s and '('s, then a pattern or a date list.
        while (tok_ == '!' || tok_ == '(') {
            if (tok_ == '!') {
                frames.push_back({CalFrame::Not, 0, nullptr});
                if (!shift())
                    return fail_;
                continue;
            }
            if (!shift())
                return fail_;
            // A date list is read whole on the spot and needs no frame, while other parentheses
            // wait on the stack for their ')'.
            if (dateStart()) {
                calExprNode *dates = nullptr;
                if (!dateListPart(&dates) || !expect(')'))
                    return fail_;
                depth_ -= 2;  // '(' date-list ')' reduced to one expression
                operand = dates;
                break;
            }
            frames.push_back({CalFrame::Paren, 0, nullptr});
        }
        // An operand is already present after a date list; otherwise a pattern must come now.
        if (operand == nullptr && !pattern(&operand))
            return fail_;

        // After an operand: an operator, a ')' or the end.
        for (;;) {
            if (tok_ == TOK_AND || tok_ == TOK_OR) {
                frames.push_back(
                    {CalFrame::Op, tok_ == TOK_AND ? CAL_NODE_AND : CAL_NODE_OR, operand});
                // Emptied so that the next round reads a right operand and does not reuse the left
                // one.
                operand = nullptr;
                if (!shift())
                    return fail_;
                break;
            }
            if (tok_ == ')') {
                if (!reduce(true))
                    return fail_;
                // reduce stops at the parenthesis without removing it. The contents stay as the
                // operand, and another ')' or an operator may follow.
                frames.pop_back();
                if (!shift())
                    return fail_;
                depth_ -= 2;  // '(' expression ')' reduced to one expression
                continue;
            }
            if (tok_ == TOK_EOF) {
                if (!reduce(false))
                    return fail_;
                // The end token may be the one that lexNext makes up when memory runs out, so the
                // tree is handed over only if no failure was recorded.
                if (fail_ == CalFail::None)
                    *tree = operand;
                return fail_;
            }
            syntax();
            return fail_;
        }
    }
}

}  // namespace

int calExprParse(calExprNode **tree) {
    calParseNerrs = 0;
    CalExprParser parser(calParseUser);
    calExprNode *result = nullptr;
    CalFail f = parser.run(&result);
    if (f == CalFail::None) {
        // The blocks now belong to the tree, so the list lets go of them and calExprFree frees
        // them one by one later.
        parseAllocListClear(&calParseAllocList);
        *tree = result;
        return 0;
    }
    // Must come before the allocation list is freed, as the date nodes it reads live there.
    parser.releaseHeld();
    *tree = nullptr;
    switch (f) {
        case CalFail::Overflow:
            calParseError("yacc stack overflow");
            break;
        case CalFail::NoMem:
            // Does its own cleanup of memory and scanner state instead of reporting through
            // calParseError, and leaves the message empty with error number 7.
            parseAllocListFree(&calParseAllocList);
            lexLineNo = 1;
            lexClearPushBack();
            calParseErrno = 7;
            calParseErrText[0] = '\0';
            break;
        default:
            calParseError("syntax error");
            ++calParseNerrs;
            break;
    }
    return 1;
}

calExprNode *calParse(const char *text, const char *user) {
    // A null text is parsed as an empty one, which is a syntax error because an operand is
    // required.
    lexSetInput(text != nullptr ? text : "");
    calParseErrno = 0;
    calParseErrText[0] = '\0';
    // Kept for calExprParse, which takes no user argument, and reset after the parse so that the
    // caller's string is not held on to.
    calParseUser = user;
    calExprNode *tree = nullptr;
    const int rc = calExprParse(&tree);
    calParseUser = nullptr;
    lexPopInput();
    if (rc != 0)
        return nullptr;
    // The grammar was fine but a check such as a day of 32 failed. The finished tree is freed,
    // calendar references included, and the number and message stay for the caller.
    if (calParseErrno != 0) {
        calExprFree(tree);
        return nullptr;
    }
    return tree;
}

namespace {

// Moves each list's head along as it frees, reading next before the item goes. Texts and ranges
// may be null, which std::free ignores.
void calPatternFree(calPattern *p) {
    while (p->years != nullptr) {
        calYearItem *next = p->years->next;
        std::free(p->years->range);
        std::free(p->years);
        p->years = next;
    }
    while (p->months != nullptr) {
        calMonthItem *next = p->months->next;
        std::free(p->months->range);
        std::free(p->months);
        p->months = next;
    }
    while (p->days != nullptr) {
        calDayItem *next = p->days->next;
        // Gives back the reference that dayFunctions took, so freeing a tree keeps the reference
        // counts balanced.
        if (p->days->kind == CAL_DAY_CALENDAR && calReleaseHook != nullptr)
            calReleaseHook(p->days->cal);
        std::free(p->days->refText);
        std::free(p->days->range);
        std::free(p->days);
        p->days = next;
    }
    std::free(p);
}

}  // namespace

// For finished trees whose blocks have left the allocation list, hence plain std::free. Date lists
// go back to their pool instead. Children are freed before their parent.
void calExprFree(calExprNode *tree) {
    if (tree == nullptr)
        return;
    switch (tree->kind) {
        case CAL_NODE_PATTERN:
            if (tree->first != nullptr)
                calPatternFree(static_cast<calPattern *>(tree->first));
            break;
        case CAL_NODE_NOT:
            calExprFree(static_cast<calExprNode *>(tree->first));
            break;
        case CAL_NODE_AND:
        case CAL_NODE_OR:
            calExprFree(static_cast<calExprNode *>(tree->first));
            calExprFree(static_cast<calExprNode *>(tree->second));
            break;
        case CAL_NODE_DATES:
            dateListFree(static_cast<dateList *>(tree->first));
            break;
        default:
            break;
    }
    std::free(tree);
}

// ---- Time-of-day lists ----

void expandTimeList(int *dest, const int *src, int n) {
    // A count of INT_MAX stands for every value: with n = 24, dest gets the count 24 and then 0 to
    // 23. dest must have room for the count plus the values.
    if (src[0] == INT_MAX) {
        dest[0] = n;
        for (int i = 0; i < n; ++i) dest[i + 1] = i;
        return;
    }
    std::memcpy(dest, src, sizeof(int) * (static_cast<std::size_t>(src[0]) + 1));
}

namespace {

// Reads [name ':'] hours ':' minutes and an optional duration. Nothing nests in this grammar, so
// no frames or height count are needed; the values go straight into the fixed arrays of the
// result.
class TimeListParser {
  public:
    bool run(calTimeList *result);
    bool ranOutOfMemory() const { return noMem_; }

  private:
    int tok_ = TOK_EOF;
    std::string val_;
    // Separates a lack of memory from a syntax error, since run returns false for both.
    bool noMem_ = false;

    void next() {
        tok_ = exprLex();
        if (!calTokenValue(tok_, &val_)) {
            noMem_ = true;
            tok_ = TOK_EOF;
        }
    }
    bool values(int *list);
};

// item (',' item)*: the values joined up to CAL_TIME_LIST_MAX; a '*' makes
// the list every value (count INT_MAX).
bool TimeListParser::values(int *list) {
    // list[0] is the running count: "1,3-5" ends as 4, 1, 3, 4, 5.
    list[0] = 0;
    bool all = false;
    for (;;) {
        if (tok_ == '*') {
            all = true;
            next();
        } else if (tok_ == TOK_INTEGER) {
            // Wider than int so that stepping past a value of INT_MAX in the loop below cannot
            // overflow.
            const long long a = calNumberValue(val_);
            long long b = a;
            next();
            if (tok_ == '-') {
                next();
                if (tok_ != TOK_INTEGER)
                    return false;
                b = calNumberValue(val_);
                next();
            }
            // Values beyond CAL_TIME_LIST_MAX are dropped without an error, and a reversed range
            // such as "5-3" adds nothing.
            for (long long v = a; v <= b && list[0] < CAL_TIME_LIST_MAX; ++v)
                list[++list[0]] = static_cast<int>(v);
        } else {
            return false;
        }
        if (tok_ != ',')
            break;
        next();
    }
    // Set after the loop because list[0] is the index for storing until then. A '*' anywhere wins
    // over the numbers beside it, yet the rest of the list is still checked for syntax.
    if (all)
        list[0] = INT_MAX;
    return true;
}

bool TimeListParser::run(calTimeList *result) {
    next();
    if (tok_ == TOK_NAME) {
        std::string ref = val_;
        next();
        while (tok_ == '@') {
            next();
            if (tok_ != TOK_NAME)
                return false;
            ref += '@';
            ref += val_;
            next();
        }
        // On the allocation list until the parse succeeds, so a later failure does not leak it.
        result->name = static_cast<char *>(parseAlloc(&todParseAllocList, ref.size() + 1));
        if (result->name == nullptr) {
            noMem_ = true;
            return false;
        }
        std::memcpy(result->name, ref.c_str(), ref.size() + 1);
        if (tok_ != ':')
            return false;
        next();
    }
    if (!values(result->hours) || tok_ != ':')
        return false;
    next();
    if (!values(result->minutes))
        return false;
    // Applies when the text gives no duration.
    result->duration = 1;
    if (tok_ == TOK_QUOTED) {
        next();
        if (tok_ != TOK_INTEGER)
            return false;
        // Held in 64 bits, so an hour count times 60 cannot overflow before it is cut to INT_MAX
        // below. "2" with the hour word gives 120; a number without a unit counts as minutes.
        long long n = calNumberValue(val_);
        next();
        if (tok_ == TOK_HOUR) {
            n *= 60;
            next();
        } else if (tok_ == TOK_MINUTE) {
            next();
        }
        result->duration = n > INT_MAX ? INT_MAX : static_cast<int>(n);
    }
    // next also reports an end of text when memory fails, so noMem_ has to be tested before the
    // text counts as complete. Anything left over is a syntax error.
    return !noMem_ && tok_ == TOK_EOF;
}

}  // namespace

int timeListParse(calTimeList *result) {
    todParseNerrs = 0;
    TimeListParser parser;
    if (parser.run(result)) {
        // The record and its name leave the list and belong to the caller from now on.
        parseAllocListClear(&todParseAllocList);
        return 0;
    }
    if (parser.ranOutOfMemory()) {
        // The record passed in was itself allocated on this list, so it is gone after a failure
        // and the caller must not touch it.
        parseAllocListFree(&todParseAllocList);
        lexLineNo = 1;
        lexClearPushBack();
        calParseErrno = 7;
        return 1;
    }
    calSyntaxError("syntax error");
    ++todParseNerrs;
    return 1;
}

int parseTimeOfDayList(const char *text, char **name, int **hours, int **minutes, int *duration) {
    *name = nullptr;
    *hours = nullptr;
    *minutes = nullptr;
    *duration = 0;
    // Cleared so that after -1 a value of 7 tells a lack of memory in this call from bad text.
    calParseErrno = 0;
    lexSetInput(text != nullptr ? text : "");
    auto *rec = static_cast<calTimeList *>(parseAlloc(&todParseAllocList, sizeof(calTimeList)));
    if (rec == nullptr) {
        calParseErrno = 7;
        lexPopInput();
        return -1;
    }
    const int rc = timeListParse(rec);
    lexPopInput();
    if (rc != 0)
        return -1;  // the reporter freed the record and what it held

    // The parsed lists mark '*' by a count of INT_MAX, so the real size has to be settled before
    // allocating; the extra element holds the count.
    const int nh = rec->hours[0] == INT_MAX ? 24 : rec->hours[0];
    const int nm = rec->minutes[0] == INT_MAX ? 60 : rec->minutes[0];
    int *h = static_cast<int *>(std::malloc(sizeof(int) * (static_cast<std::size_t>(nh) + 1)));
    int *m = static_cast<int *>(std::malloc(sizeof(int) * (static_cast<std::size_t>(nm) + 1)));
    if (h == nullptr || m == nullptr) {
        // Either pointer may be null here, which std::free accepts. The record is off the
        // allocation list by now and has to be freed by hand.
        std::free(h);
        std::free(m);
        std::free(rec->name);
        std::free(rec);
        calParseErrno = 7;
        return -1;
    }
    expandTimeList(h, rec->hours, 24);
    expandTimeList(m, rec->minutes, 60);
    bool inRange = true;
    // The upper bounds are inclusive: hour 24 and minute 60 pass, 25 and 61 do not. One value out
    // of range rejects the whole text with -1 and without an error number.
    for (int i = 1; i <= h[0]; ++i) inRange = inRange && h[i] <= 24;
    for (int i = 1; i <= m[0]; ++i) inRange = inRange && m[i] <= 60;
    if (!inRange) {
        std::free(h);
        std::free(m);
        std::free(rec->name);
        std::free(rec);
        return -1;
    }
    // Ranges and numbers may be written in any order, so "17,9" is returned as 9, 17.
    sortIntList(h);
    sortIntList(m);
    *name = rec->name;
    *hours = h;
    *minutes = m;
    *duration = rec->duration;
    // Frees the record alone, as its name has passed to the caller along with the two arrays.
    std::free(rec);
    return 0;
}
