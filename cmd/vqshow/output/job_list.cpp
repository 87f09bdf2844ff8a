// The short and wide job lists of vqshow: the row of each job in its
// layout, the column header, continuation host lines and the reasons under
// the row, and the small text services of the lists and summaries.
#include "cmd/vqshow/output/job_list.h"

#include "baselib/runtime/str_util.h"

#include <strings.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "baselib/hostnames/host_cache.h"
#include "baselib/runtime/log.h"
#include "baselib/runtime/short_copy.h"
#include "baselib/runtime/text.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/reasons/pend_reason_detail.h"
#include "batchlib/reasons/susp_reason.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/transport/batch_params.h"
#include "batchlib/transport/lib_switches.h"
#include "cmd/vqshow/output/alloc_lines.h"
#include "cmd/vqshow/output/column_rules.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/printer_state.h"
#include "cmd/vqshow/output/request_details.h"
#include "cmd/vqshow/output/status_words.h"
#include "winlib/identity.h"
#include "winlib/nt_log.h"

namespace {

// The lists' state in the printer record.
PrinterState::JobList &lists() {
    return printerState().jobList;
}

// Formats into out, reusing its storage.
void setPrintf(std::string &out, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void setPrintf(std::string &out, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    va_copy(again, args);
    out.resize(out.capacity());
    const int length = std::vsnprintf(out.data(), out.size() + 1, fmt, args);
    va_end(args);
    if (length < 0) {
        out.clear();
    } else if (static_cast<std::size_t>(length) > out.size()) {
        out.resize(static_cast<std::size_t>(length));
        std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    } else {
        out.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
}

// One column of a row: the text left-aligned in width characters, cut at
// cut bytes (below 0: never cut), as printf's "%-<width>.<cut>s" writes it;
// the text's length when it is known.
constexpr std::size_t kLengthUnknown = static_cast<std::size_t>(-1);
struct rowCell {
    const char *text;
    int width;
    int cut;
    std::size_t length = kLengthUnknown;
};

std::size_t cellWidth(const rowCell &c) {
    return c.width < 0 ? 0 : static_cast<std::size_t>(c.width);
}

// The length of each of count cells and the room it
// takes with the blank behind it; returns the length of the cells, a blank
// between each two.
[[gnu::always_inline]] inline std::size_t measureCells(const rowCell *cells, std::size_t count,
                                                       std::size_t *lengths, std::size_t *rooms) {
    std::size_t total = count > 0 ? count - 1 : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const rowCell &c = cells[i];
        std::size_t n = 0;
        if (c.length != kLengthUnknown)
            n = c.cut < 0 ? c.length : std::min(c.length, static_cast<std::size_t>(c.cut));
        else
            n = c.cut < 0 ? std::strlen(c.text) : strnlen(c.text, static_cast<std::size_t>(c.cut));
        lengths[i] = n;
        rooms[i] = std::max(n, cellWidth(c)) + 1;
        total += rooms[i] - 1;
    }
    return total;
}

// Writes the measured cells into at, which holds their total length of
// blanks.
[[gnu::always_inline]] inline void fillCells(char *at, const rowCell *cells, std::size_t count,
                                             const std::size_t *lengths, const std::size_t *rooms) {
    for (std::size_t i = 0; i < count; ++i) {
        std::memcpy(at, cells[i].text, lengths[i]);
        at += rooms[i];
    }
}

// The two digits of each number below 100.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of value written at at, as "%u" writes them; returns
// their end.  Two digits a step from a table, from the last one back into
// a scratch, then copied in one short copy.
[[gnu::always_inline]] inline char *putDecimal(char *at, std::uint32_t value) {
    char scratch[10];
    char *const end = scratch + sizeof scratch;
    char *p = end;
    while (value >= 100) {
        const std::uint32_t pair = value % 100;
        value /= 100;
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * pair, 2);
    }
    if (value >= 10) {
        p -= 2;
        std::memcpy(p, kDigitPairs + 2 * value, 2);
    } else {
        *--p = static_cast<char>('0' + value);
    }
    const auto n = static_cast<std::size_t>(end - p);
    copyAtMost16Bytes(at, p, n);
    return at + n;
}

// The number of decimal digits of value.
[[gnu::always_inline]] inline std::size_t decimalLength(std::uint32_t value) {
    static constexpr std::uint32_t kPowers[] = {1,      10,      100,      1000,      10000,
                                                100000, 1000000, 10000000, 100000000, 1000000000};
    // The bits' count times log10(2) is the length or one less (0 has
    // one digit: it is counted as 1, whose length is the same).
    const std::uint32_t v = value | 1;
    const auto guess = static_cast<std::size_t>((std::bit_width(v) * 1233) >> 12);
    return guess + (v >= kPowers[guess] ? 1 : 0);
}

// The decimal digits of value ending at end, which the caller sized with
// decimalLength: four digits a step, each two from the table, from the last
// one back.
[[gnu::always_inline]] inline void putDecimalBack(char *end, std::uint32_t value) {
    while (value >= 10000) {
        const std::uint32_t high = value / 10000;
        const std::uint32_t low = value - high * 10000;
        const std::uint32_t first = low / 100;
        end -= 4;
        std::memcpy(end, kDigitPairs + 2 * first, 2);
        std::memcpy(end + 2, kDigitPairs + 2 * (low - first * 100), 2);
        value = high;
    }
    if (value >= 100) {
        const std::uint32_t high = value / 100;
        end -= 2;
        std::memcpy(end, kDigitPairs + 2 * (value - high * 100), 2);
        value = high;
    }
    if (value >= 10)
        std::memcpy(end - 2, kDigitPairs + 2 * value, 2);
    else
        end[-1] = static_cast<char>('0' + value);
}

// "%d" of value at at; returns the text's end.
[[gnu::always_inline]] inline char *putSigned(char *at, int value) {
    if (value < 0) {
        *at++ = '-';
        return putDecimal(at, 0u - static_cast<std::uint32_t>(value));
    }
    return putDecimal(at, static_cast<std::uint32_t>(value));
}

// The widest job-ID column (ZJQ_JOBID_DISP_LENGTH) and the widths of the
// short row's other cells.
constexpr std::size_t kWidestJobId = 10;
constexpr std::size_t kShortCellWidths[] = {7, 5, 10, 11, 11, 10, 12};
constexpr std::size_t kShortRowRoom = [] {
    std::size_t room = kWidestJobId;
    for (std::size_t width : kShortCellWidths) room += 1 + width;
    return room;
}();

// The first bytes of text, up to W of them, copied to at; the copy stops
// at the text's end.  Unrolled where W is a constant: a byte a step,
// without a length call.
template <std::size_t W>
[[gnu::always_inline]] inline void putCutBytes(char *at, const char *text) {
    for (std::size_t i = 0; i < W; ++i) {
        const char c = text[i];
        if (c == '\0')
            return;
        at[i] = c;
    }
}

#if defined(__SSE2__)
// The 16 bytes at text, which may end before them.  Read only where they lie
// in text's page, so the read cannot fault; the bytes behind the text's end
// are never used, and the address checker is not asked about them.
#if defined(__SANITIZE_ADDRESS__)
[[gnu::noinline]] __attribute__((no_sanitize_address))
#else
[[gnu::always_inline]] inline
#endif
__m128i
textBlock(const char *text) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(text));
}

// 16 bytes of ones, then 16 of zeros: the 16 from 16 - n keep the first n
// bytes of a block.
alignas(16) constexpr unsigned char kFirstBytesMask[32] = {
    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
    0xff, 0xff, 0xff, 0xff, 0xff, 0,    0,    0,    0,    0,    0};
#endif

// Room behind a cut cell's place that putCut may write.
constexpr std::size_t kCutCellRoom = 16;

// putCutBytes<W> (W at most 16) into a place with kCutCellRoom bytes of
// room, blank behind the cell or written again later: a text whose first
// 16 bytes lie in its page is taken as one block, its end found in it and
// the cell written with blanks behind its text in one store.
template <std::size_t W>
[[gnu::always_inline]] inline void putCut(char *at, const char *text) {
    static_assert(W <= kCutCellRoom);
#if defined(__SSE2__)
    if ((reinterpret_cast<std::uintptr_t>(text) & 4095) <= 4096 - 16) {
        const __m128i block = textBlock(text);
        const unsigned ends =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128()))) |
            (1u << W);
        const unsigned n = static_cast<unsigned>(__builtin_ctz(ends));
        const __m128i keep =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(kFirstBytesMask + 16 - n));
        const __m128i blanks = _mm_set1_epi8(' ');
        const __m128i cell =
            _mm_xor_si128(blanks, _mm_and_si128(_mm_xor_si128(block, blanks), keep));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(at), cell);
        return;
    }
