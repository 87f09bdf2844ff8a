// Request reference codes and the sequence stamp of request words.
#pragma once

#include <cstdint>

// The next request reference code, 1 to 32759.  The first code of a process
// is (pid % 1638) * 20 + 1.
int getNextRefCode();

// Restarts the reference codes as a process with that ID starts them (for
// tests and for a child that must not repeat its parent's codes).
void restartRefCodes(int pid);

// ORs the sequence counter into the high 16 bits of *word and raises it;
// returns 1 when the counter has just wrapped, else 32760.
int stampSeq_(std::uint32_t *word);
