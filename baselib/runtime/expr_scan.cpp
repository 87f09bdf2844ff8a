// Expression scanner shared by the calendar, time-of-day and index-expression
// parsers: token rules, keyword table, parse allocation lists, error reporters.
#include "baselib/runtime/expr_scan.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Sorted by word (byte order of the small-letter words); "zzzz" ends it.
const calKeyword calKeywordTable[] = {
    {"apr", TOK_APR},       {"april", TOK_APR},    {"aug", TOK_AUG},      {"august", TOK_AUG},
    {"dates", TOK_DATES},   {"day", TOK_DAY},      {"dec", TOK_DEC},      {"december", TOK_DEC},
    {"feb", TOK_FEB},       {"february", TOK_FEB}, {"fri", TOK_FRI},      {"friday", TOK_FRI},
    {"fy", TOK_FY},         {"h", TOK_HOUR},       {"jan", TOK_JAN},      {"january", TOK_JAN},
    {"jul", TOK_JUL},       {"july", TOK_JUL},     {"jun", TOK_JUN},      {"june", TOK_JUN},
    {"m", TOK_MINUTE},      {"mar", TOK_MAR},      {"march", TOK_MAR},    {"may", TOK_MAY},
    {"mon", TOK_MON},       {"monday", TOK_MON},   {"month", TOK_MONTH},  {"nov", TOK_NOV},
    {"november", TOK_NOV},  {"oct", TOK_OCT},      {"october", TOK_OCT},  {"quarter", TOK_QUARTER},
    {"range", TOK_RANGE},   {"sat", TOK_SAT},      {"saturday", TOK_SAT}, {"sep", TOK_SEP},
    {"september", TOK_SEP}, {"sun", TOK_SUN},      {"sunday", TOK_SUN},   {"thu", TOK_THU},
    {"thursday", TOK_THU},  {"tue", TOK_TUE},      {"tuesday", TOK_TUE},  {"wed", TOK_WED},
    {"wednesday", TOK_WED}, {"week", TOK_WEEK},    {"yy", TOK_YY},        {"zzzz", TOK_END_MARK},
};
const int calKeywordCount = sizeof(calKeywordTable) / sizeof(calKeywordTable[0]);

char lexText[LEX_TEXT_MAX + 1];
int lexLeng = 0;
char *lexTokenText = nullptr;
int lexLineNo = 1;

parseAllocNode *calParseAllocList = nullptr;
parseAllocNode *todParseAllocList = nullptr;
parseAllocNode *idxParseAllocList = nullptr;

int calParseErrno = 0;
char calParseErrText[CAL_PARSE_ERR_TEXT_SIZE];
int calParseNerrs = 0;
int todParseNerrs = 0;
int idxParseNerrs = 0;

namespace {

constexpr std::size_t TOKEN_TEXT_SIZE = 1024;

const char *lexCursor = nullptr;
// Characters given back; the last one pushed is read first.
std::vector<int> pushBack;

// Look-ahead of one automaton run: characters read so far, read on demand.
class LookAhead {
  public:
    // The character at position i (reading as needed), or -1 past the end.
    int at(std::size_t i) {
        while (chars_.size() <= i) {
            if (eof_)
                return -1;
            int c = lexInput();
            if (c == -1) {
                eof_ = true;
                return -1;
            }
            chars_.push_back(static_cast<char>(c));
        }
        return static_cast<unsigned char>(chars_[i]);
    }
    // Keeps the first len characters as the token and gives the rest back.
    void accept(std::size_t len) {
        for (std::size_t i = chars_.size(); i > len; --i)
            lexUnput(static_cast<unsigned char>(chars_[i - 1]));
        std::size_t keep = len < static_cast<std::size_t>(LEX_TEXT_MAX) ? len : LEX_TEXT_MAX;
        std::memcpy(lexText, chars_.data(), keep);
        lexText[keep] = '\0';
        lexLeng = static_cast<int>(keep);
        for (std::size_t i = 0; i < len; ++i)
            if (chars_[i] == '\n')
                ++lexLineNo;
    }

  private:
    std::string chars_;
    bool eof_ = false;
};

bool isWordChar(int c) {
    return c != -1 && (std::isalnum(c) || c == '_');
}
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// Position of the last "close" stretch on the line at or after from, where
// close is the one character q (quotes) or "*/" (comments); 0 when none.
std::size_t lastOnLine(LookAhead &la, std::size_t from, const char *close) {
    std::size_t found = 0;
    std::size_t closeLen = std::strlen(close);
    for (std::size_t i = from;; ++i) {
        int c = la.at(i);
        if (c == -1 || c == '\n')
            break;
        if (c == static_cast<unsigned char>(close[0]) &&
            (closeLen == 1 || la.at(i + 1) == static_cast<unsigned char>(close[1])))
            found = i + closeLen;
    }
    return found;
}

}  // namespace

void lexSetInput(const char *text) {
    lexCursor = text;
    pushBack.clear();
    lexLineNo = 1;
    lexText[0] = '\0';
    lexLeng = 0;
}

