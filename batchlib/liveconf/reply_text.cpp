// Compaction of a live-reconfiguration reply text: repeated messages are
// dropped and messages that differ in one placeholder are merged into one,
// printed in its plural form where it has one.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/liveconf/live_requests.h"

namespace {

// At most this many '<...>' parts of a message are placeholders.
constexpr int REPLY_PLACEHOLDERS = 3;

// One message of a reply text: its template (the placeholders written
// "<%s>"), the literal pieces around the placeholders, their values, and
// the placeholder (1-based) that later messages were merged into, or 0.
struct LiC_replyMessage {
    std::string templ;
    std::vector<std::string> pieces;  // one more than the values
    std::vector<std::string> values;
    int merged = 0;
};

// The merged forms, by template and merged placeholder.
struct LiC_mergedForm {
    const char *templ;
    int placeholder;
    const char *form;
};

static const LiC_mergedForm replyMergedForms[] = {
    {"Unknown user <%s> cannot join the group", 1, "Unknown users <%s> cannot join the group"},
    {"<%s> is not a direct member of host group <%s>", 1,
     "<%s> are not direct members of host group <%s>"},
    {"The user <%s> is not permitted in <%s> because the reserved word <%s> is already "
     "specified.",
     1,
     "The users <%s> are not permitted in <%s> because the reserved word <%s> is already "
     "specified."},
};

bool isReplyBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

LiC_replyMessage splitReplyMessage(const std::string &text) {
    LiC_replyMessage m;
    std::size_t pos = 0;
    while (m.values.size() < REPLY_PLACEHOLDERS) {
        const std::size_t lt = text.find('<', pos);
        if (lt == std::string::npos)
            break;
        const std::size_t gt = text.find('>', lt + 1);
        if (gt == std::string::npos)
            break;
        m.pieces.push_back(text.substr(pos, lt - pos));
        m.values.push_back(text.substr(lt + 1, gt - lt - 1));
        m.templ += m.pieces.back();
        m.templ += "<%s>";
        pos = gt + 1;
    }
    m.pieces.push_back(text.substr(pos));
    m.templ += m.pieces.back();
    return m;
}

// The message as text: its merged form with the values in the form's "%s",
// or its own pieces and values.
std::string renderReplyMessage(const LiC_replyMessage &m) {
    std::string out;
    for (const LiC_mergedForm &f : replyMergedForms) {
        if (m.merged != f.placeholder || m.templ != f.templ)
            continue;
        std::size_t next = 0;
        for (const char *p = f.form; *p != '\0'; ++p) {
            if (p[0] == '%' && p[1] == 's' && next < m.values.size()) {
                out += m.values[next++];
                ++p;
            } else {
                out += *p;
            }
        }
        return out;
    }
    for (std::size_t i = 0; i < m.values.size(); ++i) {
        out += m.pieces[i];
        out += '<';
        out += m.values[i];
        out += '>';
    }
    out += m.pieces.back();
    return out;
}

// Folds m into an earlier message of the same template: true when m is
// dropped (no placeholder differs, or the one that differs was merged).
bool foldReplyMessage(std::vector<LiC_replyMessage> &kept, const LiC_replyMessage &m) {
    for (LiC_replyMessage &earlier : kept) {
        if (earlier.templ != m.templ)
            continue;
        int differing = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < m.values.size(); ++i)
            if (earlier.values[i] != m.values[i]) {
                ++differing;
                at = i;
            }
        if (differing == 0)
            return true;
        const int placeholder = static_cast<int>(at) + 1;
        if (differing == 1 && (earlier.merged == 0 || earlier.merged == placeholder)) {
            earlier.values[at] += ' ';
            earlier.values[at] += m.values[at];
            earlier.merged = placeholder;
            return true;
        }
        return false;
    }
    return false;
}

}  // namespace

void LiC_compactReplyText(char **replyText) {
    if (replyText == nullptr || *replyText == nullptr)
        return;
    const std::string text(*replyText, strnlen(*replyText, LIVE_MSG_TEXT_SIZE - 1));
    if (text.find(';') == std::string::npos)
        return;
    std::vector<LiC_replyMessage> kept;
    bool dropped = false;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t semi = text.find(';', pos);
        const std::size_t end = semi == std::string::npos ? text.size() : semi;
        std::size_t b = pos;
        std::size_t e = end;
        while (b < e && isReplyBlank(text[b])) ++b;
        while (e > b && isReplyBlank(text[e - 1])) --e;
        if (e > b) {
            LiC_replyMessage m = splitReplyMessage(text.substr(b, e - b));
            if (foldReplyMessage(kept, m))
                dropped = true;
            else
                kept.push_back(std::move(m));
        }
        if (semi == std::string::npos)
            break;
        pos = semi + 1;
    }
    if (!dropped)
        return;
    std::string out;
    for (const LiC_replyMessage &m : kept) {
        if (!out.empty())
            out += "; ";
        out += renderReplyMessage(m);
    }
    // Messages joined by a bare ';' (a text from the wire) come back joined
    // by "; ": a rebuilt text that grew is not written, so the text never
    // grows and never loses a message.
    if (out.size() > text.size())
        return;
    std::memcpy(*replyText, out.data(), out.size());
    (*replyText)[out.size()] = '\0';
}