#endif
    putCutBytes<W>(at, text);
}

// The length of text where its end lies in its first 16 bytes, found in
// one block when those lie in its page; else the length call.
[[gnu::always_inline]] inline std::size_t textLength(const char *text) {
#if defined(__SSE2__)
    if ((reinterpret_cast<std::uintptr_t>(text) & 4095) <= 4096 - 16) {
        const unsigned ends = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(textBlock(text), _mm_setzero_si128())));
        if (ends != 0)
            return static_cast<std::size_t>(__builtin_ctz(ends));
    }
#endif
    return std::strlen(text);
}

// The status word's cell of five characters, from getStatusLabel's word in
// its eight bytes: the word and blanks, written in one eight-byte store
// over the cell, its separator and the next two bytes.
[[gnu::always_inline]] inline void putStatusCell(char *at, const char *word) {
    static_assert(STATUS_LABEL_ROOM == 8);
    std::uint64_t x;
    std::memcpy(&x, word, 8);
    // The words are ASCII: a byte's high bit after adding 0x7f tells a
    // letter from a zero, and each zero becomes a blank (0x80 >> 2).
    constexpr std::uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fULL;
    constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
    const std::uint64_t zeros = ~(x + kLow7) & kHigh;
    x |= zeros >> 2;
    std::memcpy(at, &x, 8);
}

// The texts of a short row.  The lengths of the job ID (at most
// kWidestJobId), the user, the job name (at most 10) and the time stamp are
// known; the stamp lies in a buffer that holds its whole cell.
struct shortRowTexts {
    const char *id;
    std::size_t idLength;
    const char *user;
    std::size_t userLength;
    const char *status;
    const char *queue;
    const char *fromHost;
    const char *exec;
    const char *name;
    std::size_t nameLength;
    const char *stamp;
    std::size_t stampLength;
};

// The short row, "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s
// %-12.12s": every cell is cut to its width and padded to it, so each has
// a fixed place.  The row is blanked once and each text copied to its
// place.  The job ID's column is idWidth (at most kWidestJobId) wide.
// Written into line (kShortRowRoom bytes, no terminator); returns its
// length.
[[gnu::always_inline]] inline std::size_t putShortRow(char *line, std::size_t idWidth,
                                                      const shortRowTexts &t) {
    constexpr std::size_t kStampWidth = kShortCellWidths[6];
    static_assert(kStampWidth <= SHORT_STAMP_BUFFER_SIZE);
    std::memset(line, ' ', kShortRowRoom);
    copyAtMost16Bytes(line, t.id, std::min(t.idLength, idWidth));
    char *at = line + idWidth + 1;
    copyAtMost16Bytes(at, t.user, std::min<std::size_t>(t.userLength, 7));
    at += 8;
    putStatusCell(at, t.status);
    at += 6;
    putCut<10>(at, t.queue);
    at += 11;
    putCut<11>(at, t.fromHost);
    at += 12;
    putCut<11>(at, t.exec);
    at += 12;
    copyAtMost16Bytes(at, t.name, std::min<std::size_t>(t.nameLength, 10));
    at += 11;
    std::memcpy(at, t.stamp, kStampWidth);
    if (t.stampLength < kStampWidth)
        std::memset(at + t.stampLength, ' ', kStampWidth - t.stampLength);
    return static_cast<std::size_t>(at - line) + kStampWidth;
}

// The room of a plain row's line, with the further execution hosts of the
// short row each on a line of its own; a row that needs more takes the
// general path.
constexpr std::size_t kRowLinesRoom = 4096;

// The buffer of those rows, kept for the process.
char rowLines[kRowLinesRoom];

const char kNoHost[] = "   -   ";
constexpr int STAT_PENDING = JOB_STAT_PEND | JOB_STAT_PSUSP;
constexpr int PEND_REASON_TIME_EVENT = 24;
constexpr unsigned EXT_DATA_REQ_VALUE = 1063;

const char *jobListOrEmpty(const char *s) {
    return s != nullptr ? s : "";
}

// The most blanks before a host line of the plain short row: the widest
// job-ID column and the row's cells up to EXEC_HOST.
constexpr std::size_t kHostLinePadRoom = kWidestJobId + 38;

// The further execution hosts of a job, hosts[1..lines) or the counted
// entries of compressed from the second on ("%d*%s"), each on a line of its
// own behind pad (at most kHostLinePadRoom) blanks, written into out after
// its first used bytes.  False, with out left as it may be, when they do
// not fit in room bytes.
bool putHostLines(char *out, std::size_t &used, std::size_t room, std::size_t pad,
                  char *const *hosts, const nameCountList *counted, int lines) {
    for (int i = 1; i < lines; ++i) {
        const char *name = jobListOrEmpty(counted != nullptr ? counted->names[i] : hosts[i]);
        const std::size_t n = std::strlen(name);
        // The blanks' room, at most eleven digits and "*", the name and "\n".
        if (room - used < kHostLinePadRoom + 12 + n + 1)
            return false;
        char *at = out + used;
        std::memset(at, ' ', kHostLinePadRoom);
        at += pad;
        if (counted != nullptr) {
            at = putSigned(at, counted->counts[i]);
            *at++ = '*';
        }
        if (n <= 16)
            copyAtMost16Bytes(at, name, n);
        else
            std::memcpy(at, name, n);
        at += n;
        *at++ = '\n';
        used = static_cast<std::size_t>(at - out);
    }
    return true;
}

// putHostLines of a job without counted hosts, hosts[1..lines): the
// further execution hosts, each on a line of its own behind pad (at most
// kHostLinePadRoom) blanks, written into out after its first used bytes.
// False, with out left as it may be, when they do not fit in room bytes.
[[gnu::always_inline]] inline bool putPlainHostLines(char *out, std::size_t &used, std::size_t room,
                                                     std::size_t pad, char *const *hosts,
                                                     int lines) {
    std::size_t end = used;
    for (int i = 1; i < lines; ++i) {
        const char *name = jobListOrEmpty(hosts[i]);
        char *at = out + end;
#if defined(__SSE2__)
        // A name whose end lies in the block of its first 16 bytes is
        // stored as that block, the newline written over its end.
        if ((reinterpret_cast<std::uintptr_t>(name) & 4095) <= 4096 - 16) {
            const __m128i block = textBlock(name);
            const unsigned ends = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_setzero_si128())));
            if (ends != 0) {
                if (room - end < kHostLinePadRoom + 16)
                    return false;
                const auto n = static_cast<std::size_t>(__builtin_ctz(ends));
                std::memset(at, ' ', kHostLinePadRoom);
                at += pad;
                _mm_storeu_si128(reinterpret_cast<__m128i *>(at), block);
                at[n] = '\n';
                end = static_cast<std::size_t>(at - out) + n + 1;
                continue;
            }
        }
#endif
        const std::size_t n = std::strlen(name);
        // The blanks' room, the name and "\n".
        if (room - end < kHostLinePadRoom + n + 1)
            return false;
        std::memset(at, ' ', kHostLinePadRoom);
        at += pad;
        std::memcpy(at, name, n);
        at[n] = '\n';
        end = static_cast<std::size_t>(at - out) + n + 1;
    }
    used = end;
    return true;
}

// The blanks stored before each cell of a wide row: its padding and the
// blank behind it, for a cell of at most 15 characters.
constexpr std::size_t kWideBlanks = 16;

// A cell of the wide row, "%-<width>s " of text of n bytes (width at most
// 15), at at, which has room for it and kWideBlanks bytes more; returns the
// start of the next cell.
[[gnu::always_inline]] inline char *putWideCell(char *at, const char *text, std::size_t n,
                                                std::size_t width) {
    std::memset(at, ' ', kWideBlanks);
    copyShortBytes(at, text, n);
    const std::size_t cell = std::max(n, width);
    at[cell] = ' ';
    return at + cell + 1;
}

// The texts of a plain wide row; the lengths of the job number, the
// execution hosts, the job name and the time stamp are known.
struct wideRowTexts {
    const char *number;
    std::size_t numberLength;
    const char *user;
    const char *status;
    const char *queue;
    const char *fromHost;
    const char *exec;
    std::size_t execLength;
    const char *name;
    std::size_t nameLength;
    const char *stamp;
    std::size_t stampLength;
};