int lexGetChar() {
    if (lexCursor == nullptr || *lexCursor == '\0')
        return -1;
    return static_cast<unsigned char>(*lexCursor++);
}

int lexInput() {
    if (!pushBack.empty()) {
        int c = pushBack.back();
        pushBack.pop_back();
        return c;
    }
    return lexGetChar();
}

void lexUnput(int c) {
    if (c != -1)
        pushBack.push_back(c);
}

void lexClearPushBack() {
    pushBack.clear();
}

int lexLook() {
    static const char *const pairs[] = {"||", "&&", "<=", ">=", "==", ".."};
    LookAhead la;
    int c = la.at(0);
    if (c == -1) {
        la.accept(0);
        return 0;
    }
    if (c == '#') {
        la.accept(1);
        return 1;
    }
    if (c == '/' && la.at(1) == '*') {
        std::size_t end = lastOnLine(la, 2, "*/");
        if (end != 0) {
            la.accept(end);
            return 2;
        }
    }
    for (int r = 0; r < 6; ++r) {
        if (c == pairs[r][0] && la.at(1) == pairs[r][1]) {
            la.accept(2);
            return 3 + r;
        }
    }
    if (std::isalpha(c)) {
        std::size_t n = 1;
        while (isWordChar(la.at(n))) ++n;
        la.accept(n);
        return 9;
    }
    if (isDigit(c)) {
        std::size_t n = 1;
        while (isDigit(la.at(n))) ++n;
        if (la.at(n) != '.') {
            la.accept(n);
            return 10;
        }
        ++n;
        while (isDigit(la.at(n))) ++n;
        la.accept(n);
        return 11;
    }
    if (c == '\'' || c == '"') {
        const char close[2] = {static_cast<char>(c), '\0'};
        std::size_t end = lastOnLine(la, 1, close);
        if (end != 0) {
            la.accept(end);
            return c == '\'' ? 12 : 13;
        }
    }
    if (c == ' ' || c == '\t' || c == '\n') {
        std::size_t n = 1;
        for (int d = la.at(n); d == ' ' || d == '\t' || d == '\n'; d = la.at(++n)) {
        }
        la.accept(n);
        return 14;
    }
    la.accept(1);
    return 15;
}

