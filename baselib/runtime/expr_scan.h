// Expression scanner shared by the calendar, time-of-day and index-expression
// parsers: token rules, keyword table, parse allocation lists, error reporters.
//
// Nothing here is reentrant: one scan or parse runs at a time in a process.
// The caller sets the input with lexSetInput before a parse; the scanner reads
// it through lexGetChar and keeps characters it gives back in a push-back
// buffer (lexUnput / lexInput).
#pragma once

#include <cstddef>

// Token numbers returned by exprLex.  Token numbers and character codes share
// one space: TOK_DATES equals '(', TOK_END_MARK equals ')', TOK_EQ equals '!'.
enum ExprToken {
    TOK_EOF = 0,
    TOK_INTEGER = 1,
    TOK_DECIMAL = 2,
    TOK_MON = 4,
    TOK_TUE = 5,
    TOK_WED = 6,
    TOK_THU = 7,
    TOK_FRI = 8,
    TOK_SAT = 9,
    TOK_SUN = 10,
    TOK_JAN = 11,
    TOK_FEB = 12,
    TOK_MAR = 13,
    TOK_APR = 14,
    TOK_MAY = 15,
    TOK_JUN = 16,
    TOK_JUL = 17,
    TOK_AUG = 18,
    TOK_SEP = 19,
    TOK_OCT = 20,
    TOK_NOV = 21,
    TOK_DEC = 22,
    TOK_YY = 23,
    TOK_FY = 24,
    TOK_WEEK = 25,
    TOK_MONTH = 26,
    TOK_QUARTER = 27,
    TOK_DAY = 28,
    TOK_OR = 29,
    TOK_AND = 30,
    TOK_LE = 31,
    TOK_GE = 32,
    TOK_EQ = 33,
    TOK_DOTDOT = 34,
    TOK_HOUR = 35,
    TOK_MINUTE = 36,
    TOK_QUOTED = 37,
    TOK_NAME = 38,
    TOK_RANGE = 39,
    TOK_DATES = 40,
    TOK_END_MARK = 41,
};

// One keyword: a word of up to 39 characters and its token.
struct calKeyword {
    char word[40];
    int token;
};

// The keyword table, sorted by word, ending with the marker "zzzz".
extern const calKeyword calKeywordTable[];
// Number of rows of calKeywordTable, the end marker included.
extern const int calKeywordCount;

// Room of the token text: at most this many characters of a token are kept.
constexpr int LEX_TEXT_MAX = 199;

// The characters of the current token (NUL-terminated) and their count.
extern char lexText[LEX_TEXT_MAX + 1];
extern int lexLeng;
// The value of the last token that carries one (names, numbers, quoted
// texts); a 1024-byte buffer made on first use, null before.
extern char *lexTokenText;
// The current line number: starts at 1, grows at each newline read.
extern int lexLineNo;

// Sets the text the scanner reads (not copied: it must stay alive during the
// scan), empties the push-back buffer and resets the line number to 1.
void lexSetInput(const char *text);
// The next character of the input, or -1 at its end.
int lexGetChar();
// The next character: from the push-back buffer first, else the input.
int lexInput();
// Gives a character back; the next lexInput returns it.  -1 is ignored.
void lexUnput(int c);
// Empties the push-back buffer.
void lexClearPushBack();

// Runs the automaton once: the rule number of the longest match (the lower
// rule on a tie) with its text in lexText, or 0 at the end of the input.
int lexLook();
// Lower-cases the token text and looks it up; the keyword's token, or
// TOK_NAME with the text (as written) saved in lexTokenText.
int lexKeyword();
// Copies the token text into lexTokenText (made on first use).
void lexSaveText();
// The next token number; 0 at the end of the input.
int exprLex();
// Drops the current input buffer; 1 when it was the last one (end of input).
int lexPopInput();

// Small routines of the scanner's table format.
// Non-zero when rule is in the zero-ended list of rule numbers.
int lexBack(const int *rules, int rule);
// Writes one character to the scanner's output stream (standard output).
void lexOutput(int c);
// Capital letters of the text to small ones, in place.
void lowerCaseText(char *text);
// The end-marker row of calKeywordTable.
const calKeyword *lexKeywordEnd();
// Reads "# %d %s" from a token text: sets the line number (and the name when
// name is not null, at most nameSize-1 characters); returns 1.
int lexLineDirective(const char *text, char *name, std::size_t nameSize);

// Allocation tracking of a parse.  Each parser has its own list head.
struct parseAllocNode {
    void *mem;
    parseAllocNode *next;
};

extern parseAllocNode *calParseAllocList;
extern parseAllocNode *todParseAllocList;
extern parseAllocNode *idxParseAllocList;

// Zero-filled memory tracked by the list, or null (nothing tracked).
void *parseAlloc(parseAllocNode **list, std::size_t size);
// Frees the memory and clears its tracking node (the node stays on the list).
void parseFree(parseAllocNode **list, void *mem);
// Frees the tracking nodes only; the memory now belongs to the parse result.
void parseAllocListClear(parseAllocNode **list);
// Frees every tracking node with the memory it tracks and clears the head.
void parseAllocListFree(parseAllocNode **list);

// Error state of the last calendar or time-of-day parse: 0 none, 1 year,
// 2 month, 3 day or weekday, 4 calendar reference, 5 syntax or range error,
// 7 no memory.
extern int calParseErrno;
// Message text of the last parse error; the next error overwrites it.
extern char calParseErrText[];
constexpr std::size_t CAL_PARSE_ERR_TEXT_SIZE = 1024;

// Error counts of the three parsers, kept by the parsers.
extern int calParseNerrs;
extern int todParseNerrs;
extern int idxParseNerrs;

// Error reporters of the calendar, time-of-day and index-expression parsers:
// write "[error N] <position> <message>" into calParseErrText, reset the line
// number and the push-back buffer and free the parser's tracked memory.  The
// first two also set calParseErrno to 5.
void calParseError(const char *msg);
void calSyntaxError(const char *msg);
void reportIdxExprError(const char *msg);

// Writes the position text of the current token into buf (at least 256
// bytes); returns the current line number.
int lexPosText(char *buf);

// 1 when the text is a valid calendar name ("name" or "name@user"), else 0;
// *msg points to a static text ("" when valid) that the next call overwrites.
int checkCalendarName(const char *text, const char **msg);
