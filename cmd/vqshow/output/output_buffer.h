// Standard output of vqshow.  When it goes to a file or a pipe and standard
// error writes to another file, what the printers write is gathered in a
// block of the command's own and written out with write(2) when the block
// is full, on a flush and at the process's exit.  On a terminal, or where
// standard error shares the file (so that the order of the two streams'
// bytes in it stays as the C library's default buffering gives it), and in
// a process that never set the buffer up, the text goes through stdout's
// stream instead.
//
// A failed write is latched: its errno is kept, what is held is dropped and
// nothing more is written, and the listing goes on as it would have; no
// message is printed and the exit status is the listing's (a closed pipe
// raises SIGPIPE, as any write to it does).  For the main thread only.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstring>

// The size of the block; a write of a block or more goes out whole.
constexpr std::size_t kOutputBlock = 65536;

// Takes standard output into the block when the rule above allows it
// (outFd and errFd are the two streams' descriptors; the default buffer
// size is taken from outFd) and registers the flush at exit.  Call before
// anything is written.  True when the block is used.
bool setUpOutputBuffer(int outFd, int errFd);
// setUpOutputBuffer of descriptors 1 and 2.
void setUpStdoutBuffer();
// Gives the block up: what it holds is written and the text goes through
// stdout's stream again (for the tests).
void releaseOutputBuffer();
// Whether the block is in use.
bool outputBuffered();

void outWrite(const char *data, std::size_t n);
inline void outPuts(const char *text) {
    outWrite(text, std::strlen(text));
}
void outPutc(char c);
int outPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
int outVprintf(const char *fmt, va_list args);

// Whether the block is in use and how much of it is held, and the block:
// read by the inline calls below, which the rows make for every job.
struct OutputUse {
    bool buffered = false;
    std::size_t used = 0;
};
extern OutputUse outputUse;
extern char outputBlock[kOutputBlock];

// outRoom's case of a block without the room asked for: writes what it
// holds and returns its start.
char *outRoomAfterWrite();

// Room for at least n bytes (n at most kOutputBlock) at the end of what the
// block holds, writing the block out first when it has less; null when the
// block is not in use.  outCommit takes the n bytes written there.
inline char *outRoom(std::size_t n) {
    if (!outputUse.buffered || n > kOutputBlock)
        return nullptr;
    if (kOutputBlock - outputUse.used < n)
        return outRoomAfterWrite();
    return outputBlock + outputUse.used;
}
inline void outCommit(std::size_t n) {
    outputUse.used += n;
}

// Writes out what is held (fflush of stdout when the block is not in use).
void outFlush();
// The errno of the first write that failed, 0 while none has.
int outError();

// For an exit that does not flush (the time-out's _exit): writes the part
// of what the block holds that the stream's default buffer would already
// have written by now (all but its last, partly filled buffer), so that
// such an exit leaves the same bytes as before.  Only write(2) is called.
void outWriteDefaultPart();
