// The job-ID index of the event log: for every numbered back-up of
// zjq.events, the time on its first line and the job numbers its job events
// name, so that a search for a few jobs can skip the back-ups without them.
//
// File layout: an 80-character head line ("#ZQV_JOBID_INDEX_FILE", the
// version, the number of blocks and the time of the last update, padded
// with blanks to 79 characters and "\n"), then one block per back-up, the
// oldest (highest number) first:
//   "#<time> <count> <smallest> <largest>\n"
//   the job numbers largest first, ten to a line ("%d", then " %d" each),
//   a line end after every tenth and after a last short line.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// The head of an index file is not an index head.
constexpr int ZJQE_BAD_INDEX_FILE = 149;

constexpr char JOBID_INDEX_MAGIC[] = "#ZQV_JOBID_INDEX_FILE";
constexpr char JOBID_INDEX_VERSION[] = "10.108";
constexpr int JOBID_INDEX_HEAD_LEN = 80;

// The distinct job numbers of one back-up.  Inserting is amortised constant
// time: numbers are appended and sorted (largest first, duplicates dropped)
// whenever the unsorted tail outgrows the sorted part, and before reading.
class indexIdList {
  public:
    // 0, or -1 when memory runs out.
    int insert(std::int32_t id);
    // The numbers, largest first, each once.
    const std::vector<std::int32_t> &ids();
    int count() { return static_cast<int>(ids().size()); }
    // 0 for an empty list.
    std::int32_t smallest() { return ids().empty() ? 0 : ids().back(); }
    std::int32_t largest() { return ids().empty() ? 0 : ids().front(); }

  private:
    void settle();
    std::vector<std::int32_t> ids_;
    std::size_t settled_ = 0;
};

// The reading position of a search in an index file.  The caller opens the
// file, reads the head and sets numBlocks to its block count and blocksRead
// to 0 (openJobIdIndexCursor does all that).
struct jobIdIndexCursor {
    FILE *file;               // positioned at the next block; closed at the end
    std::int32_t numBlocks;   // the head's block count
    std::int32_t blocksRead;  // blocks taken so far
    std::int32_t headTime;    // the current block's time
    std::int32_t count;       // its number of job numbers
    std::int64_t minJobId;    // its smallest and largest job number
    std::int64_t maxJobId;
    std::int32_t *jobIds;  // its job numbers, largest first (owned)
};

// The job number that the body of an event of that type names, or 0
// (a type that names none, or numbers that do not scan).
std::int32_t getJobIdFromEventBody(const char *body, int type);

// Reads the event file at path and adds the job numbers of its job events
// to ids; *headValue receives the number on its "#<number>" first line (0
// for an old file without one).  0 with zjqerrno 47 after the whole file,
// -1 with zjqerrno 54 (cannot open) or 55 (memory).
int getJobIdIndexFromEventFile(const char *path, indexIdList *ids, std::int64_t *headValue);

// Appends one block for ids at the file's position; 0, or -1 with zjqerrno
// 54 when a write fails.
int writeJobIdIndexBlock(FILE *fp, indexIdList *ids, std::int64_t headValue);

// Reads blocks from where the cursor stands and returns the number of the
// first back-up whose block holds one of the wanted job numbers (the low 32
// bits of each id); every block up to numBlocks is searched.  0 when no
// remaining block holds one (the file is then closed and the array
// released), -1 with zjqerrno 54 (a block does not read) or 55.
int findJobIdInIndex(jobIdIndexCursor *cursor, int numWanted, const std::int64_t *wantedIds);

// Opens the index file at path for a search: reads its head and sets the
// cursor before the first block.  0, or -1 with zjqerrno 54 (cannot open)
// or 149 (not an index head).
int openJobIdIndexCursor(const char *path, jobIdIndexCursor *cursor);
// Closes the cursor's file and releases its array; the cursor stays.
void closeJobIdIndexCursor(jobIdIndexCursor *cursor);

// Creates the index at indexPath or brings it up to date for numBackups
// back-ups of the event file eventFileBase (back-up k is "%s.%d"): one new
// block is appended when exactly one log switch happened since the last
// update, else the index is rebuilt, oldest back-up first.  0, or -1 with
// zjqerrno: 149 (not an index; the file is removed), 54, 55.  After a
// failure while writing blocks no index with a wrong count is left behind:
// the file is removed, and a search then walks the files without it.
int updateJobIdIndexFile(const char *indexPath, const char *eventFileBase, int numBackups);

// The same routines under their other names.
inline std::int32_t extractIndexJobId(const char *body, int type) {
    return getJobIdFromEventBody(body, type);
}
inline int writeIndexBlock(FILE *fp, indexIdList *ids, std::int64_t headValue) {
    return writeJobIdIndexBlock(fp, ids, headValue);
}
inline int searchJobIdIndex(jobIdIndexCursor *cursor, int numWanted,
                            const std::int64_t *wantedIds) {
    return findJobIdInIndex(cursor, numWanted, wantedIds);
}
