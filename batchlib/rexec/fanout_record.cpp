// The task fan-out record: its releases and the serialiser of its text form.
#include "batchlib/rexec/fanout_record.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "baselib/runtime/log.h"
#include "batchlib/records/id_lists.h"
#include "winlib/qwz_errno.h"

// Writes a job's fan-out record to a stream as blank-separated numbers and length-prefixed quoted
// strings, reads such text back, and releases the record's memory. The same functions serve both
// directions, so the field order is stated once; this mode picks the direction.
// handleFanoutFileStream sets up the reading cursor and passes the record down through the host,
// affinity and pair functions to _file_data, which handles single fields. The mode must be set
// before that call and stay unchanged until it returns. Mode, cursor and last number are
// process-wide, so calls must not overlap.
int fanoutStreamMode = FANOUT_STREAM_READ;

namespace {

// The reading cursor into the text handleFanoutFileStream was given, the
// text's end, and the last number read or written (the length of the string
// that follows it).
const char *fanoutCursor = nullptr;
const char *fanoutTextEnd = nullptr;
// Links two calls: the reader of a string takes its length from here, so the length must be the
// number read directly before it.
long fanoutLastNumber = 0;
// Set when an allocation failed during the current call.
bool fanoutOutOfMemory = false;

bool fanoutWriting() {
    return fanoutStreamMode == FANOUT_STREAM_WRITE;
}

bool fanoutIsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Zeroed memory matters: a half-filled list can be released, since entries not reached hold null
// pointers. The flag lets handleFanoutFileStream tell lack of memory from a damaged text.
void *fanoutCalloc(const char *who, std::size_t count, std::size_t size) {
    void *p = std::calloc(count, size);
    if (p == nullptr) {
        logMessage(LOG_ERR, "%s: %s() failed.", who, "calloc");
        fanoutOutOfMemory = true;
    }
    return p;
}

char *fanoutCopyText(const char *who, const char *text, std::size_t len) {
    // The extra zeroed byte is the terminator, so length 0 gives an empty string.
    char *copy = static_cast<char *>(fanoutCalloc(who, len + 1, 1));
    if (copy != nullptr && len > 0)
        std::memcpy(copy, text, len);
    return copy;
}

// Characters left to read.
std::size_t fanoutLeft() {
    return static_cast<std::size_t>(fanoutTextEnd - fanoutCursor);
}

// Reads "%ld %n" at the cursor.  The end of the text fails with the sscanf
// line; a field without digits fails too.
int fanoutReadNumber(long *value) {
    // For "12 7 " this stores 12 and leaves the cursor on the 7. Blanks after the number are taken
    // too, so that a string's opening quote stands right at the cursor.
    const char *p = fanoutCursor;
    while (p < fanoutTextEnd && fanoutIsBlank(*p)) ++p;
    if (p == fanoutTextEnd) {
        logMessage(LOG_ERR, "%s: %s() failed, %m.", "_file_data", "sscanf");
        return 0;
    }
    char *after = nullptr;
    errno = 0;
    const long v = std::strtol(p, &after, 10);
    // "12abc" passes as 12 here; a number field after it then fails at the letter.
    if (after == p)
        return 0;
    while (after < fanoutTextEnd && fanoutIsBlank(*after)) ++after;
    fanoutCursor = after;
    *value = v;
    return 1;
}

// The text of the last-read length after the opening quote at the cursor;
// the closing quote must still be inside the text.
int fanoutReadText(char **field) {
    const long len = fanoutLastNumber;
    // The 2 stands for the quotes. The negative test must come first: -1 as unsigned is the
    // largest value and would wrap to 1 when 2 is added.
    if (len < 0 || static_cast<unsigned long>(len) + 2 > fanoutLeft())
        return 0;
    // The length, not the closing quote, decides where the text ends, so the text may itself
    // contain quotes and blanks.
    char *copy = fanoutCopyText("_file_data", fanoutCursor + 1, static_cast<std::size_t>(len));
    if (copy == nullptr)
        return 0;
    // The old text goes only after the copy exists, so a failure leaves the field as it was.
    std::free(*field);
    *field = copy;
    // Two quotes, the text and the blank behind it: length 5 moves 8 characters. That blank may be
    // missing at the end, so the cursor stops at the text's end at the latest.
    const std::size_t step = static_cast<std::size_t>(len) + 3;
    fanoutCursor = step < fanoutLeft() ? fanoutCursor + step : fanoutTextEnd;
    return 1;
}

// Writes bytes whole; false when the stream refuses them.
bool fanoutPut(FILE *fp, const char *bytes, std::size_t len) {
    // The unlocked call takes no stream lock, so no other thread may use the stream meanwhile.
    return fwrite_unlocked(bytes, 1, len, fp) == len;
}

// A field as its format says.  The two formats of the body, "%ld " and
// "\"%s\" ", are written directly (a body holds a hundred fields or more and
// fprintf costs most of its time); any other format goes through fprintf.
int fanoutWriteField(FILE *fp, const char *format, void *field, int kind) {
    bool ok = true;
    if (kind == FANOUT_FIELD_INT32 || kind == FANOUT_FIELD_UINT16) {
        // Held as a long, which is what a format passed to fprintf below must take.
        fanoutLastNumber = kind == FANOUT_FIELD_INT32 ? *static_cast<std::int32_t *>(field)
                                                      : *static_cast<std::uint16_t *>(field);
        if (std::strcmp(format, "%ld ") == 0) {
            char buf[24];
            // One byte is held back for the blank; a 64-bit long needs at most 20 characters.
            char *end = std::to_chars(buf, buf + sizeof buf - 1, fanoutLastNumber).ptr;
            *end++ = ' ';
            ok = fanoutPut(fp, buf, static_cast<std::size_t>(end - buf));
        } else {
            ok = std::fprintf(fp, format, fanoutLastNumber) >= 0;
        }
    } else if (kind == FANOUT_FIELD_STRING) {
        const char *text = *static_cast<char **>(field);
        if (text == nullptr)
            return 0;
        if (std::strcmp(format, "\"%s\" ") == 0)
            ok = fanoutPut(fp, "\"", 1) && fanoutPut(fp, text, std::strlen(text)) &&
                 fanoutPut(fp, "\" ", 2);
        else
            ok = std::fprintf(fp, format, text) >= 0;
    } else {
        // A field without a value: the format itself is the text and goes out without conversion.
        ok = fanoutPut(fp, format, std::strlen(format));
    }
    if (!ok) {
        logMessage(LOG_ERR, "%s: %s() failed.", "_file_data", "fprintf");
        return 0;
    }
    return 1;
}

int fanoutReadField(void *field, int kind) {
    // Nothing is consumed for literal text; fanoutReadNumber skips blanks by itself.
    if (kind == FANOUT_FIELD_NONE)
        return 1;
    if (kind == FANOUT_FIELD_STRING)
        return fanoutReadText(static_cast<char **>(field));
    long v = 0;
    if (!fanoutReadNumber(&v))
        return 0;
    if (kind == FANOUT_FIELD_UINT16) {
        *static_cast<std::uint16_t *>(field) = static_cast<std::uint16_t>(v);
        // Taken from the stored value, not the parsed one, so that both agree after narrowing:
        // 65537 becomes 1 in each.
        fanoutLastNumber = *static_cast<std::uint16_t *>(field);
    } else {
        *static_cast<std::int32_t *>(field) =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        fanoutLastNumber = *static_cast<std::int32_t *>(field);
    }
    return 1;
}

int fanoutNumber(void *stream, std::int32_t *value) {
    return _file_data(stream, "%ld ", value, FANOUT_FIELD_INT32);
}

// A count of a list: written as it is (a negative one or a missing list
// refused), read and checked against what the text can still hold (every
// element takes at least one character), so that a count from a damaged
// line never sizes an allocation.
int fanoutCount(void *stream, std::int32_t *count, const void *list) {
    if (fanoutWriting()) {
        // Refused before the count is written, so the text does not announce elements that cannot
        // follow.
        if (*count < 0 || (*count > 0 && list == nullptr))
            return 0;
        return fanoutNumber(stream, count);
    }
    if (!fanoutNumber(stream, count))
        return 0;
    // With 10 characters left, a count of 11 is refused and 10 passes; a list that then runs short
    // fails on its elements.
    if (*count < 0 || static_cast<std::size_t>(*count) > fanoutLeft()) {
        *count = 0;
        return 0;
    }
    return 1;
}

// The affinity entries of a host: the count, then each one.
int fanoutSpecList(void *stream, std::int32_t *count, taskAffSpec **specs) {
    if (!fanoutCount(stream, count, *specs))
        return 0;
    if (!fanoutWriting() && *count > 0) {
        *specs = static_cast<taskAffSpec *>(fanoutCalloc(
            "_file_fanoutHostSpec", static_cast<std::size_t>(*count), sizeof(taskAffSpec)));
        if (*specs == nullptr) {
            *count = 0;
            return 0;
        }
    }
    for (int i = 0; i < *count; ++i)
        if (!_file_taskaffspec(stream, &(*specs)[i])) {
            // When writing, the list belongs to the caller and is left alone.
            if (!fanoutWriting()) {
                // Entries not yet read are zeroed and release nothing. This call leaves the array
                // itself, so a free of its own follows, unlike with freeKeyVals.
                freeTaskAffSpecs(*count, *specs);
                std::free(*specs);
                *specs = nullptr;
                *count = 0;
            }
            return 0;
        }
    return 1;
}

// The key/value pairs of a host: the count, then each key and value.
int fanoutPairList(void *stream, std::int32_t *count, keyVal **pairs) {
    if (!fanoutCount(stream, count, *pairs))
        return 0;
    if (!fanoutWriting() && *count > 0) {
        *pairs = static_cast<keyVal *>(
            fanoutCalloc("_file_fanoutHostSpec", static_cast<std::size_t>(*count), sizeof(keyVal)));
        if (*pairs == nullptr) {
            *count = 0;
            return 0;
        }
    }
    for (int i = 0; i < *count; ++i) {
        keyVal &pair = (*pairs)[i];
        if (!_file_string(stream, &pair.key) || !_file_string(stream, &pair.value)) {
            if (!fanoutWriting()) {
                // Releases the pairs read so far, including a key whose value failed, and the
                // array with them.
                freeKeyVals(*count, *pairs);
                *pairs = nullptr;
                *count = 0;
            }
            return 0;
        }
    }
    return 1;
}

}  // namespace

