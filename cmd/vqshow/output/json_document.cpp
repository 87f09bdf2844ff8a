// The JSON document of -json: the records array that the records and the
// not-found reports join, held as printed text until the document is
// printed.
#include "cmd/vqshow/output/json_document.h"

#include <fcntl.h>
#include <json-c/json.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/runtime/short_copy.h"
#include "cmd/vqshow/output/display_options.h"
#include "cmd/vqshow/output/flex_format.h"
#include "cmd/vqshow/output/flex_rows.h"
#include "cmd/vqshow/output/line_printer.h"
#include "cmd/vqshow/output/not_found.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "cmd/vqshow/output/printer_state.h"

namespace {

// The document in the printer record.
PrinterState::JsonDocument &doc() {
    return printerState().jsonDocument;
}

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
// The bytes a chunk keeps past its room, so that a short value is read as
// one block of this size wherever it ends.
constexpr std::size_t HELD_SLACK = 16;
struct HeldChunk {
    char *data = nullptr;  // null once the chunk is in the spill file
    std::size_t used = 0;
    std::size_t room = 0;
    long long spilledAt = -1;  // its bytes' offset in the spill file
};
// Whole chunks are not kept in memory until the document is printed: once
// a run needs a new chunk, the full one goes to a temporary file of the
// process (removed from its folder at once) and its memory takes the new
// chunk's records, so that what the listing holds stays one chunk while the
// document grows with the jobs.  Without such a file the chunks stay in
// memory.  A chunk's values never refer to an earlier chunk's (a run's kept
// values start anew with each chunk), so the chunks are read back one at a
// time into one buffer as the document is printed.
int spillFd = -2;  // -2 not tried yet, -1 none
long long spillEnd = 0;
char *spillBuffer = nullptr;  // HELD_CHUNK bytes, for a chunk read back
// A whole chunk given back, kept for the next run: the records of a long
// listing's chunks are held and given back run after run, and a chunk
// taken anew costs the kernel clearing its huge page.
char *spareChunk = nullptr;
// A run of records written from columns with plain keys holds only their
// values, the keys once, and each value without its quotes.  Column by
// column a value is one tag byte, then its bytes where it is new: the
// tag's low four bits name one of the column's HELD_SLOTS kept values, and
// its high four bits say what follows: 0, nothing (the value is the kept
// one); 1 to 14, a new value of 0 to 13 bytes; 15, a new value whose length
// follows (seven bits a byte, the high bit set on all but the last byte of
// it).  A new value becomes the kept value of its slot.  Listings repeat
// most of their columns' values (states, users, queues, hosts, projects,
// minutes), and each repeat costs one byte of held text instead of its
// bytes.  The run's records come from one column set (the same array and
// count), which does not change while the document is made.
constexpr unsigned HELD_SLOTS = 16;
constexpr unsigned HELD_TAG_LONG = 15;
// A value kept in a slot: where its bytes are held and, for the writer,
// the key that tells a short value from any other of its length.  A slot
// not yet used has a size no value has.
constexpr std::uint32_t HELD_NO_SIZE = UINT32_MAX;
struct HeldSlot {
    const char *bytes = nullptr;
    std::uint32_t size = HELD_NO_SIZE;
    std::uint64_t keyLo = 0;
    std::uint64_t keyHi = 0;
};
// The elements of the records array that this file makes print through a
// serializer of its own; their userdata starts with their kind.
struct HeldElement {
    enum class Kind { run } kind;
};
struct HeldRun : HeldElement {
    HeldRun() : HeldElement{Kind::run} {}
    std::vector<HeldChunk> chunks;
    bool values = false;
    const flexOutputColumn *columns = nullptr;
    int count = 0;
    std::vector<std::string> keys;
    // The writer's kept values, HELD_SLOTS a column.
    std::vector<HeldSlot> slots;
    // The longest value held of each column, which bounds a record's
    // printed length.
    std::vector<std::uint32_t> longest;
    ~HeldRun() {
        for (HeldChunk &c : chunks) {
            if (c.data == nullptr)
                continue;
            if (spareChunk == nullptr && c.room == HELD_CHUNK - HELD_SLACK)
                spareChunk = c.data;
            else
                std::free(c.data);
        }
    }
};

// The most bytes a value's length takes.
constexpr std::size_t HELD_LENGTH_BYTES = 5;

std::size_t putHeldLength(char *at, std::uint32_t n) {
    std::size_t i = 0;
    for (; n >= 0x80; n >>= 7) at[i++] = static_cast<char>((n & 0x7f) | 0x80);
    at[i++] = static_cast<char>(n);
    return i;
}

// Reads a length written by putHeldLength at pos.
std::uint32_t getHeldLength(const char *data, std::size_t &pos) {
    std::uint32_t n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(data[pos++]);
        n |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return n;
    }
}

