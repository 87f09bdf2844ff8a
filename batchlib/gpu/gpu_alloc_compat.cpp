// The compact GPU allocation text: every level of an allocation as a
// length-prefixed record "L:body" whose fields each end with ",".
#include "batchlib/gpu/gpu_alloc_compat.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/hostnames/host_cache.h"
#include "batchlib/records/id_lists.h"
#include "batchlib/records/job_info.h"

namespace {

// ---- Writing ----

std::string field(int v) {
    // The comma ends a field and does not separate two: 7 becomes "7,", even as the last field of
    // a record.
    return std::to_string(v) + ",";
}

// The length counts the body only, not the digits or the colon: the body "3,1," becomes "4:3,1,".
std::string record(const std::string &body) {
    return std::to_string(body.size()) + ":" + body;
}

// The pairs with both key and value, preceded by the number written.
std::string pairsText(int count, const keyVal *kvs) {
    // The pairs are collected first because the count in front of them is known only afterwards.
    // For a=1 and a key b with a null value the result is "1,a:1,". The reader splits at the first
    // ':' and the next ',', so a key must not contain ':' nor a value ','.
    std::string out;
    int written = 0;
    for (int i = 0; kvs != nullptr && i < count; i++) {
        if (kvs[i].key != nullptr && kvs[i].value != nullptr) {
            out += kvs[i].key;
            out += ':';
            out += kvs[i].value;
            out += ',';
            written++;
        }
    }
    return field(written) + out;
}

// A new heap copy of the text, or null.
char *heapText(const std::string &text) {
    return strdup(text.c_str());
}

// Appends the text of a sub-record writer and frees it; false for null.
bool takeSub(std::string *body, char *sub) {
    // Null means that the sub-record's writer refused its input or ran out of memory. The callers
    // then give up the whole text, since a count without its records could not be read back.
    if (sub == nullptr) {
        return false;
    }
    *body += sub;
    std::free(sub);
    return true;
}

// ---- Reading ----

// A cursor over one record: the text from p up to end.
struct Cursor {
    // Both pointers lead into the caller's text, which must outlive the cursor. end is often not
    // the end of the string, because other records can follow.
    const char *p;
    const char *end;
    bool done() const { return p >= end; }
};

// Reads a decimal int followed by sep; false when the text is not one.
bool readInt(const char **p, char sep, int *out) {
    const char *s = *p;
    // strtol would skip leading blanks; this test refuses them, so " 5," is not a number here.
    if (!(*s == '-' || *s == '+' || (*s >= '0' && *s <= '9'))) {
        return false;
    }
    // strtol sets errno on overflow but does not clear it on success, so an old value would look
    // like an overflow.
    errno = 0;
    char *e = nullptr;
    long v = std::strtol(s, &e, 10);
    // Where long is wider than int, 2147483648 passes strtol and is caught by the INT_MAX test. *p
    // and *out change only on success: reading "12,5" up to ',' gives 12 and leaves *p at the 5.
    if (e == s || *e != sep || errno != 0 || v < INT_MIN || v > INT_MAX) {
        return false;
    }
    *out = static_cast<int>(v);
    *p = e + 1;
    return true;
}

// Reads the length prefix "L:" at text; the record's body follows and ends
// L characters later, which must all be there.
bool openRecord(const char *text, Cursor *c) {
    if (text == nullptr) {
        return false;
    }
    const char *p = text;
    int len;
    // strnlen looks at no more than len characters and shows that the terminator does not come
    // earlier. For "4:3,1," the body starts at the 3 and end lies just behind the last comma. *c
    // is filled only on success.
    if (!readInt(&p, ':', &len) || len < 0 ||
        strnlen(p, static_cast<std::size_t>(len)) < static_cast<std::size_t>(len)) {
        return false;
    }
    c->p = p;
    c->end = p + len;
    return true;
}

// A count read from the text that cannot exceed what the record holds.
bool countFits(int n, const Cursor &c) {
    // A counted item takes at least one character, so a larger count cannot be true. This keeps
    // the arrays allocated from it no longer than the text.
    return n >= 0 && n <= c.end - c.p;
}

// The text from *p up to sep (at least one character, and before limit when
// limit is set) as a new string; *p moves past sep.
char *readUpTo(const char **p, char sep, const char *limit) {
    const char *s = *p;
    const char *e = std::strchr(s, sep);
    // Nothing before the separator counts as an error, so keys and values read here have at least
    // one character. *p stays put on failure.
    if (e == nullptr || e == s || (limit != nullptr && e >= limit)) {
        return nullptr;
    }
    char *text = strndup(s, static_cast<std::size_t>(e - s));
    if (text != nullptr) {
        *p = e + 1;
    }
    return text;
}

// Reads "count," and count pairs "key:value,".
bool readPairs(Cursor *c, std::int32_t *numkvs, keyVal **kvs) {
    int n;
    if (!readInt(&c->p, ',', &n) || n < 0) {
        return false;
    }
    // No array is allocated for zero pairs; *kvs and *numkvs keep the values they had.
    if (n == 0) {
        return true;
    }
    // Every pair takes at least four characters of the text.
    if (static_cast<std::size_t>(n) > std::strlen(c->p) / 4) {
        // Ten remaining characters allow two pairs; a count of three is refused before memory is
        // asked for.
        return false;
    }
    *kvs = static_cast<keyVal *>(std::calloc(n, sizeof(keyVal)));
    if (*kvs == nullptr) {
        return false;
    }
    for (int i = 0; i < n; i++) {
        char *key = readUpTo(&c->p, ':', nullptr);
        char *value = key != nullptr ? readUpTo(&c->p, ',', nullptr) : nullptr;
        // The count goes up only after a pair is complete, so the record's release covers the
        // finished pairs. A key whose value failed is not in the array yet and has to be freed
        // here.
        if (value == nullptr) {
            std::free(key);
            return false;
        }
        (*kvs)[i].key = key;
        (*kvs)[i].value = value;
        *numkvs = i + 1;
    }
    return true;
}

// The distance from the length prefix to the record's end, wherever the cursor stopped: 6 for
// "4:3,1,". Fields that were not read are thus stepped over, and the caller lands on the next
// record.
int consumed(const char *text, const Cursor &c) {
    return static_cast<int>(c.end - text);
}

}  // namespace