int _file_data(void *stream, const char *format, void *field, int kind) {
    if (fanoutWriting())
        return fanoutWriteField(static_cast<FILE *>(stream), format, field, kind);
    // Reading goes by the kind alone; the format matters just for writing.
    return fanoutReadField(field, kind);
}

int _file_string(void *stream, char **text) {
    if (text == nullptr)
        return 0;
    if (fanoutWriting()) {
        if (*text == nullptr)
            return 0;
        const std::size_t len = std::strlen(*text);
        // The length travels as a 32-bit number, so a longer text cannot be described.
        if (len > INT32_MAX)
            return 0;
        std::int32_t n = static_cast<std::int32_t>(len);
        if (!fanoutNumber(stream, &n))
            return 0;
        // The text abc goes out as 3 "abc" with a blank after each part, an empty one as a bare 0
        // without quotes. The reading half below relies on this.
        return n == 0 || _file_data(stream, "\"%s\" ", text, FANOUT_FIELD_STRING);
    }
    std::int32_t n = 0;
    if (!fanoutNumber(stream, &n))
        return 0;
    // The length just read is still in fanoutLastNumber, where fanoutReadText picks it up and
    // refuses a negative one.
    if (n != 0)
        return _file_data(stream, "\"%s\" ", text, FANOUT_FIELD_STRING);
    // Length 0 becomes an allocated empty string, not null, so the record can be written again;
    // the writing half refuses null.
    char *empty = fanoutCopyText("_file_string", "", 0);
    if (empty == nullptr)
        return 0;
    std::free(*text);
    *text = empty;
    return 1;
}

