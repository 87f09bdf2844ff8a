// Data requirements, external messages, exception words, resize request and
// resource requirement details of the long job display, with the transfer
// operator text and the placeholder replacement of file names.
#include "cmd/vqshow/output/request_details.h"

#include "baselib/runtime/or_empty.h"
#include "baselib/runtime/str_util.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/text.h"
#include "baselib/runtime/units.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/init.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "winlib/qwz_errno.h"

namespace {

void requestDetailsPut(const std::string &text) {
    prtLine(text.c_str());
}

bool requestDetailsHasText(const char *s) {
    return s != nullptr && s[0] != '\0';
}

std::string requestDetailsTimeText(std::int64_t t, int style) {
    const time_t value = static_cast<time_t>(t);
    return getTimeText(0, style, &value);
}

std::string requestDetailsStampText(std::int64_t t) {
    return requestDetailsTimeText(t, displayYear ? 1 : 3);
}

// A text longer than width shown as '*' and its last width - 1 characters.
std::string tailCut(const std::string &text, std::size_t width) {
    // The result is never longer than width: an 80-character name cut to 78 is '*' and its last 77
    // characters. The end is kept because that is where paths tend to differ. The width must be at
    // least 1, since width - 1 is unsigned; the callers here pass 12, 52 and 78.
    if (text.size() <= width)
        return text;
    return "*" + text.substr(text.size() - (width - 1));
}

// Being set is enough for the environment variable, even with an empty value; the configuration
// parameter is looked at only when the variable is absent.
bool longMessageLists() {
    return std::getenv("ZJQ_LONG_MSGLIST") != nullptr ||
           batchParams[BT_ZJQ_LONG_MSGLIST].value != nullptr;
}

// Style 1 prints a labelled line for each tag, style 2 a column with full names, and other values
// a column cut to 78 characters.
void printTags(const stinFile *entries, int count, int style) {
    if (style == 1) {
        for (int i = 0; i < count; ++i) {
            if (entries[i].name == nullptr)
                continue;
            prtLinef(" %s: %-s", "TAG", entries[i].name);
            requestDetailsPut("\n");
        }
        return;
    }
    prtLinef("%s\n", " TAG");
    for (int i = 0; i < count; ++i) {
        if (entries[i].name == nullptr)
            continue;
        // The width here is only a minimum, so a longer name runs past the column instead of being
        // cut.
        if (style == 2)
            outPrintf(" %-78s\n", entries[i].name);
        else
            prtLinef(" %-78.78s\n", tailCut(entries[i].name, 78).c_str());
    }
}

// Style 1 prints a block of labelled lines for each file; the other styles print a table, whole
// for style 2 and cut to the column widths otherwise. Entries without a name are skipped in both.
void printFiles(const stinFile *entries, int count, int style) {
    if (style == 1) {
        for (int i = 0; i < count; ++i) {
            const stinFile &f = entries[i];
            if (f.name == nullptr)
                continue;
            const std::string prefix = textPrintf("\n %s: ", "FILE");
            if (f.host != nullptr)
                prtLinef("%s%-s:%-s", prefix.c_str(), f.host, f.name);
            else
                prtLinef("%s%-s", prefix.c_str(), f.name);
            // Only a negative size means unknown; an empty file still shows its size of 0.
            requestDetailsPut(textPrintf("\n %s: ", "SIZE") +
                              (f.size < 0 ? "-" : sizeUnitText(f.size, 0)));
            // Times of 0 or below count as not known.
            requestDetailsPut(
                textPrintf("\n %s: ", "MODIFIED") +
                (f.modifyTime < 1 ? std::string("-") : requestDetailsStampText(f.modifyTime)));
            requestDetailsPut("\n");
        }
        return;
    }
    prtLinef(" %-52s %-12s %-12s\n", "FILE", "SIZE", "MODIFIED");
    for (int i = 0; i < count; ++i) {
        const stinFile &f = entries[i];
        if (f.name == nullptr)
            continue;
        const std::string file = f.host != nullptr ? textPrintf("%s:%s", f.host, f.name) : f.name;
        const std::string size = f.size < 0 ? "-" : sizeUnitText(f.size, 0);
        const std::string modified =
            f.modifyTime < 1 ? "-" : requestDetailsTimeText(f.modifyTime, 4);
        // In the cut form the file and the size keep their ends through tailCut, while the time
        // keeps its first 12 characters through the format's precision.
        if (style == 2)
            outPrintf(" %-52s %-12s %-12s\n", file.c_str(), size.c_str(), modified.c_str());
        else
            prtLinef(" %-52.52s %-12.12s %-12.12s\n", tailCut(file, 52).c_str(),
                     tailCut(size, 12).c_str(), modified.c_str());
    }
    requestDetailsPut("\n");
}

}  // namespace

