// Custom-column rows and JSON records: asks each column's field for its
// value text and prints it as a cell, or adds it to a json-c object.
#include "cmd/vqshow/output/flex_rows.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/short_copy.h"
#include "cmd/vqshow/output/flex_fields.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/printer_state.h"

namespace {

// The rows' state in the printer record.
PrinterState::FlexRows &rows() {
    return printerState().flexRows;
}

constexpr int INITIAL_VALUE_SIZE = 4096;

// A printer's value buffer: the initial room, replaced by a larger
// allocation when a value needs more, which then serves the later columns of
// the same object.
class ValueBuffer {
  public:
    ValueBuffer() { initial_[0] = '\0'; }
    ~ValueBuffer() {
        if (buf_ != initial_)
            std::free(buf_);
    }
    ValueBuffer(const ValueBuffer &) = delete;
    ValueBuffer &operator=(const ValueBuffer &) = delete;

    char *text() { return buf_; }
    int size() const { return size_; }
    void grow(int size, const char *caller) {
        if (buf_ != initial_)
            std::free(buf_);
        buf_ = static_cast<char *>(flexMalloc(static_cast<size_t>(size), caller));
        buf_[0] = '\0';
        size_ = size;
    }

  private:
    char initial_[INITIAL_VALUE_SIZE];
    char *buf_ = initial_;
    int size_ = INITIAL_VALUE_SIZE;
};

const char *canonicalName(const flexOutputField *field) {
    return field->names[0] != nullptr ? field->names[0] : "";
}

bool badArguments(const void *object, const flexOutputColumn *columns, int count) {
    return object == nullptr || columns == nullptr || count <= 0;
}

}  // namespace

void *flexMalloc(std::size_t size, const char *caller) {
    void *mem = std::malloc(size);
    if (mem == nullptr) {
        std::fprintf(stderr, "%s: %s() failed.", caller, "malloc");
        std::exit(-1);
    }
    return mem;
}

namespace {

// A row's bytes: held in the object up to its inline room, then on the heap,
// growing to the longest row and keeping that room, so a cell is one check of
// the room and direct copies into it.
class FlexRowBytes {
  public:
    // owner names the printer in the message of a failed allocation.
    explicit FlexRowBytes(const char *owner = "display_flexibleOutput") : owner_(owner) {}
    ~FlexRowBytes() {
        if (data_ != inline_)
            std::free(data_);
    }
    FlexRowBytes(const FlexRowBytes &) = delete;
    FlexRowBytes &operator=(const FlexRowBytes &) = delete;

    const char *data() const { return data_; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Makes room for n more bytes at the end and returns where they go.
    char *extend(std::size_t n) {
        if (cap_ - size_ < n)
            reserveFor(size_ + n);
        char *at = data_ + size_;
        size_ += n;
        return at;
    }
    void push(char c) { *extend(1) = c; }
    // Whether text starts where the row ends: a text written into the room
    // there, which lies within the room with its terminator.
    bool atEnd(const char *text) const { return text == data_ + size_; }
    // Takes n bytes written into the room at the end into the row.
    void take(std::size_t n) { size_ += n; }
    // Drops the last n bytes (at most all of them).
    void drop(std::size_t n) { size_ -= std::min(n, size_); }
    // Makes the last byte, a cell's separator, the line end.
    void endLine() { data_[size_ - 1] = '\n'; }
    // Room for n bytes after the end, which stays where it is.
    char *room(std::size_t n) {
        if (cap_ - size_ < n)
            reserveFor(size_ + n);
        return data_ + size_;
    }

  private:
    void reserveFor(std::size_t need) {
        std::size_t cap = cap_ * 2;
        while (cap < need) cap *= 2;
        char *grown = static_cast<char *>(flexMalloc(cap, owner_));
        std::memcpy(grown, data_, size_);
        if (data_ != inline_)
            std::free(data_);
        data_ = grown;
        cap_ = cap;
    }
    const char *owner_;
    char inline_[256];
    char *data_ = inline_;
    std::size_t size_ = 0;
    std::size_t cap_ = sizeof inline_;
};

// The row being printed: its cells are gathered here and the row goes to
// stdout in one write.  Null outside a row, where a cell is written at once.
FlexRowBytes *openRow = nullptr;

// Gathers the text of one row and writes it whole.  The buffer keeps its room
// from row to row.  Inside a row already open it adds to that row.
class RowText {
  public:
    RowText() : owner_(openRow == nullptr) {
        if (owner_) {
            buffer().clear();
            openRow = &buffer();
        }
    }
    ~RowText() { end(); }
    RowText(const RowText &) = delete;
    RowText &operator=(const RowText &) = delete;

