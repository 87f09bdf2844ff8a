// Logical-line readers, #include filtering and word cursors for configuration texts.
#include "baselib/conf/conf_line.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "baselib/runtime/log.h"
#include "winlib/qwz_errno.h"

namespace {

constexpr size_t LINE_BUF_SIZE = 4352;
constexpr size_t LINE_BUF_STEP = 512;
constexpr size_t WORD_BUF_SIZE = 4096;
constexpr size_t LIST_WORD_SIZE = 4608;
constexpr size_t QUOTED_WORD_SIZE = 2048;
constexpr size_t SEP_WORD_SIZE = 40960;
// Also the size a doubling TextBuf starts from when it has no storage yet.
constexpr size_t GROUP_BUF_SIZE = 512;
constexpr size_t EVENT_BLOCK_SIZE = 32768;
constexpr int DEFAULT_STREAM_BUF = 32768;
// Counts the terminating NUL, so the longest accepted path has 4095 characters.
constexpr size_t INCLUDE_PATH_MAX = 4096;

// A fixed list of six characters, so the answer does not change with the locale as isspace() can.
bool confLineIsWhite(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A malloc'd text that grows by a fixed step, or doubles when the step is 0.
struct TextBuf {
    // There is no destructor: the memory stays allocated until renew() replaces it.
    // readStreamLine() depends on this, because it hands the pointer back to the stream after its
    // local TextBuf goes out of scope.
    char *data = nullptr;
    size_t size = 0;
    size_t len = 0;
    size_t step = LINE_BUF_STEP;

    // Drops the old text and makes a fresh buffer of the initial size.
    bool renew(size_t initial, size_t growStep) {
        // The old block goes before the new one is requested, so pointers to the old text are
        // invalid after this call whether it succeeds or not. On failure data is null and size and
        // len are 0.
        std::free(data);
        data = static_cast<char *>(std::malloc(initial));
        size = data ? initial : 0;
        len = 0;
        step = growStep;
        if (data)
            data[0] = '\0';
        return data != nullptr;
    }
    // Makes room for 'more' characters plus the terminating NUL, which is why the test is a strict
    // "less than". With size 4352, len 4351 and more 1, 4352 < 4352 is false and a step of 512
    // grows the buffer to 4864.
    bool reserve(size_t more) {
        if (len + more < size)
            return true;
        size_t want = size;
        while (len + more >= want) want = step ? want + step : (want ? want * 2 : GROUP_BUF_SIZE);
        // The result goes into a separate pointer so that a failed realloc leaves data, size and
        // the text read so far usable.
        char *p = static_cast<char *>(std::realloc(data, want));
        if (!p)
            return false;
        data = p;
        size = want;
        return true;
    }
    bool push(char c) {
        if (!reserve(1))
            return false;
        data[len++] = c;
        data[len] = '\0';
        return true;
    }
    // The source must not lie inside this same buffer, since reserve() may move the block before
    // the copy is made.
    bool append(const char *s, size_t n) {
        if (!reserve(n))
            return false;
        std::memcpy(data + len, s, n);
        len += n;
        data[len] = '\0';
        return true;
    }
    // Only shortens; an n at or beyond the current length changes nothing.
    void cut(size_t n) {
        if (n < len) {
            len = n;
            data[len] = '\0';
        }
    }
};

// The shared rule set of every logical-line reader.  next() yields a byte
// (0..255) or a negative value at the end of input; the end value is kept in
// *endCode.  Returns the cooked line, or null at end of input.
template <class Next>
char *readLineCore(Next &&next, int *lineNum, int strip, TextBuf &cooked, TextBuf *raw,
                   int *endCode) {
    // Stands in for a null lineNum, so the counting below needs no further null tests.
    int localCount = 0;
    if (!lineNum)
        lineNum = &localCount;
    qwzerrno = QWZE_NO_ERR;
    *endCode = 0;
    // A buffer that is already large enough is reused, so the line returned by the previous call
    // is overwritten here. Callers must copy a line they want to keep beyond the next read.
    if (!cooked.data || cooked.size < LINE_BUF_SIZE) {
        if (!cooked.renew(LINE_BUF_SIZE, LINE_BUF_STEP)) {
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
    }
    cooked.len = 0;
    cooked.data[0] = '\0';
    if (raw) {
        // The raw buffer, in contrast, is freed and allocated anew on each call that asks for it.
        if (!raw->renew(LINE_BUF_SIZE, LINE_BUF_STEP)) {
            qwzerrno = QWZE_MALLOC;
            return nullptr;
        }
    }
    // Stores one character; false when a buffer cannot grow, and the line
    // read so far is then the result.
    auto store = [&](int cookedCh, int rawCh) {
        if (!cooked.push(static_cast<char>(cookedCh)))
            return false;
        // The cooked and raw texts grow by one character together, so their positions match until
        // trailing blanks are trimmed from the cooked text alone.
        return !raw || raw->push(static_cast<char>(rawCh));
    };
    // Testing for ' ' alone is enough because other white space has been turned into ' ' before it
    // was stored.
    auto trimmed = [&]() {
        while (cooked.len > 0 && cooked.data[cooked.len - 1] == ' ') cooked.cut(cooked.len - 1);
        return cooked.data;
    };

    bool anyRead = false;
    bool inQuotes = false;
    int c;
    for (;;) {
        c = next();
        if (c < 0)
            break;
        anyRead = true;
        if (c == '\n') {
            // The newline is counted but not stored. endCode stays 0 on this path, which tells the
            // caller that the line did not end at the end of input.
            ++*lineNum;
            return trimmed();
        }
        if (strip) {
            if (c == '"') {
                // The quote itself is still stored by the common code below. The flag lives for
                // the whole logical line, so quotes stay open across a joined line break and a '#'
                // after it is still text.
                inQuotes = !inQuotes;
            } else if (c == '#' && !inQuotes) {
                // The comment is consumed up to and including its newline, so the next call starts
                // on a fresh line. Neither buffer receives any of it.
                while ((c = next()) >= 0 && c != '\n') {
                }
                if (c == '\n') {
                    ++*lineNum;
                    return trimmed();
                }
                break;
            } else if (c == '\\') {
                // A backslash is decided together with the byte after it, which is taken here and
                // so never reaches the quote and comment tests above.
                int d = next();
                if (d < 0) {
                    c = d;
                    break;
                }
                bool ok;
                if (d == '\n') {
                    // A backslash before a newline joins two physical lines with one blank. The
                    // line is still counted, so with 'a\' followed by 'b' the result is 'a b' and
                    // the counter rises by 2 once b's own newline is read.
                    ++*lineNum;
                    ok = store(' ', ' ');
                } else if (confLineIsWhite(d)) {
                    ok = store(' ', ' ');
                } else {
                    // Both characters are kept. An escaped quote therefore does not toggle
                    // inQuotes, and an escaped '#' does not start a comment.
                    ok = store('\\', '\\') && store(d, d);
                }
                if (!ok)
                    return trimmed();
                continue;
            }
        }
        // The cooked text gets a plain blank for any white space, while the raw text keeps the
        // byte as read.
        if (!store(confLineIsWhite(c) ? ' ' : c, c))
            return trimmed();
    }

    // End of input.
    *endCode = c;
    // Nothing at all was read, so this is the plain end of input and not an unfinished last line.
    if (!anyRead)
        return nullptr;
    long last = static_cast<long>(cooked.len) - 1;
    while (last >= 0 && cooked.data[last] == ' ') --last;
    // A final line without a newline is dropped when it is blanks only, or
    // one character followed by blanks.
    if (cooked.len == 1 || last > 0) {
        ++*lineNum;
        return trimmed();
    }
    return nullptr;
}

// Each group of readers below returns pointers into its own buffer here, so a line from a file
// reader survives a call to a string reader, but not the next call to a reader of the same group.
// The buffers are shared by all callers without locking.
TextBuf logicalCooked, logicalRaw;
TextBuf eventCooked;
TextBuf strCooked;
TextBuf joinBuf;
TextBuf sepAllocBuf;
TextBuf groupBuf;
TextBuf enclosedBuf;

// Block buffer of readEventLine, shared by all files.
unsigned char eventBlock[EVENT_BLOCK_SIZE];
size_t eventPos = 0, eventFill = 0;
FILE *eventFile = nullptr;
// Descriptor position just after the last block was read. readEventLine() compares it with the
// current position to notice that a caller has moved the descriptor.
off_t eventOffset = -1;

int fileGetc(FILE *fp) {
    int c = std::getc(fp);
    return c == EOF ? -1 : c;
}

}  // namespace

// ---- Logical-line readers ----

char *readLogicalLine(FILE *fp, int *lineNum, int strip, char **rawLine, int wantRaw) {
    // The returned line and *rawLine point into shared buffers and must not be freed. Null means
    // end of input, unless qwzerrno is QWZE_MALLOC.
    if (!fp) {
        qwzerrno = QWZE_NO_ERR;
        return nullptr;
    }
    bool raw = wantRaw && rawLine;
    int end;
    char *line = readLineCore([fp] { return fileGetc(fp); }, lineNum, strip, logicalCooked,
                              raw ? &logicalRaw : nullptr, &end);
    if (raw)
        *rawLine = line ? logicalRaw.data : nullptr;
    return line;
}

char *getNextLogicalLine(FILE *fp, int *lineNum, int strip) {
    return readLogicalLine(fp, lineNum, strip, nullptr, 0);
}

char *getNextNonBlankLine(FILE *fp, int *lineNum, int strip) {
    char *line;
    while ((line = getNextLogicalLine(fp, lineNum, strip)) != nullptr) {
        // Testing for ' ' alone finds blank lines, because the core has already turned tabs,
        // carriage returns and the like into ' '.
        if (line[std::strspn(line, " ")] != '\0')
            return line;
    }
    return nullptr;
}

char *getNextLine_(FILE *fp, int strip) {
    // The counter starts at 0 in each call and is thrown away, so a caller that needs line numbers
    // must use getNextNonBlankLine().
    int lineNum = 0;
    return getNextNonBlankLine(fp, &lineNum, strip);
}

int readEventChar(FILE *fp) {
    if (!fp)
        return -1;
    if (fp != eventFile) {
        eventFile = fp;
        eventPos = eventFill = 0;
    }
    if (eventPos >= eventFill) {
        // Reads from the descriptor directly, past the buffer of stdio. Bytes that getc() has
        // already buffered for this FILE are not seen here, so the two kinds of reader should not
        // be mixed on one file.
        ssize_t n = ::read(fileno(fp), eventBlock, sizeof eventBlock);
        eventPos = eventFill = 0;
        // End of file and a read error both give -1. Nothing is remembered about it, so a later
        // call reads again and can pick up bytes appended to the file in the meantime.
        if (n <= 0)
            return -1;
        eventFill = static_cast<size_t>(n);
        // Taken after the read, so it marks the end of the block and not the place of the next
        // byte to hand out. It must be updated with each refill, or readEventLine() would discard
        // good bytes.
        eventOffset = ::lseek(fileno(fp), 0, SEEK_CUR);
    }
    return eventBlock[eventPos++];
}

char *readEventLine(FILE *fp, int *lineNum, int strip) {
    if (!fp) {
        qwzerrno = QWZE_NO_ERR;
        return nullptr;
    }
    // Bytes kept from another file, or from before the caller moved the
    // descriptor, must not be handed out.
    if (fp != eventFile || ::lseek(fileno(fp), 0, SEEK_CUR) != eventOffset) {
        eventFile = fp;
        eventPos = eventFill = 0;
        eventOffset = -1;
    }
    int end;
    return readLineCore([fp] { return readEventChar(fp); }, lineNum, strip, eventCooked, nullptr,
                        &end);
}

// Reads lines from a text in memory and moves *cursor past each one. For "a=1\nb=2" the calls give
// "a=1", then "b=2", then null. The text must not be an earlier result of this function, because
// that buffer is overwritten.
char *getNextLineStr(char **cursor, int *lineNum, int strip) {
    qwzerrno = QWZE_NO_ERR;
    if (!cursor || !*cursor)
        return nullptr;
    auto next = [cursor]() -> int {
        unsigned char c = static_cast<unsigned char>(**cursor);
        // The end marker is not stepped over, so further calls keep returning null. A byte 0xFF
        // ends the text just as the NUL does.
        if (c == '\0' || c == 0xFF)
            return -1;
        ++*cursor;
        return c;
    };
    int end;
    return readLineCore(next, lineNum, strip, strCooked, nullptr, &end);
}

char *getNextNonBlankLineStr(char **cursor, int *lineNum, int strip) {
    char *line;
    while ((line = getNextLineStr(cursor, lineNum, strip)) != nullptr) {
        if (line[std::strspn(line, " ")] != '\0')
            return line;
    }
    return nullptr;
}

char *readStreamLine(bufStream *bs, int *lineNum, int strip, int *eof) {
    if (eof)
        *eof = 0;
    qwzerrno = QWZE_NO_ERR;
    if (!bs)
        return nullptr;
    // The stream keeps its own line buffer between calls.
    TextBuf line;
    // The stream's buffer is lent to a TextBuf for the call. A new stream has none yet, and size 0
    // makes the core allocate it.
    line.data = bs->lineBuf;
    line.size = bs->lineBuf ? static_cast<size_t>(bs->lineBufSize) : 0;
    int end;
    char *result =
        readLineCore([bs] { return streamGetc(bs); }, lineNum, strip, line, nullptr, &end);
    // The core may have moved, enlarged or lost the buffer, so pointer and size must both go back
    // whatever the result. Otherwise the stream would keep a pointer to freed memory.
    bs->lineBuf = line.data;
    bs->lineBufSize = static_cast<int>(line.size);
    // Only -1 is the real end of the file. A stop at the stream's byte limit is -2 and leaves *eof
    // at 0. An unfinished last line can be returned together with *eof set to 1.
    if (eof && end == -1)
        *eof = 1;
    return result;
}

char *joinContinuationLines(const char *line, FILE *fp, int *lineNum) {
    if (!line)
        return nullptr;
    // The line may be a reader's buffer (this one's included): copy it first.
    std::unique_ptr<char, decltype(&std::free)> copy(strdup(line), &std::free);
    size_t n = copy ? std::strlen(copy.get()) : 0;
    if (!copy || !joinBuf.renew(WORD_BUF_SIZE > n ? WORD_BUF_SIZE : n + 1, 0) ||
        !joinBuf.append(copy.get(), n)) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    // Each round replaces the trailing backslash with one blank and adds the next non-blank line,
    // which may itself end in a backslash. 'a\' followed by 'b' gives 'a b'.
    while (hasContinuation(joinBuf.data)) {
        size_t at = joinBuf.len - 1;
        // The backslash is the last character, or the one before a final carriage return; in the
        // second case the cut removes both.
        if (joinBuf.data[at] == '\r')
            --at;
        joinBuf.cut(at);
        if (!joinBuf.push(' '))
            break;
        char *next = fp ? getNextNonBlankLine(fp, lineNum, 0) : nullptr;
        // With no file or no further line the text is returned as it stands, with the blank in
        // place of the backslash.
        if (!next)
            break;
        if (!joinBuf.append(next, std::strlen(next)))
            break;
    }
    return joinBuf.data;
}

// Returns the next line with content, without leading blanks, as a pointer into the join buffer;
// it must not be freed and lasts until the next join. Lines are read with strip 0 because
// stripping would remove "#include" lines as comments before they could be reported.
char *getNextLineFilterInclude(FILE *fp, int *lineNum, const char *fileName, int included,
                               int *warning) {
    char *line;
    while ((line = getNextNonBlankLine(fp, lineNum, 0)) != nullptr) {
        // Joining comes before the '#' test, so a comment line that ends in a backslash takes the
        // next non-blank line with it.
        line = joinContinuationLines(line, fp, lineNum);
        if (!line)
            return nullptr;
        line += std::strspn(line, " \t\n\v\f\r");
        if (*line == '\0')
            continue;
        if (*line != '#') {
            // The cut is made at the first '#' even inside quotes, unlike in the stripping
            // readers. Blanks before it stay: "key val # note" becomes "key val ".
            char *hash = std::strchr(line, '#');
            if (hash)
                *hash = '\0';
            return line;
        }
        char *cursor = line;
        char *word = getNextWord(&cursor);
        if (word && strcasecmp(word, "#include") == 0) {
            // The value of 'included' only chooses the message; the line is skipped in both cases.
            if (included == 1)
                logMessage(LOG_ERR,
                           "%s: %s around line %d: Cannot use #include syntax in a file that is "
                           "already included in configuration. #include line ignored.",
                           "getNextLineFilterInclude()", fileName, lineNum ? *lineNum : 0);
            else
                logMessage(LOG_ERR,
                           "%s: %s around line %d: All configuration #include lines must come "
                           "before any sections in the configuration file. #include line ignored.",
                           "getNextLineFilterInclude()", fileName, lineNum ? *lineNum : 0);
            // Set but never cleared here, so the caller must start it at 0. One call can pass
            // several ignored lines.
            if (warning)
                *warning = 1;
        }
        // Any other line starting with '#' is a comment.
    }
    return nullptr;
}

// ---- Word readers ----

char *getNextWordBuf(char **cursor, char *buf, int size) {
    // A size below 2 would leave no room for a character and the NUL.
    if (!cursor || !*cursor || !buf || size < 2)
        return nullptr;
    const char *p = *cursor;
    while (confLineIsWhite(static_cast<unsigned char>(*p))) ++p;
    if (*p == '\0') {
        *cursor = const_cast<char *>(p);
        return nullptr;
    }
    // At most size - 1 characters are taken, and the rest of a longer word is left for the next
    // call: with size 4, "abcdef" gives "abc" and then "def".
    int n = 0;
    while (*p && !confLineIsWhite(static_cast<unsigned char>(*p)) && n < size - 1) buf[n++] = *p++;
    buf[n] = '\0';
    *cursor = const_cast<char *>(p);
    return buf;
}

char *getNextWord(char **cursor) {
    static char word[WORD_BUF_SIZE];
    return getNextWordBuf(cursor, word, sizeof word);
}

// Returns the next word with the blanks in front of it, so "  ab c" gives "  ab" and leaves " c".
// If only blanks are left it returns null and does not move the cursor.
char *getNextWordKeepBlanks(char **cursor) {
    static char word[WORD_BUF_SIZE];
    if (!cursor || !*cursor)
        return nullptr;
    const char *p = *cursor;
    const char *start = p + std::strspn(p, " \t\n\v\f\r");
    if (*start == '\0')
        return nullptr;
    size_t n = 0;
    while (n < sizeof word - 1 && *p &&
           (p < start || !confLineIsWhite(static_cast<unsigned char>(*p))))
        word[n++] = *p++;
    word[n] = '\0';
    *cursor = const_cast<char *>(p);
    return word;
}

char *getNextListWord(char **cursor) {
    static char word[LIST_WORD_SIZE];
    if (!cursor || !*cursor)
        return nullptr;
    const char *p = *cursor;
    while (confLineIsWhite(static_cast<unsigned char>(*p))) ++p;
    *cursor = const_cast<char *>(p);
    size_t n = 0;
    while (*p && !confLineIsWhite(static_cast<unsigned char>(*p)) && *p != ',' && *p != '[' &&
           *p != ']' && n < sizeof word - 1)
        word[n++] = *p++;
    // Null means either end of text or that the cursor stands on ',', '[' or ']'. These are never
    // skipped here: for "a1,b" the second call returns null until the caller steps over the comma,
    // for instance with nextCursorChar().
    if (n == 0)
        return nullptr;
    word[n] = '\0';
    *cursor = const_cast<char *>(p);
    return word;
}

// Reads one word in which blanks inside brackets do not end the word and are left out: "n[1, 2] x"
// gives "n[1,2]". In "n[1, 2" no ']' follows, so the blank ends the word and the result is "n[1,".
char *getNextWordBracketBuf(char **cursor, char *buf, int size) {
    if (!cursor || !*cursor || !buf || size < 2)
        return nullptr;
    const char *p = *cursor;
    while (confLineIsWhite(static_cast<unsigned char>(*p))) ++p;
    *cursor = const_cast<char *>(p);
    if (*p == '\0')
        return nullptr;
    int n = 0;
    bool inBracket = false;
    while (*p && n < size - 1) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (inBracket) {
            if (c == ']')
                inBracket = false;
            else if (confLineIsWhite(c)) {
                ++p;
                continue;
            }
        } else {
            if (confLineIsWhite(c))
                break;
            // Blanks are dropped only up to a ']' that closes the bracket.
            if (c == '[' && std::strchr(p + 1, ']'))
                inBracket = true;
        }
        buf[n++] = *p++;
    }
    buf[n] = '\0';
    *cursor = const_cast<char *>(p);
    return buf;
}

char *getNextWordBracket(char **cursor) {
    static char word[WORD_BUF_SIZE];
    return getNextWordBracketBuf(cursor, word, sizeof word);
}

// Runs of separators count as one, so ",,a,,b" with "," gives "a" and "b" and no empty words.
// Blanks belong to the word unless sep contains them; a null sep makes the rest of the text one
// word, up to the buffer size.
char *getNextWordSep(char **cursor, const char *sep) {
    static char word[SEP_WORD_SIZE];
    if (!cursor || !*cursor)
        return nullptr;
    const char *p = *cursor;
    while (*p && charInSet(static_cast<unsigned char>(*p), sep)) ++p;
    *cursor = const_cast<char *>(p);
    if (*p == '\0')
        return nullptr;
    size_t n = 0;
    while (*p && !charInSet(static_cast<unsigned char>(*p), sep) && n < sizeof word - 1)
        word[n++] = *p++;
    word[n] = '\0';
    *cursor = const_cast<char *>(p);
    return word;
}

// Splits like getNextWordSep() but without a length limit. The result belongs to this function and
// must not be freed, and the next call releases it. For that reason the text being read must not
// itself be an earlier result.
char *getNextWordSepAlloc(char **cursor, const char *sep) {
    qwzerrno = QWZE_NO_ERR;
    if (!cursor || !*cursor)
        return nullptr;
    const char *p = *cursor;
    while (*p && charInSet(static_cast<unsigned char>(*p), sep)) ++p;
    *cursor = const_cast<char *>(p);
    if (*p == '\0')
        return nullptr;
    const char *start = p;
    while (*p && !charInSet(static_cast<unsigned char>(*p), sep)) ++p;
    if (!sepAllocBuf.renew(LIST_WORD_SIZE, LINE_BUF_STEP) ||
        !sepAllocBuf.append(start, static_cast<size_t>(p - start))) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    *cursor = const_cast<char *>(p);
    return sepAllocBuf.data;
}

char *getNextQuotedWord(char **cursor, const char *quotes) {
    static char word[QUOTED_WORD_SIZE];
    if (!cursor || !*cursor)
        return nullptr;
    // A null result with this code left in place means the end of the text; a malformed quoted
    // text sets QWZE_BAD_STRING instead.
    qwzerrno = QWZE_NO_ERR;
    if (!quotes)
        quotes = "";
    const char *p = *cursor;
    while (*p == ' ') ++p;
    size_t n = 0;
    if (*p && charInSet(static_cast<unsigned char>(*p), quotes)) {
        const char *rest = p + 1;
        const char *end = nullptr;
        for (const char *q = quotes; *q && !end; ++q) end = std::strchr(rest, *q);
        // On a missing closing quote or an empty quoted text the cursor stays on the opening
        // quote, so the caller has to move on itself.
        if (!end || end == rest) {
            *cursor = const_cast<char *>(p);
            qwzerrno = QWZE_BAD_STRING;
            return nullptr;
        }
        // A quoted text longer than the buffer is cut.
        size_t len = static_cast<size_t>(end - rest);
        n = len < sizeof word - 1 ? len : sizeof word - 1;
        // A cut text still moves the cursor past the closing quote, so its tail is lost. An
        // unquoted word that is too long continues in the next call instead.
        std::memcpy(word, rest, n);
        word[n] = '\0';
        *cursor = const_cast<char *>(end + 1);
        // A quoted text of blanks only is refused as well, but here the cursor is already past it.
        if (std::strspn(word, " ") == n) {
            qwzerrno = QWZE_BAD_STRING;
            return nullptr;
        }
        return word;
    }
    // A quote character also ends an unquoted word: with a double quote in the set, ab"cd" is read
    // as ab and then cd.
    while (*p && *p != ' ' && !charInSet(static_cast<unsigned char>(*p), quotes) &&
           n < sizeof word - 1)
        word[n++] = *p++;
    word[n] = '\0';
    *cursor = const_cast<char *>(p);
    return n ? word : nullptr;
}

namespace {

// Plain and Nested join the words of a group with single blanks, and Nested also counts inner
// groups. KeepSpacing keeps the blanks found between the words.
enum class GroupMode { Plain, Nested, KeepSpacing };

// Shared body of the three group readers.
char *readGroup(char **cursor, int open, int close, GroupMode mode) {
    // A null result with no error means there was no word to read; an unclosed or badly closed
    // group sets QWZE_CONF_SYNTAX.
    qwzerrno = QWZE_NO_ERR;
    if (!cursor || !*cursor)
        return nullptr;
    // The work buffer is longer than all the text that is left, so nextPlain() never cuts a word.
    // KeepSpacing uses the word readers with their fixed static buffers instead.
    size_t workSize = std::strlen(*cursor) + 512;
    std::unique_ptr<char, decltype(&std::free)> work(static_cast<char *>(std::malloc(workSize)),
                                                     &std::free);
    if (!work) {
        qwzerrno = QWZE_NO_MEM;
        return nullptr;
    }
    auto nextPlain = [&]() {
        return getNextWordBuf(cursor, work.get(), static_cast<int>(workSize));
    };
    auto fail = [](int err) -> char * {
        qwzerrno = err;
        return nullptr;
    };

    char *word = mode == GroupMode::KeepSpacing ? getNextWord(cursor) : nextPlain();
    if (!word)
        return nullptr;
    size_t wordLen = std::strlen(word);
    // This frees the previous group while the cursor is still to be read from. To parse a group
    // found inside another one, the caller must first copy the outer result.
    if (!groupBuf.renew(wordLen >= GROUP_BUF_SIZE ? 2 * wordLen : GROUP_BUF_SIZE, 0))
        return fail(QWZE_MALLOC);
    // Text that does not start with the opening character is no group: the single word is returned
    // unchanged.
    if (static_cast<unsigned char>(word[0]) != open) {
        if (!groupBuf.append(word, wordLen))
            return fail(QWZE_MALLOC);
        return groupBuf.data;
    }
    const char *body = word + 1;
    // The opening character stood alone, as in "( a b )", so the body starts with the next word.
    // For "( )" that word is the closing character, and the result is an empty string.
    if (wordLen == 1) {
        body = mode == GroupMode::KeepSpacing ? getNextWord(cursor) : nextPlain();
        if (!body)
            return fail(QWZE_CONF_SYNTAX);
    }
    if (!groupBuf.append(body, std::strlen(body)))
        return fail(QWZE_MALLOC);

    int depth = 1;
    // Looks for the end of the group in the text from 'from' on: 1 ended,
    // 0 not yet, -1 a closing character with text after it.
    auto scan = [&](size_t from, bool firstWord) {
        char *text = groupBuf.data;
        if (mode == GroupMode::Nested) {
            for (size_t i = from; i < groupBuf.len; ++i) {
                unsigned char c = static_cast<unsigned char>(text[i]);
                if (c == close) {
                    // For "(a (b c) d)" the depth goes 1, 2 at "(b", 1 at "c)" and 0 at "d)",
                    // which gives "a (b c) d". An inner closing character stays in the text.
                    if (--depth == 0) {
                        if (i + 1 != groupBuf.len)
                            return -1;
                        groupBuf.cut(i);
                        return 1;
                    }
                } else if (c == open) {
                    ++depth;
                }
            }
            return 0;
        }
        char *seg = text + from;
        // The first word is searched for its first closing character, later words for their last.
        // A later word such as "b)c)" therefore ends the group and keeps "b)c".
        char *at = firstWord ? std::strchr(seg, close) : std::strrchr(seg, close);
        if (!at)
            return 0;
        if (mode == GroupMode::KeepSpacing && firstWord) {
            groupBuf.cut(static_cast<size_t>(at - text));
            return 1;
        }
        if (at[1] != '\0')
            return -1;
        groupBuf.cut(static_cast<size_t>(at - text));
        return 1;
    };

    int r = scan(0, true);
    for (;;) {
        if (r > 0)
            return groupBuf.data;
        if (r < 0)
            return fail(QWZE_CONF_SYNTAX);
        char *next = mode == GroupMode::KeepSpacing ? getNextWordKeepBlanks(cursor) : nextPlain();
        if (!next)
            return fail(QWZE_CONF_SYNTAX);
        // KeepSpacing words carry leading blanks, so they are skipped before looking for a lone
        // closing character. That character and the blanks before it do not get into the result.
        const char *core = next + std::strspn(next, " \t\n\v\f\r");
        if (static_cast<unsigned char>(core[0]) == close && core[1] == '\0' &&
            (mode != GroupMode::Nested || depth == 1))
            return groupBuf.data;
        // Remembered before appending, so that scan() sees only the new text. Scanning older text
        // again would count its brackets twice in Nested mode.
        size_t from = groupBuf.len;
        bool ok = mode == GroupMode::KeepSpacing
                      ? groupBuf.append(next, std::strlen(next))
                      : groupBuf.push(' ') && groupBuf.append(next, std::strlen(next));
        if (!ok)
            return fail(QWZE_MALLOC);
        r = scan(from, false);
    }
}

}  // namespace

char *getNextWordGroup(char **cursor, int open, int close) {
    return readGroup(cursor, open, close, GroupMode::Plain);
}

char *getNextNestedGroup(char **cursor, int open, int close) {
    return readGroup(cursor, open, close, GroupMode::Nested);
}

char *getNextGroupKeepSpacing(char **cursor, int open, int close) {
    return readGroup(cursor, open, close, GroupMode::KeepSpacing);
}

// Takes the text up to the first closing character, with no nesting, and removes all white space
// from it: "( a b ) c" gives "ab" and leaves " c". Without the opening character it returns an
// ordinary word.
char *getNextEnclosedWord(char **cursor, int open, int close) {
    qwzerrno = QWZE_NO_ERR;
    if (!cursor || !*cursor)
        return nullptr;
    const char *p = *cursor;
    while (confLineIsWhite(static_cast<unsigned char>(*p))) ++p;
    *cursor = const_cast<char *>(p);
    if (*p == '\0')
        return nullptr;
    if (!enclosedBuf.renew(GROUP_BUF_SIZE, LINE_BUF_STEP)) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    if (static_cast<unsigned char>(*p) == open) {
        const char *end = std::strchr(p + 1, close);
        // The cursor is left on the opening character in this case.
        if (!end) {
            qwzerrno = QWZE_CONF_SYNTAX;
            return nullptr;
        }
        for (const char *q = p + 1; q < end; ++q) {
            if (!confLineIsWhite(static_cast<unsigned char>(*q)) && !enclosedBuf.push(*q)) {
                qwzerrno = QWZE_MALLOC;
                return nullptr;
            }
        }
        *cursor = const_cast<char *>(end + 1);
        return enclosedBuf.data;
    }
    const char *start = p;
    while (*p && !confLineIsWhite(static_cast<unsigned char>(*p))) ++p;
    if (!enclosedBuf.append(start, static_cast<size_t>(p - start))) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    *cursor = const_cast<char *>(p);
    return enclosedBuf.data;
}

int nextCursorChar(char **cursor) {
    if (!cursor || !*cursor || **cursor == '\0')
        return -1;
    // The cast keeps bytes above 127 positive, so they cannot be mistaken for the -1 that marks
    // the end.
    return static_cast<unsigned char>(*(*cursor)++);
}

// ---- Quoted strings ----

int readQuotedStr(const char *text, char *out) {
    if (!text || !out)
        return -1;
    const char *p = std::strchr(text, '"');
    if (!p)
        return -1;
    ++p;
    size_t n = 0;
    for (;;) {
        // Without a closing quote, out holds the rest of the text, although the result is -1.
        if (*p == '\0') {
            out[n] = '\0';
            return -1;
        }
        if (*p == '"') {
            // Two quotes in a row stand for one quote in the string; a single one ends it.
            if (p[1] != '"')
                break;
            ++p;
        }
        out[n++] = *p++;
    }
    out[n] = '\0';
    return static_cast<int>(p - text) + 1;
}

// Writes the form that readQuotedStr() reads back: a blank, then the text in quotes with inner
// quotes doubled. Strings written one after another can be read in turn by advancing by the
// returned count.
int writeQuotedStr(FILE *fp, const char *text) {
    if (!fp || !text)
        return -1;
    if (std::fputs(" \"", fp) == EOF)
        return -1;
    for (const char *p = text; *p; ++p) {
        if (*p == '"' && std::fputc('"', fp) == EOF)
            return -1;
        if (std::fputc(*p, fp) == EOF)
            return -1;
    }
    return std::fputc('"', fp) == EOF ? -1 : 0;
}

// ---- #include lines ----

int getIncludeFileName(const char *text, char *path, const char *fileName, int lineNum) {
    const char *fn = "getIncludeFileName()";
    const char *p = text ? text : "";
    p += std::strspn(p, " \t\n\v\f\r");
    if (*p == '\0') {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: There is nothing after #include. Specify a valid "
                   "absolute file path enclosed by double quotes. #include line ignored.",
                   fn, fileName, lineNum);
        return 0;
    }
    auto notEnclosed = [&]() {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: File path must be enclosed by double quotes. "
                   "#include line ignored.",
                   fn, fileName, lineNum);
        return 0;
    };
    if (*p != '"')
        return notEnclosed();
    if (hasContinuation(p)) {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: Include file path cannot contain a line feed character "
                   "(\"\\\"). #include line ignored.",
                   fn, fileName, lineNum);
        return 0;
    }
    std::string_view rest(p);
    // The comment is cut off before the closing quote is checked. A '#' starts one even inside the
    // quotes, so "/a#b" is refused as not enclosed.
    size_t hash = rest.find('#');
    if (hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    while (!rest.empty() && confLineIsWhite(static_cast<unsigned char>(rest.back())))
        rest.remove_suffix(1);
    // The length test keeps a lone quote from serving as both the opening and the closing one. An
    // empty pair passes and yields an empty path, which checkFilePathAndPermission() then refuses.
    if (rest.size() < 2 || rest.back() != '"')
        return notEnclosed();
    std::string_view inner = rest.substr(1, rest.size() - 2);
    if (inner.size() > INCLUDE_PATH_MAX - 1) {
        logMessage(LOG_ERR,
                   "%s: %s(%d): The file path cannot be longer that 4096 characters. #include "
                   "line ignored.",
                   fn, fileName, lineNum);
        return 0;
    }
    if (!path)
        return 0;
    std::memcpy(path, inner.data(), inner.size());
    path[inner.size()] = '\0';
    return 1;
}

