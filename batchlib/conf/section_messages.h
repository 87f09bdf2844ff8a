// The frame of a section reader: the first line of a vertical section and
// the keyword messages.
#pragma once

#include <string>

struct parsedConf;

// The key line of a vertical section whose Begin line has just been read,
// or null when the section ends there: at the end of the file, at its End
// line (an empty section, a warning) or at a line in the KEY = value form,
// which is skipped with the section.  Each of those is logged under fn
// with the file name and line, and sets zjqerrno 98.
char *verticalSectionKeyLine(parsedConf *conf, const char *fn, const char *fileName, int *lineNum,
                             const char *section);

// The format "<reporter>: File <file><between><line>: <tailFmt>".  The file
// name goes in as text, its '%' doubled so that it is not read as a
// conversion; the tail's conversions are the caller's.
std::string sectionFrameFormat(const char *reporter, const char *fileName, const char *between,
                               int line, const char *tailFmt);
