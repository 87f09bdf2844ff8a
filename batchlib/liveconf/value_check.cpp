// The value checker of live change requests: a longest-match scanner of the
// value's tokens, an LALR(1) parser of the value grammar whose automaton is
// built from the rule table on first use (shift preferred over reduce, the
// lower rule over a higher one), and the checks on the kinds and items that
// the rules' actions collect.  The parser keeps its states on an explicit
// stack of at most 10000 entries, so no value can exhaust the C stack.
#include "batchlib/liveconf/value_check.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "baselib/conf/section.h"
#include "baselib/runtime/log.h"
#include "batchlib/codec/live_conf_xdr.h"
#include "batchlib/liveconf/live_vocab.h"
#include "batchlib/records/live_msg.h"

namespace {

// Terminals; 0 is the end of the input.
enum valueTerminal {
    VT_END,
    VT_OTHERS,
    VT_ALL,
    VT_ALLREMOTE,
    VT_USER_SHARES,
    VT_GRPADMRS,
    VT_MINUS,
    VT_EXCL,
    VT_COMMA,
    VT_LPAREN,
    VT_RPAREN,
    VT_LBRACK,
    VT_RBRACK,
    VT_STAR,
    VT_RANGE,
    VT_HOSTRESVAL,
    VT_PERCENTAGE,
    VT_INTVAL,
    VT_FLOATVAL,
    VT_EXCLWORD,
    VT_NORMALWORD,
    VT_COUNT
};

// Nonterminals, numbered after the terminals.
enum valueNonterminal {
    VN_ACCEPT = VT_COUNT,
    VN_VALUE,
    VN_DEF_STRING,
    VN_ENCAP_DEF_STRING,
    VN_NORMAL_DEF_STRING,
    VN_Q_ENCAP_DEF_STRING,
    VN_NORMAL_ENCAP_DEF_STRING,
    VN_ENCAP_ITEM_LIST,
    VN_ENCAP_ITEM,
    VN_EMPTY_ENCAP_ITEM,
    VN_NORMAL_ITEM,
    VN_STR_VALUE,
    VN_NUM_VALUE,
    VN_RANG,
    VN_RANG_VALUE,
    VN_GROUP_ADMIN,
    VN_GRP_ADMIN_RIGHTS,
    VN_END_OF_SYMBOLS
};
constexpr int VALUE_SYMBOLS = VN_END_OF_SYMBOLS;
constexpr int VALUE_NONTERMINALS = static_cast<int>(VN_END_OF_SYMBOLS) - static_cast<int>(VT_COUNT);

// What a rule does besides building its value.
enum valueAction {
    VA_NONE,
    VA_COLLECT_FIRST,   // collect $1, item mode 1
    VA_COLLECT_SECOND,  // collect $2, item mode 1
    VA_ENTRY_INT,       // '[' item ',' INTVAL ']'
    VA_ENTRY_PERC,      // '[' item ',' PERCENTAGE ']'
};

struct valueRule {
    int lhs;
    int length;
    int rhs[6];
    int kinds;  // value kinds the rule adds to the used set
    valueAction action;
    const char *label;  // debug label, or null
};

// The grammar; row 0 is the augmented start rule.
const valueRule valueRules[] = {
    {VN_ACCEPT, 2, {VN_VALUE, VT_END}, 0, VA_NONE, nullptr},
    {VN_VALUE, 1, {VN_DEF_STRING}, 0, VA_NONE, "value:def_string"},
    {VN_VALUE, 3, {VT_LPAREN, VN_DEF_STRING, VT_RPAREN}, 0, VA_NONE, "value:encap_def_string"},
    {VN_VALUE, 2, {VT_LPAREN, VT_RPAREN}, 0, VA_NONE, "value:empty"},
    {VN_DEF_STRING, 1, {VN_NORMAL_DEF_STRING}, 0, VA_NONE, "def_string:normal_def_string"},
    {VN_DEF_STRING, 1, {VN_ENCAP_DEF_STRING}, 0, VA_NONE, "def_string:encap_def_string"},
    {VN_DEF_STRING, 1, {VT_MINUS}, LIC_KIND_NUMBER, VA_NONE, "def_string:-"},
    {VN_DEF_STRING, 1, {VT_EXCL}, LIC_KIND_NUMBER, VA_NONE, "def_string:!"},
    {VN_ENCAP_DEF_STRING,
     1,
     {VN_Q_ENCAP_DEF_STRING},
     LIC_KIND_QSHARES,
     VA_NONE,
     "encap_def_string:q_encap_def_string"},
    {VN_ENCAP_DEF_STRING,
     1,
     {VN_NORMAL_ENCAP_DEF_STRING},
     LIC_KIND_ENCAP_LIST,
     VA_NONE,
     "encap_def_string:normal_encap_def_string"},
    {VN_NORMAL_DEF_STRING,
     1,
     {VN_NORMAL_ITEM},
     0,
     VA_COLLECT_FIRST,
     "normal_def_string:normal_item"},
    {VN_NORMAL_DEF_STRING,
     2,
     {VN_NORMAL_DEF_STRING, VN_NORMAL_ITEM},
     0,
     VA_COLLECT_SECOND,
     "normal_def_string:recursion"},
    {VN_Q_ENCAP_DEF_STRING,
     4,
     {VT_USER_SHARES, VT_LBRACK, VN_NORMAL_ENCAP_DEF_STRING, VT_RBRACK},
     0,
     VA_NONE,
     "q_encap_def_string:unempty"},
    {VN_Q_ENCAP_DEF_STRING,
     2,
     {VT_USER_SHARES, VN_EMPTY_ENCAP_ITEM},
     0,
     VA_NONE,
     "q_encap_def_string:empty"},
    {VN_NORMAL_ENCAP_DEF_STRING,
     1,
     {VN_EMPTY_ENCAP_ITEM},
     0,
     VA_NONE,
     "normal_encap_def_string: empty_encap_item"},
    {VN_NORMAL_ENCAP_DEF_STRING,
     1,
     {VN_ENCAP_ITEM_LIST},
     0,
     VA_NONE,
     "normal_encap_def_string: encap_item_list"},
    {VN_ENCAP_ITEM_LIST, 1, {VN_ENCAP_ITEM}, 0, VA_NONE, "encap_item_list: encap_item"},
    {VN_ENCAP_ITEM_LIST,
     2,
     {VN_ENCAP_ITEM_LIST, VN_ENCAP_ITEM},
     0,
     VA_NONE,
     "encap_item_list: recursion"},
    {VN_ENCAP_ITEM,
     5,
     {VT_LBRACK, VN_NORMAL_ITEM, VT_COMMA, VT_INTVAL, VT_RBRACK},
     LIC_KIND_ENTRY_INT,
     VA_ENTRY_INT,
     "encap_item:INT"},
    {VN_ENCAP_ITEM,
     5,
     {VT_LBRACK, VN_NORMAL_ITEM, VT_COMMA, VT_PERCENTAGE, VT_RBRACK},
     LIC_KIND_ENTRY_PERC,
     VA_ENTRY_PERC,
     "encap_item:PERC"},
    {VN_EMPTY_ENCAP_ITEM, 2, {VT_LBRACK, VT_RBRACK}, 0, VA_NONE, nullptr},
    {VN_NORMAL_ITEM, 1, {VN_STR_VALUE}, 0, VA_NONE, "normal_item:str_value"},
    {VN_NORMAL_ITEM, 1, {VN_NUM_VALUE}, LIC_KIND_NUMBER, VA_NONE, "normal_item:num_value"},
    {VN_NORMAL_ITEM, 1, {VN_RANG_VALUE}, 0, VA_NONE, "normal_item:rang_value"},
    {VN_NORMAL_ITEM, 1, {VT_HOSTRESVAL}, 0, VA_NONE, "normal_item:HOSTRESVAL"},
    {VN_NORMAL_ITEM, 1, {VT_GRPADMRS}, 0, VA_NONE, "normal_item:GRPADMRS"},
    {VN_NORMAL_ITEM, 1, {VN_GROUP_ADMIN}, 0, VA_NONE, "normal_item:group_admin"},
    {VN_NORMAL_ITEM, 1, {VT_PERCENTAGE}, LIC_KIND_PERCENTAGE, VA_NONE, "normal_item:PERCENTAGE"},
    {VN_STR_VALUE, 1, {VT_NORMALWORD}, 0, VA_NONE, "str_value:NORMALWORD"},
    {VN_STR_VALUE, 1, {VT_EXCLWORD}, 0, VA_NONE, "str_value:EXCLWORD"},
    {VN_STR_VALUE, 1, {VT_ALL}, 0, VA_NONE, "str_value:ALL"},
    {VN_STR_VALUE, 1, {VT_ALLREMOTE}, 0, VA_NONE, "str_value:ALLREMOTE"},
    {VN_STR_VALUE, 1, {VT_OTHERS}, 0, VA_NONE, "str_value:OTHERS"},
    {VN_STR_VALUE, 1, {VT_RANGE}, 0, VA_NONE, "str_value:RANGE"},
    {VN_STR_VALUE, 1, {VT_STAR}, 0, VA_NONE, "str_value:STAR"},
    {VN_NUM_VALUE, 1, {VT_INTVAL}, 0, VA_NONE, "num_value:INTVAL"},
    {VN_NUM_VALUE, 1, {VT_FLOATVAL}, 0, VA_NONE, "num_value:FLOATVAL"},
    {VN_RANG, 1, {VT_RANGE}, 0, VA_NONE, "rang: RANGE"},
    {VN_RANG, 1, {VT_INTVAL}, 0, VA_NONE, "rang: INTVAL"},
    {VN_RANG, 3, {VN_RANG, VT_COMMA, VN_RANG}, 0, VA_NONE, "rang: recursion"},
    {VN_RANG_VALUE, 4, {VN_NORMAL_ITEM, VT_LBRACK, VN_RANG, VT_RBRACK}, 0, VA_NONE, "rang_value"},
    {VN_GROUP_ADMIN,
     2,
     {VN_NORMAL_ITEM, VN_GRP_ADMIN_RIGHTS},
     LIC_KIND_GROUP_ADMIN,
     VA_NONE,
     "group_admin"},
    {VN_GRP_ADMIN_RIGHTS,
     3,
     {VT_LBRACK, VT_GRPADMRS, VT_RBRACK},
     0,
     VA_NONE,
     "grp_admin_rights:single_right"},
    {VN_GRP_ADMIN_RIGHTS,
     5,
     {VT_LBRACK, VT_GRPADMRS, VT_COMMA, VT_GRPADMRS, VT_RBRACK},
     0,
     VA_NONE,
     "grp_admin_rights:two_rights"},
};
constexpr int VALUE_RULES = sizeof valueRules / sizeof valueRules[0];

// One cell of the action table: 0 error, s+1 shift to state s, -(r+1)
// reduce by rule r; accepting is the reduction by rule 0.
struct valueAutomaton {
    bool built = false;
    bool failed = false;
    std::vector<int> action;  // states x VT_COUNT
    std::vector<int> jump;    // states x VALUE_NONTERMINALS, -1 none
    int states = 0;
};

valueAutomaton valueTables;

// An LR(1) item: rule, dot position and lookahead packed in one int.
constexpr int itemOf(int rule, int dot, int la) {
    return (rule * 8 + dot) * VT_COUNT + la;
}
constexpr int itemRule(int item) {
    return item / VT_COUNT / 8;
}
constexpr int itemDot(int item) {
    return item / VT_COUNT % 8;
}
constexpr int itemLa(int item) {
    return item % VT_COUNT;
}

// FIRST sets of the symbols (the grammar has no empty rules).
std::vector<std::set<int>> valueFirstSets() {
    std::vector<std::set<int>> first(VALUE_SYMBOLS);
    for (int t = 0; t < VT_COUNT; t++) first[t].insert(t);
    for (bool grew = true; grew;) {
        grew = false;
        for (const valueRule &r : valueRules) {
            const std::size_t before = first[r.lhs].size();
            first[r.lhs].insert(first[r.rhs[0]].begin(), first[r.rhs[0]].end());
            grew = grew || first[r.lhs].size() != before;
        }
    }
    return first;
}

std::vector<int> valueClosure(std::vector<int> items, const std::vector<std::set<int>> &first) {
    std::set<int> seen(items.begin(), items.end());
    for (std::size_t i = 0; i < items.size(); i++) {
        const int item = items[i];
        const valueRule &r = valueRules[itemRule(item)];
        const int dot = itemDot(item);
        if (dot >= r.length || r.rhs[dot] < VT_COUNT)
            continue;
        const std::set<int> &la =
            dot + 1 < r.length ? first[r.rhs[dot + 1]] : std::set<int>{itemLa(item)};
        for (int k = 0; k < VALUE_RULES; k++) {
            if (valueRules[k].lhs != r.rhs[dot])
                continue;
            for (int a : la) {
                const int next = itemOf(k, 0, a);
                if (seen.insert(next).second)
                    items.push_back(next);
            }
        }
    }
    std::sort(items.begin(), items.end());
    return items;
}

// Builds the canonical LR(1) collection, merges the states of one core into
// one LALR(1) state and fills the action and goto tables.
void buildValueAutomaton() {
    const std::vector<std::set<int>> first = valueFirstSets();
    std::vector<std::vector<int>> lr1{valueClosure({itemOf(0, 0, VT_END)}, first)};
    std::map<std::vector<int>, int> lr1Index{{lr1[0], 0}};
    std::vector<std::map<int, int>> lr1Goto(1);
    for (std::size_t s = 0; s < lr1.size(); s++) {
        std::map<int, std::vector<int>> moved;
        for (int item : lr1[s]) {
            const valueRule &r = valueRules[itemRule(item)];
            const int dot = itemDot(item);
            if (dot < r.length && r.rhs[dot] != VT_END)
                moved[r.rhs[dot]].push_back(item + VT_COUNT);
        }
        for (auto &[symbol, kernel] : moved) {
            std::vector<int> state = valueClosure(kernel, first);
            auto [at, added] = lr1Index.emplace(state, static_cast<int>(lr1.size()));
            if (added) {
                lr1.push_back(state);
                lr1Goto.emplace_back();
            }
            lr1Goto[s][symbol] = at->second;
        }
    }
    // Merge by core.
    std::map<std::vector<int>, int> coreIndex;
    std::vector<int> merged(lr1.size());
    for (std::size_t s = 0; s < lr1.size(); s++) {
        std::vector<int> core;
        for (int item : lr1[s]) core.push_back(item / VT_COUNT);
        core.erase(std::unique(core.begin(), core.end()), core.end());
        merged[s] = coreIndex.emplace(core, static_cast<int>(coreIndex.size())).first->second;
    }
    const int states = static_cast<int>(coreIndex.size());
    valueTables.action.assign(static_cast<std::size_t>(states) * VT_COUNT, 0);
    valueTables.jump.assign(static_cast<std::size_t>(states) * VALUE_NONTERMINALS, -1);
    for (std::size_t s = 0; s < lr1.size(); s++) {
        const int m = merged[s];
        for (auto [symbol, to] : lr1Goto[s]) {
            if (symbol < VT_COUNT)
                valueTables.action[m * VT_COUNT + symbol] = merged[to] + 1;
            else
                valueTables.jump[m * VALUE_NONTERMINALS + symbol - VT_COUNT] = merged[to];
        }
    }
    // Reductions where no shift is taken; of two reductions the lower rule.
    for (std::size_t s = 0; s < lr1.size(); s++) {
        const int m = merged[s];
        for (int item : lr1[s]) {
            const int rule = itemRule(item);
            const bool atEnd =
                itemDot(item) == valueRules[rule].length || (rule == 0 && itemDot(item) == 1);
            if (!atEnd)
                continue;
            int &cell = valueTables.action[m * VT_COUNT + itemLa(item)];
            if (cell == 0 || (cell < 0 && -(rule + 1) > cell))
                cell = -(rule + 1);
        }
    }
    valueTables.states = states;
    valueTables.built = true;
}

bool valueAutomatonReady() {
    if (!valueTables.built && !valueTables.failed) {
        try {
            buildValueAutomaton();
        } catch (const std::bad_alloc &) {
            valueTables = valueAutomaton{};
            logMessage(LOG_ERR, "%s: Memory allocation failed.", "LiC_checkValue");
            return false;
        }
    }
    return valueTables.built;
}

// ---- Checker state of the value being checked ----

struct checkedItem {
    char *text;  // owned
    int count;
};

struct valueCheckState {
    int allowedKinds = 0;
    int usedKinds = 0;
    bool error = false;
    int itemMode = 0;  // 1 after a plain list item, 2 after a bracketed entry
    std::vector<checkedItem> items;
    std::vector<char *> tokenTexts;  // owned copies made by the scanner
    const char *scan = nullptr;      // the scanner's cursor in its buffer
    bool debug = false;
};

valueCheckState checker;

void collectItem(const char *text) {
    if (text == nullptr)
        return;
    for (checkedItem &item : checker.items)
        if (std::strcmp(item.text, text) == 0) {
            item.count++;
            return;
        }
    char *copy = strdup(text);
    if (copy == nullptr) {
        logMessage(LOG_ERR, "%s: Memory allocation failed.", "LiC_checkValue");
        checker.error = true;
        return;
    }
    checker.items.push_back({copy, 1});
}

void clearCheckState() {
    for (checkedItem &item : checker.items) std::free(item.text);
    checker.items.clear();
    for (char *text : checker.tokenTexts) std::free(text);
    checker.tokenTexts.clear();
    checker.scan = nullptr;
}

// ---- Scanner ----

bool wordChar(unsigned char c) {
    return (c < 128 && std::isalnum(c)) || c == '\\' || c == '_' || c == '.' || c == '-' ||
           c == '*' || c == '@' || c == '/';
}

int digitsAt(const char *p) {
    int n = 0;
    while (p[n] >= '0' && p[n] <= '9') n++;
    return n;
}

int blanksAt(const char *p) {
    int n = 0;
    while (p[n] == ' ' || p[n] == '\t') n++;
    return n;
}

// Length of a word: word characters, not beginning with '@' or '/'.
int wordAt(const char *p) {
    if (*p == '@' || *p == '/')
        return 0;
    int n = 0;
    while (wordChar(static_cast<unsigned char>(p[n]))) n++;
    return n;
}

int intvalAt(const char *p) {
    if (*p == '0')
        return 1;
    return *p >= '1' && *p <= '9' ? digitsAt(p) : 0;
}

int floatvalAt(const char *p) {
    const int whole = digitsAt(p);
    return p[whole] == '.' ? whole + 1 + digitsAt(p + whole + 1) : 0;
}

// An integer or a decimal number, for the load thresholds.
int numberAt(const char *p) {
    return std::max(digitsAt(p), floatvalAt(p));
}

int rangeAt(const char *p) {
    int n = digitsAt(p);
    if (n == 0)
        return 0;
    n += blanksAt(p + n);
    if (p[n] != '-')
        return 0;
    n++;
    n += blanksAt(p + n);
    const int high = digitsAt(p + n);
    return high == 0 ? 0 : n + high;
}

int hostResvalAt(const char *p) {
    int n = *p == '+' || *p == '-' ? 1 : 0;
    const int low = numberAt(p + n);
    if (low == 0 || p[n + low] != '/')
        return 0;
    n += low + 1;
    if (p[n] == '+' || p[n] == '-')
        n++;
    const int high = numberAt(p + n);
    return high == 0 ? 0 : n + high;
}

int percentageAt(const char *p) {
    if (*p == '0')
        return p[1] == '%' ? 2 : 0;
    const int n = *p >= '1' && *p <= '9' ? digitsAt(p) : 0;
    return n > 0 && p[n] == '%' ? n + 1 : 0;
}

int literalAt(const char *p, const char *word) {
    const std::size_t n = std::strlen(word);
    return std::strncmp(p, word, n) == 0 ? static_cast<int>(n) : 0;
}

struct tokenRule {
    int token;
    bool keepsText;
    int (*length)(const char *p);
};

// The token rules in their order of precedence: the longest match wins, the
// earlier rule of two matches of one length.
const tokenRule tokenRules[] = {
    {VT_OTHERS, true, [](const char *p) { return literalAt(p, "others"); }},
    {VT_ALL, true, [](const char *p) { return literalAt(p, "all"); }},
    {VT_ALLREMOTE, true, [](const char *p) { return literalAt(p, "allremote"); }},
    {VT_USER_SHARES, false, [](const char *p) { return literalAt(p, "USER_SHARES"); }},
    {VT_GRPADMRS, true,
     [](const char *p) { return std::max(literalAt(p, "full"), literalAt(p, "usershares")); }},
    {VT_MINUS, false, [](const char *p) { return *p == '-' ? 1 : 0; }},
    {VT_EXCL, false, [](const char *p) { return *p == '!' ? 1 : 0; }},
    {VT_COMMA, false, [](const char *p) { return *p == ',' ? 1 : 0; }},
    {VT_LPAREN, false, [](const char *p) { return *p == '(' ? 1 : 0; }},
    {VT_RPAREN, false, [](const char *p) { return *p == ')' ? 1 : 0; }},
    {VT_LBRACK, false, [](const char *p) { return *p == '[' ? 1 : 0; }},
    {VT_RBRACK, false, [](const char *p) { return *p == ']' ? 1 : 0; }},
    {VT_STAR, true, [](const char *p) { return *p == '*' ? 1 : 0; }},
    {VT_RANGE, true, rangeAt},
    {VT_HOSTRESVAL, true, hostResvalAt},
    {VT_PERCENTAGE, true, percentageAt},
    {VT_INTVAL, true, intvalAt},
    {VT_FLOATVAL, true, floatvalAt},
    {VT_EXCLWORD, true,
     [](const char *p) {
         const int n = *p == '!' || *p == '~' ? wordAt(p + 1) : 0;
         return n > 0 ? n + 1 : 0;
     }},
    {VT_NORMALWORD, true, wordAt},
};

// The next token; *text its copy (kept in the checker's token list) or
// null.  Any character that starts no token sets the error flag and ends
// the input.
int valueLex(const char **text) {
    *text = nullptr;
    const char *&p = checker.scan;
    while (*p == ' ' || *p == '\t' || *p == '\n') p++;
    if (*p == '\0')
        return VT_END;
    const tokenRule *best = nullptr;
    int bestLength = 0;
    for (const tokenRule &rule : tokenRules) {
        const int n = rule.length(p);
        if (n > bestLength) {
            best = &rule;
            bestLength = n;
        }
    }
    if (best == nullptr) {
        checker.error = true;
        p += std::strlen(p);
        return VT_END;
    }
    if (best->keepsText) {
        char *copy = strndup(p, static_cast<std::size_t>(bestLength));
        if (copy == nullptr) {
            logMessage(LOG_ERR, "%s: Memory allocation failed.", "LiC_checkValue");
            checker.error = true;
            p += std::strlen(p);
            return VT_END;
        }
        checker.tokenTexts.push_back(copy);
        *text = copy;
    }
    p += bestLength;
    return best->token;
}

// ---- Parser ----

constexpr int VALUE_STACK_START = 200;
constexpr int VALUE_STACK_MAX = 10000;

// The explicit stack of states and values.
struct valueStack {
    int *states = nullptr;
    const char **values = nullptr;
    int size = 0;
    int capacity = 0;
    ~valueStack() {
        std::free(states);
        std::free(values);
    }
    // Room for one more entry: starts at 200, doubles up to 10000.
    bool grow() {
        if (size < capacity)
            return true;
        if (capacity >= VALUE_STACK_MAX)
            return false;
        const int wanted =
            capacity == 0 ? VALUE_STACK_START : std::min(capacity * 2, VALUE_STACK_MAX);
        auto *s = static_cast<int *>(std::realloc(states, wanted * sizeof(int)));
        if (s != nullptr)
            states = s;
        auto *v = s == nullptr
                      ? nullptr
                      : static_cast<const char **>(std::realloc(values, wanted * sizeof(char *)));
        if (v == nullptr) {
            logMessage(LOG_ERR, "%s: Memory allocation failed.", "LiC_checkValue");
            return false;
        }
        values = v;
        capacity = wanted;
        return true;
    }
    bool push(int state, const char *value) {
        if (!grow())
            return false;
        states[size] = state;
        values[size] = value;
        size++;
        return true;
    }
};

// Runs a rule's action on its right-hand values; false when it ends the
// parse (a share of "0" where zero shares are refused).
bool runValueRule(int rule, const char *const *rhs) {
    const valueRule &r = valueRules[rule];
    switch (r.action) {
        case VA_NONE:
            break;
        case VA_COLLECT_FIRST:
            collectItem(rhs[0]);
            checker.itemMode = 1;
            break;
        case VA_COLLECT_SECOND:
            collectItem(rhs[1]);
            checker.itemMode = 1;
            break;
        case VA_ENTRY_INT:
            if ((checker.allowedKinds & LIC_KIND_NO_ZERO) && rhs[3] != nullptr &&
                std::strcmp(rhs[3], "0") == 0) {
                checker.error = true;
                return false;
            }
            [[fallthrough]];
        case VA_ENTRY_PERC:
            checker.itemMode = 2;
            collectItem(rhs[1]);
            break;
    }
    checker.usedKinds |= r.kinds;
    if (checker.debug && r.label != nullptr)
        std::printf("%s\n", r.label);
    return true;
}

// Parses the scanner's input: 0 on acceptance, 1 on a syntax error or a
// stack overflow, -1 when a zero share was refused.
int valueParse() {
    valueStack stack;
    if (!stack.push(0, nullptr)) {
        checker.error = true;  // "yacc stack overflow"
        return 1;
    }
    const char *text = nullptr;
    int token = valueLex(&text);
    for (;;) {
        const int state = stack.states[stack.size - 1];
        const int cell = valueTables.action[state * VT_COUNT + token];
        if (cell > 0) {
            if (!stack.push(cell - 1, text)) {
                checker.error = true;  // "yacc stack overflow"
                return 1;
            }
            token = valueLex(&text);
            continue;
        }
        if (cell == 0) {
            checker.error = true;  // "syntax error"; no rule recovers from it
            return 1;
        }
        const int rule = -cell - 1;
        if (rule == 0)
            return 0;
        const valueRule &r = valueRules[rule];
        const char *const *rhs = stack.values + stack.size - r.length;
        const char *value = rhs[0];
        if (!runValueRule(rule, rhs))
            return -1;
        stack.size -= r.length;
        const int from = stack.states[stack.size - 1];
        const int to = valueTables.jump[from * VALUE_NONTERMINALS + r.lhs - VT_COUNT];
        stack.push(to, value);  // a reduction never grows the stack
    }
}

bool isMemberAction(int action) {
    return action == LIC_ACT_ADDMEMBER || action == LIC_ACT_RMMEMBER;
}

bool isItem(const checkedItem &item, const char *a, const char *b) {
    return std::strcmp(item.text, a) == 0 || std::strcmp(item.text, b) == 0;
}

}  // namespace

