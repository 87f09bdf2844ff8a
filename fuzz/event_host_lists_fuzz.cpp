// The shared event field codecs: a host list (one name a line) expanded at
// an input-chosen version and written back joined or in full, and the
// remote-cluster job-control sub-record read, written and read again.
// First byte: the codec (bit 0), the version (bits 1-3) and the writers'
// option word (bit 4).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "batchlib/events/event_codecs.h"
#include "batchlib/events/event_fields.h"
#include "batchlib/events/event_write.h"
#include "batchlib/records/free_copy.h"
#include "fuzz/fuzz_input.h"

// Bit 0 of the first byte picks the branch: clear expands and writes a host list, set round-trips
// a job-control sub-record. The version and writer options are set before either, since both
// branches run under them.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    static const char *const versions[] = {"5.1", "6", "10.108", "3", "9.1", "0.5", "7", "5.2"};
    // The mask keeps the index within the eight entries: a first byte of 0x05 gives (5 >> 1) & 7 =
    // 2, so "10.108".
    curEventVersion = versionTextToNum(versions[(what >> 1) & 7]);
    setEventWriteOptions(what & 0x10 ? EVENT_LOG_SHORT_HOSTS : 0);
    const std::string text = in.text();
    if ((what & 1) == 0) {
        std::vector<std::string> names;
        std::size_t start = 0;
        // With <= an empty text still yields one empty name, and "a\n" yields "a" and "". Names
        // past the 256th are dropped.
        while (start <= text.size() && names.size() < 256) {
            const std::size_t end = text.find('\n', start);
            names.push_back(
                text.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        auto count = static_cast<std::int32_t>(names.size());
        auto **list = static_cast<char **>(std::calloc(names.size() + 1, sizeof(char *)));
        if (!list)
            return 0;
        for (std::size_t i = 0; i < names.size(); ++i)
            list[i] = names[i] == "(null)" ? nullptr : strdup(names[i].c_str());
        // Count and list go in by address, so the writer and the release below must use the values
        // left here, even after a failure.
        if (expandLogHostList(&count, &list) == 0) {
            char *out = nullptr;
            std::size_t outSize = 0;
            FILE *ms = open_memstream(&out, &outSize);
            if (ms) {
                writeLogHostList(ms, count, list);
                // Closing the stream is what settles out and its size; the buffer is then the
                // caller's to free.
                std::fclose(ms);
            }
            std::free(out);
        }
        freeLogStrList(count, list);
    } else {
        // The copy stops at the first NUL and gives the reader a writable line.
        std::string line = text.c_str();
        eventStateReset(line.data());
        char *cursor = line.data();
        rmtJobCtrlRec rec{};
        if (readRmtJobCtrl(&cursor, &rec) == 0) {
            char *out = nullptr;
            std::size_t outSize = 0;
            FILE *ms = open_memstream(&out, &outSize);
            if (ms) {
                const int rc = writeRmtJobCtrl(ms, &rec);
                std::fclose(ms);
                if (rc == 0 && out) {
                    eventStateReset(out);
                    // The reader advances its cursor, so out itself must keep the start of the
                    // buffer for the free below.
                    char *again = out;
                    rmtJobCtrlRec back{};
                    // Only the two job counts are compared, not the ids.
                    if (readRmtJobCtrl(&again, &back) != 0 ||
                        back.numSuccJobId != rec.numSuccJobId ||
                        back.numFailJobId != rec.numFailJobId)
                        std::abort();
                    freeRmtJobCtrl(&back);
                }
            }
            std::free(out);
        }
        // Runs after a failed read too, releasing whatever was filled in before it stopped.
        freeRmtJobCtrl(&rec);
    }
    setEventWriteOptions(0);
    return 0;
}
