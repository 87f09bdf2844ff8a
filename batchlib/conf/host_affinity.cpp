// The AFFINITY column of a Host row and CPU lists.
#include "batchlib/conf/host_affinity.h"

#include <strings.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "winlib/qwz_errno.h"

// File-local helpers under a name of their own: the library is built in
// unity batches.
namespace {
namespace hostaffinity {

// Turns the text of an AFFINITY column into the text a host record keeps, and checks or expands
// CPU lists. parseAffinityColumn has readAffinityWords walk the value word by word and turns its
// error code into one log message, qwzerrno and the empty text. A quoted list is first joined from
// its words, then passed to validateCpulist without out pointers, so that only its form is
// checked. A caller that passes both pointers gets the numbers in an array it then owns.
constexpr std::string_view kCpuListPrefix = "CPU_LIST=\"";

bool isDigit(char c) {
    // The cast keeps bytes above 127 from reaching isdigit as negative values, for which its
    // behaviour is undefined.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// A run of digits read as a number: its digits without leading zeros, so
// that numbers of any length compare exactly.
struct cpuNumber {
    // A view into the text being read, so it must not outlive that text.
    std::string_view digits;

    // Works on the text because the run may be too long for an int. Five digits compare as text in
    // numeric order: "65536" is above, "9999" is not. The literal has to stay equal to
    // CPU_LIST_MAX.
    bool aboveMax() const {
        return digits.size() > 5 || (digits.size() == 5 && digits > std::string_view("65535"));
    }
    // Length decides first: "9" is below "10", although a plain text comparison would say the
    // opposite.
    bool below(const cpuNumber &other) const {
        if (digits.size() != other.digits.size())
            return digits.size() < other.digits.size();
        return digits < other.digits;
    }
    // Call only once aboveMax is false; a longer run of digits would overflow the int.
    int value() const {
        int v = 0;
        for (char c : digits) v = v * 10 + (c - '0');
        return v;
    }
};

// Reads the digits at text[pos]; false when there are none.
bool readNumber(std::string_view text, std::size_t &pos, cpuNumber &out) {
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    if (pos == start)
        return false;
    // The loop below leaves at least one digit, so "007" becomes "7" and "000" becomes "0".
    std::string_view digits = text.substr(start, pos - start);
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    out.digits = digits;
    return true;
}

bool isSeparator(char c) {
    return c == ',' || c == '-';
}

// The grown array of CPU numbers: room for 16 at first, doubled as needed.
struct cpuArray {
    // There is no destructor: validateCpulist either frees data or hands it to its caller.
    std::uint16_t *data = nullptr;
    int count = 0;
    int room = 0;

    bool append(int cpu) {
        if (count == room) {
            const int newRoom = room == 0 ? 16 : room * 2;
            // The result goes into a separate pointer, so that data stays valid and can still be
            // freed when realloc fails.
            auto *grown = static_cast<std::uint16_t *>(
                std::realloc(data, static_cast<std::size_t>(newRoom) * sizeof *data));
            if (grown == nullptr)
                return false;
            data = grown;
            room = newRoom;
        }
        data[count++] = static_cast<std::uint16_t>(cpu);
        return true;
    }
};

enum class affinityError { none, format, range, multiple, keyword };

void logAffinityError(affinityError error, const char *fileName, int lineNum,
                      const char *sectionName, const char *value, const char *word) {
    switch (error) {
        case affinityError::none:
            return;
        case affinityError::format:
            logMessage(LOG_ERR,
                       "File %s section %s at line %d: CPU_LIST format is incorrect in AFFINITY "
                       "column <%s>. Ignored.",
                       fileName, sectionName, lineNum, value);
            return;
        case affinityError::range:
            logMessage(LOG_ERR,
                       "File %s section %s at line %d: error in AFFINITY column <%s>. The CPU list "
                       "must be between 0 and %d. Ignored.",
                       fileName, sectionName, lineNum, value, CPU_LIST_MAX);
            return;
        case affinityError::multiple:
            logMessage(LOG_ERR,
                       "File %s section %s at line %d: error in AFFINITY column <%s>. Multiple "
                       "specifiers are not valid for AFFINITY. Ignored.",
                       fileName, sectionName, lineNum, value);
            return;
        case affinityError::keyword:
            logMessage(LOG_ERR,
                       "File %s section %s at line %d: error in AFFINITY column <%s>. Incorrect "
                       "keyword <%s> for AFFINITY. Ignored.",
                       fileName, sectionName, lineNum, value, word);
            return;
    }
}

// Walks the words of an AFFINITY value; on success kept is the text to keep.
affinityError readAffinityWords(const char *value, std::string &kept, std::string &badWord) {
    // The words are taken from a private copy, which leaves value intact for the log message.
    std::string buffer(value);
    char *cursor = buffer.data();
    bool seenYes = false, seenNo = false, seenList = false;
    while (const char *w = getNextWord(&cursor)) {
        const std::string_view word(w);
        if (strcasecmp(w, "Y") == 0 || strcasecmp(w, "N") == 0) {
            // A repeated letter is refused at once, but Y together with N is only caught by the
            // sum after the loop. So "Y N foo" is reported for its keyword foo, not for multiple
            // specifiers.
            bool &seen = (w[0] == 'Y' || w[0] == 'y') ? seenYes : seenNo;
            if (seen)
                return affinityError::multiple;
            seen = true;
            continue;
        }
        if (word.substr(0, kCpuListPrefix.size()) != kCpuListPrefix) {
            badWord = w;
            return affinityError::keyword;
        }
        if (seenList)
            return affinityError::multiple;
        seenList = true;
        std::string list(word.substr(kCpuListPrefix.size()));
        if (!list.empty() && list.back() == '"') {
            list.pop_back();
        } else {
            // The quoted list goes on in the following words.
            for (;;) {
                const char *next = getNextWord(&cursor);
                if (next == nullptr)
                    return affinityError::format;
                // Joining drops the blanks, so "1, 2" becomes "1,2", but "1 2" would turn into 12
                // and is refused.
                if (!list.empty() && isDigit(list.back()) && isDigit(next[0]))
                    return affinityError::format;
                list += next;
                if (list.back() == '"') {
                    list.pop_back();
                    break;
                }
            }
        }
        // Without out pointers nothing is allocated, so -1 can only mean bad form here.
        switch (validateCpulist(list.c_str(), nullptr, nullptr)) {
            case 0:
                break;
            case -2:
                return affinityError::range;
            default:
                return affinityError::format;
        }
        kept = list;
    }
    // Y, N and a list exclude each other. A value without words gives a sum of 0 and keeps the
    // empty text, as N does.
    if (int(seenYes) + int(seenNo) + int(seenList) > 1)
        return affinityError::multiple;
    if (seenYes)
        kept = "all";
    else if (seenNo)
        kept.clear();
    return affinityError::none;
}

}  // namespace hostaffinity
}  // namespace

int validateCpulist(const char *text, int *count, std::uint16_t **cpus) {
    using namespace hostaffinity;
    if (text == nullptr)
        return -1;
    const std::string_view list(text);
    // With only one of the two pointers given, the call just checks the list and writes neither.
    const bool wantCpus = count != nullptr && cpus != nullptr;
    if (list.empty()) {
        if (wantCpus) {
            *count = 0;
            *cpus = nullptr;
        }
        return 0;
    }
    // Checked over the whole list first, so "70000,x" gives -1 rather than -2; the item loop then
    // meets only digits, ',' and '-'.
    for (char c : list)
        if (!isDigit(c) && !isSeparator(c))
            return -1;
    if (isSeparator(list.front()))
        return -1;

    cpuArray found;
    auto fail = [&found](int result) {
        std::free(found.data);
        return result;
    };
    std::size_t pos = 0;
    for (;;) {
        const std::size_t itemStart = pos;
        cpuNumber first, last;
        if (!readNumber(list, pos, first))
            return fail(-1);
        // Both searches start at the item, and a dash belongs to it only when it comes before the
        // next comma. In "1,3-5" the first item sees comma 1 and dash 3 and is a single number;
        // the second sees only the dash and is a range.
        const std::size_t comma = list.find(',', itemStart);
        const std::size_t dash = list.find('-', itemStart);
        for (std::size_t sep : {comma, dash})
            if (sep != std::string_view::npos && sep + 1 < list.size() &&
                isSeparator(list[sep + 1]))
                return fail(-1);
        if (dash == std::string_view::npos || (comma != std::string_view::npos && comma < dash)) {
            last = first;
        } else {
            ++pos;  // the '-' right after the first number
            if (!readNumber(list, pos, last))
                return fail(-1);
            // Refuses a second dash in one item, as in "1-2-3".
            if (pos < list.size() && list[pos] != ',')
                return fail(-1);
        }
        // Tested before the size, so "70001-70000" gives -1, not -2; "4-4" is valid and names one
        // CPU.
        if (last.below(first))
            return fail(-1);
        if (first.aboveMax() || last.aboveMax())
            return fail(-2);
        if (wantCpus) {
            // The counter is an int because a 16-bit one would wrap after 65535 and never end the
            // loop. Repeated numbers are kept.
            for (int cpu = first.value(), end = last.value(); cpu <= end; ++cpu)
                if (!found.append(cpu))
                    return fail(-1);
        }
        if (pos >= list.size())
            break;
        // After a trailing comma pos is at the end of the list, so the next readNumber finds no
        // digit and the list is refused.
        ++pos;  // the ',' after the item
    }
    if (wantCpus) {
        *count = found.count;
        *cpus = found.data;
    } else {
        std::free(found.data);
    }
    return 0;
}

char *parseAffinityColumn(const char *value, const char *fileName, int lineNum,
                          const char *sectionName) {
    using namespace hostaffinity;
    if (value == nullptr)
        return nullptr;
    std::string kept, badWord;
    const affinityError error = readAffinityWords(value, kept, badWord);
    if (error != affinityError::none) {
        logAffinityError(error, fileName, lineNum, sectionName, value, badWord.c_str());
        qwzerrno = QWZE_CONF_SYNTAX;
        // A list accepted before a later word was refused may still be in kept, as with
        // CPU_LIST="1" foo.
        kept.clear();
    }
    return strdup(kept.c_str());
}