int checkFilePathAndPermission(const char *fileName, const char *path, int lineNum) {
    const char *fn = "checkFilePathAndPermission()";
    if (!path || *path == '\0') {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: You must specify a valid absolute file path enclosed "
                   "by double quotes. #include line ignored.",
                   fn, fileName, lineNum);
        return -1;
    }
    struct stat st;
    // The path must be absolute and stat() must succeed on it; both failures give the same
    // message.
    if (isRelativePath(path) || ::stat(path, &st) != 0) {
        logMessage(LOG_ERR,
                   "%s: %s around line %d: File path <%s> is not valid or does not exist. Specify "
                   "a valid absolute file path enclosed by double quotes. #include line ignored.",
                   fn, fileName, lineNum, path);
        return -1;
    }
    return 0;
}

// ---- Small text tests ----

int isRelativePath(const char *path) {
    // Null and empty paths count as relative, so callers that demand an absolute path refuse them
    // too.
    if (!path || *path == '\0')
        return 1;
    if (path[0] == '/' || path[0] == '\\')
        return 0;
    // A colon in second place marks a drive letter path such as "C:/x" as absolute. Reading
    // path[1] is valid for a one-character path because it is then the NUL.
    return path[1] == ':' ? 0 : 1;
}

int hasContinuation(const char *text) {
    if (!text)
        return 0;
    size_t n = std::strlen(text);
    if (n >= 1 && text[n - 1] == '\\')
        return 1;
    // A carriage return after the backslash is allowed for, as left by CR LF line ends; any other
    // character after it, even a blank, means no continuation.
    return n >= 2 && text[n - 1] == '\r' && text[n - 2] == '\\' ? 1 : 0;
}

