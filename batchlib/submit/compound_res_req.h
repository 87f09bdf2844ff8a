// Checks of compound (n*{...} + {...}) and alternative ({...} || {...}@d)
// resource requirements: each simple piece goes through the simple check,
// raising the memory and swap maxima.  The text is edited during a check and
// restored before the call returns.  Not reentrant.
#pragma once

// Kinds passed to genRTreeNode_r (not used by the check).
constexpr int RTREE_KIND_DEFAULT = 0;
constexpr int RTREE_KIND_GLOBAL_SAME = 1;
constexpr int RTREE_KIND_COUNTED = 2;
constexpr int RTREE_KIND_UNCOUNTED = 3;

// 0 or -1.
int checkCompoundResReq_r(char *text, float *maxVal, int options);
int checkAlternativeResReq_r(char *text, float *maxVal, int options);

// Runs the simple check on one piece; kind, counts and delay are not used.
int genRTreeNode_r(const char *text, float *maxVal, int options, int kind, int count1, int count2,
                   int delay);

// Takes a global same section out of a compound text (blanking it and the
// wrapping braces); *same gets a new copy of it, or null.  0 or -1.
int extractGlobalSame_r(char *text, char **same);
// The same for a same section inside one alternative.
int extractGlobalSame4Alt_r(char *text, char **same);

// The next term count*{simple} or {simple} at pos: *count (-1 uncounted),
// *term (in a module-level buffer), *next after its "}".  0, -1 or -5.
int getNextResTerm_r(char *pos, int *count, char **term, char **next);

// The next alternative {body}[@delay] at pos: *count and *delay (-1 when
// absent), *body (module-level buffer), *next.  0, -1 or -5.
int getNextAlternativeResTerm_r(char *pos, int *count, int *delay, char **body, char **next);

// 1 when text is one same[...] section with content, else 0.
int isGlobalSameSection_r(const char *text);

// 1 when pos is the end of the text or a "||" that ends an alternative.
int isAlternativeTermEnd_r(const char *start, const char *pos);

// Steps *text past leading white space (overwritten) and cuts trailing
// white space.  0, or -1 when nothing remains.
int trimTextCursor_r(char **text);
