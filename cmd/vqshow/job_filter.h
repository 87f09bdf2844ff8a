// Matching a job record against the job-ID arguments of vqshow.
#pragma once

#include <cstdint>

struct jobInfoRec;

// 0 when the record belongs to a job-ID argument (the argument's counter in
// jobArgMatches goes up; a record may raise one local and one remote
// counter), 1 when it does not, when clusters is null or when there are no
// job-ID arguments.  An argument without array index matches the job and
// every element of its array.
int matchJobArgs(const jobInfoRec *job, char **clusters);
