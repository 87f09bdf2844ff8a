// Tests of the query paths' check of the fields an older master supports.
#include "cmd/vqshow/query_paths.h"

#include <gtest/gtest.h>

namespace {

TEST(HasUnsupportedField, AnyFieldAtOrAboveTheSupportedCount) {
    const int fields[] = {0, 7, 8, 95};
    const struct {
        int count;
        const int *fields;
        int supported;
        int want;
    } cases[] = {
        {4, fields, 108, 0}, {4, fields, 96, 0},
        {4, fields, 95, 1},  // field 95 is the first one the master lacks
        {3, fields, 9, 0},   // only the first count fields are requested
        {4, fields, 0, 0},   // a master without field selection is judged elsewhere
        {0, fields, 5, 0},   {4, nullptr, 5, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(hasUnsupportedField(c.count, c.fields, c.supported), c.want)
            << c.count << " " << c.supported;
    }
}

}  // namespace