void prtDataRequirements(const stinFile *entries, int count, int title, int style) {
    // Without a title an empty list prints nothing at all; with one it prints the heading and "-",
    // so the reader sees that there are no requirements.
    const bool empty = count <= 0 || entries == nullptr;
    if (title) {
        requestDetailsPut("\n");
        requestDetailsPut(" DATA REQUIREMENTS:");
        if (empty) {
            requestDetailsPut(" -\n");
            return;
        }
    }
    if (empty)
        return;
    requestDetailsPut("\n");
    // The first entry decides for the whole list whether it is shown as tags or as files. Reading
    // it is valid because the empty case has returned by now.
    if (entries[0].options & 0x2)
        printTags(entries, count, style);
    else
        printFiles(entries, count, style);
}

void prtDataReqExtension(const char *, int, int) {}

// The column heads are printed even for a job without messages.
void prtExternalMsgs(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    prtAlignedField(7, "MSG_ID", -1);
    prtAlignedField(10, "FROM", 0);
    prtAlignedField(14, "POST_TIME", 0);
    prtAlignedField(35, "MESSAGE", 0);
    prtAlignedField(10, "ATTACHMENT", 0);
    outPrintf("\n");
    // Looked up once for the whole list, as neither source changes between the rows.
    const bool longLists = longMessageLists();
    for (int i = 0; job->externalMsg != nullptr && i < job->numExternalMsg; ++i) {
        const extMsgEnt *msg = job->externalMsg[i];
        if (msg == nullptr)
            continue;
        // The GPU requirement that the system appends stays in the record for
        // the GPU section but is not shown here.
        std::string shown = orEmpty(msg->desc);
        const std::size_t cut = shown.find("EFFECTIVE GPU REQ");
        if (cut != std::string::npos)
            shown.erase(cut);
        // Tested on the shortened text: a system message that has "GPU_ALLOC" only behind the cut
        // is still listed.
        if (msg->userName != nullptr && std::strcmp(msg->userName, "_system_") == 0 &&
            shown.find("GPU_ALLOC") != std::string::npos)
            continue;
        // The row holds the first 35 characters of the message; the rest is shown only with long
        // lists on.
        std::string row =
            textPrintf(" %-6d %-10.10s %-14.14s %-35.35s", msg->msgId, orEmpty(msg->userName),
                       requestDetailsTimeText(msg->postTime, 4).c_str(), shown.c_str());
        row = textPrintf("%s %-10s", row.c_str(), msg->dataStatus == 2 ? "    Y" : "    N");
        outPrintf("%s\n", row.c_str());
        if (longLists && shown.size() > 35) {
            // Continues where the row stopped, 35 characters at a time: a message of 80 gets two
            // more lines, for characters 35 to 69 and 70 to 79, the last one padded with blanks.
            for (std::size_t off = 35; off < shown.size(); off += 35) {
                const std::string part = textPrintf("%-35.35s", shown.c_str() + off);
                outPrintf("                                  %s \n", part.c_str());
            }
        }
    }
    // Besides writing out what is held, the flush moves the point from which outWriteDefaultPart
    // counts its default-sized buffers.
    outFlush();
}

// The bits are independent and the words come in a fixed order: a mask of 0x6 gives "  overrun
// underrun". With none of the three bits set, a blank line is still printed.
void prtExceptionStatus(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    std::string text;
    if (job->exceptMask & 0x2)
        text += "  overrun";
    if (job->exceptMask & 0x4)
        text += "  underrun";
    if (job->exceptMask & 0x80)
        text += "  idle";
    outPrintf("%s \n", text.c_str());
    outFlush();
}

void prtResizeRequest(const jobInfoRec *job) {
    if (job == nullptr)
        return;
    prtLinef("\n %s:\n", "RESIZE REQUEST");
    prtLinef(" %s: ", requestDetailsStampText(job->resizeReqTime).c_str());
    const int lo = job->resizeMinSlots;
    const int hi = job->resizeMaxSlots;
    // This wording has no singular form, so a single slot also reads "1 Tasks Requested".
    if (isHpcAllocationEnabled()) {
        // A range is shown only when the bounds really differ; otherwise the minimum stands alone.
        if (lo < hi)
            prtLinef("%d-%d %s", lo, hi, "Tasks Requested");
        else
            prtLinef("%d %s", lo, "Tasks Requested");
    } else if (lo < hi) {
        prtLinef("%d-%d %s", lo, hi, "Processors Requested");
    } else if (hi > 1) {
        // Equal bounds of 4 print "4 Processors Requested"; bounds of 1 fall to the singular
        // below.
        prtLinef("%d %s", lo, "Processors Requested");
    } else {
        prtLinef("%d %s", lo, "Processor Requested");
    }
    requestDetailsPut(";\n");
}

