// Reads the input as the texts of a job record that vqshow's displays parse:
// the task counters of a job's message, a MapReduce progress text, a host's
// GPU usage text into its JSON array, and the GPU report from which a host's
// entry is taken or dropped.  First byte: the reader; the report readers
// take the host name behind the first NUL byte.  What a reader builds is
// released, so a leak on any path is a LeakSanitizer report.
#include <json-c/json.h>

#include <cstdlib>
#include <string>

#include "cmd/vqshow/output/job_progress.h"
#include "cmd/vqshow/output/mr_progress.h"
#include "cmd/vqshow/output/usage_columns.h"
#include "fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const auto [first, second] = in.twoTexts();
    switch (what % 4) {
        case 0: {
            int pend = 0, run = 0, done = 0, exited = 0;
            parseTaskStatus(first.c_str(), &pend, &run, &done, &exited);
            break;
        }
        case 1: {
            std::string text = first;
            mrProgressRec rec{};
            parseMrProgressText(text.data(), &rec);
            std::free(rec.ID);
            break;
        }
        case 2: {
            json_object *array = json_object_new_array();
            parseGpuUsage(array, first.c_str());
            json_object_put(array);
            break;
        }
        case 3: {
            json_object *array = json_object_new_array();
            std::string detail = first;
            int found = 0;
            takeHostGpuReq(second.c_str(), array, detail, &found);
            dropHostGpuReq(second.c_str(), detail);
            json_object_put(array);
            break;
        }
    }
    return 0;
}