    void add(char c) { openRow->push(c); }
    // Writes the row; nothing more is added to it.
    void end() {
        if (!owner_ || openRow == nullptr)
            return;
        outWrite(openRow->data(), openRow->size());
        openRow = nullptr;
    }
    // Calls a column's own printer, which may write to stdout directly: the
    // row so far goes first, and the printer's cells are written as it
    // makes them.
    void printThrough(void (*print)(const char *, const flexOutputColumn *), const char *value,
                      const flexOutputColumn *column) {
        // The job name's printer writes through prtColumnValue only: its
        // cell joins the open row.
        if (!owner_ || print == prtJobNameValue) {
            print(value, column);
            return;
        }
        end();
        print(value, column);
        buffer().clear();
        openRow = &buffer();
    }

  private:
    static FlexRowBytes &buffer() {
        static FlexRowBytes row;
        return row;
    }
    bool owner_;
};

// A value's length that the printer has still to measure.
constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);

// Blanks that pad a cell, copied without a call up to their length.
constexpr std::size_t kBlankRun = 64;
constexpr char blankRun[kBlankRun + 1] =
    "                                                                ";
static_assert(sizeof blankRun == kBlankRun + 1 && blankRun[kBlankRun - 1] == ' ');

inline void putBlanks(char *at, std::size_t n) {
    if (n <= kBlankRun)
        copyShortBytes(at, blankRun, n);
    else
        std::memset(at, ' ', n);
}

// The cell of a value that is empty or has a width (placeCell), of length
// bytes when they are known.
void placeFilledCell(FlexRowBytes &out, const char *value, const flexOutputColumn &column,
                     int width, std::size_t length) {
    const char fill[2] = {column.fill, '\0'};
    int alignment = column.alignment;
    if (value == nullptr || value[0] == '\0') {
        value = fill;
        alignment = FLEX_ALIGN_CENTER;
        length = fill[0] != '\0' ? 1 : 0;
    }
    if (width == 0) {
        const size_t len = length != kUnknownLength ? length : std::strlen(value);
        copyShortBytes(out.extend(len), value, len);
        return;
    }
    // The cell grows the row once; the text goes to its place first, then
    // the blanks on either side of it.
    char *at = out.extend(static_cast<size_t>(width));
    const size_t n = length != kUnknownLength ? std::min(length, static_cast<size_t>(width))
                                              : strnlen(value, static_cast<size_t>(width));
    size_t offset = 0;
    if (alignment == FLEX_ALIGN_RIGHT)
        offset = width - n;
    else if (alignment == FLEX_ALIGN_CENTER)
        offset = (width - n) / 2;
    // A formatter's text lies where the cell starts and may have to move;
    // any other text is copied.
    const auto from = reinterpret_cast<std::uintptr_t>(value);
    const auto start = reinterpret_cast<std::uintptr_t>(at);
    if (from < start + static_cast<size_t>(width) && from + n > start) {
        if (value != at + offset)
            std::memmove(at + offset, value, n);
    } else {
        copyShortBytes(at + offset, value, n);
    }
    putBlanks(at, offset);
    putBlanks(at + offset + n, width - offset - n);
}

// Makes a cell of the column's width and alignment at the row's end from
// value: a copy of the text, or the text a formatter wrote into the room at
// the row's end, which stays or is moved into place (it fits the room, so
// the row does not move under it).  An empty value is a centred fill
// character.  length is the value's length when it is known.
inline void placeCell(FlexRowBytes &out, const char *value, const flexOutputColumn &column,
                      std::size_t length = kUnknownLength) {
    // A width from outside the parser is held to the cell's limits.
    const int width = column.width < 0 ? 0 : std::min(column.width, FLEX_MAX_WIDTH);
    if (width != 0 || value == nullptr || value[0] == '\0') {
        placeFilledCell(out, value, column, width, length);
        return;
    }
    const size_t len = length != kUnknownLength ? length : std::strlen(value);
    if (out.atEnd(value)) {
        out.take(len);
        return;
    }
    copyShortBytes(out.extend(len), value, len);
}

// Gets the column's value, calling the formatter at most twice: into the
// value buffer, or, given a row, straight into the room at the row's end,
// where it can become the cell without a copy (the value buffer then only
// keeps the size it offers, grown as it grows).  The value's text, or null
// after printing why it failed under the printer's name; *length is its
// length when the field's formatter tells it.  Inlined, so that each call
// is made for its own target.
[[gnu::always_inline]] inline char *fetchValue(const void *object, const flexOutputColumn &column,
                                               ValueBuffer &buf, const char *printer,
                                               FlexRowBytes *row = nullptr,
                                               std::size_t *length = nullptr) {
    const flexOutputField *field = column.field;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int size = buf.size();
        char *at = row != nullptr ? row->room(static_cast<size_t>(std::max(size, FLEX_MAX_WIDTH)))
                                  : buf.text();
        const int rc = field->getValue(object, &column, at, size);
        if (rc < 0) {
            at[size - 1] = '\0';
            std::fprintf(stderr, "\n%s: Failed to get the value of %s: %s.\n", printer,
                         canonicalName(field), at);
            return nullptr;
        }
        if (rc <= size) {
            at[size - 1] = '\0';
            if (length != nullptr)
                *length = field->returnsLength && rc < size ? static_cast<std::size_t>(rc)
                                                            : kUnknownLength;
            return at;
        }
        if (attempt == 0)
            buf.grow(rc, printer);
    }
    std::fprintf(stderr, "\n%s: Failed to get the value of %s after two attempts.\n", printer,
                 canonicalName(field));
    return nullptr;
}