// The first 16 of the n bytes at p as two words, the bytes past n cleared:
// with n they tell a value of at most 16 bytes from any other.  The 16
// bytes at p are readable whatever n is.
[[gnu::always_inline]] inline void heldKey(const char *p, std::uint32_t n, std::uint64_t &lo,
                                           std::uint64_t &hi) {
    std::memcpy(&lo, p, 8);
    std::memcpy(&hi, p + 8, 8);
    if (n < 8) {
        lo &= (std::uint64_t{1} << (8 * n)) - 1;
        hi = 0;
    } else if (n < 16) {
        hi &= (std::uint64_t{1} << (8 * (n - 8))) - 1;
    }
}

// The slot of a value by its key.
[[gnu::always_inline]] inline unsigned heldSlotOf(std::uint64_t lo, std::uint64_t hi) {
    // The length is left out: the bytes tell short values apart, and a
    // longer value is compared whole.
    const std::uint64_t mixed = (lo ^ (hi * 0xff51afd7ed558ccdULL)) * 0x9e3779b97f4a7c15ULL;
    return static_cast<unsigned>(mixed >> 60);
}

// Reads a run's records of held values in order, keeping the slots as the
// writer kept them.
class HeldValueReader {
  public:
    explicit HeldValueReader(const HeldRun &run)
        : count_(run.count), slots_(static_cast<std::size_t>(run.count) * HELD_SLOTS) {}
    struct Slot {
        const char *bytes = nullptr;
        std::uint32_t size = 0;
    };
    // The value of column c of the record at pos, which moves past it.
    [[gnu::always_inline]] void next(int c, const char *data, std::size_t &pos, const char *&bytes,
                                     std::uint32_t &size) {
        nextOf(columnSlots(c), data, pos, bytes, size);
    }
    // The slots of column c; a column's are followed by the next one's.
    Slot *columnSlots(int c) { return slots_.data() + static_cast<std::size_t>(c) * HELD_SLOTS; }
    // The value at pos of the column whose slots these are.
    [[gnu::always_inline]] static void nextOf(Slot *column, const char *data, std::size_t &pos,
                                              const char *&bytes, std::uint32_t &size) {
        const auto tag = static_cast<unsigned char>(data[pos++]);
        Slot &slot = column[tag & 0x0f];
        const unsigned kind = tag >> 4;
        if (kind != 0) {
            slot.size = kind != HELD_TAG_LONG ? kind - 1 : getHeldLength(data, pos);
            slot.bytes = data + pos;
            pos += slot.size;
        }
        bytes = slot.bytes;
        size = slot.size;
    }
    int count() const { return count_; }

  private:
    int count_;
    std::vector<Slot> slots_;
};

// The spill file, made at the first chunk that goes there; -1 without one.
int spillFile() {
    if (spillFd != -2)
        return spillFd;
    spillFd = -1;
    const char *tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vqshowXXXXXX";
    if (mkdtemp(dir.data()) == nullptr)
        return spillFd;
    std::string file = dir + "/held";
    file += "XXXXXX";
    const int fd = mkostemp(file.data(), O_CLOEXEC);
    if (fd >= 0) {
        unlink(file.c_str());
        spillFd = fd;
    }
    rmdir(dir.c_str());
    return spillFd;
}

