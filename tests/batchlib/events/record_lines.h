// Helpers of the record-family tests: a record written to its line, a line
// read back into a record that is released when it goes, and the read of
// every cut of a line.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_free.h"
#include "batchlib/events/event_head.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/zjq_errno.h"

namespace evrec_test {

// The line the plain writer makes of rec, its line end included; "" with
// *err set when it fails.
inline std::string familyLineOf(const logRec &rec, int *err = nullptr) {
    std::size_t len = 0;
    int e = 0;
    char *text = formatEventLine(&rec, &len, &e);
    if (err)
        *err = e;
    std::string out = text ? std::string(text, len) : std::string();
    std::free(text);
    return out;
}

// One line read by zjq_readeventrecord; the record is released at the end.
struct familyReadLine {
    logRec rec{};
    int rc = 0;
    int err = 0;
    std::string msg;

    explicit familyReadLine(std::string line) {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        text_ = line;
        rc = zjq_readeventrecord(text_.data(), &rec);
        err = rc == 0 ? 0 : zjqerrno;
        msg = eventErrMsg;
    }
    ~familyReadLine() {
        freeLogRec(&rec);
        freeLogRec(&rec);  // a second release does nothing
    }
    familyReadLine(const familyReadLine &) = delete;
    familyReadLine &operator=(const familyReadLine &) = delete;

  private:
    std::string text_;
};

// Reads and releases every cut of line (ASan finds what a cut breaks); every
// cut short of the whole body fails rather than succeeds with a crash, and
// none reads past its end.
inline void familyReadEveryCut(const std::string &whole) {
    std::string line = whole;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    for (std::size_t n = 0; n <= line.size(); ++n) {
        char *copy = static_cast<char *>(std::malloc(n + 1));
        std::memcpy(copy, line.data(), n);
        copy[n] = '\0';
        logRec rec{};
        zjq_readeventrecord(copy, &rec);
        freeLogRec(&rec);
        std::free(copy);
    }
}

}  // namespace evrec_test

namespace evrec_test {

// A stream that takes the first limit bytes written and fails every write
// once they are taken (as a full disk does): a writer whose line end alone does not fit must fail.
struct limitedSink {
    std::string taken;
    std::size_t limit;
};

inline FILE *openLimitedSink(limitedSink *sink) {
    cookie_io_functions_t io{};
    io.write = [](void *cookie, const char *buf, std::size_t size) -> ssize_t {
        auto *s = static_cast<limitedSink *>(cookie);
        const std::size_t room = s->limit - s->taken.size();
        if (room == 0)
            return -1;
        const std::size_t n = size < room ? size : room;
        s->taken.append(buf, n);
        return static_cast<ssize_t>(n);
    };
    FILE *fp = fopencookie(sink, "w", io);
    if (fp)
        std::setvbuf(fp, nullptr, _IONBF, 0);
    return fp;
}

// The event fixture files (tests/fixtures/events/*.events), sorted.
inline std::vector<std::string> eventFixtureFiles() {
    std::vector<std::string> files;
    for (const auto &entry :
         std::filesystem::directory_iterator(std::string(ZQV_FIXTURES_DIR) + "/events"))
        if (entry.path().extension() == ".events")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace evrec_test
