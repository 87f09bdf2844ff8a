// The job-ID index of the event log: collecting a back-up's job numbers,
// writing and searching the index blocks, and keeping the file up to date.
#include "batchlib/events/jobid_index.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "baselib/conf/conf_line.h"
#include "baselib/runtime/log.h"
#include "batchlib/events/event_record.h"
#include "batchlib/events/event_types.h"
#include "batchlib/records/zjq_errno.h"
#include "winlib/qwz_errno.h"

// ---- indexIdList ----

int indexIdList::insert(std::int32_t id) {
    // An append that runs out of memory leaves the list as it was, so after -1 the numbers
    // inserted earlier can still be read.
    try {
        ids_.push_back(id);
    } catch (...) {
        return -1;
    }
    // Keeps duplicates from piling up: settle once the tail is as long as the
    // settled part (and a minimum), which keeps inserts amortised O(log n).
    if (ids_.size() - settled_ > settled_ + 1024)
        settle();
    return 0;
}

// Sorts the whole vector, not just the tail, because duplicates can lie across the two parts and
// unique drops only equal neighbours. The descending order is what puts the largest number at the
// front and the smallest at the back, and what lets a search in a written block stop early.
void indexIdList::settle() {
    if (settled_ == ids_.size())
        return;
    std::sort(ids_.begin(), ids_.end(), std::greater<>());
    ids_.erase(std::unique(ids_.begin(), ids_.end()), ids_.end());
    settled_ = ids_.size();
}

// The reference is to the member itself: a later insert may reallocate or reorder the vector, so
// finish reading before adding more numbers.
const std::vector<std::int32_t> &indexIdList::ids() {
    settle();
    return ids_;
}

namespace {

// Reads a decimal int as "%d" does (blanks, a sign, digits); false when no
// digit follows.  *end is set after the digits.
bool jiScanInt(const char *text, std::int32_t *value, const char **end) {
    // The number is read at 64 bits and cut to its low 32, so 4294967301 (2^32 + 5) gives 5. On
    // failure neither *value nor *end is touched.
    char *stop = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &stop, 10);
    if (stop == text)
        return false;
    *value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    *end = stop;
    return true;
}

}  // namespace

// The event type decides where the job number stands. With the body "7 1234", type 1 gives 7 and
// type 4 gives 1234, its second number; type 44 needs a leading quote and reads the digits behind
// it. A result of 0 means no number, and the caller then adds nothing to its list.
std::int32_t getJobIdFromEventBody(const char *body, int type) {
    if (body == nullptr)
        return 0;
    std::int32_t first = 0;
    std::int32_t second = 0;
    const char *end = nullptr;
    switch (type) {
        case 1:
        case 2:
        case 3:
        case 10:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17:
        case 18:
        case 22:
        case 23:
        case 24:
        case 25:
        case 26:
        case 27:
        case 28:
        case 29:
        case 30:
        case 32:
        case 34:
        case 35:
        case 37:
        case 38:
        case 42:
        case 46:
        case 47:
        case 48:
        case 50:
        case 73:
        case 80:
        case 81:
        case 82:
            return jiScanInt(body, &first, &end) ? first : 0;
        case 4:
        case 5:
        case 72:
            // The first number is scanned only to find where the second begins; its value is
            // dropped.
            if (!jiScanInt(body, &first, &end))
                return 0;
            return jiScanInt(end, &second, &end) ? second : 0;
        case 44:
            if (body[0] != '"')
                return 0;
            return jiScanInt(body + 1, &first, &end) ? first : 0;
        default:
            return 0;
    }
}

