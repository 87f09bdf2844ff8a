// Reads the input as the small texts of job information: the forwarding and
// force-run records, the adaptive-cluster record, the name/number list, a
// container image reference with its substituted value, and the limit,
// percentage, option and path texts of the small parsers, with the checks
// and display forms behind them.  First byte: the reader; readers of two
// texts take them split at the first NUL byte.  What a reader returns is
// released, so a leak on any path is a LeakSanitizer report.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "batchlib/client/job_text.h"
#include "batchlib/records/small_parsers.h"
#include "fuzz/fuzz_input.h"

namespace {

void names(const std::string &text) {
    int count = 0;
    nameIntEnt *array = nullptr;
    if (parseNameIntList(text.c_str(), &count, &array) != 0)
        return;
    nameIntListToStr(count, array);
    for (int i = 0; i < count; ++i) std::free(array[i].name);
    std::free(array);
}

// The in-place readers of one text, each on its own copy.
void inPlace(const std::string &text) {
    std::string t = text;
    trimSpaces(t.data());
    t = text;
    unixPartOfPair(t.data());
    t = text;
    windowsPartOfPair(t.data());
    t = text;
    partBeforeBar(t.data());
    t = text;
    partAfterBar(t.data());
    t = text;
    convertSlashes(t.data(), 1);
    convertSlashes(t.data(), 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::uint8_t what = in.take();
    const auto [first, second] = in.twoTexts();
    switch (what % 8) {
        case 0: {
            std::int64_t time = 0;
            char *cluster = nullptr;
            convert_str2fwdInfo(first.c_str(), &time, &cluster);
            std::free(cluster);
            char *user = nullptr;
            convert_str2runJobInfo(first.c_str(), &time, &user);
            std::free(user);
            break;
        }
        case 1: {
            std::string text = first;
            acJobInfo *info = convert_str2acjobinfo(text.data());
            std::free(convert_acjobinfo2str(info));
            freeAcJobInfo(info);
            break;
        }
        case 2:
            names(first);
            break;
        case 3: {
            char *name = nullptr;
            char *tag = nullptr;
            splitContainerImage(first.c_str(), second.c_str(), &name, &tag);
            std::free(name);
            std::free(tag);
            break;
        }
        case 4: {
            parseHourMinute(first.c_str());
            parsePercent(first.c_str(), 100, 0);
            parseIntOrUnset(first.c_str());
            int a = 0;
            int b = 0;
            parseIntPair(first.c_str(), &a, &b);
            getOptionsValue(first.c_str());
            getIntAfterKey(first.c_str(), second.c_str());
            break;
        }
        case 5:
            isValidJobGroupPath(first.c_str());
            checkGroupWildcard(first.c_str());
            isSubstPattern(first.c_str());
            break;
        case 6: {
            char *stripped = nullptr;
            stripQuotesDup(first.c_str(), &stripped);
            std::free(stripped);
            std::free(cpuFreqToStr(first.c_str()));
            break;
        }
        case 7:
            inPlace(first);
            break;
    }
    return 0;
}