// The plain wide row, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s" and
// its newline, written into out when it fits in room bytes with the
// blanks stored ahead of each cell: its length, else 0.  The whole row's
// room is checked once, before any byte is written.
std::size_t putPlainWideRow(char *out, std::size_t room, const wideRowTexts &t) {
    const std::size_t userLength = std::strlen(t.user);
    const std::size_t queueLength = std::strlen(t.queue);
    const std::size_t fromLength = std::strlen(t.fromHost);
    const std::size_t length =
        std::max<std::size_t>(t.numberLength, 7) + 1 + std::max<std::size_t>(userLength, 7) + 1 +
        6 + std::max<std::size_t>(queueLength, 10) + 1 + std::max<std::size_t>(fromLength, 11) + 1 +
        std::max<std::size_t>(t.execLength, 11) + 1 + std::max<std::size_t>(t.nameLength, 10) + 1 +
        t.stampLength + 1;
    if (room < length + kWideBlanks)
        return 0;
    char *at = putWideCell(out, t.number, t.numberLength, 7);
    at = putWideCell(at, t.user, userLength, 7);
    std::memset(at, ' ', kWideBlanks);
    putStatusCell(at, t.status);
    at += 6;
    at = putWideCell(at, t.queue, queueLength, 10);
    at = putWideCell(at, t.fromHost, fromLength, 11);
    at = putWideCell(at, t.exec, t.execLength, 11);
    at = putWideCell(at, t.name, t.nameLength, 10);
    copyShortBytes(at, t.stamp, t.stampLength);
    at += t.stampLength;
    *at++ = '\n';
    return static_cast<std::size_t>(at - out);
}

// The wide row, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s" of the
// cells, appended to row: a row too long for the rows' buffer.
void putWideRow(std::string &row, const rowCell (&cells)[8]) {
    constexpr std::size_t count = 8;
    std::size_t lengths[count];
    std::size_t rooms[count];
    const std::size_t total = measureCells(cells, count, lengths, rooms);
    const std::size_t start = row.size();
    row.append(total, ' ');
    fillCells(row.data() + start, cells, count, lengths, rooms);
}

bool paramIsCaseless(int row, const char *want) {
    const char *v = batchParams[row].value;
    return v != nullptr && strcasecmp(v, want) == 0;
}

bool shortHostList() {
    const char *v = batchParams[BT_ZJQ_SHORT_HOSTLIST].value;
    return v != nullptr && std::strcmp(v, "1") == 0;
}

// Width of the job-ID column: ZJQ_JOBID_DISP_LENGTH from 7 to 10, else 7.
int jobIdWidth() {
    const char *v = batchParams[BT_ZJQ_JOBID_DISP_LENGTH].value;
    if (v == nullptr || *v == '\0')
        return 7;
    char *end = nullptr;
    const long n = std::strtol(v, &end, 10);
    return (*end == '\0' && n >= 7 && n <= 10) ? static_cast<int>(n) : 7;
}

}  // namespace

// The cache of accountName is searched with the name as it is, without a
// copy of it.
struct accountNameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

namespace {

// Up to the first eight bytes of a name and its terminator, in one word
// (zero beyond them): two names shorter than eight bytes are the same name
// exactly when their words are.
std::uint64_t nameHeadBytes(const char *text, bool *whole) {
    std::uint64_t head = 0;
    for (int i = 0; i < 8; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) {
            *whole = true;
            return head;
        }
        head |= std::uint64_t{c} << (8 * i);
    }
    *whole = false;
    return head;
}

#if defined(__SANITIZE_ADDRESS__)
[[gnu::noinline]] __attribute__((no_sanitize_address))
#else
[[gnu::always_inline]] inline
#endif
// The eight bytes at text, which may end before them; for nameHead only.
std::uint64_t
nameWord(const char *text) {
    std::uint64_t word;
    __builtin_memcpy(&word, text, 8);
    return word;
}

// nameHeadBytes, read as one word where the name's first eight bytes lie
// in its page (the read cannot fault; the bytes behind the terminator are
// dropped).
[[gnu::always_inline]] inline std::uint64_t nameHead(const char *text, bool *whole) {
    if constexpr (std::endian::native == std::endian::little) {
        if ((reinterpret_cast<std::uintptr_t>(text) & 4095) <= 4096 - 8) {
            const std::uint64_t word = nameWord(text);
            constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
            constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
            // The lowest set bit marks the first zero byte exactly.
            const std::uint64_t zeros = (word - kOnes) & ~word & kHigh;
            if (zeros == 0) {
                *whole = false;
                return word;
            }
            *whole = true;
            // The bits below the first zero byte's.
            return word & (((zeros - 1) ^ zeros) >> 8);
        }
    }
    return nameHeadBytes(text, whole);
}

// The account of a user not among the recent ones, found in the cache or
// asked for and kept there; the cache's entries do not move.
[[gnu::noinline]] const std::pair<const std::string, std::string> &accountEntry(const char *text) {
    static std::unordered_map<std::string, std::string, accountNameHash, std::equal_to<>> cache;
    const std::string_view wanted = text;
    auto found = cache.find(wanted);
    if (found == cache.end()) {
        char account[512] = "";
        char domain[512] = "";
        std::string name;
        const std::string key(wanted);
        if (getOSUserName_(key.c_str(), account, sizeof account, domain, sizeof domain) == 0)
            name = account;
        else
            name = key.substr(0, 511);
        found = cache.emplace(key, std::move(name)).first;
    }
    return *found;
}

// The last few users found, tried first: a listing's rows come from a
// few users at a time.  Each is known by its name's head, which settles a
// short name without a comparison.
struct recentUser {
    std::uint64_t head;
    const std::string *key;  // null: an empty slot
    const std::string *name;
};
constexpr std::size_t kRecentUsers = 8;
recentUser recentUsers[kRecentUsers] = {};
std::size_t nextRecentUser = 0;

// accountName, inlined in the plain row.
[[gnu::always_inline]] inline const std::string &userAccount(const char *user) {
    const char *text = jobListOrEmpty(user);
    bool whole = false;
    const std::uint64_t head = nameHead(text, &whole);
    for (const recentUser &r : recentUsers)
        if (r.head == head && r.key != nullptr &&
            (whole || std::strcmp(r.key->c_str() + 8, text + 8) == 0))
            return *r.name;
    const auto &entry = accountEntry(text);
    recentUsers[nextRecentUser] = {head, &entry.first, &entry.second};
    nextRecentUser = (nextRecentUser + 1) % kRecentUsers;
    return entry.second;
}

}  // namespace

const std::string &accountName(const char *user) {
    return userAccount(user);
}

namespace {

// "*" and the last keep characters of a text longer than limit.
std::string fitTail(const std::string &text, size_t limit) {
    if (text.size() <= limit)
        return text;
    return "*" + text.substr(text.size() - (limit - 1));
}

// Room for the text of a job number and array index, and its terminator.
constexpr std::size_t JOB_ID_DIGITS_SIZE = 32;

// jobIdToStr's text of a job number and array index ("%d" or "%d[%d]"),
// written into digits with its terminator; returns its length, that of the
// number in *numberLength.  Inlined in the row's code, which runs for
// every job.
[[gnu::always_inline]] inline std::size_t jobIdDigits(int number, int index,
                                                      char (&digits)[JOB_ID_DIGITS_SIZE],
                                                      std::size_t *numberLength) {
    char *end = putSigned(digits, number);
    *numberLength = static_cast<std::size_t>(end - digits);
    if (index != 0) {
        *end++ = '[';
        end = putSigned(end, index);
        *end++ = ']';
    }
    *end = '\0';
    return static_cast<std::size_t>(end - digits);
}

// fitTail in place: "*" and the last limit - 1 characters of a text of len
// characters longer than limit; returns the new length.
std::size_t fitTailInPlace(char *text, std::size_t len, std::size_t limit) {
    if (len <= limit || limit == 0)
        return len;
    text[0] = '*';
    std::memmove(text + 1, text + len - (limit - 1), limit - 1);
    text[limit] = '\0';
    return limit;
}

std::string timeText(std::int64_t t, int style) {
    const time_t tt = static_cast<time_t>(t);
    return getTimeText(0, style, &tt);
}

// A growing text with its length, kept for the process, so a long host
// list is built in one pass.
struct hostText {
    char *buf = nullptr;
    size_t size = 0;
    size_t len = 0;
    const char *owner;