// ---- Writers ----

char *gpuBasicDataToCompat(const gpuBasicData *b) {
    if (b == nullptr) {
        return nullptr;
    }
    // A missing model or socketid still writes its comma, because the fields are found by
    // position. It reads back as an empty string, not as null.
    std::string body = std::string(b->model != nullptr ? b->model : "") + ",";
    body += field(b->mtotal) + field(b->major_factor) + field(b->minor_factor) +
            field(b->avail_mem) + field(b->rsv_mem);
    body += std::string(b->socketid != nullptr ? b->socketid : "") + ",";
    body += field(b->gFlag);
    return heapText(record(body));
}

char *gpuDataToCompat(const gpuData *gpu) {
    if (gpu == nullptr) {
        return nullptr;
    }
    // Layout: id, a 1 or 0 telling whether a basic record follows, that record, then the pairs.
    // GPU 3 with neither basic data nor pairs gives "6:3,0,0,".
    std::string body = field(gpu->id);
    if (gpu->bdata != nullptr) {
        body += "1,";
        if (!takeSub(&body, gpuBasicDataToCompat(gpu->bdata))) {
            return nullptr;
        }
    } else {
        body += "0,";
    }
    body += pairsText(gpu->numkvs, gpu->kvs);
    return heapText(record(body));
}

char *gpuMigAllocToCompat(const gpuMigAlloc *m) {
    if (m == nullptr) {
        return nullptr;
    }
    // The order must stay that of the table in parseGpuMigAllocCompat, since no field carries a
    // name.
    std::string body = field(m->gpuId) + field(m->allocType) + field(m->giIdSize) +
                       field(m->ciIdSize) + field(m->giStaticId) + field(m->ciStaticId) +
                       field(m->migMem);
    if (m->bdata != nullptr) {
        body += "1,";
        if (!takeSub(&body, gpuBasicDataToCompat(m->bdata))) {
            return nullptr;
        }
    } else {
        body += "0,";
    }
    return heapText(record(body));
}

