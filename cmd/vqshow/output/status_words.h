// The status word of a job and the header block of the long job display.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "batchlib/records/job_info.h"

// The room of each status word: its text, its terminator and zeros up to
// this size.
constexpr int STATUS_LABEL_ROOM = 8;

// The status words, each in STATUS_LABEL_ROOM bytes (status_words.cpp), and
// the places of the words of the states most rows have.
extern const char statusWordTexts[14][STATUS_LABEL_ROOM];
constexpr int STATUS_WORD_PEND = 1;
constexpr int STATUS_WORD_RUN = 3;
constexpr int STATUS_WORD_DONE = 7;

// getStatusLabel of any job.
const char *statusLabelOf(const jobInfoRec *job);

// The status word of the job ("PEND", "RUN", "DONE" ...; for an array
// summary the state of its jobs).  A static text, never null, at most five
// characters, in STATUS_LABEL_ROOM readable bytes zero behind the word.
// The states of most rows are taken inline, as a row does for every job.
inline const char *getStatusLabel(const jobInfoRec *job) {
    if (job->recordType != JOB_RECORD_ARRAY) {
        switch (job->status) {
            case JOB_STAT_PEND:
                return statusWordTexts[STATUS_WORD_PEND];
            case JOB_STAT_RUN:
                // A provisioning run has its own word.
                if (!job->provisionFlag)
                    return statusWordTexts[STATUS_WORD_RUN];
                break;
            case JOB_STAT_DONE:
                return statusWordTexts[STATUS_WORD_DONE];
            default:
                break;
        }
    }
    return statusLabelOf(job);
}

// The length of a word getStatusLabel gave, from its eight bytes: the words
// are ASCII with zeros behind, so the highest byte set ends the word.
inline std::size_t statusLabelLength(const char *label) {
    static_assert(STATUS_LABEL_ROOM == 8);
    std::uint64_t x;
    std::memcpy(&x, label, 8);
    if constexpr (std::endian::native == std::endian::big)
        x = __builtin_bswap64(x);
    return static_cast<std::size_t>(std::bit_width(x) + 7) / 8;
}

// Prints the header block of the long display through prtLine: identity,
// ownership, status and queue (with printStatus), interactive mode and
// command.  continuation 0 starts a new record ("\nJob <id>,"), otherwise
// the block continues the caller's line with ",".  trailingNewline ends the
// block with "\n".
void prtJobHeader(const jobInfoRec *job, int printStatus, int continuation, int trailingNewline);

// prtJobHeader with the trailing newline.
void prtJobHeaderLong(const jobInfoRec *job, int printStatus, int continuation);
