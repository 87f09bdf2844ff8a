// Portable error numbers: the numbers the remote file service's replies carry
// for errno values, and their local meaning.
#pragma once

// Rows of the table: portable numbers 0 .. 71.
constexpr int PORTABLE_ERRNO_COUNT = 72;

// The local errno of a portable number (0 .. 71); a negative or larger number
// unchanged.
int portableToErrno(int portable);
// The portable number of a local errno (the first row that holds it); a
// negative number unchanged; a number no row holds: itself from 72, else 0.
int errnoToPortable(int localErrno);
