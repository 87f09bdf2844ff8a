// The line printer of the job displays and the fixed-width column builders.
#include "cmd/vqshow/output/line_printer.h"

#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/log.h"
#include "baselib/runtime/str_util.h"
#include "batchlib/transport/batch_params.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "winlib/nt_log.h"

// Folds running text at a fixed column and builds padded table cells. The current column outlives
// each call, so a line may be printed in fragments and still fold at the right place; a newline in
// the text starts the count again. Only the folding path of prtLine moves this column here: the
// field printers write past it, and the fmt functions merely return text. Those return static
// buffers, each overwritten by the next call of the same function.
int prtLineColumn = 0;

namespace {

constexpr int WRAP_COLUMN = 80;

// The whole value must be "y" or "Y"; "yes" does not count, nor does an unset parameter.
bool yearShown() {
    const char *v = batchParams[BT_ZJQ_DISPLAY_YEAR].value;
    return v != nullptr && strcasecmp(v, "y") == 0;
}

// The module's name array of collectArgNames.
char **argNames = nullptr;

}  // namespace

// The old flag is saved by the initialiser before the body clears it, so prtLine folds while the
// object lives.
FoldedOutput::FoldedOutput() : saved_(displayOptions().unformattedFlag) {
    DisplayOptions options = displayOptions();
    options.unformattedFlag = 0;
    setDisplayOptions(options);
}

// Starts from the options as they are now and puts back one flag, so other options changed in the
// meantime survive.
FoldedOutput::~FoldedOutput() {
    DisplayOptions options = displayOptions();
    options.unformattedFlag = saved_;
    setDisplayOptions(options);
}

// Text too long for the array is cut, and the result is always terminated.
ShortText::ShortText(const char *s) {
    std::snprintf(text, sizeof text, "%s", s != nullptr ? s : "");
}

void prtLinef(const char *fmt, ...) {
    static std::string text(256, '\0');
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The first vsnprintf uses up args, so the second pass after growing needs its own copy.
    va_copy(again, args);
    // The extra byte is the string's own terminator slot: 256 characters fit the first buffer, 257
    // make it grow. It never shrinks.
    int length = std::vsnprintf(text.data(), text.size() + 1, fmt, args);
    va_end(args);
    if (length > static_cast<int>(text.size())) {
        text.resize(static_cast<std::size_t>(length));
        length = std::vsnprintf(text.data(), text.size() + 1, fmt, again);
    }
    va_end(again);
    if (length < 0)
        return;
    text[static_cast<std::size_t>(length)] = '\0';
    prtLine(text.c_str());
}

int prtLineIndent() {
    return yearShown() ? 27 : 22;
}

void prtLine(const char *text) {
    if (text == nullptr)
        text = "";
    // Unformatted text goes out as given and leaves the column untouched.
    if (displayOptions().unformattedFlag) {
        outPuts(text);
        return;
    }
    // The indent of a continuation line: 21 or 26 blanks.
    const int column = prtLineIndent();

    // The wrapped text is gathered and handed to the output in one write; the
    // displays flush once per record rather than once per fragment.
    static std::string out;
    out.clear();
    if (text[0] == '\n')
        prtLineColumn = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        // A newline due at the wrap column ends the line by itself; folding first would leave a
        // line of blanks.
        if (prtLineColumn == WRAP_COLUMN && *p != '\n') {
            out.push_back('\n');
            out.append(static_cast<std::size_t>(column - 1), ' ');
            prtLineColumn = column;
            // A blank that opens the fragment only parted it from the one before, so after a fold
            // it is dropped and the indent stays even.
            if (p == text && *p == ' ')
                continue;
        }
        out.push_back(*p);
        if (*p == '\n')
            prtLineColumn = 0;
        // The column is that of the next character, counted from 1 after a newline. So 79
        // characters fit before a fold, or 58 after an indent of 21 blanks.
        prtLineColumn += *p == '\t' ? 8 : 1;
    }
    outWrite(out.data(), out.size());
}

// The array belongs to this module and is freed by the next call, so callers must neither free it
// nor keep it. Its entries point into argv and are not copies.
int collectArgNames(int argc, char **argv, int first, char ***names, int *all, const char *kind) {
    std::free(argNames);
    int room = 16;
    argNames = static_cast<char **>(std::calloc(room, sizeof(char *)));
    *names = argNames;
    *all = 0;
    if (argNames == nullptr)
        return 0;
    const bool host = std::strcmp(kind, "host") == 0;
    const bool allWord = std::strcmp(kind, "hostC") == 0 || std::strcmp(kind, "queueC") == 0 ||
                         std::strcmp(kind, "user") == 0;
    int n = 0;
    for (int i = first; i < argc; ++i) {
        if (host && std::strcmp(argv[i], "myhostname") == 0) {
            *all = 1;
            return 1;
        }
        // The word counts at any place: "u1 all" returns 0 with *all set, whatever was gathered
        // before.
        if (allWord && std::strcmp(argv[i], "all") == 0) {
            *all = 1;
            return 0;
        }
        if (isStrInArray(argv[i], argNames, n))
            continue;
        if (n == room) {
            // On failure the old array is still valid and *names still points to it, so the names
            // gathered so far are returned.
            auto *grown = static_cast<char **>(std::realloc(argNames, sizeof(char *) * 2 * room));
            if (grown == nullptr)
                return n;
            argNames = grown;
            *names = argNames;
            room *= 2;
        }
        argNames[n++] = argv[i];
    }
    // Only a lone "default" asks for all queues; next to other names it is an ordinary queue name.
    if (std::strcmp(kind, "queue") == 0 && n == 1 && std::strcmp(argNames[0], "default") == 0)
        *all = 1;
    return n;
}

void prtAlignedField(int width, const char *text, int align) {
    if (text == nullptr)
        text = "";
    const int len = static_cast<int>(std::strlen(text));
    // Centres text shorter than the width, with an odd blank going to the right: width 9 and 4
    // characters give 2 blanks, the text and 3 blanks. Longer text falls through and is cut to the
    // width.
    if (align > 0 && len < width) {
        const int d = (width - len) / 2 + len;
        outPrintf("%*s%*s ", d, text, width - d, "");
        return;
    }
    if (align < 0)
        outPrintf("%*.*s ", width, width, text);
    else
        outPrintf("%-*.*s ", width, width, text);
}

// No precision here, so longer text is printed whole and shifts the columns after it.
void prtLeftField(int width, const char *text) {
    outPrintf("%-*s ", width, text ? text : "");
}

// Width 5 and 42 give three blanks, "42" and a closing blank. Use the result before the next call.
const char *fmtRightInt(int width, int n) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, "%*d ", width, n);
    return buf;
}

const char *fmtRightDash(int width) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, "%*s ", width, "-");
    return buf;
}

// The parting blank comes first here, for cells that follow one without a closing blank.
const char *fmtBlankRightInt(int width, int n) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, " %*d", width, n);
    return buf;
}

const char *fmtBlankRightDash(int width) {
    static char buf[64];
    std::snprintf(buf, sizeof buf, " %*s", width, "-");
    return buf;
}