char *gpuJobTaskDataToCompat(const gpuJobTaskData *task) {
    // A task with neither GPUs nor slices has no text. Through takeSub that null also makes the
    // host and the whole allocation come out as null.
    if (task == nullptr || (task->ngpus <= 0 && task->numMigs <= 0)) {
        return nullptr;
    }
    // The GPU texts are collected apart from the body because their count comes first, and null
    // entries are left out of both. Three slots with one null give a count of 2 and two records.
    std::string gpus;
    int ngpus = 0;
    for (int j = 0; task->gdata != nullptr && j < task->ngpus; j++) {
        if (task->gdata[j] == nullptr) {
            continue;
        }
        if (!takeSub(&gpus, gpuDataToCompat(task->gdata[j]))) {
            return nullptr;
        }
        ngpus++;
    }
    std::string body = field(task->taskid) + field(ngpus) + gpus;
    body += pairsText(task->numkvs, task->kvs);
    // A count without an array, or a negative one, is written as 0, so the number matches the
    // records that follow.
    int nmigs = task->migs != nullptr && task->numMigs > 0 ? task->numMigs : 0;
    body += field(nmigs);
    for (int k = 0; k < nmigs; k++) {
        if (!takeSub(&body, gpuMigAllocToCompat(&task->migs[k]))) {
            return nullptr;
        }
    }
    return heapText(record(body));
}

char *gpuJobHostDataToCompat(const gpuJobHostData *host) {
    // The name is length-prefixed and cannot be empty when read back.
    if (host == nullptr || host->hostname == nullptr || host->hostname[0] == '\0' ||
        (host->num_task > 0 && host->tdata == nullptr)) {
        return nullptr;
    }
    int ntask = host->num_task > 0 ? host->num_task : 0;
    // The name carries its own length, so it may contain commas or colons: host "n1" becomes
    // "2:n1,".
    std::string body = std::to_string(std::strlen(host->hostname)) + ":" + host->hostname + ",";
    body += field(host->flag) + field(host->ngpus) + field(host->memrsv) + field(ntask);
    for (int t = 0; t < ntask; t++) {
        if (!takeSub(&body, gpuJobTaskDataToCompat(&host->tdata[t]))) {
            return nullptr;
        }
    }
    body += pairsText(host->numkvs, host->kvs);
    return heapText(record(body));
}

char *generateGpuAllocCompat(const gpuAlloc *alloc) {
    if (alloc == nullptr || (alloc->num_hosts > 0 && alloc->hData == nullptr)) {
        return nullptr;
    }
    // A negative host count is written as 0. An allocation with flags 0, no hosts and no pairs
    // gives "6:0,0,0,".
    int nhosts = alloc->num_hosts > 0 ? alloc->num_hosts : 0;
    std::string body = field(alloc->allocFlags) + field(nhosts);
    for (int h = 0; h < nhosts; h++) {
        if (!takeSub(&body, gpuJobHostDataToCompat(&alloc->hData[h]))) {
            return nullptr;
        }
    }
    body += pairsText(alloc->numkvs, alloc->kvs);
    return heapText(record(body));
}

// ---- Readers ----

int parseGpuBasicDataCompat(const char *text, gpuBasicData *b) {
    // Like the other record readers, returns the characters taken up by the record including its
    // prefix, or -1. The struct must come in cleared, since fields absent from the text are not
    // set.
    Cursor c;
    if (b == nullptr || !openRecord(text, &c)) {
        return -1;
    }
    // The record's body as a terminated copy, so no field reads past it.
    std::string copy(c.p, static_cast<std::size_t>(c.end - c.p));
    const char *p = copy.c_str();
    const char *end = p + copy.size();
    auto fail = [b]() {
        freeGpuBasicData(b);
        return -1;
    };
    // The model field is required, though it may be empty: a body without any comma is refused,
    // while the other records may have an empty body.
    const char *comma = std::strchr(p, ',');
    if (comma == nullptr) {
        return fail();
    }
    b->model = strndup(p, static_cast<std::size_t>(comma - p));
    if (b->model == nullptr) {
        return fail();
    }
    p = comma + 1;
    std::int32_t *nums[] = {&b->mtotal, &b->major_factor, &b->minor_factor, &b->avail_mem,
                            &b->rsv_mem};
    for (std::int32_t *n : nums) {
        // The text may stop after any whole field, and the numbers not reached keep their cleared
        // values. The length comes from c, because p runs through the copy and not through text.
        if (p >= end) {
            return consumed(text, c);
        }
        if (!readInt(&p, ',', n)) {
            return fail();
        }
    }
    // A missing socketid is fine, but one that has begun must end with its comma.
    if (p < end) {
        comma = std::strchr(p, ',');
        if (comma == nullptr) {
            return fail();
        }
        b->socketid = strndup(p, static_cast<std::size_t>(comma - p));
        if (b->socketid == nullptr) {
            return fail();
        }
        p = comma + 1;
    }
    if (p < end && !readInt(&p, ',', &b->gFlag)) {
        return fail();
    }
    return consumed(text, c);
}

