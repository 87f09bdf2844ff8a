// The frame of a section reader's keyword messages.
#pragma once

#include <string>

// The format "<reporter>: File <file><between><line>: <tailFmt>".  The file
// name goes in as text, its '%' doubled so that it is not read as a
// conversion; the tail's conversions are the caller's.
std::string sectionFrameFormat(const char *reporter, const char *fileName, const char *between,
                               int line, const char *tailFmt);