// Writes the run's last chunk, a whole one, to the spill file and gives its
// memory back as the spare chunk; false when it stays in memory.
bool spillLastChunk(HeldRun &run) {
    if (run.chunks.empty())
        return false;
    HeldChunk &c = run.chunks.back();
    if (c.data == nullptr || c.room != HELD_CHUNK - HELD_SLACK || spareChunk != nullptr ||
        spillFile() < 0)
        return false;
    std::size_t done = 0;
    while (done < c.used) {
        const ssize_t n = pwrite(spillFd, c.data + done, c.used - done,
                                 static_cast<off_t>(spillEnd + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    c.spilledAt = spillEnd;
    spillEnd += static_cast<long long>(c.used);
    spareChunk = c.data;
    c.data = nullptr;
    // The next chunk's values are its own.
    for (HeldSlot &slot : run.slots) slot = HeldSlot{};
    return true;
}

// The bytes of a chunk as the document is printed: in memory, or read back
// from the spill file into the one buffer (with the slack readable past
// them); null when they cannot be read.
const char *chunkBytes(const HeldChunk &c) {
    if (c.data != nullptr)
        return c.data;
    if (spillBuffer == nullptr)
        spillBuffer = static_cast<char *>(std::malloc(HELD_CHUNK));
    if (spillBuffer == nullptr || c.used > HELD_CHUNK - HELD_SLACK)
        return nullptr;
    std::size_t done = 0;
    while (done < c.used) {
        const ssize_t n = pread(spillFd, spillBuffer + done, c.used - done,
                                static_cast<off_t>(c.spilledAt + static_cast<long long>(done)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        done += static_cast<std::size_t>(n);
    }
    std::memset(spillBuffer + c.used, 0, HELD_SLACK);
    return spillBuffer;
}

// A chunk with room for len bytes; false when memory runs out.
bool newHeldChunk(HeldRun &run, std::size_t len) {
    HeldChunk c;
    const bool whole = len <= HELD_CHUNK - HELD_SLACK;
    c.room = whole ? HELD_CHUNK - HELD_SLACK : len;
    if (whole)
        spillLastChunk(run);
    if (whole && spareChunk != nullptr) {
        c.data = spareChunk;
        spareChunk = nullptr;
    } else {
        c.data = static_cast<char *>(whole ? std::aligned_alloc(HELD_CHUNK, HELD_CHUNK)
                                           : std::malloc(len + HELD_SLACK));
        if (c.data == nullptr)
            return false;
        if (whole)
            madvise(c.data, HELD_CHUNK, MADV_HUGEPAGE);
    }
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
// Its run, and the length of the records array just after it was added.
HeldRun *openHeld = nullptr;
std::size_t openRunEnd = 0;

// While the document is printed, the runs write their records straight to
// its output (standard output), after
// what the document has put in its buffer so far, so that the whole
// document is never built in memory at once.
bool printingDocument = false;

// Where a run's text goes: the document's buffer, or the document's output in
// blocks of about OUT_BLOCK bytes (the last written when the sink goes).
constexpr std::size_t OUT_BLOCK = 1 << 16;
class RunSink {
  public:
    RunSink(printbuf *pb, int flags) : pb_(pb), flags_(flags) {
        if (printingDocument) {
            outWrite(pb->buf, static_cast<std::size_t>(pb->bpos));
            printbuf_reset(pb);
            block().size = 0;
        }
    }
    ~RunSink() {
        // With writeDirect the block may never have been made.
        if (printingDocument && block().size != 0)
            outWrite(block().data, block().size);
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
    // While the document is printed: room for at most n bytes to be
    // written at once, with slack more bytes after them that may be written
    // over, in the output's buffer where it has room for them (see
    // writeDirect), else at the end of the block; null, and the run failed,
    // when memory runs out.  commit then takes the bytes written up to the
    // end it is given.
    char *reserve(std::size_t n, std::size_t slack) {
        if (direct_ && n + slack <= kOutputBlock) {
            reservedAt_ = outRoom(n + slack);
            return reservedAt_;
        }
        reservedAt_ = nullptr;
        return room(n + slack);
    }
    void commit(char *end) {
        if (reservedAt_ != nullptr) {
            outCommit(static_cast<std::size_t>(end - reservedAt_));
            return;
        }
        block().size = static_cast<std::size_t>(end - block().data);
    }
    // Writes the block out once it is full; with writeDirect, what reserve
    // put in the block goes to the output at once.
    void flushFull() {
        if (direct_ && block().size != 0) {
            outWrite(block().data, block().size);
            block().size = 0;
            return;
        }
        flushFullBlock();
    }
    // From now on reserve writes straight into the output buffer when it
    // is in use (a piece larger than its block goes through this block).
    // Call before anything else is put.
    void writeDirect() { direct_ = printingDocument && block().size == 0 && outputBuffered(); }
    // Whether the buffer could not grow (or a held chunk not be read).
    bool failed() const { return failed_; }
    void fail() { failed_ = true; }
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
            outWrite(b.data, b.size);
            b.size = 0;
        }
    }
    printbuf *pb_;
    int flags_;
    bool failed_ = false;
    bool direct_ = false;
    char *reservedAt_ = nullptr;
};

// The text at level 0 of the held record of values at pos, as a text run
// holds its records; pos moves past the record.
void valueRecordText(HeldValueReader &reader, const HeldRun &run, const char *data,
                     std::size_t &pos, std::string &text) {
    text.assign(1, '{');
    for (int c = 0; c < run.count; ++c) {
        const char *bytes = nullptr;
        std::uint32_t n = 0;
        reader.next(c, data, pos, bytes, n);
        text.append(c > 0 ? ",\n  \"" : "\n  \"").append(run.keys[c]).append("\":\"");
        text.append(bytes, n).append(1, '"');
    }
    text.append("\n}");
}

// The longest key line that printValueRecords copies as one block.
constexpr std::size_t PREFIX_BLOCK = 32;

// Writes a run of held values at the level of the array's elements, as
// json-c prints their objects in the document's pretty layout: each
// record's pieces, the keys with the level's blanks and the values' quotes
// around them, go into the block at once.  A key line of at most
// PREFIX_BLOCK bytes is copied as a whole block from a copy padded to that
// size, and a value of at most HELD_SLACK bytes as a whole block of the
// chunk; the bytes past their ends are written over by what follows (the
// block keeps room for them).
void printValueRecords(const HeldRun &run, RunSink &out, int level) {
    const std::size_t blanks = 2 * static_cast<std::size_t>(level);
    std::vector<std::string> prefixes(static_cast<std::size_t>(run.count));
    std::size_t prefixTotal = 0;
    for (int c = 0; c < run.count; ++c) {
        std::string &p = prefixes[static_cast<std::size_t>(c)];
        p.assign(c > 0 ? "\",\n" : "\n").append(blanks + 2, ' ');
        p.append(1, '"').append(run.keys[c]).append("\":\"");
        prefixTotal += p.size();
    }
    struct PrefixBlock {
        char bytes[PREFIX_BLOCK];
        std::size_t size;
    };
    std::vector<PrefixBlock> blocks(static_cast<std::size_t>(run.count));
    for (int c = 0; c < run.count; ++c) {
        const std::string &p = prefixes[static_cast<std::size_t>(c)];
        PrefixBlock &b = blocks[static_cast<std::size_t>(c)];
        std::memset(b.bytes, ' ', PREFIX_BLOCK);
        b.size = p.size();
        std::memcpy(b.bytes, p.data(), std::min(p.size(), PREFIX_BLOCK));
    }
    const std::string next = ",\n" + std::string(blanks, ' ') + "{";
    const std::string end = "\"\n" + std::string(blanks, ' ') + "}";
    // A record prints at most its pieces and the longest value held of
    // each column, room taken at once before the record is read.
    std::size_t bound = std::max(next.size(), std::size_t{1}) + prefixTotal + end.size();
    for (const std::uint32_t n : run.longest) bound += n;
    HeldValueReader reader(run);
    out.writeDirect();
    bool first = true;
    for (const HeldChunk &chunk : run.chunks) {
        const char *data = chunkBytes(chunk);
        if (data == nullptr) {
            out.fail();
            return;
        }
        for (std::size_t pos = 0; pos < chunk.used;) {
            char *at = out.reserve(bound, PREFIX_BLOCK);
            if (at == nullptr)
                return;
            const std::size_t start = first ? 1 : next.size();
            copyShortBytes(at, first ? "{" : next.data(), start);
            at += start;
            first = false;
            HeldValueReader::Slot *slots = reader.columnSlots(0);
            for (int c = 0; c < run.count; ++c, slots += HELD_SLOTS) {
                const char *bytes = nullptr;
                std::uint32_t n = 0;
                HeldValueReader::nextOf(slots, data, pos, bytes, n);
                const PrefixBlock &b = blocks[static_cast<std::size_t>(c)];
                if (b.size <= PREFIX_BLOCK)
                    std::memcpy(at, b.bytes, PREFIX_BLOCK);
                else
                    std::memcpy(at, prefixes[static_cast<std::size_t>(c)].data(), b.size);
                at += b.size;
                // A held value has HELD_SLACK bytes of its chunk after it.
                if (n <= HELD_SLACK)
                    std::memcpy(at, bytes, HELD_SLACK);
                else
                    copyShortBytes(at, bytes, n);
                at += n;
            }
            copyShortBytes(at, end.data(), end.size());
            out.commit(at + end.size());
            out.flushFull();
        }
    }
}

// Prints a run's records at the level of the array's elements: each line
// after a record's first moves in by that level, and the records are
// separated as the array separates its elements.
int printHeldRun(json_object *jso, printbuf *pb, int level, int flags) {
    const auto *run = static_cast<const HeldRun *>(
        static_cast<const HeldElement *>(json_object_get_userdata(jso)));
    RunSink out(pb, flags);
    // In the document's pretty print, a record's lines go out in one pass,
    // each moved in by the level's blanks.
    const bool pretty = printingDocument && (flags & JSON_C_TO_STRING_PRETTY) &&
                        !(flags & JSON_C_TO_STRING_PRETTY_TAB) && level >= 0 && level <= 16;
    bool first = true;
    // One record's text at level 0.
    const auto putRecord = [&](const char *text, std::size_t len) {
        if (!first) {
            out.put(",", 1);
            if (flags & JSON_C_TO_STRING_PRETTY)
                out.put("\n", 1);
            else if (flags & JSON_C_TO_STRING_SPACED)
                out.put(" ", 1);
            out.indent(level);
        }
        first = false;
        if (pretty) {
            out.putLines(text, len, 2 * static_cast<std::size_t>(level));
            return;
        }
        for (std::size_t pos = 0; pos < len;) {
            const char *nl = static_cast<const char *>(std::memchr(text + pos, '\n', len - pos));
            const std::size_t stop = nl != nullptr ? static_cast<std::size_t>(nl - text) + 1 : len;
            out.put(text + pos, stop - pos);
            if (nl != nullptr)
                out.indent(level);
            pos = stop;
        }
    };
    try {
        if (run->values && pretty && flags == JSON_DOC_FLAGS) {
            printValueRecords(*run, out, level);
        } else if (run->values) {
            std::string text;
            HeldValueReader reader(*run);
            for (const HeldChunk &c : run->chunks) {
                const char *data = chunkBytes(c);
                if (data == nullptr)
                    return -1;
                for (std::size_t pos = 0; pos < c.used;) {
                    valueRecordText(reader, *run, data, pos, text);
                    putRecord(text.data(), text.size());
                }
            }
        } else {
            for (const HeldChunk &c : run->chunks) {
                const char *data = chunkBytes(c);
                if (data == nullptr)
                    return -1;
                const std::string_view chunk(data, c.used);
                for (std::size_t pos = 0; pos < chunk.size();) {
                    const std::size_t end = chunk.find('\0', pos);
                    putRecord(chunk.data() + pos, end - pos);
                    pos = end + 1;
                }
            }
        }
    } catch (const std::bad_alloc &) {
        return -1;
    }
    return out.failed() ? -1 : 0;
}

void deleteHeldRun(json_object *, void *userdata) {
    delete static_cast<HeldRun *>(static_cast<HeldElement *>(userdata));
}

}  // namespace

namespace {

// The run at the end of the records array when a record of this kind (a
// text, or the values of these columns) joins it, else a new run there;
// null when memory runs out.  Not-found reports add objects of their own
// between the records; a record after one starts a new run.
HeldRun *newRunForRecord(const flexColumnSet *columns);

[[gnu::always_inline]] inline HeldRun *runForRecord(const flexColumnSet *columns) {
    // The run is still the last element while the array has not grown
    // past it.
    if (openRun != nullptr) {
        HeldRun *run = openHeld;
        if ((columns == nullptr ? !run->values
                                : run->values && run->columns == columns->data() &&
                                      run->count == columns->count()) &&
            json_object_array_length(doc().records) == openRunEnd)
            return run;
    }
    return newRunForRecord(columns);
}

HeldRun *newRunForRecord(const flexColumnSet *columns) {
    openRun = nullptr;
    auto *run = new (std::nothrow) HeldRun;
    if (run == nullptr)
        return nullptr;
    if (columns != nullptr) {
        run->values = true;
        run->columns = columns->data();
        run->count = columns->count();
        try {
            for (const flexOutputColumn &c : columns->columns) run->keys.emplace_back(c.header);
            run->slots.resize(static_cast<std::size_t>(run->count) * HELD_SLOTS);
            run->longest.resize(static_cast<std::size_t>(run->count));
        } catch (const std::bad_alloc &) {
            delete run;
            return nullptr;
        }
    }
    json_object *slot = json_object_new_boolean(0);
    if (slot == nullptr) {
        delete run;
        return nullptr;
    }
    json_object_set_serializer(slot, printHeldRun, static_cast<HeldElement *>(run), deleteHeldRun);
    json_object_array_add(doc().records, slot);
    openRun = slot;
    openHeld = run;
    openRunEnd = json_object_array_length(doc().records);
    return run;
}

// Room for len more bytes in the run's last chunk, or a new chunk; null,
// and no run open, when memory runs out.
[[gnu::always_inline]] inline HeldChunk *heldRoom(HeldRun &run, std::size_t len) {
    if ((run.chunks.empty() || run.chunks.back().used + len > run.chunks.back().room) &&
        !newHeldChunk(run, len)) {
        openRun = nullptr;
        return nullptr;
    }
    return &run.chunks.back();
}

// Appends a record's printed text to the run at the end of the records
// array, starting a run when the array ends otherwise; false when memory
// runs out (the caller then keeps the record whole).
bool holdRecordText(const char *text, std::size_t len) {
    HeldRun *run = runForRecord(nullptr);
    HeldChunk *c = run != nullptr ? heldRoom(*run, len + 1) : nullptr;
    if (c == nullptr)
        return false;
    std::memcpy(c->data + c->used, text, len);
    c->data[c->used + len] = '\0';
    c->used += len + 1;
    return true;
}

// The held form of a record's values failed: memory ran out, or a value is
// no quoted string (json-c printed null for it).
enum class HeldValues { held, noMemory, notStrings };

// Appends the values of a record of the columns (ends as
// displayJobs_JSONValues gives them) to the run at the end of the records
// array, each without its quotes and as a slot's kept value where it is
// one.
HeldValues holdRecordValues(const flexColumnSet &columns, const char *text,
                            const std::uint32_t *ends, bool allStrings) {
    const int count = columns.count();
    if (!allStrings)
        return HeldValues::notStrings;
    std::uint32_t from = 0;
    HeldRun *run = runForRecord(&columns);
    const std::size_t size = ends[count - 1];
    HeldChunk *c =
        run != nullptr
            ? heldRoom(*run, (1 + HELD_LENGTH_BYTES) * static_cast<std::size_t>(count) + size)
            : nullptr;
    if (c == nullptr)
        return HeldValues::noMemory;
    char *at = c->data + c->used;
    HeldSlot *slots = run->slots.data();
    std::uint32_t *longest = run->longest.data();
    for (int i = 0; i < count; ++i, slots += HELD_SLOTS) {
        const char *value = text + from + 1;
        const std::uint32_t n = ends[i] - from - 2;
        from = ends[i];
        std::uint64_t lo = 0;
        std::uint64_t hi = 0;
        heldKey(value, n, lo, hi);
        const unsigned s = heldSlotOf(lo, hi);
        HeldSlot &slot = slots[s];
        // A longer value is compared whole.
        if (slot.size == n && slot.keyLo == lo && slot.keyHi == hi &&
            (n <= 16 || std::memcmp(slot.bytes, value, n) == 0)) {
            *at++ = static_cast<char>(s);
            continue;
        }
        if (n > longest[i])
            longest[i] = n;
        slot.size = n;
        slot.keyLo = lo;
        slot.keyHi = hi;
        if (n < HELD_TAG_LONG - 1) {
            // The chunk's slack takes the bytes past the value.
            *at++ = static_cast<char>((n + 1) << 4 | s);
            std::memcpy(at, &lo, 8);
            std::memcpy(at + 8, &hi, 8);
        } else {
            *at++ = static_cast<char>(HELD_TAG_LONG << 4 | s);
            at += putHeldLength(at, n);
            copyShortBytes(at, value, n);
        }
        slot.bytes = at;
        at += n;
    }
    c->used = static_cast<std::size_t>(at - c->data);
    return HeldValues::held;
}

// The record of the columns' keys and these printed values at level 0, as
// json-c prints the object.
void recordOfValues(const flexColumnSet &columns, const char *text, const std::uint32_t *ends,
                    std::string &record) {
    record.assign(1, '{');
    std::uint32_t from = 0;
    for (int i = 0; i < columns.count(); ++i) {
        record.append(i > 0 ? ",\n  \"" : "\n  \"").append(columns.columns[i].header);
        record.append("\":").append(text + from, ends[i] - from);
        from = ends[i];
    }
    record.append("\n}");
}

}  // namespace

// Appends a record to the records array as held text and releases it.
void holdJsonRecord(json_object *record) {
    if (doc().records == nullptr) {
        json_object_put(record);
        return;
    }
    size_t len = 0;
    const char *text = json_object_to_json_string_length(record, JSON_DOC_FLAGS, &len);
    if (text == nullptr || !holdRecordText(text, len)) {
        json_object_array_add(doc().records, record);  // printed whole at the end
        return;
    }
    json_object_put(record);
}

void holdJsonColumns(const void *object, const flexColumnSet &columns) {
    // The record's text is written straight from the values where json-c
    // would print it as written; the json-c object is the general way.
    if (columns.plainJsonKeys && doc().records != nullptr && columns.count() > 0) {
        const char *text = nullptr;
        std::uint32_t ends[FLEX_MAX_COLUMNS];
        bool strings = true;
        if (!displayJobs_JSONValues(object, columns.data(), columns.count(), JSON_DOC_FLAGS, &text,
                                    ends, &strings))
            return;
        switch (holdRecordValues(columns, text, ends, strings)) {
            case HeldValues::held:
                return;
            case HeldValues::notStrings:
                // Held as the text json-c prints, in a run of texts.
                try {
                    std::string record;
                    recordOfValues(columns, text, ends, record);
                    if (holdRecordText(record.data(), record.size()))
                        return;
                } catch (const std::bad_alloc &) {
                }
                break;
            case HeldValues::noMemory:
                break;
        }
    }
    json_object *record = displayJobs_CJSON(object, columns.data(), columns.count());
    if (record != nullptr)
        holdJsonRecord(record);
}

void makeJsonDocument() {
    openRun = nullptr;  // a run belongs to the array it was added to
    doc().root = json_object_new_object();
    doc().records = json_object_new_array();
    setNotFoundRecords(doc().records);
}

json_object *jsonDocumentRecords() {
    return doc().records;
}

void releaseJsonDocument() {
    setNotFoundRecords(nullptr);
    // The root holds its own reference to the records once it was written.
    if (doc().root != nullptr)
        json_object_put(doc().root);
    if (doc().records != nullptr)
        json_object_put(doc().records);
    doc().root = nullptr;
    doc().records = nullptr;
    openRun = nullptr;
    // What the spill file held is given back with the runs.
    if (spillFd >= 0 && spillEnd > 0 && ftruncate(spillFd, 0) == 0)
        spillEnd = 0;
}

void writeJsonDocument(int jobs) {
    const DisplayOptions &o = displayOptions();
    if (o.jsonMode == MODE_JSON && !o.oConflictFlag && !o.noFormatFlag && doc().root != nullptr) {
        const int count = jobs;
        json_object_object_add(doc().root, "COMMAND", json_object_new_string("vqshow"));
        json_object_object_add(doc().root, "JOBS", json_object_new_int(count));
        json_object_object_add(doc().root, "RECORDS", json_object_get(doc().records));
        printingDocument = true;
        const char *text = json_object_to_json_string_ext(doc().root, JSON_DOC_FLAGS);
        printingDocument = false;
        if (text != nullptr) {
            outPuts(text);
            outPutc('\n');
        }
    }
    releaseJsonDocument();
}