// Failures here release nothing. The slice already lies in the task's migs array, and
// parseGpuJobTaskDataCompat releases the whole task when it gets -1.
int parseGpuMigAllocCompat(const char *text, gpuMigAlloc *m) {
    Cursor c;
    if (m == nullptr || text == nullptr || *text == '\0' || !openRecord(text, &c)) {
        return -1;
    }
    if (c.done()) {
        return consumed(text, c);
    }
    std::int32_t *nums[] = {&m->gpuId,      &m->allocType,  &m->giIdSize, &m->ciIdSize,
                            &m->giStaticId, &m->ciStaticId, &m->migMem};
    for (std::int32_t *n : nums) {
        if (c.done()) {
            return consumed(text, c);
        }
        if (!readInt(&c.p, ',', n)) {
            return -1;
        }
    }
    int hasBasic = 0;
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readInt(&c.p, ',', &hasBasic)) {
        return -1;
    }
    // Values other than 1 count as no basic record. The cursor is not moved past that record,
    // because nothing is read after it and the result is taken from c.end.
    if (hasBasic == 1 && !c.done()) {
        m->bdata = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
        if (m->bdata == nullptr) {
            return -1;
        }
        // A basic record that cannot be read leaves the slice an empty one.
        parseGpuBasicDataCompat(c.p, m->bdata);
    }
    return consumed(text, c);
}

int parseGpuDataCompat(const char *text, gpuData *gpu) {
    Cursor c;
    if (gpu == nullptr || !openRecord(text, &c)) {
        return -1;
    }
    auto fail = [gpu]() {
        releaseGpuData(gpu);
        return -1;
    };
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readInt(&c.p, ',', &gpu->id)) {
        return fail();
    }
    if (c.done()) {
        return consumed(text, c);
    }
    int hasBasic = 0;
    if (!readInt(&c.p, ',', &hasBasic)) {
        return fail();
    }
    if (hasBasic == 1) {
        if (c.done()) {
            return consumed(text, c);
        }
        gpu->bdata = static_cast<gpuBasicData *>(std::calloc(1, sizeof(gpuBasicData)));
        if (gpu->bdata == nullptr) {
            return fail();
        }
        int n = parseGpuBasicDataCompat(c.p, gpu->bdata);
        // openRecord checks a length only against the end of the string. This test also refuses an
        // inner record that reaches beyond the one around it. Unlike in a slice, a bad basic
        // record fails the GPU here.
        if (n < 0 || c.p + n > c.end) {
            return fail();
        }
        c.p += n;
    }
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readPairs(&c, &gpu->numkvs, &gpu->kvs)) {
        return fail();
    }
    return consumed(text, c);
}

// Order in the text: task id, GPU count, GPU records, pairs, slice count, slices. It may stop
// after any of these parts, but a counted record that is missing or bad releases the whole task.
int parseGpuJobTaskDataCompat(const char *text, gpuJobTaskData *task) {
    Cursor c;
    if (task == nullptr || !openRecord(text, &c)) {
        return -1;
    }
    auto fail = [task]() {
        freeGpuJobTaskData(task);
        return -1;
    };
    int ngpus = 0;
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readInt(&c.p, ',', &task->taskid)) {
        return fail();
    }
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readInt(&c.p, ',', &ngpus) || ngpus < 0) {
        return fail();
    }
    if (c.done()) {
        task->ngpus = ngpus;  // the count without GPU records
        return consumed(text, c);
    }
    if (!countFits(ngpus, c)) {
        return fail();
    }
    if (ngpus > 0) {
        task->gdata = static_cast<gpuData **>(std::calloc(ngpus, sizeof(gpuData *)));
        if (task->gdata == nullptr) {
            return fail();
        }
        // Set as soon as the zeroed array exists, so a release in the middle of the loop covers
        // the GPUs read so far and meets null pointers for the rest.
        task->ngpus = ngpus;
        for (int j = 0; j < ngpus; j++) {
            task->gdata[j] = static_cast<gpuData *>(std::calloc(1, sizeof(gpuData)));
            if (task->gdata[j] == nullptr) {
                return fail();
            }
            // Text that runs out before the count is reached is treated like a bad record.
            int n = c.done() ? -1 : parseGpuDataCompat(c.p, task->gdata[j]);
            if (n < 0 || c.p + n > c.end) {
                return fail();
            }
            c.p += n;
        }
    }
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readPairs(&c, &task->numkvs, &task->kvs)) {
        return fail();
    }
    // A text without slices may end here, and numMigs then stays 0.
    if (c.done()) {
        return consumed(text, c);
    }
    int nmigs = 0;
    if (!readInt(&c.p, ',', &nmigs) || nmigs < 0) {
        return fail();
    }
    if (nmigs > 0 && (c.done() || !countFits(nmigs, c))) {
        return fail();  // fewer slices than counted
    }
    if (nmigs > 0) {
        task->migs = static_cast<gpuMigAlloc *>(std::calloc(nmigs, sizeof(gpuMigAlloc)));
        if (task->migs == nullptr) {
            return fail();
        }
        // Set before the slices are read, so that the release also reaches a slice that failed
        // halfway.
        task->numMigs = nmigs;
        for (int k = 0; k < nmigs; k++) {
            int n = c.done() ? -1 : parseGpuMigAllocCompat(c.p, &task->migs[k]);
            if (n < 0 || c.p + n > c.end) {
                return fail();
            }
            c.p += n;
        }
    }
    return consumed(text, c);
}