int getJobIdIndexFromEventFile(const char *path, indexIdList *ids, std::int64_t *headValue) {
    static const char fn[] = "getJobIdIndexFromEventFile";
    FILE *fp = path ? std::fopen(path, "r") : nullptr;
    if (fp == nullptr) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    char mark = 0;
    int head = 0;
    // A first line that does not match has already lost characters to the scan, so the file is
    // rewound and that line is read again below as an ordinary event.
    if (std::fscanf(fp, "%c%d", &mark, &head) == 2 && mark == '#') {
        *headValue = head;
    } else {
        logMessage(LOG_INFO, "%s: fscanf(%s) failed: old event file format", fn, path);
        if (std::fseek(fp, 0, SEEK_SET) != 0)
            logMessage(LOG_ERR, "%s: %s(%d) failed, %m.", fn, "fseek", 0);
        *headValue = 0;
    }
    std::string name;
    int rc = 0;
    for (;;) {
        // Cleared before each read because a null line can mean either the end of the file or a
        // failed allocation, and only this variable tells them apart.
        qwzerrno = QWZE_NO_ERR;
        char *line = getNextLine_(fp, 0);
        if (line == nullptr) {
            if (qwzerrno == QWZE_MALLOC) {
                zjqerrno = ZJQE_NO_MEM;
                rc = -1;
            } else {
                zjqerrno = ZJQE_EOF;
            }
            break;
        }
        if (line[0] == '#')
            continue;
        try {
            // The buffer is made as long as the line before a field is copied out of it; the
            // length limits are checked only after the copy.
            name.resize(std::strlen(line) + 1);
        } catch (...) {
            zjqerrno = ZJQE_NO_MEM;
            rc = -1;
            break;
        }
        int n = readQuotedStr(line, name.data());
        // A line that does not parse, or whose name is over the limit, is skipped rather than
        // failing the file. The same holds for the version and the time below.
        if (n < 0 || std::strlen(name.c_str()) >= EVENT_NAME_MAX + 1)
            continue;
        int isJob = 0;
        const int type = getEventTypeByName(name.c_str(), &isJob);
        if (type < 0 || !isJob)
            continue;
        const char *cursor = line + n;
        // Steps over the single separator after the field, but never past the terminator.
        if (*cursor != '\0')
            ++cursor;
        n = readQuotedStr(cursor, name.data());
        if (n < 0 || std::strlen(name.c_str()) >= EVENT_VERSION_MAX + 1)
            continue;
        cursor += n;
        std::int32_t eventTime = 0;
        const char *end = nullptr;
        // The time is scanned only to move the cursor to the body; its value is not kept.
        if (!jiScanInt(cursor, &eventTime, &end))
            continue;
        cursor = end;
        if (*cursor != '\0')
            ++cursor;
        const std::int32_t id = getJobIdFromEventBody(cursor, type);
        if (id != 0 && ids->insert(id) != 0) {
            zjqerrno = ZJQE_NO_MEM;
            rc = -1;
            break;
        }
    }
    // The end of the file and the memory failures both leave the loop by break, so the file is
    // closed here for each of them.
    std::fclose(fp);
    return rc;
}

int writeJobIdIndexBlock(FILE *fp, indexIdList *ids, std::int64_t headValue) {
    // ids() sorts and drops duplicates first, so the count in the block's head matches the numbers
    // written. An empty list still gets a head, "#<time> 0 0 0", because a block's place in the
    // file is what identifies its back-up.
    const std::vector<std::int32_t> &all = ids->ids();
    const long long smallest = ids->smallest();
    const long long largest = ids->largest();
    bool ok = std::fprintf(fp, "#%d %d %lld %lld\n",
                           static_cast<std::int32_t>(static_cast<std::uint64_t>(headValue)),
                           static_cast<int>(all.size()), smallest, largest) > 0;
    for (std::size_t i = 0; ok && i < all.size(); ++i) {
        ok = std::fprintf(fp, i % 10 == 0 ? "%d" : " %d", all[i]) > 0;
        // The two conditions together give one line end per line: 12 numbers break after i = 9 and
        // i = 11, while 20 numbers break after 9 and 19 with no blank line following.
        if (ok && (i % 10 == 9 || i + 1 == all.size()))
            ok = std::fputc('\n', fp) != EOF;
    }
    if (!ok) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    return 0;
}

namespace {

// The pointer and count are reset together, so a second release does nothing and no count outlives
// its array.
void jiReleaseBlock(jobIdIndexCursor *c) {
    std::free(c->jobIds);
    c->jobIds = nullptr;
    c->count = 0;
}

// Reads the block at the cursor's position into it; 0 or an error number.
int jiReadBlock(jobIdIndexCursor *c) {
    // The caller must release the old block first: this overwrites jobIds without freeing it, and
    // relies on jobIds being null and count 0 when the new block is empty or fails.
    long headTime = 0;
    int count = 0;
    long long minId = 0;
    long long maxId = 0;
    // The "\n" in the format matches any run of white space, so the file then stands at the first
    // number or, for an empty block, at the next block's "#".
    if (std::fscanf(c->file, "#%ld %d %lld %lld\n", &headTime, &count, &minId, &maxId) != 4 ||
        count < 0)
        return ZJQE_SYS_CALL;
    c->headTime = static_cast<std::int32_t>(headTime);
    c->minJobId = minId;
    c->maxJobId = maxId;
    // The count comes from the file: the array grows with the numbers that
    // are really there instead of being sized from it up front.
    std::vector<std::int32_t> read;
    try {
        read.reserve(static_cast<std::size_t>(count < 4096 ? count : 4096));
        int left = count;
        int v[10];
        // Full lines are read ten numbers at a time and the rest singly: a count of 23 takes two
        // passes here and three single reads below.
        while (left >= 10) {
            if (std::fscanf(c->file, "%d %d %d %d %d %d %d %d %d %d\n", &v[0], &v[1], &v[2], &v[3],
                            &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]) != 10)
                return ZJQE_SYS_CALL;
            read.insert(read.end(), v, v + 10);
            left -= 10;
        }
        if (left > 0) {
            for (; left > 0; --left) {
                if (std::fscanf(c->file, "%d", &v[0]) != 1)
                    return ZJQE_SYS_CALL;
                read.push_back(v[0]);
            }
            (void)std::fscanf(c->file, "\n");
            // The scan for white space may reach the end of the file after the last block, which
            // is normal, so only a stream error counts as a failure.
            if (std::ferror(c->file))
                return ZJQE_SYS_CALL;
        }
    } catch (...) {
        return ZJQE_NO_MEM;
    }
    if (count > 0) {
        c->jobIds = static_cast<std::int32_t *>(std::malloc(read.size() * sizeof(std::int32_t)));
        if (c->jobIds == nullptr)
            return ZJQE_NO_MEM;
        std::memcpy(c->jobIds, read.data(), read.size() * sizeof(std::int32_t));
    }
    // Set last, so that a failed read never leaves a count without an array behind it.
    c->count = count;
    return 0;
}

}  // namespace