int LiC_valueGrammarStates() {
    return valueAutomatonReady() ? valueTables.states : 0;
}

int LiC_checkValueForActions(liveConfReq *req, sectKey *keyTable, int row, char **replyText) {
    static const char *const FN = "LiC_checkValueForActions";
    if (req == nullptr || keyTable == nullptr || !isMemberAction(req->actions))
        return 0;
    const char *key = keyTable[row].key;
    const char *action = LiC_actionName(req->actions, req->object_type);
    bool refused = false;
    for (const checkedItem &item : checker.items) {
        if (isItem(item, "all", "allremote")) {
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> cannot contain \"%s\" with <%s>", key,
                          item.text, action);
            refused = true;
        } else if (item.text[0] == '!' || item.text[0] == '~') {
            LiC_appendMsg(LOG_ERR, FN, replyText,
                          "<%s> cannot contain member with prefixed '%c' with <%s>", key,
                          item.text[0], action);
            refused = true;
        }
    }
    if (refused)
        checker.error = true;
    return refused ? -1 : 0;
}

int LiC_checkValue4KeyObj(liveConfReq *req, sectKey *keyTable, int row, char **replyText) {
    static const char *const FN = "LiC_checkValue4KeyObj";
    if (req == nullptr || keyTable == nullptr)
        return 0;
    const char *key = keyTable[row].key;
    const bool queue = req->object_type == LIC_OBJ_QUEUE;
    const bool userGroup = req->object_type == LIC_OBJ_USERGROUP;
    bool refused = false;
    auto refuse = [&](const char *format, const char *arg) {
        LiC_appendMsg(LOG_ERR, FN, replyText, format, arg);
        refused = true;
    };
    if (checker.itemMode == 2) {
        if ((req->actions == LIC_ACT_UPDATE || req->actions == LIC_ACT_CREATE) &&
            checker.items.size() == 1 && checker.items[0].count == 1 &&
            std::strcmp(checker.items[0].text, "others") == 0)
            refuse("Cannot define shares only for <others> in <%s>", key);
        if (queue)
            for (const checkedItem &item : checker.items)
                if (isItem(item, "others@", "default@"))
                    refuse("Cannot change user shares with <%s>", item.text);
    } else if (checker.itemMode == 1) {
        for (const checkedItem &item : checker.items) {
            const std::size_t n = std::strlen(item.text);
            const bool atEnd = n > 0 && item.text[n - 1] == '@';
            if (queue) {
                if (isItem(item, "others@", "default@"))
                    refuse("Cannot change user shares with <%s>", item.text);
            } else if (userGroup && std::strcmp(key, "USER_SHARES") == 0) {
                if (atEnd)
                    refuse("%s",
                           "Cannot change user shares for a user or usergroup with the "
                           "suffix \"@\"");
                else if (std::strcmp(item.text, "all") == 0)
                    refuse("Unknown user name <%s>", item.text);
            } else if (userGroup && std::strcmp(key, "GROUP_MEMBER") == 0) {
                if (item.text[0] == '~')
                    refuse("%s", "User group members cannot be excluded with \"~\"");
                else if (atEnd)
                    refuse("%s", "Cannot change usergroup member with the suffix \"@\"");
            } else if (userGroup && std::strcmp(key, "GROUP_ADMIN") == 0) {
                if (item.text[0] == '~')
                    refuse("%s", "User group admin cannot be excluded with \"~\"");
            }
        }
    }
    if (refused)
        checker.error = true;
    return refused ? -1 : 0;
}

