// The custom columns of vqshow's -o format.
#pragma once

// Number of entries of the custom-column field table.
constexpr int FLEX_FIELD_COUNT = 116;

// One field of the custom-column table.
struct flexOutputField {
    int fieldId;                               // job-information field identifier
    void (*setRequestField)(int *fieldFlags);  // marks the fields it needs among 108
    int width;                                 // recommended width
};

// The command's field table (FLEX_FIELD_COUNT entries).
extern flexOutputField flexOutputFields[FLEX_FIELD_COUNT];

// Registers the field table of count entries; negative on failure.
int initFlexibleOutput(flexOutputField *table, int count);