// A hit leaves the cursor behind the block that matched, so calling again with the same cursor
// goes on to the next newer back-up. Once the blocks run out the file pointer is null and further
// calls return 0.
int findJobIdInIndex(jobIdIndexCursor *cursor, int numWanted, const std::int64_t *wantedIds) {
    if (cursor == nullptr || cursor->file == nullptr)
        return 0;
    for (;;) {
        // Every block is searched, the last (the newest back-up) included.
        ++cursor->blocksRead;
        if (cursor->blocksRead > cursor->numBlocks) {
            closeJobIdIndexCursor(cursor);
            return 0;
        }
        jiReleaseBlock(cursor);
        const int rc = jiReadBlock(cursor);
        if (rc != 0) {
            jiReleaseBlock(cursor);
            // Only the array has been released here; the file stays open until
            // closeJobIdIndexCursor is called.
            zjqerrno = rc;
            return -1;
        }
        if (cursor->count == 0)
            continue;
        for (int k = 0; k < numWanted && wantedIds != nullptr; ++k) {
            const auto b = static_cast<std::int32_t>(static_cast<std::uint64_t>(wantedIds[k]));
            // The block's own limits rule out a number without scanning the array.
            if (b > cursor->maxJobId || b < cursor->minJobId)
                continue;
            for (int i = 0; i < cursor->count; ++i) {
                // Blocks are stored oldest first, while back-ups are numbered from the newest.
                // With five blocks, a hit in the first block read returns 5 and one in the last
                // returns 1.
                if (cursor->jobIds[i] == b)
                    return cursor->numBlocks - cursor->blocksRead + 1;
                // The numbers descend, so the first smaller one ends the scan: looking for 50 in
                // 90, 70, 40 stops at 40.
                if (cursor->jobIds[i] < b)
                    break;
            }
        }
    }
}

namespace {

// Reads the head of an open index file; true with the version and the
// block count.
bool jiReadHead(FILE *fp, char *version, int *blocks) {
    char magic[512];
    int when = 0;
    char format[64];
    // The widths 511 and 15 leave room for the terminator in magic and in the caller's version,
    // which must therefore hold at least 16 characters.
    std::snprintf(format, sizeof format, "%%%lus %%%lus %%d %%d\n", 511UL, 15UL);
    // All four fields must scan before magic is compared, since it is not set otherwise. The time
    // is read only to prove the head complete.
    return std::fscanf(fp, format, magic, version, blocks, &when) == 4 &&
           std::strcmp(magic, JOBID_INDEX_MAGIC) == 0;
}

}  // namespace