int parseGpuJobHostDataCompat(const char *text, gpuJobHostData *host) {
    Cursor c;
    if (host == nullptr || !openRecord(text, &c)) {
        return -1;
    }
    auto fail = [host]() {
        freeGpuJobHostData(host);
        return -1;
    };
    int nameLen = 0;
    // The length must be at least 1 and stay inside this record, or the name would take characters
    // from the next host.
    if (!readInt(&c.p, ':', &nameLen) || nameLen <= 0 || nameLen > c.end - c.p) {
        return fail();
    }
    host->hostname = dupStrN(c.p, nameLen);
    if (host->hostname == nullptr) {
        return fail();
    }
    c.p += nameLen;
    // Reading *c.p is valid even at the end of the record, where it is the next record's first
    // character or the terminator. The comma is optional here.
    if (*c.p == ',') {
        c.p++;
    }
    // Same order as in gpuJobHostDataToCompat. The text may stop before any of these numbers.
    std::int32_t *nums[] = {&host->flag, &host->ngpus, &host->memrsv};
    for (std::int32_t *n : nums) {
        if (c.done()) {
            return consumed(text, c);
        }
        if (!readInt(&c.p, ',', n)) {
            return fail();
        }
    }
    if (c.done()) {
        return consumed(text, c);
    }
    int ntask = 0;
    if (!readInt(&c.p, ',', &ntask) || ntask < 0) {
        return fail();
    }
    if (c.done()) {
        host->num_task = ntask;  // the count without task records
        return consumed(text, c);
    }
    if (!countFits(ntask, c)) {
        return fail();
    }
    if (ntask > 0) {
        host->tdata = static_cast<gpuJobTaskData *>(std::calloc(ntask, sizeof(gpuJobTaskData)));
        if (host->tdata == nullptr) {
            return fail();
        }
        host->num_task = ntask;
        for (int t = 0; t < ntask; t++) {
            int n = c.done() ? -1 : parseGpuJobTaskDataCompat(c.p, &host->tdata[t]);
            // A bad task ends this host but not the allocation: the full record length is
            // returned, so the next host starts at the right place. num_task keeps the counted
            // number, the tasks after the bad one stay zeroed, and the host's pairs are not read.
            if (n < 0 || c.p + n > c.end) {
                // The host keeps the tasks read so far.
                return consumed(text, c);
            }
            c.p += n;
        }
    }
    if (c.done()) {
        return consumed(text, c);
    }
    if (!readPairs(&c, &host->numkvs, &host->kvs)) {
        return fail();
    }
    return consumed(text, c);
}

