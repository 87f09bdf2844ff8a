// Conditional configuration reader: #define, #if, #elif, #else and #endif.
//
// qwz_getconf reads a file once into a tree whose leaves are blocks of the
// file's lines and whose inner nodes are conditions.  A caller sets the
// values of the conditions it wants true and pulls the lines of the branches
// that hold with getNextLineConf.  Rewind by setting confhandle->curNode to
// confhandle->rootNode and confhandle->lineCount to 0.  One thread at a time.
#pragma once

struct confNode {
    confNode *thenBranch;  // first node under the condition
    confNode *elseBranch;  // first node of the #else part, or the #elif node
    confNode *next;        // the following node at the same level
    char *cond;            // condition name; null for a text block
    int beginLineNum;      // line number of the block's first line
    int numLines;          // lines in the block
    char **lines;          // the block's lines as read
    unsigned char tag;     // one of CONF_NODE_* below
    char *fileName;        // source file used in messages when set
};

// Node states.
enum {
    CONF_NODE_THEN = 0,      // building the then-branch
    CONF_NODE_ELSE = 1,      // building the else-branch
    CONF_NODE_CLOSED = 2,    // closed by #endif
    CONF_NODE_VISITING = 3,  // being visited while reading
};

struct confNodeStack {
    confNode **nodes;
    int top;  // -1 when empty
    int size;
};

struct confLineStore {
    confNode *rootNode;       // null for a file without lines
    char *fileName;           // owned copy of the path
    confNode *curNode;        // read position
    int lineCount;            // line index within the current node
    confNodeStack *ptrStack;  // the conditions being visited
};

struct parsedConf {
    confLineStore *confhandle;
    int numConds;  // distinct condition names
    char **conds;  // in order of first appearance
    int *values;   // one per name; non-zero is true
};

// Reads the file whole.  Null with qwzerrno 80 for a null path or an open
// failure, 107 when the file server refuses connections, 23 when memory runs
// out, and 0 after a directive error (logged).  Free with freeParsedConf.
parsedConf *qwz_getconf(const char *path);
void freeParsedConf(parsedConf *conf);

// The next line of the true branches that is not empty; *lineNum receives
// its line number.  With clean set, white space becomes blanks, '#' cuts the
// line, a final backslash joins the next line, and empty results are skipped.
// The line stays valid until the next call.
char *getNextLineConf(parsedConf *conf, int *lineNum, int clean);
char *getNextLineConfNoCount(parsedConf *conf, int clean);
// The next raw line of the true branches (empty ones included).
char *getNextConfLineRaw(parsedConf *conf, int *lineNum);

// 1 when the name is registered with a non-zero value.
int isConfConditionTrue(parsedConf *conf, const char *name);
// Registers the name with value 0 unless present; 1, or 0 without memory.
int addConfCondition(parsedConf *conf, const char *name);

// Tree nodes: freeConfNode frees both branches and the successors too.
confNode *newConfNode();
void freeConfNode(confNode *node);
void linkConfNode(confNode *prev, confNode *node);

confNodeStack *newConfNodeStack();
// 0, or -1 (logged) when a full stack cannot grow.
int pushStack(confNodeStack *stack, confNode *node);
// The top entry, or null when empty.
confNode *popStack(confNodeStack *stack);
void freeConfNodeStack(confNodeStack *stack);

// The reader option written by setConfReaderOption; 0 until set.
extern int confReaderOption;
int getConfReaderOption();