    // Room for need bytes in all.
    void reserve(size_t need) {
        if (need <= size)
            return;
        size_t want = size == 0 ? 512 : size;
        while (need > want) want += want < 65536 ? 512 + want : want;
        char *grown = static_cast<char *>(std::realloc(buf, want));
        if (grown == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.\n", owner, size == 0 ? "malloc" : "realloc");
            std::exit(-1);
        }
        buf = grown;
        size = want;
    }
    void append(const char *piece) {
        const size_t n = std::strlen(piece);
        reserve(len + n + 1);
        std::memcpy(buf + len, piece, n + 1);
        len += n;
    }
    void reset() {
        len = 0;
        if (buf != nullptr)
            buf[0] = '\0';
    }
};

const char *wideHostText(hostText &text, char **hosts, int count, const char *first,
                         const nameCountList *compressed) {
    text.reset();
    if (shortHostList() && count >= 2 && compressed != nullptr) {
        text.append(jobListOrEmpty(first));
        char item[128];
        for (int i = 1; i < compressed->count; ++i) {
            std::snprintf(item, sizeof item, ":%d*", compressed->counts[i]);
            text.append(item);
            text.append(jobListOrEmpty(compressed->names[i]));
        }
    } else {
        // Joined in the room kept, again after growing it when it was short.
        size_t n = joinHostNames(text.buf, text.size, first, hosts, count);
        if (n + 1 > text.size) {
            text.reserve(n + 1);
            n = joinHostNames(text.buf, text.size, first, hosts, count);
        }
        text.buf[n] = '\0';
        text.len = n;
    }
    return text.len == 0 ? kNoHost : text.buf;
}

// The text of getExecHostWideFormat, which the wide row also builds.
hostText &execHostText() {
    static hostText text{nullptr, 0, 0, "getExecHostWideFormat"};
    return text;
}

// The APS column and its detail.
struct apsTexts {
    std::string value;
    std::string detail;
};

apsTexts apsColumns(const jobInfoRec *job) {
    if (!hasApsValue(job))
        return {" - ", " - "};
    const float factor = job->apsSystemPriority;
    const std::string detail = textPrintf(" %s ", jobListOrEmpty(job->apsDetail));
    if (factor > -1e-9f && factor < 1e-9f) {
        if (job->apsValue >= 2147483648.0f)
            return {"> max ", detail};
        if (job->apsValue <= -2147483648.0f)
            return {"< min ", detail};
        return {textPrintf("%-11.2f ", job->apsValue), detail};
    }
    if (factor != 2147483648.0f)
        return {textPrintf("(%3.2f)", factor), detail};
    return {" - ", " - "};
}

// One MapReduce counter of the short list; "-" padded likewise when the
// value cannot be shown.
std::string mrCounter(int value, int width, bool right) {
    char buf[80];
    if (fitNumberToWidth(value, width, buf, right) != nullptr)
        return buf;
    return right ? textPrintf("%*s", width, "-") : textPrintf("%-*s", width, "-");
}

void printMrLines(const jobInfoRec *job, int indent, bool wide) {
    mrProgressRec *recs = processExternalMessage(job->numExternalMsg, job->externalMsg);
    int printed = 0;
    for (mrProgressRec *r = recs; r != nullptr && r->ID != nullptr; ++r, ++printed) {
        if (printed > 0)
            outPrintf("%*s", indent, "");
        if (wide) {
            outPrintf(" %-10s %5d/%-4d %4d/%-4d %4d/%-3d %6d/%-6d %5d%%/%d%%\n", r->ID,
                      mapTaskTotal(r), reduceTaskTotal(r), r->MAPPEND, r->REDUCEPEND, r->MAPRUN,
                      r->REDUCERUN, mapTasksFinished(r), reduceTasksFinished(r), r->MAPPROGRESS,
                      r->REDUCEPROGRESS);
        } else {
            outPrintf(
                " %-10s %s/%s %s/%s %s/%s %s/%s %5d%%/%d%%\n", fitTail(r->ID, 10).c_str(),
                mrCounter(mapTaskTotal(r), 5, true).c_str(),
                mrCounter(reduceTaskTotal(r), 4, false).c_str(),
                mrCounter(r->MAPPEND, 4, true).c_str(), mrCounter(r->REDUCEPEND, 4, false).c_str(),
                mrCounter(r->MAPRUN, 4, true).c_str(), mrCounter(r->REDUCERUN, 3, false).c_str(),
                mrCounter(mapTasksFinished(r), 6, true).c_str(),
                mrCounter(reduceTasksFinished(r), 6, false).c_str(), r->MAPPROGRESS,
                r->REDUCEPROGRESS);
        }
    }
    if (printed == 0)
        outPutc('\n');
    if (recs != nullptr) {
        for (mrProgressRec *r = recs; r->ID != nullptr; ++r) std::free(r->ID);
        std::free(recs);
    }
}

void printHeader(const jobInfoRec *job, int w, int qo, int qo2) {
    std::string h = "JOBID   " + std::string(static_cast<size_t>(w - 7), ' ');
    if (job->recordType == JOB_RECORD_ARRAY) {
        h += " ARRAY_SPEC  OWNER   NJOBS PEND DONE  RUN EXIT SSUSP USUSP PSUSP\n";
    } else if (qo & QO_SPROW) {
        h += "OWNER    JOB_NAME   NTASKS PEND DONE  RUN EXIT\n";
    } else if (qo2 & QO2_MAPREDUCE) {
        h += "OWNER    JOB_NAME   MR_JOBID   TOTAL(M/R) PEND(M/R) RUN(M/R) FINISHED(M/R) "
             "PROGRESS(M/R)\n";
    } else {
        if (qo & QO_APS)
            h += "USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME   APS"
                 "        ";
        else if (qo2 & QO2_PRIO)
            h += "APS      APS_DETAIL";
        else if (qo & QO_FORWARDED)
            h += "USER    STAT  QUEUE      EXEC_HOST   JOB_NAME   CLUSTER   FORWARD_TIME";
        else if (qo2 & QO2_PLAN)
            h += "USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME   "
                 "PLAN_START_TIME    PLAN_FINISH_TIME        ";
        else
            h += "USER    STAT  QUEUE      FROM_HOST   EXEC_HOST   JOB_NAME   SUBMIT_TIME";
        if (qo & QO_TIME_LEFT)
            h += "   TIME_LEFT";
        if (qo & QO_PERCENT)
            h += "   %COMPLETE";
        if (qo & QO_FINISH_TIME)
            h += "   FINISH_TIME";
        if (displayOptions().wGivenFlag) {
            h += "  PROJ_NAME CPU_USED MEM SWAP PIDS START_TIME FINISH_TIME";
            if (paramIsCaseless(BT_ZJQ_VQSHOW_DISPLAY_ENH, "y"))
                h += " SLOTS";
        }
        h += "\n";
    }
    outPuts(h.c_str());
}

// Appends to row the time-left, percent-complete and finish-time columns
// that -WL, -WP and -WF ask for, each behind a blank, after lead when there
// is any.
void appendProgressColumns(std::string &row, const jobInfoRec *job, int qo, const char *lead = "") {
    if (!(qo & QO_SPROW_MASK))
        return;
    int estimate = -1, limit = -1;
    getNormalizedRunLimits(job, &estimate, &limit);
    char text[PROGRESS_TEXT_SIZE];
    std::string out;
    if (qo & QO_TIME_LEFT) {
        formatTimeLeft(text, estimate, limit, job);
        out += textPrintf(" %-11.11s", text);
    }
    if (qo & QO_PERCENT) {
        formatPercentComplete(text, estimate, limit, job);
        out += textPrintf(" %-11.11s", text);
    }
    if (qo & QO_FINISH_TIME) {
        formatFinishTime(text, estimate, limit, job);
        out += textPrintf(" %-14.14s", text);
    }
    if (!out.empty())
        row.append(lead).append(out);
}

// The columns of -W behind the row, ending the line.
void printWideColumns(const jobInfoRec *job) {
    float cpu = job->cpuTime;
    if (!(cpu > 0))
        cpu = static_cast<float>(job->runRusage.utime + job->runRusage.stime);
    std::string line =
        textPrintf(" %-10s %-10s", jobListOrEmpty(job->submit.projectName), formatCpuTime(cpu));
    switch (job->status) {
        case JOB_STAT_PEND:
        case JOB_STAT_PSUSP:
        case JOB_STAT_RUN:
        case JOB_STAT_SSUSP:
        case JOB_STAT_USUSP: {
            const long mem = job->runRusage.mem > 0 ? job->runRusage.mem : 0;
            const long swap = job->runRusage.swap > 0 ? job->runRusage.swap : 0;
            line += textPrintf(" %-6ld %-6ld ", mem, swap);
            if (job->runRusage.npids <= 0 || job->runRusage.pidInfo == nullptr) {
                line += " - ";
            } else {
                for (int i = 0; i < job->runRusage.npids; ++i)
                    line += textPrintf(i == 0 ? "%d" : ",%d", job->runRusage.pidInfo[i].pid);
            }
            break;
        }
        default:
            line += " -  -  - ";
    }
    line += job->startTime != 0 ? textPrintf(" %s", formatShortTime(job->startTime)) : " - ";
    line += job->endTime != 0 ? textPrintf(" %s", formatShortTime(job->endTime)) : " - ";
    if (paramIsCaseless(BT_ZJQ_VQSHOW_DISPLAY_ENH, "y"))
        line += job->startTime != 0 ? textPrintf(" %d", job->numExHosts) : " - ";
    line += "\n";
    outPuts(line.c_str());
}

// The job name as shown: for an array element whose name holds "[", the
// part before "[" and "[index]", written back into the record when it fits
// there, else held in spare.  Any other name is the record's own.  index is
// the array index of the job's ID.
const char *elementJobName(jobInfoRec *job, int index, std::string &spare) {
    char *name = job->submit.jobName;
    if (name == nullptr)
        return "";
    // Only an array element's name is searched for its bracket.
    const char *bracket = index > 0 ? std::strchr(name, '[') : nullptr;
    if (bracket == nullptr)
        return name;
    spare = textPrintf("%.*s[%d]", static_cast<int>(bracket - name), name, index);
    if (spare.size() > std::strlen(name))
        return spare.c_str();
    std::memcpy(name, spare.c_str(), spare.size() + 1);
    return name;
}

bool eligibilityOption(int qo2) {
    return (qo2 & (QO2_ELIGIBLE | QO2_INELIGIBLE | QO2_ELIG_SPLIT)) ||
           displayOptions().eligibilitySplit != 0;
}

const jobInfoHead *handleHead(const jobInfoHeadGrpReply *handle) {
    return handle != nullptr ? handle->head : nullptr;
}

void printPendReasons(jobInfoRec *job, const jobInfoHeadGrpReply *handle) {
    const char *text = zjq_pendreason_ex(displayOptions().pendReasonLevel, job, handleHead(handle),
                                         job->clusterIdx);
    outPuts(jobListOrEmpty(text));
    if (displayOptions().pendReasonLevel == 0 && text != nullptr &&
        std::strstr(text, "External scheduler reason") != nullptr && job->auxText != nullptr &&
        job->auxText[0] != '\0')
        outPrintf(" Detail reason: %s\n", job->auxText);
}

void printReasonsAndData(jobInfoRec *job, const jobInfoHeadGrpReply *handle, int qo, int mode,
                         int qo2) {
    const bool pending = (job->status & STAT_PENDING) != 0;
    if ((qo & QO_PEND_JOBS) && pending && (!eligibilityOption(qo2) || (qo2 & QO2_TRACK_PEND))) {
        printPendReasons(job, handle);
        if (job->numPendReasons > 0 && job->pendReasons != nullptr &&
            job->pendReasons[0] == PEND_REASON_TIME_EVENT) {
            if (job->nextEventTime != 0)
                prtLine(
                    textPrintf(" Next time event <%s>\n", timeText(job->nextEventTime, 3).c_str())
                        .c_str());
            else
                prtLine(" Next time event <none>\n");
        }
    }
    if (qo & QO_SUSP_JOBS) {
        if ((job->status & (JOB_STAT_SSUSP | JOB_STAT_USUSP)) && !(job->status & JOB_STAT_PSUSP))
            outPuts(jobListOrEmpty(zjq_suspreason_ex(job->reason, job->subreasons, job->auxText,
                                                     lists().loadIndexNames)));
        else if ((job->status & JOB_STAT_PSUSP) && !(qo & QO_PEND_JOBS))
            printPendReasons(job, handle);
    }
    if (displayOptions().dataFlag || displayOptions().portalMode == MODE_PORTAL) {
        if (job->submit.options4 & ZJQ_SUB4_DATA_REQ)
            prtDataRequirements(job->stinFiles, job->numStinFiles, 0, mode == DISP_WIDE ? 2 : 0);
        else
            prtLine("\n");
        if (job->submit.options4 & ZJQ_SUB4_STAGE)
            prtDataReqExtension(findIdValue(job->submit.submitExt, EXT_DATA_REQ_VALUE), 0, mode);
    }
}

// printReasonsAndData where it has something to print: the reasons of -p
// and -s, or the data requirements.  Checked in the row's own code, since
// most listings print none of them.
[[gnu::always_inline]] inline void printRowTail(jobInfoRec *job, const jobInfoHeadGrpReply *handle,
                                                int qo, int mode, int qo2) {
    const DisplayOptions &options = displayOptions();
    if ((qo & (QO_PEND_JOBS | QO_SUSP_JOBS)) == 0 && options.dataFlag == 0 &&
        options.portalMode != MODE_PORTAL)
        return;
    printReasonsAndData(job, handle, qo, mode, qo2);
}

}  // namespace