// The text the field holds for the object (valueText), or null.  The value
// buffer grows as it would have grown for the formatter's text, since the
// later columns of the object are offered its size.
[[gnu::always_inline]] inline const char *heldValue(const void *object,
                                                    const flexOutputField &field, ValueBuffer &buf,
                                                    const char *printer, std::size_t *length) {
    const char *text = field.valueText(object, length);
    if (text != nullptr && *length >= static_cast<std::size_t>(buf.size()))
        buf.grow(static_cast<int>(*length + 1), printer);
    return text;
}

// fetchValue into the value buffer, kept out of the row's loop: the columns
// with printers of their own take it.
[[gnu::noinline]] char *fetchIntoBuffer(const void *object, const flexOutputColumn &column,
                                        ValueBuffer &buf, const char *printer) {
    return fetchValue(object, column, buf, printer);
}

}  // namespace

void prtColumnValue(const char *value, const flexOutputColumn *column) {
    if (column == nullptr)
        return;
    if (openRow != nullptr) {
        placeCell(*openRow, value, *column);
        return;
    }
    FlexRowBytes cell;
    placeCell(cell, value, *column);
    outWrite(cell.data(), cell.size());
}

void prtHeaderRow(const flexOutputColumn *columns, int count) {
    if (columns == nullptr || count <= 0)
        return;
    RowText row;
    for (int c = 0; c < count; ++c) {
        const flexOutputField *field = columns[c].field;
        const char *override = field != nullptr ? field->names[FLEX_HEADER_SLOT] : nullptr;
        prtColumnValue(override != nullptr && override[0] != '\0' ? override : columns[c].header,
                       &columns[c]);
        if (c + 1 < count)
            row.add(columns[c].separator);
    }
}

