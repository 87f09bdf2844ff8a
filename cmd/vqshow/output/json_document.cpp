// The JSON document of -json: the records array that the records and the
// not-found reports join, held as printed text until the document is
// printed.
#include "cmd/vqshow/output/json_document.h"

#include <json-c/json.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/not_found.h"

namespace {

json_object *jsonRoot = nullptr;
json_object *jsonRecords = nullptr;

// The flags the JSON document is printed with; held records are printed
// with them too.
constexpr int JSON_DOC_FLAGS = JSON_C_TO_STRING_PRETTY;

// The document is printed only once "JOBS" is known, after the last record.
// Each record of the selective path is therefore held as its printed text
// instead of a json-c object (which takes several times the room), in runs
// of consecutive records: one run stands in the records array where its
// records would be, and prints them as the array would.
// Each record's text at level 0, ended by '\0', in chunks of HELD_CHUNK
// bytes (or one record's size) so that growing never copies what is held.
// A whole chunk is aligned to its size so that the kernel may back it with
// one huge page: a page fault per chunk instead of one per 4 KB.
constexpr std::size_t HELD_CHUNK = 2 << 20;
struct HeldChunk {
    char *data = nullptr;
    std::size_t used = 0;
    std::size_t room = 0;
};
struct HeldRun {
    std::vector<HeldChunk> chunks;
    ~HeldRun() {
        for (HeldChunk &c : chunks) std::free(c.data);
    }
};

// A chunk with room for len bytes; false when memory runs out.
bool newHeldChunk(HeldRun &run, std::size_t len) {
    HeldChunk c;
    c.room = std::max(HELD_CHUNK, len);
    c.data = static_cast<char *>(c.room == HELD_CHUNK ? std::aligned_alloc(HELD_CHUNK, HELD_CHUNK)
                                                      : std::malloc(c.room));
    if (c.data == nullptr)
        return false;
    if (c.room == HELD_CHUNK)
        madvise(c.data, HELD_CHUNK, MADV_HUGEPAGE);
    try {
        run.chunks.push_back(c);
    } catch (const std::bad_alloc &) {
        std::free(c.data);
        return false;
    }
    return true;
}

// The run at the end of the records array, which the next record joins.
json_object *openRun = nullptr;

// While the document is printed, the runs write their records straight to
// standard output, after what the document has put in its buffer so far, so
// that the whole document is never built in memory at once.
bool printingDocument = false;

// Where a run's text goes: the document's buffer, or standard output in
// blocks of about OUT_BLOCK bytes (the last written when the sink goes).
constexpr std::size_t OUT_BLOCK = 1 << 16;
class RunSink {
  public:
    RunSink(printbuf *pb, int flags) : pb_(pb), flags_(flags) {
        if (printingDocument) {
            std::fwrite(pb->buf, 1, static_cast<std::size_t>(pb->bpos), stdout);
            printbuf_reset(pb);
            block().size = 0;
        }
    }
    ~RunSink() {
        if (printingDocument)
            std::fwrite(block().data, 1, block().size, stdout);
    }
    RunSink(const RunSink &) = delete;
    RunSink &operator=(const RunSink &) = delete;
    void put(const char *text, std::size_t len) {
        if (printingDocument) {
            char *at = room(len);
            if (at == nullptr)
                return;
            std::memcpy(at, text, len);
            block().size += len;
            flushFullBlock();
        } else if (printbuf_memappend(pb_, text, static_cast<int>(len)) < 0) {
            failed_ = true;
        }
    }
    // A record's text with a line break and then `blanks` blanks where it
    // breaks a line, written into the block line by line.
    void putLines(const char *text, std::size_t len, std::size_t blanks) {
        const char *end = text + len;
        while (text < end) {
            const char *nl = static_cast<const char *>(std::memchr(text, '\n', end - text));
            const std::size_t n = static_cast<std::size_t>((nl != nullptr ? nl + 1 : end) - text);
            char *at = room(n + blanks);
            if (at == nullptr)
                return;
            std::memcpy(at, text, n);
            if (nl != nullptr) {
                std::memset(at + n, ' ', blanks);
                block().size += blanks;
            }
            block().size += n;
            text += n;
        }
        flushFullBlock();
    }
    // Whether the buffer could not grow.
    bool failed() const { return failed_; }
    // The indentation json-c writes for a nesting level.
    void indent(int level) {
        if (!(flags_ & JSON_C_TO_STRING_PRETTY))
            return;
        const bool tabs = (flags_ & JSON_C_TO_STRING_PRETTY_TAB) != 0;
        // Up to sixteen levels in one piece; deeper ones a level at a time.
        static const char blanks[] = "                                ";
        static const char tabStops[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        if (level > 0 && level <= 16) {
            put(tabs ? tabStops : blanks, static_cast<std::size_t>(tabs ? level : 2 * level));
            return;
        }
        for (int i = 0; i < level; ++i) put(tabs ? "\t" : "  ", tabs ? 1 : 2);
    }

  private:
    // The block being gathered, kept from run to run; written out once it
    // holds OUT_BLOCK bytes.
    struct RunBlock {
        char *data = nullptr;
        std::size_t size = 0;
        std::size_t room = 0;
    };
    static RunBlock &block() {
        static RunBlock text;
        return text;
    }
    // Room for n more bytes at the block's end; null, and the run failed,
    // when memory runs out.
    char *room(std::size_t n) {
        RunBlock &b = block();
        if (b.room - b.size < n) {
            const std::size_t want = std::max(b.size + n, 2 * OUT_BLOCK);
            char *grown = static_cast<char *>(std::realloc(b.data, want));
            if (grown == nullptr) {
                failed_ = true;
                return nullptr;
            }
            b.data = grown;
            b.room = want;
        }
        return b.data + b.size;
    }
    void flushFullBlock() {
        RunBlock &b = block();
        if (b.size >= OUT_BLOCK) {
            std::fwrite(b.data, 1, b.size, stdout);
            b.size = 0;
        }
    }
    printbuf *pb_;
    int flags_;
    bool failed_ = false;
};

// Prints a run's records at the level of the array's elements: each line
// after a record's first moves in by that level, and the records are
// separated as the array separates its elements.
int printHeldRun(json_object *jso, printbuf *pb, int level, int flags) {
    const auto *run = static_cast<const HeldRun *>(json_object_get_userdata(jso));
    RunSink out(pb, flags);
    bool first = true;
    for (const HeldChunk &c : run->chunks) {
        const std::string_view chunk(c.data, c.used);
        for (std::size_t pos = 0; pos < chunk.size();) {
            const std::size_t end = chunk.find('\0', pos);
            if (!first) {
                out.put(",", 1);
                if (flags & JSON_C_TO_STRING_PRETTY)
                    out.put("\n", 1);
                else if (flags & JSON_C_TO_STRING_SPACED)
                    out.put(" ", 1);
                out.indent(level);
            }
            first = false;
            // In the document's pretty print, the record's lines go out in
            // one pass, each moved in by the level's blanks.
            if (printingDocument && (flags & JSON_C_TO_STRING_PRETTY) &&
                !(flags & JSON_C_TO_STRING_PRETTY_TAB) && level >= 0 && level <= 16) {
                out.putLines(chunk.data() + pos, end - pos, 2 * static_cast<std::size_t>(level));
                pos = end + 1;
                continue;
            }
            while (pos < end) {
                const std::size_t nl = std::min(chunk.find('\n', pos), end);
                const std::size_t stop = nl < end ? nl + 1 : end;
                out.put(chunk.data() + pos, stop - pos);
                if (nl < end)
                    out.indent(level);
                pos = stop;
            }
            pos = end + 1;
        }
    }
    return out.failed() ? -1 : 0;
}

void deleteHeldRun(json_object *, void *userdata) {
    delete static_cast<HeldRun *>(userdata);
}

}  // namespace

namespace {

// Appends a record's printed text to the run at the end of the records
// array, starting a run when the array ends otherwise; false when memory
// runs out (the caller then keeps the record whole).
bool holdRecordText(const char *text, std::size_t len) {
    const std::size_t count = json_object_array_length(jsonRecords);
    // Not-found reports add objects of their own between the records; a
    // record after one starts a new run.
    if (openRun == nullptr || count == 0 ||
        json_object_array_get_idx(jsonRecords, count - 1) != openRun) {
        openRun = nullptr;
        auto *run = new (std::nothrow) HeldRun;
        json_object *slot = run != nullptr ? json_object_new_boolean(0) : nullptr;
        if (slot == nullptr) {
            delete run;
            return false;
        }
        json_object_set_serializer(slot, printHeldRun, run, deleteHeldRun);
        json_object_array_add(jsonRecords, slot);
        openRun = slot;
    }
    auto *run = static_cast<HeldRun *>(json_object_get_userdata(openRun));
    if ((run->chunks.empty() || run->chunks.back().used + len + 1 > run->chunks.back().room) &&
        !newHeldChunk(*run, len + 1)) {
        openRun = nullptr;
        return false;
    }
    HeldChunk &c = run->chunks.back();
    std::memcpy(c.data + c.used, text, len);
    c.data[c.used + len] = '\0';
    c.used += len + 1;
    return true;
}

}  // namespace

// Appends a record to the records array as held text and releases it.
void holdJsonRecord(json_object *record) {
    if (jsonRecords == nullptr) {
        json_object_put(record);
        return;
    }
    size_t len = 0;
    const char *text = json_object_to_json_string_length(record, JSON_DOC_FLAGS, &len);
    if (text == nullptr || !holdRecordText(text, len)) {
        json_object_array_add(jsonRecords, record);  // printed whole at the end
        return;
    }
    json_object_put(record);
}

void holdJsonColumns(const void *object, const flexColumnSet &columns) {
    // The record's text is written straight from the values where json-c
    // would print it as written; the json-c object is the general way.
    if (columns.plainJsonKeys && jsonRecords != nullptr) {
        static std::string text;
        if (!displayJobs_JSONText(object, columns.data(), columns.count(), JSON_DOC_FLAGS, &text))
            return;
        if (holdRecordText(text.data(), text.size()))
            return;
    }
    json_object *record = displayJobs_CJSON(object, columns.data(), columns.count());
    if (record != nullptr)
        holdJsonRecord(record);
}

void makeJsonDocument() {
    jsonRoot = json_object_new_object();
    jsonRecords = json_object_new_array();
    setNotFoundRecords(jsonRecords);
}

void releaseJsonDocument() {
    setNotFoundRecords(nullptr);
    // The root holds its own reference to the records once it was written.
    if (jsonRoot != nullptr)
        json_object_put(jsonRoot);
    if (jsonRecords != nullptr)
        json_object_put(jsonRecords);
    jsonRoot = nullptr;
    jsonRecords = nullptr;
    openRun = nullptr;
}

void writeJsonDocument(int jobs) {
    const DisplayOptions &o = displayOptions();
    if (o.jsonMode == MODE_JSON && !o.oConflictFlag && !o.noFormatFlag && jsonRoot != nullptr) {
        const int count = jobs;
        json_object_object_add(jsonRoot, "COMMAND", json_object_new_string("vqshow"));
        json_object_object_add(jsonRoot, "JOBS", json_object_new_int(count));
        json_object_object_add(jsonRoot, "RECORDS", json_object_get(jsonRecords));
        printingDocument = true;
        const char *text = json_object_to_json_string_ext(jsonRoot, JSON_DOC_FLAGS);
        printingDocument = false;
        if (text != nullptr)
            std::printf("%s\n", text);
    }
    releaseJsonDocument();
}