namespace {
// The row's texts kept for the process (at namespace scope, so a row pays
// no check of their construction): the first host's count and name, an
// array element's name, the row's text on the general path.
std::string rowCountedHost;
std::string rowSpareName;
std::string rowText;

// What the steps of one displayJobs call share: its arguments, the
// execution hosts and the texts of the row's columns.  Made on the stack
// for each job; every member is written by the step that makes it before
// a later step reads it.  Every step is inlined in displayJobs, and the
// buffers of the job ID's text and of a cut job name are the caller's, so
// that the record's address is never taken and its members can stay in
// registers.
struct jobListRow {
    jobListRow(jobInfoRec *j, jobInfoHeadGrpReply *h, int q, int m, int q2,
               char (&idBuffer)[JOB_ID_DIGITS_SIZE], char (&nameBuffer)[11])
        : job(j),
          handle(h),
          qo(q),
          mode(m),
          qo2(q2),
          wide(m == DISP_WIDE),
          w(jobIdWidth()),
          prio(!(q & QO_APS) && (q2 & QO2_PRIO)),
          nameTail(nameBuffer),
          idText(idBuffer) {}

    jobInfoRec *job;
    jobInfoHeadGrpReply *handle;
    int qo;
    int mode;
    int qo2;
    bool wide;
    int w;
    bool prio;
    // The execution hosts, their short list and the first host's text.
    char **hosts;
    int numHosts;
    const nameCountList *compressed;
    bool pending;
    const char *firstHost;
    // The job ID and the job name as shown.
    int number;
    int index;
    const char *name;
    std::size_t nameLength;
    char (&nameTail)[11];
    char (&idText)[JOB_ID_DIGITS_SIZE];
    std::size_t numberLength;
    std::size_t idLength;
    // The other columns' texts.
    const std::string *account;
    const char *schedUser;
    const char *status;
    const char *queue;
    const char *fromHost;
    const char *submitted;
    std::size_t submittedLength;
    const char *exec;
    std::size_t execLength;
};

// The execution hosts (cluster suffixes cut in an extra-large cluster), in
// a short host list their distinct names with counts, and the text of the
// first one.
[[gnu::always_inline]] inline void jobListHosts(jobListRow &r) {
    jobInfoRec *job = r.job;
    if (isLargeClusterMode() && !displayOptions().clusterNameFlag) {
        stripClusterFromHostNames(job->exHosts, job->numExHosts);
        stripClusterFromHostNames(&job->fromHost, job->fromHost != nullptr ? 1 : 0);
    }
    // A job without a machine list shows its execution hosts as they are.
    char **hosts = job->exHosts;
    int numHosts = job->numExHosts;
    if (job->provisionInfo != nullptr && getExHosts(job, &hosts, &numHosts) < 0) {
        logMessage(LOG_ERR, "%s: %s() failed.", "displayJobs", "getExHosts");
        std::exit(99);
    }
    const nameCountList *compressed = nullptr;
    if (shortHostList() && numHosts > 1) {
        compressed = zjq_compressStrList(hosts, numHosts);
        if (compressed == nullptr)
            std::exit(99);
    }
    r.hosts = hosts;
    r.numHosts = numHosts;
    r.compressed = compressed;
    r.pending = (job->status & STAT_PENDING) != 0;
    // The first host as it is (no copy), or its count and name in a short
    // list.
    r.firstHost = kNoHost;
    if (r.pending) {
        r.firstHost = "";
    } else if (numHosts > 0 && compressed != nullptr && compressed->count > 0) {
        rowCountedHost =
            textPrintf("%d*%s", compressed->counts[0], jobListOrEmpty(compressed->names[0]));
        r.firstHost = rowCountedHost.c_str();
    } else if (numHosts > 0) {
        r.firstHost = jobListOrEmpty(hosts[0]);
    }
}

// The job ID's number and index, and the job name, an array element's
// rewritten with its index.
[[gnu::always_inline]] inline void jobListJobName(jobListRow &r) {
    int number = 0;
    int index = 0;
    unpackJobId64(r.job->jobId, &number, &index);
    r.number = number;
    r.index = index;
    // Kept for the process, as the counted host is: only an array
    // element's name is made in it.
    r.name = elementJobName(r.job, index, rowSpareName);
}

// The load-index names that the reasons of -p and -s need, loaded once,
// and the column header when it is due.
[[gnu::always_inline]] inline void jobListHeaderOnce(const jobListRow &r) {
    if ((r.qo & (QO_PEND_JOBS | QO_SUSP_JOBS)) && lists().loadIndexNames == nullptr)
        lists().loadIndexNames = initLoadIndex(r.job, nullptr);

    if (lists().headerNeeded && !displayOptions().noHeaderFlag) {
        lists().headerNeeded = false;
        printHeader(r.job, r.w, r.qo, r.qo2);
    }
}

// The texts of the row's columns; the short table cuts the job ID and the
// job name that are longer than their columns.
[[gnu::always_inline]] inline void jobListColumnTexts(jobListRow &r) {
    jobInfoRec *job = r.job;
    r.account = &accountName(job->user);
    r.schedUser = jobListOrEmpty(job->user);
    r.status = getStatusLabel(job);
    r.queue = jobListOrEmpty(job->submit.queue);
    r.fromHost = jobListOrEmpty(job->fromHost);
    std::size_t numberLength = 0;
    std::size_t idLength = jobIdDigits(r.number, r.index, r.idText, &numberLength);
    r.numberLength = numberLength;
    // Cut only the texts that are longer than their columns.
    if (!r.wide)
        idLength = fitTailInPlace(r.idText, idLength, static_cast<size_t>(r.w));
    r.idLength = idLength;
    const char *name = r.name;
    std::size_t nameLength = std::strlen(name);
    if (!r.wide && nameLength > 10) {
        // fitTail's "*" and the last nine characters.
        r.nameTail[0] = '*';
        std::memcpy(r.nameTail + 1, name + nameLength - 9, 9);
        r.nameTail[10] = '\0';
        nameLength = 10;
        r.name = r.nameTail;
    }
    r.nameLength = nameLength;
    // The stamp's own buffer: no other stamp is made before the row is.
    std::size_t submittedLength = 0;
    r.submitted = shortTimeStamp(job->submitTime, &submittedLength);
    r.submittedLength = submittedLength;
}

// The rows that end the job's lines: a job-array summary, -sprun with the
// job's task counts and -mr for a MapReduce job.  False for any other row.
[[gnu::always_inline]] inline bool jobListSummaryRow(const jobListRow &r) {
    jobInfoRec *job = r.job;
    const bool wide = r.wide;
    const int w = r.w;
    const int number = r.number;
    const char *idText = r.idText;
    const char *name = r.name;
    const char *schedUser = r.schedUser;
    const std::string &account = *r.account;
    if (job->recordType == JOB_RECORD_ARRAY) {
        if (wide)
            outPrintf("%-7d  %s %s ", number, name, schedUser);
        else
            outPrintf("%-*.*s  %-8.8s %8.8s ", w, w, idText, name, account.c_str());
        const int *c = job->counters;
        outPrintf("  %5d %4d %4d %4d %4d %5d %5d %5d\n", c[0], c[1], c[7], c[3], c[6], c[4], c[5],
                  c[2]);
        return true;
    }
    int pend = 0, run = 0, done = 0, exited = 0;
    if ((r.qo & QO_SPROW) && sumTaskStatus(job, &pend, &run, &done, &exited)) {
        if (wide)
            outPrintf("%-7d %-7s %-10s", number, schedUser, name);
        else
            outPrintf("%-*.*s %-8.8s %-10.10s", w, w, idText, account.c_str(), name);
        outPrintf(" %6d %4d %4d %4d %4d\n", pend + run + done + exited, pend, done, run, exited);
        return true;
    }
    if ((r.qo2 & QO2_MAPREDUCE) && isMapReduceJob(job)) {
        const int indent =
            wide ? outPrintf("%-7d %-7s %-10s", number, schedUser, name)
                 : outPrintf("%-*.*s %-8.8s %-10.10s", w, w, idText, account.c_str(), name);
        printMrLines(job, indent > 0 ? indent : 1, wide);
        return true;
    }
    return false;
}

// The execution host column: the short list shows the first host as it
// is; the wide one the whole list in the module's text, which no other
// call changes before the row is made.
[[gnu::always_inline]] inline void jobListExecText(jobListRow &r) {
    // The whole list is built of the hosts read above, as
    // getExecHostWideFormat reads them.
    r.exec = r.firstHost;
    r.execLength = kLengthUnknown;
    if (r.wide && r.pending) {
        r.exec = "   -    ";
        r.execLength = 8;
    } else if (r.wide) {
        hostText &text = execHostText();
        r.exec = wideHostText(text, r.hosts, r.numHosts, r.firstHost, r.compressed);
        r.execLength = r.exec == kNoHost ? sizeof kNoHost - 1 : text.len;
    }
}

// The -aps row.
[[gnu::always_inline]] inline void jobListApsRow(const jobListRow &r, std::string &row) {
    const int w = r.w;
    const apsTexts aps = apsColumns(r.job);
    if (r.wide)
        setPrintf(row, "%-*s %-7s %-5s %-10s %-11s %-11s %-10s %-13s %-13s", w, r.idText,
                  r.account->c_str(), r.status, r.queue, r.fromHost, r.exec, r.name, r.submitted,
                  aps.value.c_str());
    else
        setPrintf(row,
                  "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s %-13.13s "
                  "%-13.13s",
                  w, w, r.idText, r.account->c_str(), r.status, r.queue, r.fromHost, r.exec, r.name,
                  r.submitted, aps.value.c_str());
    appendProgressColumns(row, r.job, r.qo);
}

// The -prio row.
[[gnu::always_inline]] inline void jobListPrioRow(const jobListRow &r, std::string &row) {
    const int w = r.w;
    const apsTexts aps = apsColumns(r.job);
    std::string id =
        r.index > 0 ? textPrintf("%d[%d]", r.number, r.index) : textPrintf("%-d", r.number);
    if (!r.wide)
        id = fitTail(id, static_cast<size_t>(w));
    setPrintf(row, "%-*.*s %-8.8s %-8.256s", w, w, id.c_str(), aps.value.c_str(),
              aps.detail.c_str());
}

// The -fwd row.
[[gnu::always_inline]] inline void jobListForwardedRow(const jobListRow &r, std::string &row) {
    const jobInfoRec *job = r.job;
    const int w = r.w;
    const char *user = r.account->c_str();
    const std::string when = job->forwardTime == 0 ? std::string()
                             : displayOptions().wGivenFlag
                                 ? std::string(formatShortTime(job->forwardTime))
                                 : timeText(job->forwardTime, 4);
    if (r.wide)
        setPrintf(row, "%-*s %-7s %-5s %-10s %-11s %-10s %-9s %s", w, r.idText, user, r.status,
                  r.queue, r.exec, r.name, jobListOrEmpty(job->fwdCluster), when.c_str());
    else
        setPrintf(row, "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-10.10s %-9.9s %s", w, w, r.idText,
                  user, r.status, r.queue, r.exec, r.name, jobListOrEmpty(job->fwdCluster),
                  when.c_str());
    appendProgressColumns(row, job, r.qo);
}

// The -plan row.
[[gnu::always_inline]] inline void jobListPlanRow(const jobListRow &r, std::string &row) {
    const int w = r.w;
    const char *user = r.account->c_str();
    const futureAllocInfo &plan = r.job->ext.futureAlloc;
    const std::string start = plan.allocStartTime ? timeText(plan.allocStartTime, 4) : "-";
    const std::string finish = plan.allocFinishTime ? timeText(plan.allocFinishTime, 4) : "-";
    if (r.wide) {
        const std::string id =
            r.index > 0 ? textPrintf("%d[%d]", r.number, r.index) : textPrintf("%d", r.number);
        setPrintf(row, "%-*s %-7s %-5s %-10s %-11s %-11s %-10s %-13s %-18s %-13.13s", w, id.c_str(),
                  user, r.status, r.queue, r.fromHost, r.exec, r.name, r.submitted, start.c_str(),
                  finish.c_str());
    } else {
        setPrintf(row,
                  "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s %-13.13s "
                  "%-18.13s %-13.13s",
                  w, w, r.idText, user, r.status, r.queue, r.fromHost, r.exec, r.name, r.submitted,
                  start.c_str(), finish.c_str());
    }
    appendProgressColumns(row, r.job, r.qo);
}

// The plain wide row.  True when the row went out with what follows it:
// written in the output buffer, else in the rows' own buffer; otherwise
// it is left in row.
[[gnu::always_inline]] inline bool jobListWideRow(const jobListRow &r, std::string &row) {
    jobInfoRec *job = r.job;
    const int number = r.number;
    const char *schedUser = r.schedUser;
    if (displayOptions().wGivenFlag) {
        setPrintf(row, "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %-14.14s", number, schedUser,
                  r.status, r.queue, r.fromHost, r.exec, r.name, formatShortTime(job->submitTime));
        return false;
    }
    if (paramIsCaseless(BT_ZJQ_VQSHOW_DISPLAY_ENH, "y") && r.index > 0) {
        setPrintf(row, "%-7s %-7s %-5.5s %-10s %-11s %-11s %-10s %s",
                  textPrintf("%d[%d]", number, r.index).c_str(), schedUser, r.status, r.queue,
                  r.fromHost, r.exec, r.name, r.submitted);
        return false;
    }
    // "%-7d %-7s %-5.5s %-10s %-11s %-11s %-10s %s"
    const wideRowTexts texts = {r.idText, r.numberLength, schedUser,   r.status,
                                r.queue,  r.fromHost,     r.exec,      r.execLength,
                                r.name,   r.nameLength,   r.submitted, r.submittedLength};
    if (char *at = outRoom(kRowLinesRoom)) {
        if (const std::size_t n = putPlainWideRow(at, kRowLinesRoom, texts)) {
            outCommit(n);
            printRowTail(job, r.handle, r.qo, r.mode, r.qo2);
            return true;
        }
    }
    if (const std::size_t n = putPlainWideRow(rowLines, kRowLinesRoom, texts)) {
        outWrite(rowLines, n);
        printRowTail(job, r.handle, r.qo, r.mode, r.qo2);
        return true;
    }
    char digits[16];
    *putSigned(digits, number) = '\0';
    putWideRow(row, {{digits, 7, -1},
                     {schedUser, 7, -1},
                     {r.status, 5, 5},
                     {r.queue, 10, -1},
                     {r.fromHost, 11, -1},
                     {r.exec, 11, -1, r.execLength},
                     {r.name, 10, -1, r.nameLength},
                     {r.submitted, 0, -1, r.submittedLength}});
    return false;
}

// The plain short row, "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s
// %-10.10s %-12.12s", and the progress columns.  True when the row went
// out with its host lines and what follows them; otherwise the row is
// left in row.
[[gnu::always_inline]] inline bool jobListShortRow(const jobListRow &r, std::string &row) {
    jobInfoRec *job = r.job;
    const int w = r.w;
    if (w >= 0 && static_cast<std::size_t>(w) <= kWidestJobId) {
        // The row and its host lines are written into one buffer kept
        // for the process and go out from there, when nothing follows
        // on the row's line and the host lines fit.
        // Written in the output buffer, else in the rows' own buffer
        // and copied there.
        std::size_t room = kRowLinesRoom;
        char *lines = outRoom(room);
        const bool inStream = lines != nullptr;
        if (!inStream)
            lines = rowLines;
        static_assert(kShortRowRoom + 1 < kRowLinesRoom);
        std::size_t used = putShortRow(
            lines, static_cast<std::size_t>(w),
            {r.idText, r.idLength, r.account->c_str(), r.account->size(), r.status, r.queue,
             r.fromHost, r.exec, r.name, r.nameLength, r.submitted, r.submittedLength});
        const std::size_t rowLength = used;
        if (!(r.qo & QO_SPROW_MASK) && !displayOptions().wGivenFlag) {
            lines[used++] = '\n';
            const timedStrLists *vm = job->provisionInfo;
            const bool migrating = vm != nullptr && (vm->flags & VM_MIGRATING);
            const nameCountList *counted = migrating ? nullptr : r.compressed;
            const int hostLines = r.pending ? 0 : counted != nullptr ? counted->count : r.numHosts;
            if (putHostLines(lines, used, std::min(room, kRowLinesRoom),
                             static_cast<std::size_t>(w + 38), r.hosts, counted, hostLines)) {
                if (inStream)
                    outCommit(used);
                else
                    outWrite(lines, used);
                printRowTail(job, r.handle, r.qo, r.mode, r.qo2);
                return true;
            }
        }
        // The row alone: its host lines are added below.
        row.append(lines, rowLength);
    } else
        setPrintf(row, "%-*.*s %-7.7s %-5.5s %-10.10s %-11.11s %-11.11s %-10.10s %-12.12s", w, w,
                  r.idText, r.account->c_str(), r.status, r.queue, r.fromHost, r.exec, r.name,
                  r.submitted);
    appendProgressColumns(row, job, r.qo, " ");
    return false;
}

// The end of a row made in row: the -W columns or the newline, then the
// further execution hosts, each on a line of its own under EXEC_HOST,
// which go out with the row in one write; then the reasons and data.
[[gnu::always_inline]] inline void jobListRowEnd(const jobListRow &r, std::string &row) {
    jobInfoRec *job = r.job;
    if (displayOptions().wGivenFlag && !r.prio) {
        outPuts(row.c_str());
        printWideColumns(job);
        row.clear();
    } else {
        row += '\n';
    }

    if (!r.wide && !r.prio && !r.pending) {
        const std::size_t pad = static_cast<std::size_t>(r.w + ((r.qo & QO_FORWARDED) ? 26 : 38));
        const timedStrLists *vm = job->provisionInfo;
        const bool migrating = vm != nullptr && (vm->flags & VM_MIGRATING);
        const nameCountList *compressed = r.compressed;
        const int lines = compressed != nullptr && !migrating ? compressed->count : r.numHosts;
        for (int i = 1; i < lines; ++i) {
            row.append(pad, ' ');
            if (compressed != nullptr && !migrating)
                row.append(std::to_string(compressed->counts[i]))
                    .append(1, '*')
                    .append(jobListOrEmpty(compressed->names[i]));
            else
                row.append(jobListOrEmpty(r.hosts[i]));
            row += '\n';
        }
    }
    outWrite(row.data(), row.size());
    printRowTail(job, r.handle, r.qo, r.mode, r.qo2);
}
}  // namespace