namespace {

// The cell of an empty value without a width, the fill character alone,
// then the separator.
inline void putFillCell(FlexRowBytes &out, const flexOutputColumn &column, char separator) {
    char *at = out.extend(2);
    at[0] = column.fill;
    at[1] = separator;
    if (column.fill == '\0') {
        at[0] = separator;
        out.drop(1);
    }
}

// Ends a row that a formatter failed, so that the next row starts a line of
// its own.
void endFailedRow(RowText &row, int column) {
    if (column > 0)
        row.add('\n');
    row.end();
    outFlush();
}

// The cell of a value that is no plain copy: of a width, or a job name
// longer than its column, then the separator.
[[gnu::noinline]] void finishCell(FlexRowBytes &out, const char *value,
                                  const flexOutputColumn &column, std::size_t length,
                                  char separator) {
    // The job name's printer shows the tail of a name longer than the column,
    // from a copy; any other name is the plain cell.
    if (column.field->printValue != nullptr && column.width > 0 &&
        length > static_cast<size_t>(column.width))
        prtJobNameValue(value, &column);
    else
        placeCell(out, value, column, length);
    out.push(separator);
}

// The cell of a column whose own printer writes it (the row so far goes
// out first), then the separator; false after printing why the value
// failed.
[[gnu::noinline]] bool printedThrough(RowText &row, const void *object,
                                      const flexOutputColumn &column, ValueBuffer &buf,
                                      const char *printer, char separator) {
    const char *value = fetchIntoBuffer(object, column, buf, printer);
    if (value == nullptr)
        return false;
    row.printThrough(column.field->printValue, value, &column);
    row.add(separator);
    return true;
}

}  // namespace

namespace {

// Ends the cell of a row text of n bytes written at the row's end (at):
// with the separator as it is, the fill character when it is empty, or
// placed in the column's width.
[[gnu::always_inline]] inline void endRowTextCell(FlexRowBytes &out, char *at, std::size_t n,
                                                  const flexOutputColumn &column, char separator) {
    if (column.width <= 0) {
        if (n != 0) {
            at[n] = separator;
            out.take(n + 1);
        } else {
            putFillCell(out, column, separator);
        }
        return;
    }
    at[n] = '\0';
    finishCell(out, at, column, n, separator);
}

// The most plain row-text cells that the row keeps room for at once.
constexpr int kRowTextRun = 8;

// Whether the column's cell is its row text as it is: a field with a row
// text and no width.
inline bool isPlainRowTextCell(const flexOutputColumn &column) {
    return column.field != nullptr && column.field->rowText != nullptr && column.width <= 0;
}

}  // namespace

