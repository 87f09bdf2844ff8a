// The User and UserMap sections of the users file.
#pragma once

struct parsedConf;

// Reads one User section, conf positioned after its Begin line, into the
// reader's user table.  True when the section was read to its End line;
// the line counter advances with every line read.  False for a refused
// section (zjqerrno 98), a premature end of file, a failed group expansion
// and a lack of memory (zjqerrno 55, which ends the read).
//
// Option bits: any non-zero word looks unknown names up as operating-system
// groups; 0x1, 0x2 or 0x8 makes a group that is found a user group; 0x2 or
// 0x8 treats every line as a group line; 0x8 keeps one record under a
// group's own name instead of one per member.
bool do_Users(parsedConf *conf, const char *fileName, int *lineNum, int options);

// Reads one UserMap section into the reader's user-mapping table.  1 when
// the section was read to its End line or to the end of the file, else 0.
int do_UserMapping(parsedConf *conf, const char *fileName, int *lineNum, int options);