int _file_taskaffspec(void *stream, taskAffSpec *spec) {
    if (spec == nullptr)
        return 0;
    // The order of these calls is the order in the text for both directions; changing it would
    // misread texts written before.
    if (!fanoutNumber(stream, &spec->memPolicy) || !fanoutNumber(stream, &spec->memNode) ||
        !fanoutNumber(stream, &spec->threadFactor1) ||
        !fanoutNumber(stream, &spec->threadFactor2) ||
        !fanoutCount(stream, &spec->numCpuIds, spec->cpuIds))
        return 0;
    if (!fanoutWriting() && spec->numCpuIds > 0) {
        spec->cpuIds = static_cast<std::uint16_t *>(fanoutCalloc(
            "_file_taskaffspec", static_cast<std::size_t>(spec->numCpuIds), sizeof(std::uint16_t)));
        if (spec->cpuIds == nullptr) {
            spec->numCpuIds = 0;
            return 0;
        }
    }
    for (int i = 0; i < spec->numCpuIds; ++i)
        if (!_file_data(stream, "%ld ", &spec->cpuIds[i], FANOUT_FIELD_UINT16)) {
            // This also resets pointer and count, so the cleanup in fanoutSpecList does not
            // release the list twice.
            if (!fanoutWriting())
                freeTaskAffSpecs(1, spec);
            return 0;
        }
    return 1;
}

int _file_fanoutHostSpec(void *stream, fanoutHostSpec *spec) {
    if (spec == nullptr)
        return 0;
    // The chain ends at the first part that fails. Parts already read stay in the record until
    // handleFanoutFileStream releases it.
    return _file_string(stream, &spec->hostName) &&
           fanoutSpecList(stream, &spec->numTaskAffSpecs, &spec->taskAffSpecs) &&
           fanoutPairList(stream, &spec->numKeyVals, &spec->keyVals);
}

