// Parser of job-array index expressions over the shared expression scanner.
//
// Grammar (tokens: numbers and the characters [ ] , - : %):
//   expression := '[' list ']' | '[' list ']' '%' number
//   list       := element | element ',' list
//   element    := range | range ':' number          (the number is the step)
//   range      := number | '-' number | number '-' | number '-' number
// The list is right-recursive, so its elements stay on the parser's state
// stack until the closing bracket; the stack depth is tracked as such a parser
// would grow it, and a list that needs more than IDX_PARSE_STACK_MAX states
// fails as a stack overflow.
#include "baselib/runtime/idx_expr.h"

#include <climits>
#include <cstdlib>

#include "baselib/runtime/expr_scan.h"
#include "baselib/runtime/units.h"

int idxParseErrKind = IDX_ERR_NONE;

namespace {

enum class Fail { None, Syntax, Boundary, NoMem, Overflow };

class IdxParser {
  public:
    Fail run(idxRangeNode **list, int *limit);

  private:
    int tok_ = TOK_EOF;
    int depth_ = 1;
    idxRangeNode *tail_ = nullptr;

    void next() { tok_ = exprLex(); }
    // One more state on the stack.
    bool push() { return ++depth_ <= IDX_PARSE_STACK_MAX; }
    // The value of the number token just read: 0 to 2147483646 as written,
    // anything else (too large, not a 32-bit integer) as IDX_OPEN_END.
    static int number() { return strToIntInRange(lexTokenText, INT_MAX, -1); }
    Fail element(idxRangeNode **list);
};

Fail IdxParser::element(idxRangeNode **list) {
    const int base = depth_;
    int start = 0;
    int end = 0;
    int step = 1;
    bool stepped = false;

    if (tok_ == '-') {
        if (!push())
            return Fail::Overflow;
        next();
        if (tok_ != TOK_INTEGER)
            return Fail::Syntax;
        if (!push())
            return Fail::Overflow;
        start = 1;
        end = number();
        next();
    } else if (tok_ == TOK_INTEGER) {
        if (!push())
            return Fail::Overflow;
        start = number();
        end = start;
        next();
        if (tok_ == '-') {
            if (!push())
                return Fail::Overflow;
            next();
            if (tok_ == TOK_INTEGER) {
                if (!push())
                    return Fail::Overflow;
                end = number();
                next();
            } else {
                end = IDX_OPEN_END;
            }
        }
    } else {
        return Fail::Syntax;
    }
    depth_ = base + 1;  // reduced to a range

    if (tok_ == ':') {
        if (!push())
            return Fail::Overflow;
        next();
        if (tok_ != TOK_INTEGER)
            return Fail::Syntax;
        if (!push())
            return Fail::Overflow;
        step = number();
        stepped = true;
        next();
        depth_ = base + 1;  // reduced to an element
    }

    if (start <= 0 || end < start || (stepped && step <= 0))
        return Fail::Boundary;

    auto *node = static_cast<idxRangeNode *>(parseAlloc(&idxParseAllocList, sizeof(idxRangeNode)));
    if (node == nullptr)
        return Fail::NoMem;
    node->start = start;
    node->end = end;
    node->step = step;
    node->next = nullptr;
    if (tail_ == nullptr)
        *list = node;
    else
        tail_->next = node;
    tail_ = node;
    return Fail::None;
}

Fail IdxParser::run(idxRangeNode **list, int *limit) {
    next();
    if (tok_ != '[')
        return Fail::Syntax;
    if (!push())
        return Fail::Overflow;
    next();
    for (;;) {
        Fail f = element(list);
        if (f != Fail::None)
            return f;
        if (tok_ == ']')
            break;
        if (tok_ != ',')
            return Fail::Syntax;
        if (!push())
            return Fail::Overflow;
        next();
    }
    next();
    if (tok_ == '%') {
        next();
        if (tok_ != TOK_INTEGER)
            return Fail::Syntax;
        int value = number();
        next();
        if (tok_ != TOK_EOF)
            return Fail::Syntax;
        if (limit != nullptr)
            *limit = value;
        return Fail::None;
    }
    return tok_ == TOK_EOF ? Fail::None : Fail::Syntax;
}

}  // namespace

int parseIdxExpr(idxRangeNode **list, int *limit) {
    idxRangeNode *head = nullptr;
    idxParseErrKind = IDX_ERR_NONE;
    IdxParser parser;
    Fail f = parser.run(&head, limit);
    if (f == Fail::None) {
        // The nodes now belong to the caller.
        parseAllocListClear(&idxParseAllocList);
        if (list != nullptr)
            *list = head;
        else
            while (head != nullptr) {
                idxRangeNode *next = head->next;
                std::free(head);
                head = next;
            }
        return 0;
    }
    switch (f) {
        case Fail::Boundary:
            idxParseErrKind = IDX_ERR_BOUNDARY;
            reportIdxExprError("boundary error");
            break;
        case Fail::NoMem:
            idxParseErrKind = IDX_ERR_NOMEM;
            reportIdxExprError("No Memory");
            break;
        case Fail::Overflow:
            idxParseErrKind = IDX_ERR_SYNTAX;
            reportIdxExprError("yacc stack overflow");
            break;
        default:
            idxParseErrKind = IDX_ERR_SYNTAX;
            reportIdxExprError("syntax error");
            idxParseNerrs++;
            break;
    }
    // The reporter freed every node of the failed parse.
    if (list != nullptr)
        *list = nullptr;
    return 1;
}
