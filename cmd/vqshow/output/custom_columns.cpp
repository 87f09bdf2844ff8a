// The custom columns of vqshow's -o format.
#include "cmd/vqshow/output/custom_columns.h"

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