void prtResReq(const jobInfoRec *job) {
    // The combined requirement is the condition for the whole section, so it can be printed later
    // without a "-" fallback.
    if (job == nullptr || !requestDetailsHasText(job->combinedResReq))
        return;
    // Gathered only to size the buffer, so it has to name every text that is printed below.
    const char *texts[] = {job->submit.resReq, job->appSharedText, job->queueSharedText,
                           job->combinedResReq, job->effectiveResReq};
    std::size_t longest = 0;
    for (const char *t : texts) longest = std::max(longest, std::strlen(orEmpty(t)));
    // The extra 512 bytes leave room for the label, the punctuation and the title around the
    // longest value, so no line is cut.
    const std::size_t size = longest + 512;
    char *buf = static_cast<char *>(std::malloc(size));
    if (buf == nullptr) {
        qwzerrno = QWZE_MALLOC;
        printLibError("prtResReq");
        return;
    }
    auto line = [&](const char *label, const char *value) {
        std::snprintf(buf, size, " %s: %s\n", label, value);
        prtLine(buf);
    };
    // An empty text counts as missing here, as a null one does.
    auto orDash = [](const char *s) { return requestDetailsHasText(s) ? s : "-"; };
    std::snprintf(buf, size, "\n %s:\n", "RESOURCE REQUIREMENT DETAILS");
    prtLine(buf);
    // The three separate levels are listed only when there is an application-level text; without
    // it the section goes straight to the combined one.
    if (requestDetailsHasText(job->appSharedText)) {
        line("Job-level", orDash(job->submit.resReq));
        line("App-level", job->appSharedText);
        line("Queue-level", orDash(job->queueSharedText));
    }
    line("Combined", job->combinedResReq);
    line("Effective", orDash(job->effectiveResReq));
    std::free(buf);
}

const char *copyOperatorText(int bits) {
    // The text is shared by all calls: the next call overwrites it, so a caller that needs two
    // results must copy the first. Five characters at most and the terminator fit in the 8 bytes.
    static char text[8];
    std::size_t n = 0;
    // Each bit adds its character in this fixed order: 0x21 gives "@>", 0x5 gives ">>" and 0x3
    // gives "><".
    if (bits & 0x20)
        text[n++] = '@';
    if (bits & 0x1)
        text[n++] = '>';
    if (bits & 0x4)
        text[n++] = '>';
    if (bits & 0x2)
        text[n++] = '<';
    if (bits & 0x8)
        text[n++] = '<';
    text[n] = '\0';
    return text;
}

// The text must lie in a buffer of REPLACE_BUF_SIZE bytes, as the result may grow up to that size
// whatever the length of the input. A null text or an empty pattern changes nothing; a null
// replacement deletes the pattern.
char *replaceAllInPlace(char *text, const char *pattern, const char *replacement) {
    if (text == nullptr || !requestDetailsHasText(pattern))
        return text;
    const char *with = orEmpty(replacement);
    const std::size_t patternLength = std::strlen(pattern);
    const std::size_t withLength = std::strlen(with);
    constexpr std::size_t maxLength = REPLACE_BUF_SIZE - 1;
    // Built apart from the text because rest and hit still point into it while the search runs.
    std::string out;
    const char *rest = text;
    for (const char *hit = std::strstr(rest, pattern); hit != nullptr;
         hit = std::strstr(rest, pattern)) {
        const std::size_t before = static_cast<std::size_t>(hit - rest);
        // Stops at the first replacement that would not fit; later occurrences are then part of
        // the rest and keep the pattern.
        if (out.size() + before + withLength > maxLength)
            break;
        out.append(rest, before);
        out.append(with);
        // The search goes on behind the match in the original, so inserted text is never searched
        // again: replacing "a" by "aa" ends normally.
        rest = hit + patternLength;
    }
    const std::size_t restLength = std::strlen(rest);
    // The rest is added whole or not at all, which keeps the length below the buffer size.
    if (out.size() + restLength < REPLACE_BUF_SIZE)
        out.append(rest, restLength);
    // The extra byte copies the terminator as well.
    std::memcpy(text, out.c_str(), out.size() + 1);
    return text;
}
