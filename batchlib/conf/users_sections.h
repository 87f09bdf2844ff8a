// The User and UserMap sections of the users file.
#pragma once

struct parsedConf;

// Reads one User section, conf positioned after its Begin line, into the
// reader's user table.  True when the section was read to its End line;
// the line counter advances with every line read.
bool do_Users(parsedConf *conf, const char *fileName, int *lineNum, int options);

// Reads one UserMap section into the reader's user-mapping table.  1 when
// the section was read to its End line or to the end of the file, else 0.
int do_UserMapping(parsedConf *conf, const char *fileName, int *lineNum, int options);