namespace {

// The options under which a row is the plain short row: no column of
// -aps, -prio, -fwd, -plan, -sprun, -mr, -WL, -WP, -WF or -W, no reasons of
// -p or -s and no data requirements behind it.
constexpr int kPlainRowOptions =
    QO_APS | QO_FORWARDED | QO_SPROW | QO_SPROW_MASK | QO_PEND_JOBS | QO_SUSP_JOBS;
constexpr int kPlainRowOptions2 = QO2_PRIO | QO2_PLAN | QO2_MAPREDUCE;

// The plain short row of the most common listing, with its further
// execution hosts, written in the output buffer: the same bytes as the
// general path below makes of such a job, with only what that row needs.
// False, with nothing written, for any other row (and when the output is
// not buffered or the host lines do not fit), which the general path then
// makes.
[[gnu::always_inline]] inline bool plainShortRow(jobInfoRec *job, int qo, int mode, int qo2) {
    const DisplayOptions &options = displayOptions();
    if ((qo & kPlainRowOptions) != 0 || (qo2 & kPlainRowOptions2) != 0 || mode == DISP_WIDE ||
        options.wGivenFlag != 0 || options.dataFlag != 0 || options.portalMode == MODE_PORTAL)
        return false;
    if ((lists().headerNeeded && options.noHeaderFlag == 0) ||
        (options.clusterNameFlag == 0 && isLargeClusterMode()))
        return false;
    // A machine list, an array summary and a short host list take the
    // general path.
    const int numHosts = job->numExHosts;
    if (job->provisionInfo != nullptr || job->recordType == JOB_RECORD_ARRAY ||
        (numHosts > 1 && shortHostList()))
        return false;
    char *const line = outRoom(kRowLinesRoom);
    if (line == nullptr)
        return false;

    // The row of putShortRow, each cell written as soon as its text is
    // known, so that little is held from one cell to the next.
    static_assert(kShortRowRoom + 1 < kRowLinesRoom);
    const auto w = static_cast<std::size_t>(jobIdWidth());
    std::memset(line, ' ', kShortRowRoom);
    int number = 0;
    int index = 0;
    unpackJobId64(job->jobId, &number, &index);
    // A job number without an index that fits its column is written in
    // place; any other ID as its text, cut to the column.
    const std::size_t digits = number >= 0 ? decimalLength(static_cast<std::uint32_t>(number)) : 0;
    if (index == 0 && number >= 0 && digits <= w) {
        putDecimalBack(line + digits, static_cast<std::uint32_t>(number));
    } else {
        char idText[JOB_ID_DIGITS_SIZE];
        std::size_t numberLength = 0;
        const std::size_t idLength =
            fitTailInPlace(idText, jobIdDigits(number, index, idText, &numberLength), w);
        copyAtMost16Bytes(line, idText, std::min(idLength, w));
    }
    char *at = line + w + 1;
    const std::string &account = userAccount(job->user);
    copyAtMost16Bytes(at, account.c_str(), std::min<std::size_t>(account.size(), 7));
    at += 8;
    putStatusCell(at, getStatusLabel(job));
    at += 6;
    putCut<10>(at, jobListOrEmpty(job->submit.queue));
    at += 11;
    putCut<11>(at, jobListOrEmpty(job->fromHost));
    at += 12;
    const bool pending = (job->status & STAT_PENDING) != 0;
    putCut<11>(at, pending ? "" : numHosts > 0 ? jobListOrEmpty(job->exHosts[0]) : kNoHost);
    at += 12;
    const char *name =
        index > 0 ? elementJobName(job, index, rowSpareName) : jobListOrEmpty(job->submit.jobName);
    const std::size_t nameLength = textLength(name);
    if (nameLength > 10) {
        // fitTail's "*" and the last nine characters.
        at[0] = '*';
        std::memcpy(at + 1, name + nameLength - 9, 9);
    } else {
        copyAtMost16Bytes(at, name, nameLength);
    }
    at += 11;
    constexpr std::size_t kStampWidth = kShortCellWidths[6];
    static_assert(kStampWidth <= SHORT_STAMP_BUFFER_SIZE);
    std::size_t stampLength = 0;
    std::memcpy(at, shortTimeStamp(job->submitTime, &stampLength), kStampWidth);
    if (stampLength < kStampWidth)
        std::memset(at + stampLength, ' ', kStampWidth - stampLength);
    at += kStampWidth;
    *at++ = '\n';
    std::size_t used = static_cast<std::size_t>(at - line);
    if (!putPlainHostLines(line, used, kRowLinesRoom, w + 38, job->exHosts, pending ? 0 : numHosts))
        return false;
    outCommit(used);
    return true;
}

// Any row: the steps below, each for the rows that need it.
[[gnu::noinline]] void displayAnyJob(jobInfoRec *job, jobInfoHeadGrpReply *handle, int qo, int mode,
                                     int qo2) {
    char idText[JOB_ID_DIGITS_SIZE];
    char nameTail[11];
    jobListRow r(job, handle, qo, mode, qo2, idText, nameTail);
    jobListHosts(r);
    jobListJobName(r);
    jobListHeaderOnce(r);
    jobListColumnTexts(r);
    if (jobListSummaryRow(r))
        return;
    jobListExecText(r);
    // The row is built in storage kept from job to job.
    std::string &row = rowText;
    row.clear();
    if (qo & QO_APS)
        jobListApsRow(r, row);
    else if (r.prio)
        jobListPrioRow(r, row);
    else if (qo & QO_FORWARDED)
        jobListForwardedRow(r, row);
    else if (qo2 & QO2_PLAN)
        jobListPlanRow(r, row);
    else if (r.wide ? jobListWideRow(r, row) : jobListShortRow(r, row))
        return;
    jobListRowEnd(r, row);
}

}  // namespace

