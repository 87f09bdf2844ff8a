// Standard output of vqshow through a block of its own.
#include "cmd/vqshow/output/output_buffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct OutputState {
    bool buffered = false;
    int fd = -1;
    std::size_t used = 0;
    // Bytes handed to write(2) (or dropped once a write failed) so far.
    unsigned long long written = 0;
    // Where the stream's default buffer would have started its last fill:
    // the output's length at the last flush.
    unsigned long long flushedAt = 0;
    int error = 0;
    // The buffer the stream would have had: BUFSIZ, or the file's block
    // size when that is smaller.
    std::size_t defaultSize = 0;
    bool exitHandler = false;
};

OutputState state;
alignas(64) char block[kOutputBlock];

// Writes n bytes at data on the output, unless a write failed before.
void writeOut(const char *data, std::size_t n) {
    state.written += n;
    while (n > 0 && state.error == 0) {
        const ssize_t done = write(state.fd, data, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            state.error = done < 0 ? errno : EIO;
            return;
        }
        data += done;
        n -= static_cast<std::size_t>(done);
    }
}

void writeHeld() {
    // Text written through the stream before the block was set up (a help
    // text, say) goes first.
    std::fflush(stdout);
    const std::size_t n = state.used;
    state.used = 0;
    writeOut(block, n);
}

void flushAtExit() {
    if (state.buffered)
        writeHeld();
}

}  // namespace

bool setUpOutputBuffer(int outFd, int errFd) {
    struct stat outStat {};
    if (state.buffered || fstat(outFd, &outStat) != 0 || isatty(outFd))
        return false;
    struct stat errStat {};
    if (fstat(errFd, &errStat) == 0 && errStat.st_dev == outStat.st_dev &&
        errStat.st_ino == outStat.st_ino)
        return false;
    std::fflush(stdout);
    state.defaultSize = outStat.st_blksize > 0 && outStat.st_blksize < BUFSIZ
                            ? static_cast<std::size_t>(outStat.st_blksize)
                            : BUFSIZ;
    state.fd = outFd;
    state.used = 0;
    state.written = 0;
    state.flushedAt = 0;
    state.error = 0;
    state.buffered = true;
    if (!state.exitHandler)
        state.exitHandler = std::atexit(flushAtExit) == 0;
    return true;
}

void setUpStdoutBuffer() {
    setUpOutputBuffer(STDOUT_FILENO, STDERR_FILENO);
}

void releaseOutputBuffer() {
    if (!state.buffered)
        return;
    writeHeld();
    state.buffered = false;
}

bool outputBuffered() {
    return state.buffered;
}

void outWrite(const char *data, std::size_t n) {
    if (!state.buffered) {
        std::fwrite(data, 1, n, stdout);
        return;
    }
    if (n <= kOutputBlock - state.used) {
        std::memcpy(block + state.used, data, n);
        state.used += n;
        return;
    }
    writeHeld();
    if (n >= kOutputBlock) {
        writeOut(data, n);
        return;
    }
    std::memcpy(block, data, n);
    state.used = n;
}

void outPutc(char c) {
    if (!state.buffered) {
        std::putc(c, stdout);
        return;
    }
    if (state.used == kOutputBlock)
        writeHeld();
    block[state.used++] = c;
}

int outVprintf(const char *fmt, va_list args) {
    if (!state.buffered)
        return std::vfprintf(stdout, fmt, args);
    va_list again;
    va_copy(again, args);
    const std::size_t room = kOutputBlock - state.used;
    int n = std::vsnprintf(block + state.used, room, fmt, args);
    if (n >= 0 && static_cast<std::size_t>(n) < room) {
        state.used += static_cast<std::size_t>(n);
    } else if (n >= 0 && static_cast<std::size_t>(n) < kOutputBlock) {
        // Did not fit: formatted again at the start of the emptied block.
        writeHeld();
        std::vsnprintf(block, kOutputBlock, fmt, again);
        state.used = static_cast<std::size_t>(n);
    } else if (n >= 0) {
        // Longer than a block: formatted on its own and written whole.
        std::string text(static_cast<std::size_t>(n), '\0');
        std::vsnprintf(text.data(), text.size() + 1, fmt, again);
        outWrite(text.data(), text.size());
    }
    va_end(again);
    return n;
}

int outPrintf(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = outVprintf(fmt, args);
    va_end(args);
    return n;
}

char *outRoom(std::size_t n) {
    if (!state.buffered || n > kOutputBlock)
        return nullptr;
    if (kOutputBlock - state.used < n)
        writeHeld();
    return block + state.used;
}

void outCommit(std::size_t n) {
    state.used += n;
}

void outFlush() {
    if (state.buffered) {
        writeHeld();
        state.flushedAt = state.written;
    } else
        std::fflush(stdout);
}

int outError() {
    return state.error;
}

void outWriteDefaultPart() {
    if (!state.buffered || state.error != 0 || state.defaultSize == 0)
        return;
    const unsigned long long total = state.written + state.used - state.flushedAt;
    if (total == 0)
        return;
    // The default buffer, filled from the last flush on, holds its last
    // bytes up to a whole buffer (a full one goes out with the next write).
    const std::size_t kept = total % state.defaultSize != 0
                                 ? static_cast<std::size_t>(total % state.defaultSize)
                                 : state.defaultSize;
    if (state.used <= kept)
        return;
    const char *at = block;
    std::size_t left = state.used - kept;
    while (left > 0) {
        const ssize_t n = write(state.fd, at, left);
        if (n <= 0)
            return;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}
