// Test tool: the option specification of a submission command that lists
// every option of the submission option parser, reset forms included, for
// the tests, the probe program and the benchmark.
#pragma once

#include <string>

// The option list: entries "name|" (no argument) or "name:" (one
// argument), longer names before the names they begin with, so that the
// scanner matches whole names first.  zsArg makes -Zs and -Zsn take an
// argument (the modify command's form).
std::string submitOptionSpec(bool zsArg = false);