void jobListRearmHeader(int which) {
    if (which == 0 || which == 1) {
        if (!lists().rearmLeft[which])
            return;
        lists().rearmLeft[which] = false;
    }
    lists().headerNeeded = true;
}

void displayJobs(jobInfoRec *job, jobInfoHead *, jobInfoHeadGrpReply *handle, int qo, int mode,
                 int qo2) {
    if (!plainShortRow(job, qo, mode, qo2))
        displayAnyJob(job, handle, qo, mode, qo2);
}

const char *getExecHostWideFormat(const jobInfoRec *job, const char *first,
                                  const nameCountList *compressed) {
    hostText &text = execHostText();
    char **hosts = nullptr;
    int count = 0;
    if (getExHosts(job, &hosts, &count) < 0) {
        hosts = nullptr;
        count = 0;
    }
    return wideHostText(text, hosts, count, first, compressed);
}

const char *getToHost4SlotsWideFormat(const jobInfoRec *job, const char *first,
                                      const nameCountList *compressed) {
    static hostText text{nullptr, 0, 0, "getToHost4SlotsWideFormat"};
    return wideHostText(text, job->allocSlots, job->numAllocSlots, first, compressed);
}

std::size_t joinHostNames(char *out, std::size_t room, const char *first, char *const *hosts,
                          int count) {
    std::size_t len = 0;
    // A piece that fits whole is copied in one short copy.
    const auto put = [&](const char *text, std::size_t n) {
        if (len <= room && n <= room - len)
            copyShortBytes(out + len, text, n);
        else if (len < room)
            std::memcpy(out + len, text, room - len);
        len += n;
    };
    const char *name = jobListOrEmpty(first);
    put(name, std::strlen(name));
    for (int i = 1; i < count; ++i) {
        if (len < room)
            out[len] = ':';
        ++len;
        name = jobListOrEmpty(hosts[i]);
        put(name, std::strlen(name));
    }
    return len;
}