void display_flexibleOutput(const void *object, const flexOutputColumn *columns, int count) {
    static const char printer[] = "display_flexibleOutput";
    if (badArguments(object, columns, count))
        return;
    RowText row;
    if (rows().headerPending && columns[0].header[0] != '\0') {
        rows().headerPending = false;
        prtHeaderRow(columns, count);
        row.add('\n');
    }
    ValueBuffer buf;
    // The row's bytes stay where they are for the whole row: a printer of
    // its own writes the row out and opens the same buffer again.
    FlexRowBytes &out = *openRow;
    // Whether the column at c has had its row text asked for, and takes
    // its formatter.
    bool rowTextAsked = false;
    for (int c = 0; c < count; ++c) {
        const flexOutputColumn &column = columns[c];
        const flexOutputField *field = column.field;
        // Every cell is followed by its separator; the last one becomes the
        // line end when the row is whole.
        const char separator = column.separator;
        if (field == nullptr) {
            endFailedRow(row, c);
            return;
        }
        if (field->rowText != nullptr && !rowTextAsked && column.width <= 0) {
            // Plain cells of row texts one after another, into room kept
            // for a few of them at once; the row takes them when a column
            // needs more.
            char *const base = out.room(kRowTextRun * (FLEX_ROW_TEXT_ROOM + 1));
            char *at = base;
            const int stop = std::min(count, c + kRowTextRun) - 1;
            int last = c;
            std::size_t n = 0;
            for (;;) {
                const flexOutputColumn &cell = columns[last];
                n = cell.field->rowText(object, at);
                if (n == FLEX_NO_ROW_TEXT || n == 0)
                    break;
                at[n] = cell.separator;
                at += n + 1;
                if (last == stop || !isPlainRowTextCell(columns[last + 1]))
                    break;
                ++last;
            }
            out.take(static_cast<std::size_t>(at - base));
            if (n == FLEX_NO_ROW_TEXT) {
                // That column's text is made by its formatter.
                rowTextAsked = true;
                c = last - 1;
                continue;
            }
            if (n == 0)
                putFillCell(out, columns[last], columns[last].separator);
            c = last;
            continue;
        }
        if (field->rowText != nullptr && !rowTextAsked) {
            // A short text is written straight into the row; the room kept
            // past it takes the separator.
            char *at = out.room(FLEX_ROW_TEXT_ROOM + 1);
            const std::size_t n = field->rowText(object, at);
            if (n != FLEX_NO_ROW_TEXT) {
                endRowTextCell(out, at, n, column, separator);
                continue;
            }
        }
        rowTextAsked = false;
        if (field->printValue != nullptr && field->printValue != prtJobNameValue) {
            if (!printedThrough(row, object, column, buf, printer, separator)) {
                endFailedRow(row, c);
                return;
            }
            continue;
        }
        std::size_t length = kUnknownLength;
        if (field->valueText != nullptr) {
            // A text the object holds is copied into the cell at once.
            if (const char *text = heldValue(object, *field, buf, printer, &length)) {
                if (column.width <= 0 && length > 0 && text[0] != '\0') {
                    char *at = out.extend(length + 1);
                    copyShortBytes(at, text, length);
                    at[length] = separator;
                } else if (column.width <= 0 && text[0] == '\0') {
                    putFillCell(out, column, separator);
                } else {
                    finishCell(out, text, column, length, separator);
                }
                continue;
            }
            length = kUnknownLength;
        }
        // The formatter writes into the room at the row's end, which keeps a
        // byte to spare past the value (the buffer's size, at least one
        // more than the text).
        char *value = fetchValue(object, column, buf, printer, &out, &length);
        if (value == nullptr) {
            endFailedRow(row, c);
            return;
        }
        if (length == kUnknownLength)
            length = std::strlen(value);
        if (column.width <= 0 && length > 0 && value[0] != '\0') {
            value[length] = separator;
            out.take(length + 1);
        } else if (column.width <= 0 && value[0] == '\0') {
            putFillCell(out, column, separator);
        } else {
            finishCell(out, value, column, length, separator);
        }
    }
    out.endLine();
}

namespace {

// Builds a record of the columns; with takeHrusage the "HRUSAGE" column takes
// the array the hrusage formatter left.
json_object *buildRecord(const void *object, const flexOutputColumn *columns, int count,
                         const char *printer, bool takeHrusage) {
    if (badArguments(object, columns, count))
        return nullptr;
    json_object *record = json_object_new_object();
    if (record == nullptr)
        return nullptr;
    ValueBuffer buf;
    for (int c = 0; c < count; ++c) {
        if (columns[c].field == nullptr || !fetchValue(object, columns[c], buf, printer)) {
            json_object_put(record);
            return nullptr;
        }
        json_object *value = nullptr;
        if (takeHrusage && std::strcmp(columns[c].header, "HRUSAGE") == 0 &&
            rows().hrusageArray != nullptr &&
            json_object_is_type(rows().hrusageArray, json_type_array)) {
            value = rows().hrusageArray;
            rows().hrusageArray = nullptr;
        } else {
            value = json_object_new_string(buf.text());
        }
        json_object_object_add(record, columns[c].header, value);
    }
    return record;
}

}  // namespace

json_object *displayJobs_CJSON(const void *object, const flexOutputColumn *columns, int count) {
    return buildRecord(object, columns, count, "displayJobs_CJSON", true);
}

namespace {

// The bytes json-c escapes in a string: controls, quote, backslash, slash.
struct JsonEscapedBytes {
    bool escaped[256] = {};
    constexpr JsonEscapedBytes() {
        for (int c = 0; c < 0x20; ++c) escaped[c] = true;
        escaped[static_cast<unsigned char>('"')] = true;
        escaped[static_cast<unsigned char>('\\')] = true;
        escaped[static_cast<unsigned char>('/')] = true;
    }
};
constexpr JsonEscapedBytes jsonEscapedBytes;

// The length of text, and in *plain whether json-c prints it as it is.
std::size_t scanJsonText(const char *text, bool *plain) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    bool escaped = false;
    for (; *p != 0; ++p) escaped |= jsonEscapedBytes.escaped[*p];
    *plain = !escaped;
    return static_cast<std::size_t>(p - reinterpret_cast<const unsigned char *>(text));
}

}  // namespace

