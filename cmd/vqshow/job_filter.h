// Per-record services of vqshow: matching a job record against the job-ID
// arguments, the predicted remaining and end time texts, and counting a
// host name in a host list.
#pragma once

#include <cstdint>

struct jobInfoRec;

// 0 when the record belongs to a job-ID argument (the argument's counter in
// jobArgMatches goes up; a record may raise one local and one remote
// counter), 1 when it does not, when clusters is null or when there are no
// job-ID arguments.  An argument without array index matches the job and
// every element of its array.
int matchJobArgs(const jobInfoRec *job, char **clusters);

// The predicted remaining time ("%dsE", "%dsL" or "%dsX") of a running job
// into buf (at least 32 bytes; empty when nothing applies).  estimate and
// limit are normalised seconds, negative for none.  Returns 0.
int formatPredictedRemainTime(char *buf, int estimate, int limit, const jobInfoRec *job);

// The predicted end time ("%lds" with an optional E, L or X mark) into buf
// (at least 32 bytes; empty when there is none).  Returns 0.
int formatPredictedEndTime(char *buf, int estimate, int limit, const jobInfoRec *job);

// The number of the first count entries of list equal to host (case-blind,
// a short name matches its dotted long form).  With strip 1 an entry's
// "@cluster" suffix is left out of the comparison; the list is left as it
// was.
int countMatchingNames(const char *host, char **list, int count, int strip);
// The same, under the name the custom-column printers use.
int countNameInList(const char *host, char **list, int count, int strip);
