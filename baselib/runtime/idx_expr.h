// Parser of job-array index expressions: "[1-10:2,15,20-]" with an optional
// "%limit" after the brackets, read into a chain of index ranges.
//
// The parser reads the scanner's input (lexSetInput in
// baselib/runtime/expr_scan.h), which the caller points at the '['.  Not
// reentrant: one parse runs at a time in a process.
#pragma once

// One range of array indexes: start, start + step, ... up to end.
struct idxRangeNode {
    int start;  // at least 1
    int end;    // at least start; IDX_OPEN_END for a range open at the top
    int step;   // at least 1
    idxRangeNode *next;
};

// The end of a range written without one ("4-"), and the value of a number
// that is not a 32-bit integer below it.
constexpr int IDX_OPEN_END = 2147483647;

// Room of the parser's state stack; a list needs about two states per
// element, so a list of more than 149 elements overflows it.
constexpr int IDX_PARSE_STACK_MAX = 299;

// Kind of the last parse failure: 0 none, 1 boundary error, 2 no memory,
// 3 syntax error or stack overflow.  Callers treat every kind but 2 as a bad
// list.
constexpr int IDX_ERR_NONE = 0;
constexpr int IDX_ERR_BOUNDARY = 1;
constexpr int IDX_ERR_NOMEM = 2;
constexpr int IDX_ERR_SYNTAX = 3;
extern int idxParseErrKind;

// Parses the expression at the scanner's input.  0 with the chain (in the
// written order; the caller frees it node by node) in *list, the number after
// '%' stored in *limit when there is one (else *limit is left as set).  1 on
// failure: "syntax error", "boundary error", "No Memory" or "yacc stack
// overflow" goes to reportIdxExprError, *list is null and idxParseErrKind
// tells the kind.
int parseIdxExpr(idxRangeNode **list, int *limit);