int openJobIdIndexCursor(const char *path, jobIdIndexCursor *cursor) {
    // Zeroed before anything can fail, so closing the cursor is harmless after an error too; it
    // also sets blocksRead to 0.
    std::memset(cursor, 0, sizeof *cursor);
    FILE *fp = path ? std::fopen(path, "r") : nullptr;
    if (fp == nullptr) {
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    char version[16];
    int blocks = 0;
    if (!jiReadHead(fp, version, &blocks) || blocks < 0) {
        std::fclose(fp);
        zjqerrno = ZJQE_BAD_INDEX_FILE;
        return -1;
    }
    // The blocks begin after the fixed-size head line.
    if (std::fseek(fp, JOBID_INDEX_HEAD_LEN, SEEK_SET) != 0) {
        std::fclose(fp);
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    // The cursor takes over the file only after every check has passed; the failures above close
    // it themselves.
    cursor->file = fp;
    cursor->numBlocks = blocks;
    return 0;
}

void closeJobIdIndexCursor(jobIdIndexCursor *cursor) {
    if (cursor == nullptr)
        return;
    jiReleaseBlock(cursor);
    if (cursor->file != nullptr)
        std::fclose(cursor->file);
    cursor->file = nullptr;
}

int updateJobIdIndexFile(const char *indexPath, const char *eventFileBase, int numBackups) {
    static const char fn[] = "updateJobIdIndexFile";
    // The final return tests this variable, and with no back-ups to read nothing else would set
    // it.
    zjqerrno = 0;
    if (indexPath == nullptr || eventFileBase == nullptr || numBackups < 0) {
        zjqerrno = ZJQE_BAD_ARG;
        return -1;
    }
    char version[16];
    std::snprintf(version, sizeof version, "%s", JOBID_INDEX_VERSION);
    int blocks = 0;
    int firstBackup = numBackups;  // the back-ups to write, from this one down to 1
    FILE *fp = std::fopen(indexPath, "r+");
    if (fp != nullptr) {
        if (!jiReadHead(fp, version, &blocks)) {
            logMessage(LOG_ERR, "%s: %s is not an jobid index file", fn, indexPath);
            zjqerrno = ZJQE_BAD_INDEX_FILE;
            std::fclose(fp);
            std::remove(indexPath);
            return -1;
        }
        // A log switch raises every older back-up's number by one, and blocks are counted from the
        // end, so appending renumbers them correctly: with 3 blocks the first stands for back-up
        // 3, and after a fourth is added it stands for 4. Any other difference, including none,
        // leads to a rebuild.
        if (numBackups == blocks + 1) {
            // One log switch since the last update: only the new back-up 1.
            if (std::fseek(fp, 0, SEEK_END) != 0) {
                zjqerrno = ZJQE_SYS_CALL;
                std::fclose(fp);
                return -1;
            }
            firstBackup = 1;
        } else {
            std::fclose(fp);
            fp = nullptr;
        }
    } else if (errno != ENOENT) {
        // Only a missing file leads to creating one; an index that exists but cannot be opened is
        // left untouched.
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    if (fp == nullptr) {
        fp = std::fopen(indexPath, "w+");
        if (fp == nullptr) {
            zjqerrno = ZJQE_SYS_CALL;
            return -1;
        }
        // Reading the old head may have replaced the version. A rebuild writes the current one,
        // whereas an append keeps the one found in the file.
        std::snprintf(version, sizeof version, "%s", JOBID_INDEX_VERSION);
        blocks = 0;
        // Reserves the head line with 79 blanks and a line end, because the block count is known
        // only after the blocks are written. The real head later overwrites exactly these bytes.
        if (std::fprintf(fp, "%*s\n", JOBID_INDEX_HEAD_LEN - 1, "") < 0) {
            zjqerrno = ZJQE_SYS_CALL;
            std::fclose(fp);
            std::remove(indexPath);
            return -1;
        }
    }

    // A back-up that does not read leaves no index behind: blocks are
    // numbered from the newest back-up, so a head that counted only the
    // blocks written would attribute them to the wrong files.
    auto fail = [&](int err) {
        std::fclose(fp);
        std::remove(indexPath);
        zjqerrno = err;
        return -1;
    };
    for (int k = firstBackup; k >= 1; --k) {
        const std::string path = std::string(eventFileBase) + "." + std::to_string(k);
        indexIdList ids;
        std::int64_t headValue = 0;
        // A back-up that reads well leaves the end-of-file number in zjqerrno, but each failing
        // call sets its own before fail() passes it on.
        if (getJobIdIndexFromEventFile(path.c_str(), &ids, &headValue) != 0 ||
            writeJobIdIndexBlock(fp, &ids, headValue) != 0)
            return fail(zjqerrno);
        ++blocks;
    }
    const auto now = static_cast<int>(std::time(nullptr));
    if (std::fseek(fp, 0, SEEK_SET) != 0)
        return fail(ZJQE_SYS_CALL);
    char head[JOBID_INDEX_HEAD_LEN + 1];
    std::snprintf(head, sizeof head, "%s %s %d %d", JOBID_INDEX_MAGIC, version, blocks, now);
    // Padding to 79 characters keeps the first block at byte 80, where openJobIdIndexCursor seeks
    // to.
    if (std::fprintf(fp, "%-*s\n", JOBID_INDEX_HEAD_LEN - 1, head) < 0 || std::fflush(fp) != 0)
        return fail(ZJQE_SYS_CALL);
    // Closing can still report a failed write. The stream is gone by then, so fail(), which would
    // close it again, cannot be used.
    if (std::fclose(fp) != 0) {
        std::remove(indexPath);
        zjqerrno = ZJQE_SYS_CALL;
        return -1;
    }
    // The end-of-file number left by the last back-up read is the normal outcome and counts as
    // success.
    return zjqerrno != 0 && zjqerrno != ZJQE_EOF ? -1 : 0;
}
