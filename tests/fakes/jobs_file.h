// Jobs files: the job records a test master serves, written as text (the
// format is described at the top of jobs_file.cpp).
#pragma once

#include <string>
#include <vector>

#include "tests/fakes/fake_jobs.h"

namespace fakes {

// Reads the jobs of a jobs-file text; name is the file named in the error.
// False with *error set to "name:line: what is wrong" at the first fault,
// and *jobs left as it was.
bool parseJobsText(const std::string &text, const std::string &name, std::vector<SampleJob> *jobs,
                   std::string *error);

// The same for a file.
bool readJobsFile(const std::string &path, std::vector<SampleJob> *jobs, std::string *error);

}  // namespace fakes
