// The custom columns of vqshow's -o format.
#include "cmd/vqshow/output/custom_columns.h"

#include <cstdio>

// The field rows are filled in with the column formats; completed later.
flexOutputField flexOutputFields[FLEX_FIELD_COUNT];

namespace {
flexOutputField *registeredTable = nullptr;
int registeredCount = 0;
}  // namespace

int initFlexibleOutput(flexOutputField *table, int count) {
    if (table == nullptr || count <= 0)
        return -1;
    registeredTable = table;
    registeredCount = count;
    return 0;
}

// Completed later with the format-string grammar; until then no format is
// accepted.
int parseFlexibleFormat(const char *, int, flexOutputColumn *) {
    std::fputs("Flexible output framework is not initialized.\n", stderr);
    return -1;
}

// Completed later; the unit letters alone for now.
int getUnitIndex(const char *unit, int *index) {
    static const char letters[] = " KMGTPEZS";
    if (unit == nullptr || unit[0] == '\0' || unit[0] == ' ')
        return -1;
    const bool oneChar = unit[1] == '\0';
    const bool twoChars = unit[1] == 'B' && unit[2] == '\0' && unit[0] != 'S';
    if (!oneChar && !twoChars)
        return -1;
    for (int i = 1; letters[i] != '\0'; ++i) {
        if (letters[i] == unit[0]) {
            if (index != nullptr)
                *index = i;
            return 0;
        }
    }
    return -1;
}

// Completed later; prints nothing until the rows exist.
void display_flexibleOutput(const void *, flexOutputColumn *, int) {}

// Completed later; no JSON record until the rows exist.
json_object *displayJobs_CJSON(const void *, flexOutputColumn *, int) {
    return nullptr;
}

// Completed later; no column is known yet.
char *getUnsupportKeyword(int) {
    return nullptr;
}