int strHasAnyChar(const char *text, const char *set) {
    if (!text || !set || !*set)
        return 0;
    return text[std::strcspn(text, set)] != '\0' ? 1 : 0;
}

int charInSet(int c, const char *set) {
    // strchr() would find the NUL at the end of the set, so that character is excluded first. This
    // is why word loops can stop at the end of the text without matching a separator.
    if (!set || c == '\0')
        return 0;
    return std::strchr(set, c) != nullptr ? 1 : 0;
}

char *strRStr(const char *text, const char *pattern) {
    if (!text || !pattern)
        return nullptr;
    const char *last = nullptr;
    // The search resumes one character after each match, so overlapping matches count: "aa" in
    // "aaa" is found last at offset 1.
    for (const char *p = std::strstr(text, pattern); p; p = std::strstr(p + 1, pattern)) {
        last = p;
        // An empty pattern matches at each position, including the end. Stopping there keeps p + 1
        // from passing the terminator.
        if (*p == '\0')
            break;
    }
    return const_cast<char *>(last);
}

void stripNewlines(char *text) {
    if (!text)
        return;
    // Works in place: out never gets ahead of p, so no unread character is overwritten.
    char *out = text;
    for (char *p = text; *p; ++p) {
        if (*p != '\n')
            *out++ = *p;
    }
    *out = '\0';
}

