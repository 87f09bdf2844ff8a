// The JSON document of -json: the records array that the records and the
// not-found reports join, held as printed text until the document is
// printed.
#include "cmd/vqshow/output/json_document.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "cmd/vqshow/output/display_options.h"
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
struct HeldRun {
    // Each record's text at level 0, ended by '\0', in chunks of about
    // HELD_CHUNK bytes so that growing never copies what is held.
    std::vector<std::string> chunks;
};
constexpr std::size_t HELD_CHUNK = 1 << 20;

// The run at the end of the records array, which the next record joins.
json_object *openRun = nullptr;

// While the document is printed, the runs write their records straight to
// standard output, after what the document has put in its buffer so far, so
// that the whole document is never built in memory at once.
bool printingDocument = false;

// Where a run's text goes: the document's buffer, or standard output.
class RunSink {
  public:
    RunSink(printbuf *pb, int flags) : pb_(pb), flags_(flags) {
        if (printingDocument) {
            std::fwrite(pb->buf, 1, static_cast<std::size_t>(pb->bpos), stdout);
            printbuf_reset(pb);
        }
    }
    void put(const char *text, std::size_t len) {
        if (printingDocument)
            std::fwrite(text, 1, len, stdout);
        else if (printbuf_memappend(pb_, text, static_cast<int>(len)) < 0)
            failed_ = true;
    }
    // Whether the buffer could not grow.
    bool failed() const { return failed_; }
    // The indentation json-c writes for a nesting level.
    void indent(int level) {
        if (!(flags_ & JSON_C_TO_STRING_PRETTY))
            return;
        const bool tabs = (flags_ & JSON_C_TO_STRING_PRETTY_TAB) != 0;
        for (int i = 0; i < level; ++i) put(tabs ? "\t" : "  ", tabs ? 1 : 2);
    }

  private:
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
    for (const std::string &chunk : run->chunks) {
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

// Appends a record to the records array as held text and releases it.
void holdJsonRecord(json_object *record) {
    if (jsonRecords == nullptr) {
        json_object_put(record);
        return;
    }
    size_t len = 0;
    const char *text = json_object_to_json_string_length(record, JSON_DOC_FLAGS, &len);
    if (text == nullptr) {
        json_object_array_add(jsonRecords, record);  // printed whole at the end
        return;
    }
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
            json_object_array_add(jsonRecords, record);  // kept whole instead
            return;
        }
        json_object_set_serializer(slot, printHeldRun, run, deleteHeldRun);
        json_object_array_add(jsonRecords, slot);
        openRun = slot;
    }
    auto *run = static_cast<HeldRun *>(json_object_get_userdata(openRun));
    try {
        if (run->chunks.empty() || run->chunks.back().size() + len + 1 > HELD_CHUNK) {
            run->chunks.emplace_back();
            run->chunks.back().reserve(std::max(HELD_CHUNK, len + 1));
        }
        run->chunks.back().append(text, len).push_back('\0');
    } catch (const std::bad_alloc &) {
        openRun = nullptr;
        json_object_array_add(jsonRecords, record);  // kept whole instead
        return;
    }
    json_object_put(record);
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