int handleFanoutFileStream(void *stream, jobFanoutLog *rec) {
    const bool writing = fanoutWriting();
    fanoutOutOfMemory = false;
    bool ok = stream != nullptr && rec != nullptr;
    if (ok && !writing) {
        fanoutCursor = static_cast<const char *>(stream);
        fanoutTextEnd = fanoutCursor + std::strlen(fanoutCursor);
        // Zeroed, so that freeFanoutRecord can release it wherever reading stops.
        rec->hostSpec = static_cast<fanoutHostSpec *>(
            fanoutCalloc("handleFanoutFileStream", 1, sizeof(fanoutHostSpec)));
        ok = rec->hostSpec != nullptr;
    }
    if (ok) {
        // The job ID travels as its number and index; -1 as -1 0.
        std::int32_t jobNumber = 0;
        std::int32_t index = 0;
        if (writing)
            unpackJobId64(rec->jobId, &jobNumber, &index);
        // A written record opens with a blank, which the reader skips with the first number. Job
        // number 101 with index 2 starts the text as " 101 2 ".
        ok = (!writing || _file_data(stream, " ", nullptr, FANOUT_FIELD_NONE)) &&
             fanoutNumber(stream, &jobNumber) && fanoutNumber(stream, &index);
        if (ok && !writing)
            packJobId64(&rec->jobId, jobNumber, index);
        ok = ok && fanoutNumber(stream, &rec->number) && fanoutNumber(stream, &rec->further[0]) &&
             fanoutNumber(stream, &rec->further[1]) && fanoutNumber(stream, &rec->further[2]) &&
             _file_fanoutHostSpec(stream, rec->hostSpec);
    }
    // No pointer into the caller's text is kept after the call.
    fanoutCursor = fanoutTextEnd = nullptr;
    if (ok)
        return 0;
    // Reading releases what it allocated; after a failed write the caller's record stays whole.
    if (!writing && rec != nullptr)
        freeFanoutRecord(rec);
    // Other failures, such as a damaged text, are logged but set no error number here.
    if (fanoutOutOfMemory)
        qwzerrno = QWZE_MALLOC;
    else if (stream == nullptr || rec == nullptr)
        qwzerrno = QWZE_BAD_ARGS;
    logMessage(LOG_ERR, "%s: Error occurred when %s file", "handleFanoutFileStream",
               writing ? "writing" : "reading");
    return -1;
}

// Releases the CPU lists but not the array, because specs may point at one element inside a larger
// list, as when _file_taskaffspec passes its own.
void freeTaskAffSpecs(int count, taskAffSpec *specs) {
    if (!specs)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(specs[i].cpuIds);
        specs[i].cpuIds = nullptr;
        specs[i].numCpuIds = 0;
    }
}

void freeKeyVals(int count, keyVal *pairs) {
    if (!pairs)
        return;
    for (int i = 0; i < count; ++i) {
        std::free(pairs[i].key);
        std::free(pairs[i].value);
        pairs[i].key = pairs[i].value = nullptr;
    }
    // The array goes too, so callers have just their pointer and count left to reset.
    std::free(pairs);
}

void freeFanoutInfo(fanoutInfo *info) {
    if (!info)
        return;
    // The CPU lists go first, since they are reached through the array. The resets after each step
    // make a second call do nothing.
    freeTaskAffSpecs(info->numTaskAffSpecs, info->taskAffSpecs);
    std::free(info->taskAffSpecs);
    info->taskAffSpecs = nullptr;
    info->numTaskAffSpecs = 0;
    freeKeyVals(info->numKeyVals, info->keyVals);
    info->keyVals = nullptr;
    info->numKeyVals = 0;
}

// Empties the entries and leaves the array allocated; freeFanoutHostSpecArray releases both.
void freeFanoutHostSpecs(int count, fanoutHostSpec *specs) {
    if (!specs)
        return;
    for (int i = 0; i < count; ++i) {
        fanoutHostSpec &h = specs[i];
        std::free(h.hostName);
        h.hostName = nullptr;
        freeTaskAffSpecs(h.numTaskAffSpecs, h.taskAffSpecs);
        std::free(h.taskAffSpecs);
        h.taskAffSpecs = nullptr;
        h.numTaskAffSpecs = 0;
        freeKeyVals(h.numKeyVals, h.keyVals);
        h.keyVals = nullptr;
        h.numKeyVals = 0;
    }
}

void freeFanoutHostSpecArray(int count, fanoutHostSpec *specs) {
    freeFanoutHostSpecs(count, specs);
    std::free(specs);
}

void freeFanoutRecord(jobFanoutLog *rec) {
    if (!rec || !rec->hostSpec)
        return;
    // The count of 1 matches the single entry that handleFanoutFileStream allocates. The record
    // itself stays with the caller.
    freeFanoutHostSpecArray(1, rec->hostSpec);
    rec->hostSpec = nullptr;
}