int LiC_checkValue(sectKey *keyTable, int row, liveConfReq *req, char **replyText) {
    static const char *const FN = "LiC_checkValue";
    if (req == nullptr || keyTable == nullptr || row < 0 || keyTable[row].value == nullptr)
        return -1;
    const char *key = keyTable[row].key;
    const char *value = keyTable[row].value;
    if (*value == '\0') {
        if (!isMemberAction(req->actions))
            return 1;
        LiC_appendMsg(LOG_ERR, FN, replyText, "Missing a valid value for the key <%s>", key);
        return 0;
    }
    const char *debug = std::getenv("ZJQ_LIVCONF_SYNTAX_DEBUG");
    if (debug != nullptr && std::strcmp(debug, "Y") == 0)
        checker.debug = true;
    checker.allowedKinds = keyTable[row].column;
    checker.usedKinds = 0;
    checker.error = false;
    checker.itemMode = 0;
    int result = 0;
    try {
        // The scanner works on its own copy of the value.
        std::unique_ptr<char, decltype(&std::free)> buffer(strdup(value), &std::free);
        if (buffer == nullptr || !valueAutomatonReady()) {
            logMessage(LOG_ERR, "%s: %s", FN, "out of dynamic memory in the value scanner");
            checker.error = true;
        } else {
            checker.scan = buffer.get();
            if (valueParse() != 0)
                checker.error = true;
        }
        const int used = checker.usedKinds;
        const int allowed = checker.allowedKinds;
        const bool kindsPass =
            allowed == 0 || (((allowed & LIC_KIND_PLAIN) || used != 0) && (used & ~allowed) == 0);
        if (checker.error || !kindsPass) {
            checker.error = true;
            LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not valid value for the key <%s>", value,
                          key);
        } else {
            std::string repeated;
            if (req->object_type != LIC_OBJ_HOSTGROUP)
                for (const checkedItem &item : checker.items)
                    if (item.count > 1)
                        repeated += (repeated.empty() ? "" : " ") + std::string(item.text);
            bool others = false;
            bool deflt = false;
            for (const checkedItem &item : checker.items) {
                others = others || isItem(item, "others", "others@");
                deflt = deflt || isItem(item, "default", "default@");
            }
            const bool sharesKey =
                req->object_type == LIC_OBJ_QUEUE ||
                (req->object_type == LIC_OBJ_USERGROUP && std::strcmp(key, "USER_SHARES") == 0);
            if (!repeated.empty()) {
                checker.error = true;
                LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> contains duplicate items <%s>", key,
                              repeated.c_str());
            } else if (sharesKey && others && deflt) {
                checker.error = true;
                LiC_appendMsg(LOG_ERR, FN, replyText,
                              "Cannot define both <others> and <default> in user shares");
            } else if (LiC_checkValueForActions(req, keyTable, row, replyText) == 0) {
                LiC_checkValue4KeyObj(req, keyTable, row, replyText);
            }
        }
        result = checker.error ? 0 : 1;
    } catch (const std::bad_alloc &) {
        logMessage(LOG_ERR, "%s: Memory allocation failed.", FN);
        LiC_appendMsg(LOG_ERR, FN, replyText, "<%s> is not valid value for the key <%s>", value,
                      key);
        result = 0;
    }
    clearCheckState();
    return result;
}
