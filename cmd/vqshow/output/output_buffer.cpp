// Standard output of vqshow through a block of its own.
#include "cmd/vqshow/output/output_buffer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The rest of the output's state (the block and its use are in the
// header, for the inline calls).
struct OutputState {
    int fd = -1;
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
    const std::size_t n = outputUse.used;
    outputUse.used = 0;
    writeOut(outputBlock, n);
}

void flushAtExit() {
    if (outputUse.buffered)
        writeHeld();
}

}  // namespace

OutputUse outputUse;
alignas(64) char outputBlock[kOutputBlock];

bool setUpOutputBuffer(int outFd, int errFd) {
    struct stat outStat {};
    if (outputUse.buffered || fstat(outFd, &outStat) != 0 || isatty(outFd))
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
    outputUse.used = 0;
    state.written = 0;
    state.flushedAt = 0;
    state.error = 0;
    outputUse.buffered = true;
    if (!state.exitHandler)
        state.exitHandler = std::atexit(flushAtExit) == 0;
    return true;
}

void setUpStdoutBuffer() {
    setUpOutputBuffer(STDOUT_FILENO, STDERR_FILENO);
}

void releaseOutputBuffer() {
    if (!outputUse.buffered)
        return;
    writeHeld();
    outputUse.buffered = false;
}

bool outputBuffered() {
    return outputUse.buffered;
}

void outWrite(const char *data, std::size_t n) {
    if (!outputUse.buffered) {
        std::fwrite(data, 1, n, stdout);
        return;
    }
    if (n <= kOutputBlock - outputUse.used) {
        std::memcpy(outputBlock + outputUse.used, data, n);
        outputUse.used += n;
        return;
    }
    writeHeld();
    if (n >= kOutputBlock) {
        writeOut(data, n);
        return;
    }
    std::memcpy(outputBlock, data, n);
    outputUse.used = n;
}

void outPutc(char c) {
    if (!outputUse.buffered) {
        std::putc(c, stdout);
        return;
    }
    if (outputUse.used == kOutputBlock)
        writeHeld();
    outputBlock[outputUse.used++] = c;
}

int outVprintf(const char *fmt, va_list args) {
    if (!outputUse.buffered)
        return std::vfprintf(stdout, fmt, args);
    va_list again;
    va_copy(again, args);
    const std::size_t room = kOutputBlock - outputUse.used;
    int n = std::vsnprintf(outputBlock + outputUse.used, room, fmt, args);
    if (n >= 0 && static_cast<std::size_t>(n) < room) {
        outputUse.used += static_cast<std::size_t>(n);
    } else if (n >= 0 && static_cast<std::size_t>(n) < kOutputBlock) {
        // Did not fit: formatted again at the start of the emptied block.
        writeHeld();
        std::vsnprintf(outputBlock, kOutputBlock, fmt, again);
        outputUse.used = static_cast<std::size_t>(n);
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

char *outRoomAfterWrite() {
    writeHeld();
    return outputBlock;
}

void outFlush() {
    if (outputUse.buffered) {
        writeHeld();
        state.flushedAt = state.written;
    } else
        std::fflush(stdout);
}

int outError() {
    return state.error;
}

void outWriteDefaultPart() {
    if (!outputUse.buffered || state.error != 0 || state.defaultSize == 0)
        return;
    const unsigned long long total = state.written + outputUse.used - state.flushedAt;
    if (total == 0)
        return;
    // The default buffer, filled from the last flush on, holds its last
    // bytes up to a whole buffer (a full one goes out with the next write).
    const std::size_t kept = total % state.defaultSize != 0
                                 ? static_cast<std::size_t>(total % state.defaultSize)
                                 : state.defaultSize;
    if (outputUse.used <= kept)
        return;
    const char *at = outputBlock;
    std::size_t left = outputUse.used - kept;
    while (left > 0) {
        const ssize_t n = write(state.fd, at, left);
        if (n <= 0)
            return;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
}
