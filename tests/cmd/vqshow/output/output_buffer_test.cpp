// The command's output buffer: every way of writing keeps the bytes and
// their order, the block goes out only when full or flushed, an exit
// without flush leaves what stdout's default buffer would have written, the
// block is not used where the change would show, and a failed write is
// latched.
#include "cmd/vqshow/output/output_buffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// A file of a private temporary folder, and a second one for stderr.
class OutputFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/outbufXXXXXX";
        const char *d = mkdtemp(pattern);
        ASSERT_NE(d, nullptr);
        dir_ = d;
        out_ = open((dir_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        err_ = open((dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(out_, 0);
        ASSERT_GE(err_, 0);
    }
    void TearDown() override {
        releaseOutputBuffer();
        for (int fd : {out_, err_})
            if (fd >= 0)
                close(fd);
        for (const char *name : {"/out", "/err", "/model"}) unlink((dir_ + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string onDisk(const char *name = "/out") const {
        std::string text;
        if (FILE *in = std::fopen((dir_ + name).c_str(), "r")) {
            char buf[4096];
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
            std::fclose(in);
        }
        return text;
    }
    std::string dir_;
    int out_ = -1;
    int err_ = -1;
};

// Rows of lengths from 1 to 1500 bytes, as a listing writes them.
std::vector<std::string> sampleRows(int count) {
    std::vector<std::string> rows;
    unsigned seed = 7;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t len = 1 + (seed >> 8) % 1500;
        rows.push_back(std::string(len - 1, static_cast<char>('a' + i % 26)) + "\n");
    }
    return rows;
}

TEST_F(OutputFiles, EveryWayOfWritingKeepsTheBytesInOrder) {
    ASSERT_TRUE(setUpOutputBuffer(out_, err_));
    EXPECT_TRUE(outputBuffered());
    std::string want;
    // Pieces below, at and above the room left, a block and more at once,
    // formatted text short and longer than a block, and rows put in place.
    const std::string big(kOutputBlock + 123, 'B');
    const std::string block(kOutputBlock, 'K');
    for (int round = 0; round < 3; ++round) {
        outPuts("head\n");
        want += "head\n";
        for (const std::string &row : sampleRows(60)) {
            outWrite(row.data(), row.size());
            want += row;
        }
        outPutc('x');
        want += 'x';
        outPrintf("%-8s|%5d|\n", "left", 42);
        want += "left    |   42|\n";
        outPrintf("%s", big.c_str());
        want += big;
        outWrite(block.data(), block.size());
        want += block;
        char *at = outRoom(4096);
        ASSERT_NE(at, nullptr);
        std::memcpy(at, "in place\n", 9);
        outCommit(9);
        want += "in place\n";
        outPrintf("%*s\n", static_cast<int>(kOutputBlock) - 10, "wide");
        want += std::string(kOutputBlock - 14, ' ') + "wide\n";
    }
    EXPECT_EQ(outRoom(kOutputBlock + 1), nullptr);
    // Nothing past the last full block has been written yet.
    EXPECT_LT(onDisk().size(), want.size());
    outFlush();
    EXPECT_EQ(onDisk().size(), want.size());
    EXPECT_TRUE(onDisk() == want);
    EXPECT_EQ(outError(), 0);
}

TEST_F(OutputFiles, BlockGoesOutWhenFullOrFlushed) {
    ASSERT_TRUE(setUpOutputBuffer(out_, err_));
    const std::string row(1000, 'r');
    std::size_t put = 0;
    while (put + row.size() <= kOutputBlock) {
        outWrite(row.data(), row.size());
        put += row.size();
    }
    EXPECT_EQ(onDisk(), "") << "written before the block was full";
    outWrite(row.data(), row.size());
    EXPECT_EQ(onDisk().size(), put) << "the full block went out whole";
    outFlush();
    EXPECT_EQ(onDisk().size(), put + row.size());
    releaseOutputBuffer();
    EXPECT_FALSE(outputBuffered());
}

// The time-out's exit: the file holds what a stream with stdout's default
// buffer, written the same rows, holds before its flush.
TEST_F(OutputFiles, ExitWithoutFlushLeavesWhatTheDefaultBufferWould) {
    const std::vector<std::string> rows = sampleRows(160);
    for (std::size_t cut = 0; cut <= rows.size(); cut += 3) {
        SCOPED_TRACE(cut);
        ASSERT_EQ(ftruncate(out_, 0), 0);
        ASSERT_EQ(lseek(out_, 0, SEEK_SET), 0);
        FILE *model = std::fopen((dir_ + "/model").c_str(), "w");
        ASSERT_NE(model, nullptr);
        ASSERT_TRUE(setUpOutputBuffer(out_, err_));
        for (std::size_t i = 0; i < cut; ++i) {
            outWrite(rows[i].data(), rows[i].size());
            std::fwrite(rows[i].data(), 1, rows[i].size(), model);
            // The displays flush after a record now and then.
            if (i == 70) {
                outFlush();
                std::fflush(model);
            }
        }
        outWriteDefaultPart();
        const std::string got = onDisk();
        const std::string want = onDisk("/model");
        EXPECT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
        std::fclose(model);
        // Gives the block up without writing what it holds again.
        ASSERT_EQ(ftruncate(out_, 0), 0);
        releaseOutputBuffer();
    }
}

TEST_F(OutputFiles, KeptOnTheStreamWhereTheChangeWouldShow) {
    // stderr writing to the same file: the order of the two streams' bytes
    // there depends on where stdout's buffer is written.
    const int sameFile = open((dir_ + "/out").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(sameFile, 0);
    EXPECT_FALSE(setUpOutputBuffer(out_, sameFile));
    EXPECT_FALSE(setUpOutputBuffer(out_, out_));
    close(sameFile);
    // A terminal keeps its line buffering.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) {
        const int tty = open(ptsname(master), O_RDWR | O_NOCTTY);
        ASSERT_GE(tty, 0);
        EXPECT_FALSE(setUpOutputBuffer(tty, err_));
        close(tty);
    }
    if (master >= 0)
        close(master);
    EXPECT_FALSE(outputBuffered());
    EXPECT_EQ(outRoom(16), nullptr);
    EXPECT_TRUE(setUpOutputBuffer(out_, err_));
}

// A failed write is latched with its errno; what follows is dropped.
TEST_F(OutputFiles, FailedWriteIsLatched) {
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    ASSERT_TRUE(setUpOutputBuffer(full, err_));
    const std::string row(3000, 'r');
    for (int i = 0; i < 100; ++i) outWrite(row.data(), row.size());
    EXPECT_EQ(outError(), ENOSPC);
    outFlush();
    EXPECT_EQ(outError(), ENOSPC);
    releaseOutputBuffer();
    close(full);

    // A pipe whose reader has gone, with SIGPIPE ignored as a caller may.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    struct sigaction ignore {
    }, saved{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    ASSERT_TRUE(setUpOutputBuffer(fds[1], err_));
    outPuts("row\n");
    EXPECT_EQ(outError(), 0) << "written before the flush";
    outFlush();
    EXPECT_EQ(outError(), EPIPE);
    releaseOutputBuffer();
    sigaction(SIGPIPE, &saved, nullptr);
    close(fds[1]);
}

}  // namespace