bool isPlainJsonText(const char *text) {
    bool plain = false;
    scanJsonText(text, &plain);
    return plain;
}

namespace {

// Sixteen bytes that the compiler checks at once.
using JsonBlock = unsigned char __attribute__((vector_size(16)));

// Whether a block holds a byte below 0x20 or one of the three escaped
// characters: each byte is compared with them all at once.
[[gnu::always_inline]] inline bool anyEscapedBlock(JsonBlock v) {
    const auto hit = (v < 0x20) | (v == '"') | (v == '\\') | (v == '/');
    std::uint64_t w[2];
    std::memcpy(w, &hit, 16);
    return (w[0] | w[1]) != 0;
}

// isPlainJsonBytes, inlined into the record writers.
[[gnu::always_inline]] inline bool plainJsonBytes(const char *text, std::size_t n) {
    if (n >= 16) {
        // Sixteen bytes a step; the last block may overlap the one before it.
        for (std::size_t i = 0;; i += 16) {
            const std::size_t at = i + 16 <= n ? i : n - 16;
            JsonBlock v;
            std::memcpy(&v, text + at, 16);
            if (anyEscapedBlock(v))
                return false;
            if (at + 16 >= n)
                return true;
        }
    }
    if (n >= 8) {
        // Two words of eight that may overlap make one block.
        std::uint64_t w[2];
        std::memcpy(&w[0], text, 8);
        std::memcpy(&w[1], text + n - 8, 8);
        JsonBlock v;
        std::memcpy(&v, w, 16);
        return !anyEscapedBlock(v);
    }
    if (n >= 4) {
        // Two words of four that may overlap make one of eight, twice in
        // the block.
        std::uint32_t lo = 0;
        std::uint32_t hi = 0;
        std::memcpy(&lo, text, 4);
        std::memcpy(&hi, text + n - 4, 4);
        const std::uint64_t w[2] = {lo | static_cast<std::uint64_t>(hi) << 32,
                                    lo | static_cast<std::uint64_t>(hi) << 32};
        JsonBlock v;
        std::memcpy(&v, w, 16);
        return !anyEscapedBlock(v);
    }
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    switch (n) {
        case 3:
            if (jsonEscapedBytes.escaped[p[2]])
                return false;
            [[fallthrough]];
        case 2:
            if (jsonEscapedBytes.escaped[p[1]])
                return false;
            [[fallthrough]];
        case 1:
            return !jsonEscapedBytes.escaped[p[0]];
        default:
            return true;
    }
}

}  // namespace

bool isPlainJsonBytes(const char *text, std::size_t n) {
    return plainJsonBytes(text, n);
}

namespace {

// Ends the value behind its opening quote at the end of out, as json-c
// prints a string: quoted, and escaped by json-c itself when it holds a
// character json-c escapes.  The value is the text a formatter wrote into
// the room there, or, of known length n, a text held elsewhere, which is
// copied.
// The value, quoted and escaped, printed by json-c itself in place of the
// opening quote before it.
// False where json-c could not print it and null stands in its place.
[[gnu::noinline]] bool escapeJsonString(FlexRowBytes &out, const char *text, int flags) {
    // One string object kept for the process does the escaping, quotes
    // and all.
    static json_object *escaper = json_object_new_string("");
    out.drop(1);
    std::size_t len = 0;
    const char *quoted = nullptr;
    if (escaper != nullptr && json_object_set_string(escaper, text) != 0)
        quoted = json_object_to_json_string_length(escaper, flags, &len);
    const bool printed = quoted != nullptr;
    if (!printed) {
        quoted = "null";
        len = 4;
    }
    std::memcpy(out.extend(len), quoted, len);
    return printed;
}

[[gnu::always_inline]] inline void finishJsonString(FlexRowBytes &out, const char *text, int flags,
                                                    std::size_t n = kUnknownLength) {
    if (n == kUnknownLength)
        n = std::strlen(text);
    if (!plainJsonBytes(text, n)) {
        escapeJsonString(out, text, flags);
        return;
    }
    char *at = out.extend(n + 1);
    if (at != text)
        copyShortBytes(at, text, n);
    at[n] = '"';
}

// Writes the column's value behind its opening quote at the end of out, as
// finishJsonString ends it: a text the object holds is copied, any other
// is written by its formatter.  False after the formatter's failure.
[[gnu::always_inline]] inline bool putJsonValue(FlexRowBytes &out, const void *object,
                                                const flexOutputColumn &column, ValueBuffer &buf,
                                                const char *printer, int flags) {
    const flexOutputField *field = column.field;
    if (field->rowText != nullptr) {
        char *at = out.room(FLEX_ROW_TEXT_ROOM + 1);
        const std::size_t n = field->rowText(object, at);
        if (n != FLEX_NO_ROW_TEXT) {
            at[n] = '\0';
            finishJsonString(out, at, flags, n);
            return true;
        }
    }
    if (field->valueText != nullptr) {
        std::size_t n = 0;
        if (const char *text = heldValue(object, *field, buf, printer, &n)) {
            finishJsonString(out, text, flags, n);
            return true;
        }
    }
    std::size_t n = kUnknownLength;
    const char *value = fetchValue(object, column, buf, printer, &out, &n);
    if (value == nullptr)
        return false;
    finishJsonString(out, value, flags, n);
    return true;
}

}  // namespace

