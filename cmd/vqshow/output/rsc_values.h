// The resource value store of hosts shown with custom columns (one host at
// a time, values by resource name) and the GPU value rows filled from it:
// eight host-level rows of one value and eleven per-GPU rows of one value
// per GPU.  The store, both row tables and the present-row list are
// process-wide; one thread uses them.
#pragma once

#include <cstdint>

// One row of GPU values.
struct gpuValueRow {
    const char *name;       // resource name (per-GPU values: name and index)
    std::int32_t numSlots;  // entries of values
    char **values;          // numSlots owned texts, null for an empty slot
    std::int32_t mask;      // bit j % 32 set when slot j was filled
    std::int32_t present;   // 1 when the row has anything to show
};

constexpr int GPU_SUMMARY_ROW_COUNT = 8;
constexpr int GPU_DEVICE_ROW_COUNT = 11;

// Modes of fillGpuRows.
constexpr int GPU_ROWS_HOST = 0x1;
constexpr int GPU_ROWS_DEVICE = 0x2;

// Creates the (empty) store with a bucket request of twice count.  0.
int initRscValues(int count);

// Stores a copy of value under name.  0; -1 when either is null, when memory
// runs out (qwzerrno 23) or when the name is already there (message on
// standard error; the first value stays).
int setRscValue(const char *name, const char *value);

// The stored text of name (owned by the store, valid until the store is
// released or rebuilt), or null.
const char *getRscValue(const char *name);

// Releases the store and its values.
void releaseRscValues();

// Rebuilds the store from the count pairs names[i]/values[i] (numPairs of
// them) and the numHeaders header entries: each header value is written
// with its header format and, unless wide is set and the value is at least
// two characters longer than the header name, right-aligned under the name
// instead.  Returns 0.
int loadRscValues(int count, char **names, char **values, int numPairs, char **headerNames,
                  char **headerValues, char **headerFormats, int numHeaders, int wide);

// The number of GPUs: the decimal value stored under "ngpus", else 0.
int getGpuCount();

// Refill the host-level rows (one slot each) or the per-GPU rows (one slot
// per GPU) from the store and hand out the process-wide table, its row count
// and the GPU count.  Both return 0.
int getGpuSummaryRows(gpuValueRow **rows, int *numRows, int *numGpus);
int getGpuDeviceRows(gpuValueRow **rows, int *numRows, int *numGpus);

// Releases every row's values and slot array; counts, mask and flag become 0.
void freeGpuRowValues(gpuValueRow *rows, int numRows);
// Gives every row numSlots empty slots (none for 0 or less), mask and flag 0.
void allocGpuRowValues(gpuValueRow *rows, int numRows, int numSlots);
// freeGpuRowValues, then allocGpuRowValues.
void resetGpuRows(gpuValueRow *rows, int numRows, int numSlots);
// Fills the rows from the store (mode GPU_ROWS_HOST or GPU_ROWS_DEVICE);
// returns rows.
gpuValueRow *fillGpuRows(gpuValueRow *rows, int numRows, int numSlots, int mode);

// Prints, on standard output, the cell of every row that holds a value for
// GPU gpuIndex, led by a blank when a blank flag is set and the value has
// none, and padded so that indexes of fewer digits than numGpus line up.
// Returns numRows.
int printGpuRowCells(const gpuValueRow *rows, int numRows, int numGpus, int gpuIndex,
                     int firstBlank, int secondBlank);

// The names of the present rows in row order, ended by a null entry: a
// process-wide list (pointing at the rows' names) that the next call
// rewrites.  Ends the program with -1 when the list cannot be allocated.
const char **getValidGpuRscHeaders(const gpuValueRow *rows, int numRows);