char *fitNumberToWidth(int value, int width, char *buf, int alignRight) {
    if (buf == nullptr || width <= 0 || value < 0)
        return nullptr;
    char digits[16];
    const int len = std::snprintf(digits, sizeof digits, "%d", value);
    if (len > width) {
        std::memcpy(buf, digits, static_cast<size_t>(width));
        buf[width - 1] = '*';
        buf[width] = '\0';
        return buf;
    }
    const int pad = width - len;
    if (pad >= 72)
        return nullptr;
    // pad + len is the width: the text fits exactly.
    const int written =
        alignRight ? std::snprintf(buf, static_cast<size_t>(width) + 1, "%*s%s", pad, "", digits)
                   : std::snprintf(buf, static_cast<size_t>(width) + 1, "%s%*s", digits, pad, "");
    return written == width ? buf : nullptr;
}

int replaceSameLength(char *text, const char *oldText, const char *newText) {
    if (text == nullptr || oldText == nullptr || newText == nullptr || oldText[0] == '\0')
        return 0;
    const size_t n = std::strlen(oldText);
    if (std::strlen(newText) != n)
        return 0;
    if (std::strcmp(oldText, newText) == 0)
        return 1;
    for (char *p = std::strstr(text, oldText); p != nullptr; p = std::strstr(p + n, oldText))
        std::memcpy(p, newText, n);
    return 1;
}

namespace {
bool isTrimSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

void trimTrailingSpace(char *text) {
    if (text == nullptr)
        return;
    size_t n = std::strlen(text);
    while (n > 0 && isTrimSpace(text[n - 1])) text[--n] = '\0';
}

void trimLeadingSpace(char *text) {
    if (text == nullptr)
        return;
    size_t skip = 0;
    while (text[skip] != '\0' && isTrimSpace(text[skip])) ++skip;
    if (skip > 0)
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
}

void trimSpace(char *text) {
    trimTrailingSpace(text);
    trimLeadingSpace(text);
}

int compareMsgNo(int first, int second) {
    return first > second ? 1 : (first < second ? -1 : 0);
}

int countMatchingNames(const char *host, char **list, int count, int strip) {
    if (host == nullptr || list == nullptr)
        return 0;
    int matches = 0;
    for (int i = 0; i < count; ++i) {
        if (list[i] == nullptr)
            continue;
        // Compare a copy so the caller's list is never written to.
        std::string entry(list[i]);
        if (strip == 1) {
            size_t at = entry.find('@');
            if (at != std::string::npos)
                entry.resize(at);
        }
        if (equalHostName_(entry.c_str(), host))
            ++matches;
    }
    return matches;
}

int countNameInList(const char *host, char **list, int count, int strip) {
    return countMatchingNames(host, list, count, strip);
}