bool displayJobs_JSONText(const void *object, const flexOutputColumn *columns, int count, int flags,
                          std::string *out) {
    static const char printer[] = "displayJobs_CJSON";
    out->clear();
    if (badArguments(object, columns, count))
        return false;
    // The pretty layout json-c gives an object at the top level: one member
    // a line, indented by two blanks, "key":value.  The record is built in
    // bytes kept from record to record, each value written by its formatter
    // behind its key.
    static FlexRowBytes record(printer);
    record.clear();
    record.push('{');
    ValueBuffer buf;
    for (int c = 0; c < count; ++c) {
        if (columns[c].field == nullptr)
            return false;
        const char *header = columns[c].header;
        const std::size_t h = std::strlen(header);
        const std::size_t lead = c > 0 ? 5 : 4;
        char *at = record.extend(lead + h + 3);
        std::memcpy(at, c > 0 ? ",\n  \"" : "\n  \"", lead);
        std::memcpy(at + lead, header, h);
        std::memcpy(at + lead + h, "\":\"", 3);
        if (!putJsonValue(record, object, columns[c], buf, printer, flags))
            return false;
    }
    std::memcpy(record.extend(2), "\n}", 2);
    out->assign(record.data(), record.size());
    return true;
}

bool displayJobs_JSONValues(const void *object, const flexOutputColumn *columns, int count,
                            int flags, const char **text, std::uint32_t *ends, bool *allStrings) {
    bool strings = true;
    static const char printer[] = "displayJobs_CJSON";
    if (badArguments(object, columns, count))
        return false;
    // The values one after another, each written by its formatter behind
    // its opening quote, in bytes kept from record to record.
    static FlexRowBytes values(printer);
    values.clear();
    // Room for every value a row text gives, and the bytes readable past
    // them, kept while no other value is written.
    constexpr std::size_t kRowTextValue = FLEX_ROW_TEXT_ROOM + 2;
    values.room(static_cast<std::size_t>(count) * kRowTextValue + 16);
    bool roomKept = true;
    ValueBuffer buf;
    for (int c = 0; c < count; ++c) {
        const flexOutputColumn &column = columns[c];
        const flexOutputField *field = column.field;
        if (field == nullptr)
            return false;
        if (field->rowText != nullptr) {
            // A short text is written behind its opening quote, into room
            // for the closing one.
            char *at = roomKept ? values.room(0) : values.room(kRowTextValue);
            const std::size_t n = field->rowText(object, at + 1);
            if (n != FLEX_NO_ROW_TEXT) {
                at[0] = '"';
                if (plainJsonBytes(at + 1, n)) {
                    at[n + 1] = '"';
                    values.take(n + 2);
                } else {
                    at[n + 1] = '\0';
                    values.take(1);
                    strings &= escapeJsonString(values, at + 1, flags);
                    roomKept = false;
                }
                ends[c] = static_cast<std::uint32_t>(values.size());
                continue;
            }
        }
        roomKept = false;
        if (field->valueText != nullptr) {
            // A held text that json-c prints as it is goes in with both
            // quotes at once.
            std::size_t n = 0;
            if (const char *text = heldValue(object, *field, buf, printer, &n)) {
                if (plainJsonBytes(text, n)) {
                    char *at = values.extend(n + 2);
                    at[0] = '"';
                    copyShortBytes(at + 1, text, n);
                    at[n + 1] = '"';
                } else {
                    values.push('"');
                    strings &= escapeJsonString(values, text, flags);
                }
                ends[c] = static_cast<std::uint32_t>(values.size());
                continue;
            }
        }
        // The formatter writes behind the opening quote, into room that
        // keeps a byte to spare past its text for the closing one.
        values.push('"');
        std::size_t n = kUnknownLength;
        char *value = fetchValue(object, column, buf, printer, &values, &n);
        if (value == nullptr)
            return false;
        if (n == kUnknownLength)
            n = std::strlen(value);
        if (plainJsonBytes(value, n)) {
            value[n] = '"';
            values.take(n + 1);
        } else {
            strings &= escapeJsonString(values, value, flags);
        }
        ends[c] = static_cast<std::uint32_t>(values.size());
    }
    // Sixteen bytes readable past the text, so that a value is read as
    // one block wherever it ends.
    values.room(16);
    *text = values.data();
    if (allStrings != nullptr)
        *allStrings = strings;
    return true;
}