// Returns a new copy that the caller must free. "a b[1, 2] c" becomes "a b[1,2] c". Only ' ' is
// dropped, and after an unclosed '[' this goes on to the end of the text.
char *stripBracketBlanks(const char *text) {
    if (!text)
        return nullptr;
    size_t n = std::strlen(text);
    char *copy = static_cast<char *>(std::malloc(n + 1));
    if (!copy) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    bool inBracket = false;
    size_t k = 0;
    for (const char *p = text; *p; ++p) {
        if (*p == '[')
            inBracket = true;
        else if (*p == ']')
            inBracket = false;
        else if (inBracket && *p == ' ')
            continue;
        copy[k++] = *p;
    }
    copy[k] = '\0';
    return copy;
}

// ---- Buffered streams ----

bufStream *openBufStream(const char *path, const char *mode, int bufSize, int startOffset,
                         int byteLimit) {
    if (!path || !mode || bufSize < 0 || startOffset < 0) {
        qwzerrno = QWZE_BAD_ARGS;
        return nullptr;
    }
    if (bufSize == 0)
        bufSize = DEFAULT_STREAM_BUF;
    // Zeroed memory matters here: the read position, fill, consumed count and line buffer must
    // start at 0 or null, and the cleanup functions rely on null for what was not yet obtained.
    auto *bs = static_cast<bufStream *>(std::calloc(1, sizeof(bufStream)));
    if (!bs) {
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    bs->path = strdup(path);
    bs->buf = static_cast<char *>(std::malloc(static_cast<size_t>(bufSize)));
    if (!bs->path || !bs->buf) {
        freeBufStream(bs);
        qwzerrno = QWZE_MALLOC;
        return nullptr;
    }
    bs->fp = std::fopen(path, mode);
    if (!bs->fp || (startOffset > 0 && std::fseek(bs->fp, startOffset, SEEK_SET) != 0)) {
        closeBufStream(bs);
        qwzerrno = QWZE_NO_FILE;
        return nullptr;
    }
    bs->bufSize = bufSize;
    bs->startOffset = startOffset;
    // Counted from startOffset, not from the start of the file; zero or a negative value means no
    // limit. The caller releases the stream with closeBufStream().
    bs->byteLimit = byteLimit;
    return bs;
}

// Returns the next non-zero byte, -1 at the end of the file or on a read error, and -2 when the
// byte limit is reached. Callers use the difference to set their eof flag only for -1.
int streamGetc(bufStream *bs) {
    if (!bs || !bs->fp)
        return -1;
    if (bs->byteLimit > 0 && bs->consumed >= bs->byteLimit)
        return -2;
    for (;;) {
        // Zero bytes at the read position are padding: skipped and counted.
        while (bs->pos < bs->fill && bs->buf[bs->pos] == '\0') {
            ++bs->pos;
            ++bs->consumed;
        }
        if (bs->pos < bs->fill)
            break;
        bs->pos = bs->fill = 0;
        size_t n = std::fread(bs->buf, 1, static_cast<size_t>(bs->bufSize), bs->fp);
        if (n == 0)
            return -1;
        // Zero bytes at the end of a block (or a block of zeros only) are
        // never taken: they are skipped as leading zeros above, so the count
        // of consumed bytes keeps matching the file position.
        bs->fill = static_cast<int>(n);
    }
    // Tested again because skipped zeros count too: with a limit of 10 and 8 bytes consumed, four
    // zeros raise the count to 12, and the byte after them must not be returned.
    if (bs->byteLimit > 0 && bs->consumed >= bs->byteLimit)
        return -2;
    ++bs->consumed;
    return static_cast<unsigned char>(bs->buf[bs->pos++]);
}

char *readStreamWord(bufStream *bs, char *buf, int size, int *lineNum, int *eof) {
    if (eof)
        *eof = 0;
    if (!bs || !buf || size < 2)
        return nullptr;
    int c;
    // Only blank, tab and newline separate words here; a carriage return becomes part of the word.
    while ((c = streamGetc(bs)) == ' ' || c == '\t' || c == '\n') {
        if (c == '\n' && lineNum)
            ++*lineNum;
    }
    if (c < 0) {
        if (c == -1 && eof)
            *eof = 1;
        return nullptr;
    }
    int n = 0;
    buf[n++] = static_cast<char>(c);
    // A word longer than size - 1 is split, and its remainder comes with the next call. If input
    // ends inside a word, the word is still returned, with *eof set when the file itself ended.
    while (n < size - 1) {
        c = streamGetc(bs);
        if (c < 0) {
            if (c == -1 && eof)
                *eof = 1;
            break;
        }
        if (c == '\n' && lineNum)
            ++*lineNum;
        // The separator has already been taken from the stream, so a newline that ends a word is
        // counted here and not by the next call.
        if (c == ' ' || c == '\t' || c == '\n')
            break;
        buf[n++] = static_cast<char>(c);
    }
    buf[n] = '\0';
    return buf;
}

// Returns the number of bytes stored, which is below count when the file or the byte limit ends
// first. No NUL is added, and zero bytes in the file are skipped by streamGetc(), so they do not
// appear in dest.
int readStreamBlock(bufStream *bs, char *dest, int count, int *lineNum, int *eof) {
    if (eof)
        *eof = 0;
    if (!bs || !dest || count < 0)
        return -1;
    int n = 0;
    while (n < count) {
        int c = streamGetc(bs);
        if (c < 0) {
            if (c == -1 && eof)
                *eof = 1;
            break;
        }
        if (c == '\n' && lineNum)
            ++*lineNum;
        dest[n++] = static_cast<char>(c);
    }
    return n;
}

// Releases the memory but does not close fp; closeBufStream() does both. Lines returned by
// readStreamLine() lie in lineBuf and become invalid here.
void freeBufStream(bufStream *bs) {
    if (!bs)
        return;
    std::free(bs->path);
    std::free(bs->buf);
    std::free(bs->lineBuf);
    std::free(bs);
}

void closeBufStream(bufStream *bs) {
    if (!bs)
        return;
    // fp is null when the file could not be opened, and openBufStream() calls this function in
    // that case too.
    if (bs->fp)
        std::fclose(bs->fp);
    freeBufStream(bs);
}
