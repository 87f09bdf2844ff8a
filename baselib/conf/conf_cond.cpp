// Conditional configuration reader: #define, #if, #elif, #else and #endif.
#include "baselib/conf/conf_cond.h"

#include <strings.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/text.h"
#include "winlib/qwz_errno.h"
#include "winlib/win_error.h"

// Parses a configuration file in one pass into a tree, then walks that tree on demand to hand out
// lines. ConfBuilder sorts the input into directives and text, hooks the nodes together through
// linkConfNode and registers condition names with value 0. qwz_getconf runs the builder and turns
// std::bad_alloc into a null result with qwzerrno set. The caller then sets condition values,
// which getNextConfLineRaw looks up as it reaches each condition; getNextLineConf filters and
// joins the lines that come back. Read position and visit stack live in the conf, but cleaned text
// sits in one buffer shared by every conf.
int confReaderOption = 0;

namespace {

constexpr int STACK_START = 5;
// Windows error of a file server that accepts no new connections.
constexpr std::uint32_t CONF_COND_ERROR_REQ_NOT_ACCEP = 71;

bool isWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Null gives an empty string, and so does text of nothing but white space. Inner blanks stay: " a
// b " has its first other character at 1 and its last at 3, so three characters, "a b", are
// returned.
std::string trimmed(const char *text) {
    std::string s(text ? text : "");
    size_t b = s.find_first_not_of(" \t\n\v\f\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\n\v\f\r");
    return s.substr(b, e - b + 1);
}

// The copy comes from malloc because freeConfNode releases lines with std::free. Failure is
// thrown, so the block loop in build needs no check.
char *dupText(const std::string &s) {
    char *p = static_cast<char *>(std::malloc(s.size() + 1));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

enum class Directive { None, Define, If, Elif, Else, Endif };

// The directive word is matched whole and without regard to case; rest receives the text behind it
// and is left alone when the result is None. An unknown word starting with '#' is therefore
// ordinary text, which getNextLineConf later cuts at the '#' when clean is set.
Directive directiveOf(const std::string &line, std::string &rest) {
    static const struct {
        const char *word;
        Directive kind;
    } words[] = {
        {"#define", Directive::Define}, {"#if", Directive::If},       {"#elif", Directive::Elif},
        {"#else", Directive::Else},     {"#endif", Directive::Endif},
    };
    char *cursor = const_cast<char *>(line.c_str());
    const char *word = getNextWord(&cursor);
    if (!word || word[0] != '#')
        return Directive::None;
    for (const auto &w : words) {
        if (strcasecmp(word, w.word) == 0) {
            rest = cursor;
            return w.kind;
        }
    }
    return Directive::None;
}

// Builds the tree of one file.  Any directive error is logged and makes the
// whole read fail.
class ConfBuilder {
  public:
    ConfBuilder(FILE *fp, const char *path) : fp_(fp), path_(path) {}
    // The stacks only point at nodes, so freeing them releases no node. The tree hangs from root_
    // and is freed here unless release() has passed it on, which covers directive errors and
    // exceptions alike.
    ~ConfBuilder() {
        freeConfNodeStack(ifStack_);
        freeConfNodeStack(curStack_);
        freeConfNode(root_);
    }

    // true when the file was read; root() then holds the tree (or null).
    bool build(parsedConf *conf);
    confNode *release() {
        confNode *r = root_;
        root_ = nullptr;
        return r;
    }

  private:
    bool nextLine(std::string &line, int &num);
    bool fail(const char *fmt, const char *text = nullptr);
    void attach(confNode *node);
    std::string expandMacro(const std::string &name) const;
    bool condition(const std::string &rest, const char *what, std::string &cond);
    confNode *condNode(parsedConf *conf, const std::string &cond);

    FILE *fp_;
    // Borrowed from the caller, like fp_: the builder neither copies the path nor closes the file.
    const char *path_;
    int lineNum_ = 0;
    // Line of the directive or text block being handled, used in messages. lineNum_ is how far the
    // file has been read and may already be past it, since a text block reads on until it meets a
    // directive.
    int curLine_ = 0;
    // One line of look-ahead with its number: the directive that ended a text block, handed out
    // again by the next nextLine call.
    std::optional<std::pair<std::string, int>> pending_;
    confNode *root_ = nullptr;
    // The node the next attach() hooks onto. Directives move it to steer where the following text
    // goes.
    confNode *prev_ = nullptr;
    // Holds the #if node of each open conditional, while curStack_ holds the arm now being filled,
    // which is that #if or its latest #elif. Both have the same depth, so #endif pops one entry
    // from each.
    confNodeStack *ifStack_ = nullptr;
    confNodeStack *curStack_ = nullptr;
    std::vector<std::pair<std::string, std::string>> macros_;
};

bool ConfBuilder::nextLine(std::string &line, int &num) {
    if (pending_) {
        line = std::move(pending_->first);
        num = pending_->second;
        pending_.reset();
        return true;
    }
    char *text = getNextLogicalLine(fp_, &lineNum_, 0);
    if (!text) {
        // A null line means either end of file or lack of memory, and only qwzerrno tells them
        // apart. That is why qwz_getconf resets it before parsing: a stale value would turn a
        // normal end into a failure.
        if (qwzerrno == QWZE_MALLOC)
            throw std::bad_alloc();
        return false;
    }
    line = text;
    num = lineNum_;
    return true;
}

// fmt must take the path and the line number, plus one more string exactly when text is given. The
// result is false so that callers can return it directly.
bool ConfBuilder::fail(const char *fmt, const char *text) {
    if (text)
        logMessage(LOG_ERR, fmt, path_, curLine_, text);
    else
        logMessage(LOG_ERR, fmt, path_, curLine_);
    return false;
}

void ConfBuilder::attach(confNode *node) {
    if (!root_)
        root_ = node;
    else
        linkConfNode(prev_, node);
    prev_ = node;
}

// One lookup is enough because #define expands its value before storing it: after "#define A x"
// and "#define B A", B is stored as "x". The first entry for a name wins, so a later #define of
// the same name has no effect. Case matters here, and a name without a macro stands for itself.
std::string ConfBuilder::expandMacro(const std::string &name) const {
    for (const auto &m : macros_) {
        if (m.first == name)
            return m.second;
    }
    return name;
}

// The whole rest of the line is the condition name, inner blanks included; it is replaced by its
// macro value if it has one.
bool ConfBuilder::condition(const std::string &rest, const char *what, std::string &cond) {
    cond = trimmed(rest.c_str());
    if (cond.empty())
        return fail("qwz_getconf: %s(%d): %s.", what);
    cond = expandMacro(cond);
    return true;
}

confNode *ConfBuilder::condNode(parsedConf *conf, const std::string &cond) {
    // Registering the name now lets the caller find it in conds and set its value before any line
    // is read.
    if (!addConfCondition(conf, cond.c_str()))
        throw std::bad_alloc();
    confNode *node = newConfNode();
    if (!node)
        throw std::bad_alloc();
    node->cond = strdup(cond.c_str());
    if (!node->cond) {
        freeConfNode(node);
        throw std::bad_alloc();
    }
    node->beginLineNum = curLine_;
    return node;
}

// Returns false after a logged directive error and throws std::bad_alloc when memory runs out. In
// both cases the partial tree stays with the builder.
bool ConfBuilder::build(parsedConf *conf) {
    ifStack_ = newConfNodeStack();
    curStack_ = newConfNodeStack();
    if (!ifStack_ || !curStack_)
        throw std::bad_alloc();
    auto push = [](confNodeStack *s, confNode *n) {
        if (pushStack(s, n) < 0)
            throw std::bad_alloc();
    };

    std::string line, rest, cond;
    while (nextLine(line, curLine_)) {
        switch (directiveOf(line, rest)) {
            case Directive::Define: {
                char *cursor = const_cast<char *>(rest.c_str());
                const char *name = getNextWord(&cursor);
                if (!name) {
                    logMessage(LOG_ERR, "%s: %s(%d): %s.", "qwz_getconf", path_, curLine_,
                               "Both macro and condition name expected after #define");
                    return false;
                }
                std::string macro(name);
                std::string value = trimmed(cursor);
                if (value.empty())
                    return fail("qwz_getconf: %s(%d): %s",
                                "Both macro and condition name expected after #define.");
                // Expanding here resolves chains, but only through macros defined further up in
                // the file.
                macros_.emplace_back(macro, expandMacro(value));
                break;
            }
            case Directive::If: {
                if (!condition(rest, "Condition name expected after #if.", cond))
                    return false;
                confNode *node = condNode(conf, cond);
                // The node joins the tree before the pushes, so a push that throws leaves it owned
                // by root_ and not leaked.
                attach(node);
                push(ifStack_, node);
                push(curStack_, node);
                break;
            }
            case Directive::Elif: {
                if (ifStack_->top < 0)
                    return fail("qwz_getconf: %s(%d): If-less elif.");
                if (!condition(rest, "Condition name expected after #elif.", cond))
                    return false;
                confNode *cur = curStack_->nodes[curStack_->top];
                // Once #else has been seen the tag is ELSE, so a later #elif is refused.
                if (cur->tag != CONF_NODE_THEN)
                    return fail("qwz_getconf: %s(%d): elif after else.");
                // The new node takes the place of the old arm, keeping one curStack_ entry per
                // open #if however many #elif lines follow.
                popStack(curStack_);
                confNode *node = condNode(conf, cond);
                cur->tag = CONF_NODE_ELSE;
                // An #elif is stored as a condition nested in the else branch of the arm before
                // it. It is linked directly and not by attach(), so prev_ has to be moved by hand
                // for the next node to become its then-branch.
                cur->elseBranch = node;
                prev_ = node;
                push(curStack_, node);
                break;
            }
            case Directive::Else: {
                if (ifStack_->top < 0)
                    return fail("qwz_getconf: %s(%d): If-less else.");
                confNode *cur = curStack_->nodes[curStack_->top];
                if (cur->tag != CONF_NODE_THEN)
                    return fail("qwz_getconf: %s(%d): Duplicate else.");
                cur->tag = CONF_NODE_ELSE;
                // Going back to the condition makes linkConfNode put the next node into
                // elseBranch. With "#if A", "x", "#else", "y", prev_ was x and y would otherwise
                // follow x in the then-branch.
                prev_ = cur;
                break;
            }
            case Directive::Endif: {
                if (ifStack_->top < 0)
                    return fail("qwz_getconf: %s(%d): If-less endif.");
                confNode *node = popStack(ifStack_);
                popStack(curStack_);
                // Closing the node sends what follows to its next pointer. Without this, text
                // after an empty "#if A" and "#endif" would become the then-branch of A.
                node->tag = CONF_NODE_CLOSED;
                prev_ = node;
                break;
            }
            case Directive::None: {
                // A text block runs up to the next directive line.
                std::vector<std::string> lines{line};
                int first = curLine_;
                std::string more;
                int num;
                while (nextLine(more, num)) {
                    // This call overwrites rest, which does no harm: the pending line is parsed
                    // again when the main loop takes it.
                    if (directiveOf(more, rest) != Directive::None) {
                        pending_.emplace(std::move(more), num);
                        break;
                    }
                    lines.push_back(std::move(more));
                }
                confNode *node = newConfNode();
                if (!node)
                    throw std::bad_alloc();
                // Attached before its lines are allocated, so the builder's destructor also frees
                // a block that is only partly filled.
                attach(node);
                node->beginLineNum = first;
                node->lines = static_cast<char **>(std::calloc(lines.size(), sizeof(char *)));
                if (!node->lines)
                    throw std::bad_alloc();
                for (const auto &l : lines) node->lines[node->numLines++] = dupText(l);
                break;
            }
        }
    }
    // An #if is still open at end of file. The message gives the last line read, not that of the
    // last directive or block.
    if (ifStack_->top >= 0) {
        curLine_ = lineNum_;
        return fail("qwz_getconf: %s(%d): %s endif.", "Missing");
    }
    return true;
}

// Cleans one raw line into out; true when it ends in a joining backslash.
bool cleanLine(const char *s, std::string &out) {
    size_t start = out.size();
    for (size_t i = 0; s[i];) {
        // A double-byte character is copied as a pair, so a second byte with the value of a
        // backslash or '#' is not taken for one. The test of the next byte keeps the terminator
        // from being copied.
        if (isMbCharAt(s + i) && s[i + 1]) {
            out.append(s + i, 2);
            i += 2;
            continue;
        }
        char c = s[i];
        // The cut comes before the rest is looked at, so a backslash inside a comment does not
        // join the next line.
        if (c == '#')
            break;
        if (c == '\\') {
            // Returns without trimming, so blanks before a joining backslash survive: "a \"
            // followed by "b" gives "a b".
            if (s[i + 1] == '\0')
                return true;
            if (isWhite(static_cast<unsigned char>(s[i + 1]))) {
                i += 2;
                continue;
            }
        }
        out.push_back(isWhite(static_cast<unsigned char>(c)) ? ' ' : c);
        ++i;
    }
    while (out.size() > start && out.back() == ' ') out.pop_back();
    return false;
}

// Holds the line getNextLineConf returns when clean is set. Each such call overwrites it,
// whichever conf it is for.
std::string cleanedLine;

}  // namespace

// ---- Nodes and stacks ----

confNode *newConfNode() {
    return static_cast<confNode *>(std::calloc(1, sizeof(confNode)));
}

// Accepts null. Each #elif sits in the else branch of the arm before it, so a long #elif chain
// deepens the recursion just as nested #if blocks do.
void freeConfNode(confNode *node) {
    // Successors are freed in a loop; only the nesting of branches recurses.
    while (node) {
        confNode *next = node->next;
        freeConfNode(node->thenBranch);
        freeConfNode(node->elseBranch);
        for (int i = 0; i < node->numLines; ++i) std::free(node->lines[i]);
        std::free(node->lines);
        std::free(node->cond);
        std::free(node->fileName);
        std::free(node);
        node = next;
    }
}

// An open condition takes the node as the first of the branch its tag names, if that branch is
// still empty. In all other cases, a text block or a closed condition included, the node becomes
// the successor.
void linkConfNode(confNode *prev, confNode *node) {
    if (!prev)
        return;
    if (prev->cond && prev->tag != CONF_NODE_CLOSED) {
        if (prev->tag == CONF_NODE_THEN && !prev->thenBranch) {
            prev->thenBranch = node;
            return;
        }
        if (prev->tag == CONF_NODE_ELSE && !prev->elseBranch) {
            prev->elseBranch = node;
            return;
        }
    }
    prev->next = node;
}

confNodeStack *newConfNodeStack() {
    auto *s = static_cast<confNodeStack *>(std::calloc(1, sizeof(confNodeStack)));
    if (!s)
        return nullptr;
    s->nodes = static_cast<confNode **>(std::calloc(STACK_START, sizeof(confNode *)));
    if (!s->nodes) {
        std::free(s);
        return nullptr;
    }
    s->top = -1;
    s->size = STACK_START;
    return s;
}

int pushStack(confNodeStack *stack, confNode *node) {
    if (!stack)
        return -1;
    // With five slots, the sixth push finds top at 4 and doubles the array to ten. If realloc
    // fails, the old array and its entries remain valid.
    if (stack->top + 1 >= stack->size) {
        int size = stack->size > 0 ? stack->size * 2 : STACK_START;
        auto *nodes =
            static_cast<confNode **>(std::realloc(stack->nodes, sizeof(confNode *) * size));
        if (!nodes) {
            logMessage(LOG_ERR, "%s: %s() failed.", "pushStack", "malloc");
            return -1;
        }
        stack->nodes = nodes;
        stack->size = size;
    }
    stack->nodes[++stack->top] = node;
    return 0;
}

confNode *popStack(confNodeStack *stack) {
    if (!stack || stack->top < 0)
        return nullptr;
    return stack->nodes[stack->top--];
}

// Frees the array only; the nodes belong to the tree.
void freeConfNodeStack(confNodeStack *stack) {
    if (!stack)
        return;
    std::free(stack->nodes);
    std::free(stack);
}

// ---- Conditions ----

int isConfConditionTrue(parsedConf *conf, const char *name) {
    if (!conf || !name)
        return 0;
    for (int i = 0; i < conf->numConds; ++i) {
        if (std::strcmp(conf->conds[i], name) == 0)
            return conf->values[i] != 0 ? 1 : 0;
    }
    return 0;
}

// A name already present keeps its value and counts as success, so a condition used in several #if
// lines has one entry.
int addConfCondition(parsedConf *conf, const char *name) {
    if (!conf || !name)
        return 0;
    for (int i = 0; i < conf->numConds; ++i) {
        if (std::strcmp(conf->conds[i], name) == 0)
            return 1;
    }
    size_t n = static_cast<size_t>(conf->numConds) + 1;
    auto *conds = static_cast<char **>(std::realloc(conf->conds, n * sizeof(char *)));
    if (!conds)
        return 0;
    // Stored at once because realloc may have released the old array. numConds rises only after
    // every step has succeeded, so a failure leaves the existing entries consistent.
    conf->conds = conds;
    auto *values = static_cast<int *>(std::realloc(conf->values, n * sizeof(int)));
    if (!values)
        return 0;
    conf->values = values;
    char *copy = strdup(name);
    if (!copy)
        return 0;
    conf->conds[conf->numConds] = copy;
    conf->values[conf->numConds] = 0;
    ++conf->numConds;
    return 1;
}

// ---- Reading a file ----

parsedConf *qwz_getconf(const char *path) {
    qwzerrno = QWZE_NO_ERR;
    if (!path) {
        logMessage(LOG_ERR, "%s: %s.", "qwz_getconf", "Null filename");
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }
    // Zero-filled, so freeParsedConf can release the conf at any stage of the set-up.
    auto *conf = static_cast<parsedConf *>(std::calloc(1, sizeof(parsedConf)));
    if (conf)
        conf->confhandle = static_cast<confLineStore *>(std::calloc(1, sizeof(confLineStore)));
    if (!conf || !conf->confhandle) {
        freeParsedConf(conf);
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "qwz_getconf", "malloc");
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    FILE *fp = std::fopen(path, "r");
    if (!fp) {
        // errno is read before anything else is called, since freeing or logging could change it.
        std::uint32_t winErr = win::winErrorFromErrno(errno);
        freeParsedConf(conf);
        if (winErr == CONF_COND_ERROR_REQ_NOT_ACCEP) {
            qwzerrno = QWZE_NO_NETWORK;
            return nullptr;
        }
        logMessage(LOG_ERR, "%s: %s <%s>.", "qwz_getconf", "Can't open configuration file", path);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }

    bool ok = false;
    confNode *root = nullptr;
    try {
        // The builder lives only inside the try block, so on failure its tree is already freed
        // when the code below or the handler runs.
        ConfBuilder builder(fp, path);
        ok = builder.build(conf);
        if (ok)
            root = builder.release();
    } catch (const std::bad_alloc &) {
        std::fclose(fp);
        freeParsedConf(conf);
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "qwz_getconf", "malloc");
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    std::fclose(fp);
    confLineStore *store = conf->confhandle;
    store->rootNode = root;
    if (ok) {
        store->fileName = strdup(path);
        store->ptrStack = newConfNodeStack();
    }
    if (!ok || !store->fileName || !store->ptrStack) {
        freeParsedConf(conf);
        // After a directive error the builder has already logged the reason, so no memory error is
        // reported here.
        if (ok) {
            logMessage(LOG_ERR, "%s: %s() failed, %m.", "qwz_getconf", "malloc");
            qwzerrno = QWZE_MALLOC;
        }
        return nullptr;
    }
    // This is also the rewind state that getNextConfLineRaw recognises.
    store->curNode = root;
    store->lineCount = 0;
    return conf;
}

void freeParsedConf(parsedConf *conf) {
    if (!conf)
        return;
    if (confLineStore *store = conf->confhandle) {
        freeConfNode(store->rootNode);
        std::free(store->fileName);
        freeConfNodeStack(store->ptrStack);
        std::free(store);
    }
    // numConds bounds the names, so spare array slots from a failed addConfCondition are never
    // read.
    for (int i = 0; i < conf->numConds; ++i) std::free(conf->conds[i]);
    std::free(conf->conds);
    std::free(conf->values);
    std::free(conf);
}

// ---- Reading lines ----

char *getNextConfLineRaw(parsedConf *conf, int *lineNum) {
    if (!conf || !conf->confhandle)
        return nullptr;
    confLineStore *store = conf->confhandle;
    if (!store->ptrStack && !(store->ptrStack = newConfNodeStack())) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    confNodeStack *stack = store->ptrStack;
    // A rewound store starts with no condition under visit.
    if (store->curNode == store->rootNode && store->lineCount == 0) {
        while (confNode *n = popStack(stack)) n->tag = CONF_NODE_CLOSED;
    }
    for (;;) {
        confNode *node = store->curNode;
        if (!node) {
            // The branch is finished, so reading resumes behind its condition. For a true #elif
            // the first pop yields the #elif node, which has no successor, and the next pop yields
            // the #if, whose next goes on. An empty stack is the end, and further calls keep
            // returning null.
            confNode *up = popStack(stack);
            if (!up)
                return nullptr;
            up->tag = CONF_NODE_CLOSED;
            store->curNode = up->next;
            store->lineCount = 0;
            continue;
        }
        if (!node->cond) {
            if (store->lineCount < node->numLines) {
                int i = store->lineCount++;
                // The number is derived from the position in the block: the third line of a block
                // that begins at 10 is reported as 12.
                if (lineNum)
                    *lineNum = node->beginLineNum + i;
                return node->lines[i];
            }
            store->curNode = node->next;
            store->lineCount = 0;
            continue;
        }
        if (pushStack(stack, node) < 0) {
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
        node->tag = CONF_NODE_VISITING;
        // The value is looked up on arrival, so a change made during reading affects only
        // conditions not yet reached. A false condition without an else part gives null here, and
        // the next pass pops it again.
        store->curNode =
            isConfConditionTrue(conf, node->cond) ? node->thenBranch : node->elseBranch;
        store->lineCount = 0;
    }
}

char *getNextLineConf(parsedConf *conf, int *lineNum, int clean) {
    int localNum = 0;
    if (!lineNum)
        lineNum = &localNum;
    char *raw;
    if (!clean) {
        while ((raw = getNextConfLineRaw(conf, lineNum)) != nullptr) {
            if (*raw)
                return raw;
        }
        return nullptr;
    }
    try {
        while ((raw = getNextConfLineRaw(conf, lineNum)) != nullptr) {
            cleanedLine.clear();
            int first = *lineNum;
            bool joins = cleanLine(raw, cleanedLine);
            while (joins) {
                int num;
                // The continuation is the next line of the true branches, so it may come from
                // beyond an #endif or a skipped branch. At the end of input, the text gathered so
                // far is used as it is.
                char *more = getNextConfLineRaw(conf, &num);
                if (!more)
                    break;
                *lineNum = num;
                joins = cleanLine(more, cleanedLine);
            }
            // Lines holding only blanks or a comment come out empty, and the loop moves on.
            if (!cleanedLine.empty()) {
                *lineNum = first;
                return cleanedLine.data();
            }
        }
    } catch (const std::bad_alloc &) {
        // Running out of memory returns null just like the end of input; qwzerrno tells the two
        // apart.
        qwzerrno = QWZE_MALLOC;
    }
    return nullptr;
}

char *getNextLineConfNoCount(parsedConf *conf, int clean) {
    int lineNum = 0;
    return getNextLineConf(conf, &lineNum, clean);
}

int getConfReaderOption() {
    return confReaderOption;
}