// Returns a new allocation that the caller releases with freeGpuAlloc and then free. Null means a
// bad outer record, an unreadable leading field, count or pair list, or no memory; a bad host part
// gives a partial result instead.
gpuAlloc *parseGpuAllocCompat(const char *text) {
    Cursor c;
    if (!openRecord(text, &c)) {
        return nullptr;
    }
    auto *alloc = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (alloc == nullptr) {
        return nullptr;
    }
    auto fail = [alloc]() -> gpuAlloc * {
        freeGpuAlloc(alloc);
        std::free(alloc);
        return nullptr;
    };
    if (c.done()) {
        return alloc;
    }
    if (!readInt(&c.p, ',', &alloc->allocFlags)) {
        return fail();
    }
    if (c.done()) {
        return alloc;
    }
    int nhosts = 0;
    if (!readInt(&c.p, ',', &nhosts) || nhosts < 0) {
        return fail();
    }
    // num_hosts can be positive while hData is null, when the text ends after the count. Code that
    // walks the hosts has to test hData as well, as getGpuAllocCompatForHost does.
    alloc->num_hosts = nhosts;
    if (c.done()) {
        return alloc;  // the count without host parts
    }
    if (!countFits(nhosts, c)) {
        return fail();
    }
    // Without hosts the pairs follow the count directly, and no empty array is allocated.
    if (nhosts == 0) {
        if (!c.done() && !readPairs(&c, &alloc->numkvs, &alloc->kvs)) {
            return fail();
        }
        return alloc;
    }
    alloc->hData = static_cast<gpuJobHostData *>(std::calloc(nhosts, sizeof(gpuJobHostData)));
    if (alloc->hData == nullptr) {
        return fail();
    }
    for (int h = 0; h < nhosts; h++) {
        int n = c.done() ? -1 : parseGpuJobHostDataCompat(c.p, &alloc->hData[h]);
        // The start of the next part is unknown after a bad one, so the pairs behind the hosts are
        // not read either.
        if (n < 0 || c.p + n > c.end) {
            return alloc;  // this host part and the later ones stay empty
        }
        c.p += n;
    }
    if (!c.done() && !readPairs(&c, &alloc->numkvs, &alloc->kvs)) {
        return fail();
    }
    return alloc;
}

// Parses the whole text and moves the one matching host into a new allocation. Its allocFlags and
// pairs stay zero, as they are not taken over. An unknown host gives an empty allocation, and null
// is left for missing or bad text and for lack of memory.
gpuAlloc *getGpuAllocCompatForHost(const char *text, const char *host) {
    if (text == nullptr || host == nullptr) {
        return nullptr;
    }
    gpuAlloc *all = parseGpuAllocCompat(text);
    if (all == nullptr) {
        return nullptr;
    }
    auto *one = static_cast<gpuAlloc *>(std::calloc(1, sizeof(gpuAlloc)));
    if (one != nullptr) {
        int match = -1;
        // The search does not stop at a hit, so the last of several parts for the same host is
        // used.
        for (int h = 0; all->hData != nullptr && h < all->num_hosts; h++) {
            if (equalHostName_(all->hData[h].hostname, host)) {
                match = h;
            }
        }
        if (match >= 0) {
            one->hData = static_cast<gpuJobHostData *>(std::calloc(1, sizeof(gpuJobHostData)));
            if (one->hData == nullptr) {
                std::free(one);
                one = nullptr;
            } else {
                // Move the host part over; the source slot no longer owns it.
                one->hData[0] = all->hData[match];
                // The assignment copied only the pointers. Without this clearing, freeGpuAlloc
                // below would free the strings and tasks that the result now owns.
                std::memset(&all->hData[match], 0, sizeof(gpuJobHostData));
                one->num_hosts = 1;
            }
        }
    }
    freeGpuAlloc(all);
    std::free(all);
    return one;
}

int fillJobGpuAllocFromCompat(jobInfoRec *job, int count, keyVal *pairs) {
    if (job == nullptr) {
        return -1;
    }
    char *text = nullptr;
    if (findKeyValue(pairs, count, "GPU_ALLOC_COMPAT", &text) != 0 || text == nullptr) {
        return -1;
    }
    // Parsed before the section is entered, so a bad text leaves the job's present allocation
    // untouched, and only the exchange happens inside.
    gpuAlloc *alloc = parseGpuAllocCompat(text);
    if (alloc == nullptr) {
        return -1;
    }
    enterGpuDataSection();
    // The job owns its allocation: the members go first, then the struct. On success the new one
    // passes to the job and must not be freed here.
    if (job->ext.gpuAlloc != nullptr) {
        freeGpuAlloc(job->ext.gpuAlloc);
        std::free(job->ext.gpuAlloc);
    }
    job->ext.gpuAlloc = alloc;
    leaveGpuDataSection();
    job->ext.flag |= 0x2;
    return 0;
}

char *dupStrN(const char *text, int n) {
    // A text shorter than n is refused, where strndup alone would return a shorter copy: "abc"
    // with n of 5 gives null. The result therefore has exactly n characters.
    if (text == nullptr || n <= 0 ||
        strnlen(text, static_cast<std::size_t>(n)) < static_cast<std::size_t>(n)) {
        return nullptr;
    }
    return strndup(text, static_cast<std::size_t>(n));
}
