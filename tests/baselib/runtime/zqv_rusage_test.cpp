// Tests of the resource-usage record: conversions, addition and text form.
#include "baselib/runtime/zqv_rusage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string printed(const zqvRusage &ru) {
    char *buf = nullptr;
    size_t len = 0;
    FILE *fp = open_memstream(&buf, &len);
    int n = printZqvRusage(fp, &ru);
    fclose(fp);
    std::string out(buf, len);
    free(buf);
    EXPECT_EQ(n, static_cast<int>(out.size()));
    return out;
}

TEST(ZqvRusage, ConvertsFromAndToThePlatformRecord) {
    nt::rusage os;
    initOsRusage(&os);
    EXPECT_EQ(os.ru_utime.tv_usec, -1);
    EXPECT_EQ(os.ru_nivcsw, -1);
    os.ru_utime = {3, 250000};
    os.ru_stime = {0, 500000};
    os.ru_maxrss = 1024;
    os.ru_nivcsw = 7;

    zqvRusage ru;
    rusage2ZqvRusage(&os, &ru);
    EXPECT_DOUBLE_EQ(ru.utime, 3.25);
    EXPECT_DOUBLE_EQ(ru.stime, 0.5);
    EXPECT_EQ(ru.maxrss, 1024);
    EXPECT_EQ(ru.nivcsw, 7);
    EXPECT_EQ(ru.minflt, -1);
    EXPECT_EQ(ru.ismrss, -1);  // not in the platform record
    EXPECT_EQ(ru.ioch, -1);
    EXPECT_EQ(ru.exutime, -1);

    nt::rusage back;
    zqvRusage2Rusage(&ru, &back);
    EXPECT_EQ(back.ru_utime.tv_sec, 3);
    EXPECT_EQ(back.ru_utime.tv_usec, 250000);
    EXPECT_EQ(back.ru_maxrss, 1024);
    EXPECT_EQ(back.ru_minflt, -1);
}

TEST(ZqvRusage, LargeValuesAreCappedAndUnavailableStaysMinusOne) {
    zqvRusage ru;
    initZqvRusage(&ru);
    ru.maxrss = 5e9;
    ru.utime = 5e9;
    nt::rusage os;
    zqvRusage2Rusage(&ru, &os);
    EXPECT_EQ(os.ru_maxrss, 2147483647);
    EXPECT_EQ(os.ru_utime.tv_sec, 2147483647);
    EXPECT_EQ(os.ru_stime.tv_sec, -1);
    EXPECT_EQ(os.ru_stime.tv_usec, -1);
    EXPECT_EQ(os.ru_nswap, -1);

    // An unavailable platform time converts back to -1, not -1.000001.
    nt::rusage none;
    initOsRusage(&none);
    zqvRusage back;
    rusage2ZqvRusage(&none, &back);
    EXPECT_EQ(back.utime, -1);
}

TEST(ZqvRusage, AdditionKeepsTheLargerWhenEitherIsUnavailable) {
    struct Case {
        double acc, add, want;
    } cases[] = {{-1, -1, -1}, {-1, 2.0, 2.0}, {2.0, -1, 2.0}, {2.0, 3.0, 5.0}, {0, 0, 0}};
    for (const Case &c : cases) {
        zqvRusage acc, add;
        initZqvRusage(&acc);
        initZqvRusage(&add);
        acc.utime = c.acc;
        add.utime = c.add;
        acc.exutime = c.acc;
        add.exutime = c.add;
        addZqvRusage(&acc, &add);
        EXPECT_EQ(acc.utime, c.want) << c.acc << " + " << c.add;
        EXPECT_EQ(acc.exutime, c.want) << c.acc << " + " << c.add;
        EXPECT_EQ(acc.stime, -1);
    }
}

TEST(ZqvRusage, TextFormPrintsAndScansBack) {
    zqvRusage ru;
    initZqvRusage(&ru);
    std::string want = " -1.000000 -1.000000";
    for (int i = 0; i < 17; i++) want += " -1";
    EXPECT_EQ(printed(ru), want);

    zqvRusage back{};
    int used = 0;
    std::string text = want + " rest";
    EXPECT_EQ(scanZqvRusage(text.c_str(), &back, &used), 19);
    EXPECT_EQ(used, static_cast<int>(want.size()));
    EXPECT_EQ(back.utime, -1);
    EXPECT_EQ(back.exutime, -1);

    ru.utime = 1.5;
    ru.maxrss = 2048;
    EXPECT_EQ(printed(ru).substr(0, 24), " 1.500000 -1.000000 2048");
}

TEST(ZqvRusage, ShortTextScansWhatItHolds) {
    std::string text;
    for (int i = 0; i < 18; i++) text += " 1";
    zqvRusage ru;
    initZqvRusage(&ru);
    int used = -5;
    EXPECT_EQ(scanZqvRusage(text.c_str(), &ru, &used), 18);
    EXPECT_EQ(used, 0);
    EXPECT_EQ(ru.nivcsw, 1);
    EXPECT_EQ(ru.exutime, -1);
    EXPECT_EQ(scanZqvRusage("", &ru, &used), 0);
}

}  // namespace