void lowerCaseText(char *text) {
    for (; *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

const calKeyword *lexKeywordEnd() {
    const calKeyword *k = calKeywordTable;
    while (std::strcmp(k->word, "zzzz") != 0) ++k;
    return k;
}

void lexSaveText() {
    if (lexTokenText == nullptr) {
        lexTokenText = static_cast<char *>(std::malloc(TOKEN_TEXT_SIZE));
        if (lexTokenText == nullptr)
            return;
    }
    std::snprintf(lexTokenText, TOKEN_TEXT_SIZE, "%s", lexText);
}

int lexKeyword() {
    char asWritten[LEX_TEXT_MAX + 1];
    std::memcpy(asWritten, lexText, sizeof(asWritten));
    lowerCaseText(lexText);
    const calKeyword *lo = calKeywordTable;
    const calKeyword *hi = lexKeywordEnd();
    while (lo <= hi) {
        const calKeyword *mid = lo + (hi - lo) / 2;
        int cmp = std::strcmp(lexText, mid->word);
        if (cmp == 0)
            return mid->token;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    std::memcpy(lexText, asWritten, sizeof(asWritten));
    lexSaveText();
    return TOK_NAME;
}

int lexPopInput() {
    // The scanner reads one text; dropping it always leaves nothing.
    lexCursor = nullptr;
    return 1;
}

int exprLex() {
    for (;;) {
        int rule = lexLook();
        switch (rule) {
            case 0:
                if (lexPopInput())
                    return TOK_EOF;
                break;
            case 1:
            case 2:
            case 14:
                break;
            case 3:
                return TOK_OR;
            case 4:
                return TOK_AND;
            case 5:
                return TOK_LE;
            case 6:
                return TOK_GE;
            case 7:
                return TOK_EQ;
            case 8:
                return TOK_DOTDOT;
            case 9:
                return lexKeyword();
            case 10:
                lexSaveText();
                return TOK_INTEGER;
            case 11:
                lexSaveText();
                return TOK_DECIMAL;
            case 12:
            case 13:
                lexSaveText();
                return TOK_QUOTED;
            case 15:
                return static_cast<unsigned char>(lexText[0]);
            default: {
                char line[64];
                std::snprintf(line, sizeof(line), "bad switch yylook %d", rule);
                for (const char *p = line; *p; ++p) lexOutput(*p);
                break;
            }
        }
    }
}

int lexBack(const int *rules, int rule) {
    if (rules == nullptr)
        return 0;
    for (; *rules != 0; ++rules)
        if (*rules == rule)
            return 1;
    return 0;
}

void lexOutput(int c) {
    std::putc(c, stdout);
}

int lexLineDirective(const char *text, char *name, std::size_t nameSize) {
    int line = 0;
    char word[256] = "";
    if (std::sscanf(text, "# %d %255s", &line, word) >= 1)
        lexLineNo = line;
    if (name != nullptr && nameSize > 0)
        std::snprintf(name, nameSize, "%s", word);
    return 1;
}

void *parseAlloc(parseAllocNode **list, std::size_t size) {
    auto *node = static_cast<parseAllocNode *>(std::calloc(1, sizeof(parseAllocNode)));
    if (node == nullptr)
        return nullptr;
    node->mem = std::calloc(1, size ? size : 1);
    if (node->mem == nullptr) {
        std::free(node);
        return nullptr;
    }
    node->next = *list;
    *list = node;
    return node->mem;
}

void parseFree(parseAllocNode **list, void *mem) {
    if (mem == nullptr)
        return;
    for (parseAllocNode *n = *list; n != nullptr; n = n->next) {
        if (n->mem == mem) {
            std::free(mem);
            n->mem = nullptr;
            return;
        }
    }
}

void parseAllocListClear(parseAllocNode **list) {
    parseAllocNode *n = *list;
    while (n != nullptr) {
        parseAllocNode *next = n->next;
        std::free(n);
        n = next;
    }
    *list = nullptr;
}

void parseAllocListFree(parseAllocNode **list) {
    parseAllocNode *n = *list;
    while (n != nullptr) {
        parseAllocNode *next = n->next;
        std::free(n->mem);
        std::free(n);
        n = next;
    }
    *list = nullptr;
}

int lexPosText(char *buf) {
    // Built piece by piece from the empty text: the line piece is that text
    // followed by " line N", so it begins with a blank.
    std::string pos;
    if (lexLineNo > 0) {
        // A newline token or the end of input is reported on the line before.
        const bool onLineEnd = lexText[0] == '\n' || lexText[0] == '\0';
        pos = " line " + std::to_string(lexLineNo - (onLineEnd ? 1 : 0));
    }
    if (lexText[0] != '\0') {
        int n = 0;
        while (n < 20 && lexText[n] != '\0' && lexText[n] != '\n') ++n;
        if (n > 0) {
            // The next 8 characters of the input: the pushed-back ones first.
            std::string next;
            for (auto it = pushBack.rbegin(); it != pushBack.rend() && next.size() < 8; ++it)
                next.push_back(static_cast<char>(*it));
            for (const char *p = lexCursor; p && *p && next.size() < 8; ++p) next.push_back(*p);
            if (!pos.empty())
                pos += ' ';
            pos += "near \"" + std::string(lexText, n) + next + "\"";
        }
    }
    if (!pos.empty())
        pos += ": ";
    std::memcpy(buf, pos.c_str(), pos.size() + 1);
    return lexLineNo;
}

namespace {

void reportParseError(int nerrs, parseAllocNode **list, const char *msg, bool setErrno) {
    char pos[256];
    lexPosText(pos);
    std::snprintf(calParseErrText, CAL_PARSE_ERR_TEXT_SIZE, "[error %d] %s %s", nerrs + 1, pos,
                  msg ? msg : "");
    if (setErrno)
        calParseErrno = 5;
    lexLineNo = 1;
    lexClearPushBack();
    parseAllocListFree(list);
}

}  // namespace

void calParseError(const char *msg) {
    reportParseError(calParseNerrs, &calParseAllocList, msg, true);
}

void calSyntaxError(const char *msg) {
    reportParseError(todParseNerrs, &todParseAllocList, msg, true);
}

void reportIdxExprError(const char *msg) {
    reportParseError(idxParseNerrs, &idxParseAllocList, msg, false);
}

int checkCalendarName(const char *text, const char **msg) {
    static char message[1024];
    const char *name = text ? text : "";
    const char *format = nullptr;
    const char *shown = name;

    lexSetInput(name);
    int tok = exprLex();
    if (tok == TOK_NAME) {
        int next = exprLex();
        if (next == '@') {
            if (exprLex() != TOK_NAME) {
                format = "User name is wrong: \"%s\"";
                shown = std::strchr(name, '@') + 1;
            } else if (exprLex() != TOK_EOF) {
                format = "Name is invalid: \"%s\"";
            }
        } else if (next != TOK_EOF) {
            format = "Name is invalid: \"%s\"";
        }
    } else if (tok == TOK_INTEGER || tok == TOK_DECIMAL) {
        format = "Name cannot start with digits: \"%s\"";
    } else if (tok >= TOK_MON && tok <= TOK_SUN) {
        format = "Name cannot be name of week: \"%s\"";
    } else if (tok >= TOK_JAN && tok <= TOK_DEC) {
        format = "Name cannot be name of month: \"%s\"";
    } else if (tok >= TOK_YY && tok <= TOK_END_MARK) {
        format = "Name cannot be reserved word: \"%s\"";
    } else {
        format = "Name is invalid: \"%s\"";
    }

    lexLineNo = 1;
    lexClearPushBack();
    lexCursor = nullptr;
    if (format == nullptr) {
        message[0] = '\0';
        if (msg)
            *msg = message;
        return 1;
    }
    std::snprintf(message, sizeof(message), format, shown);
    if (msg)
        *msg = message;
    return 0;
}