json_object *display_JSON_Records(const void *object, const flexOutputColumn *columns, int count) {
    return buildRecord(object, columns, count, "display_JSON_Records", false);
}

namespace {

// The value with the column's unit text after it, unless the unit only
// chooses the scaling ("S", "D") or there is no value to qualify.
std::string withUnit(const char *value, const flexOutputColumn &column) {
    std::string text = value;
    if (text.empty() || text == "-" || std::strcmp(column.unitText, "S") == 0 ||
        std::strcmp(column.unitText, "D") == 0)
        return text;
    return text + column.unitText;
}

}  // namespace

void display_flexibleOutput_ForUnit(flexUnitObject *object, const flexOutputColumn *columns,
                                    int count) {
    static const char printer[] = "display_flexibleOutput_ForUnit";
    if (badArguments(object, columns, count))
        return;
    RowText row;
    if (rows().headerPendingForUnit && columns[0].header[0] != '\0') {
        rows().headerPendingForUnit = false;
        prtHeaderRow(columns, count);
        row.add('\n');
    }
    ValueBuffer buf;
    for (int c = 0; c < count; ++c) {
        object->columnIndex = c;
        if (columns[c].field == nullptr || !fetchValue(object, columns[c], buf, printer)) {
            // End the cells printed so far, as the plain row does.
            if (c > 0)
                row.add('\n');
            row.end();
            outFlush();
            return;
        }
        const std::string value = withUnit(buf.text(), columns[c]);
        if (columns[c].field->printValue != nullptr)
            row.printThrough(columns[c].field->printValue, value.c_str(), &columns[c]);
        else
            prtColumnValue(value.c_str(), &columns[c]);
        if (c + 1 < count)
            row.add(columns[c].separator);
    }
    row.add('\n');
}

json_object *display_JSON_Records_ForUnit(flexUnitObject *object, const flexOutputColumn *columns,
                                          int count) {
    static const char printer[] = "display_JSON_Records_ForUnit";
    if (badArguments(object, columns, count))
        return nullptr;
    json_object *record = json_object_new_object();
    if (record == nullptr)
        return nullptr;
    ValueBuffer buf;
    for (int c = 0; c < count; ++c) {
        object->columnIndex = c;
        if (columns[c].field == nullptr || !fetchValue(object, columns[c], buf, printer)) {
            json_object_put(record);
            return nullptr;
        }
        std::string value = withUnit(buf.text(), columns[c]);
        if (value == "-")
            value.clear();
        json_object_object_add(record, columns[c].header, json_object_new_string(value.c_str()));
    }
    return record;
}
