// The resource value store of one host and the GPU value rows filled from
// it for the resource columns.
#include "cmd/vqshow/output/rsc_values.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/runtime/hash_table.h"
#include "cmd/vqshow/output/output_buffer.h"
#include "winlib/qwz_errno.h"

namespace {

// Resource name -> owned value text.
hTab rscStore{};

// The names are string literals and the other fields start at zero, so the first resetGpuRows
// finds nothing to free. Later resets free the slots but leave the names alone.
gpuValueRow summaryRows[GPU_SUMMARY_ROW_COUNT] = {
    {"ngpus", 0, nullptr, 0, 0},
    {"ngpus_shared", 0, nullptr, 0, 0},
    {"ngpus_excl_t", 0, nullptr, 0, 0},
    {"ngpus_excl_p", 0, nullptr, 0, 0},
    {"ngpus_prohibited", 0, nullptr, 0, 0},
    {"gpu_shared_avg_mut", 0, nullptr, 0, 0},
    {"gpu_shared_avg_ut", 0, nullptr, 0, 0},
    {"ngpus_physical", 0, nullptr, 0, 0},
};

// Each name here is only a stem: fillGpuRows appends the GPU index, so gpu_temp of GPU 1 is looked
// up in the store as gpu_temp1.
gpuValueRow deviceRows[GPU_DEVICE_ROW_COUNT] = {
    {"gpu_model", 0, nullptr, 0, 0},  {"gpu_mode", 0, nullptr, 0, 0},
    {"gpu_temp", 0, nullptr, 0, 0},   {"gpu_ecc", 0, nullptr, 0, 0},
    {"gpu_ut", 0, nullptr, 0, 0},     {"gpu_mut", 0, nullptr, 0, 0},
    {"gpu_mtotal", 0, nullptr, 0, 0}, {"gpu_mused", 0, nullptr, 0, 0},
    {"gpu_pstate", 0, nullptr, 0, 0}, {"gpu_status", 0, nullptr, 0, 0},
    {"gpu_error", 0, nullptr, 0, 0},
};

// Names of the present rows, ended by null; grown when a table has more rows.
const char **presentNames = nullptr;
// Entries allocated in presentNames, with the ending null counted.
int presentRoom = 0;

// The store key of a per-GPU value: the row name and the GPU index.
std::string gpuKey(const char *name, int index) {
    char key[128];
    std::snprintf(key, sizeof key, "%s%d", name, index);
    return key;
}

// Counts decimal places by repeated division: 0 to 9 give 1, and 10 to 99 give 2.
int decimalDigits(int n) {
    int digits = 1;
    for (; n >= 10; n /= 10) ++digits;
    return digits;
}

}  // namespace

int initRscValues(int count) {
    h_initTab(&rscStore, 2 * count);
    return 0;
}

int setRscValue(const char *name, const char *value) {
    if (name == nullptr || value == nullptr)
        return -1;
    // The store is created on first use, so a value can be set without a preceding loadRscValues
    // or initRscValues.
    if (!h_tabReady_(&rscStore))
        initRscValues(0);
    // The check comes before the copy is made, so a duplicate leaves both the stored text and
    // memory as they were. loadRscValues stores the plain pairs first, hence a pair wins over a
    // header entry of the same name.
    if (h_getEnt_(&rscStore, name) != nullptr) {
        std::fprintf(stderr, "Duplicate resource name(%s).Its value(%s) is ignored .\n", name,
                     value);
        return -1;
    }
    // The text is copied before the entry is added, so a failed copy never leaves an entry without
    // a value. The entry is created with null data and receives the copy only once both steps have
    // worked.
    char *copy = strdup(value);
    hEnt *ent = copy != nullptr ? h_addEnt_(&rscStore, name, nullptr) : nullptr;
    if (ent == nullptr) {
        std::free(copy);
        qwzerrno = QWZE_MALLOC;
        return -1;
    }
    ent->data = copy;
    return 0;
}

const char *getRscValue(const char *name) {
    if (name == nullptr)
        return nullptr;
    const hEnt *ent = h_getEnt_(&rscStore, name);
    return ent != nullptr ? static_cast<const char *>(ent->data) : nullptr;
}

void releaseRscValues() {
    if (h_tabReady_(&rscStore))
        h_releaseTab_(&rscStore);
}

int loadRscValues(int count, char **names, char **values, int numPairs, char **headerNames,
                  char **headerValues, char **headerFormats, int numHeaders, int wide) {
    // Texts handed out by getRscValue end here. The GPU rows are not affected, because they hold
    // their own copies, but they show the previous host until they are filled again.
    releaseRscValues();
    initRscValues(count);
    for (int i = 0; names != nullptr && values != nullptr && i < numPairs; ++i)
        setRscValue(names[i], values[i]);

    for (int i = 0; headerNames != nullptr && headerValues != nullptr && i < numHeaders; ++i) {
        const char *name = headerNames[i];
        const char *value = headerValues[i];
        if (name == nullptr || value == nullptr)
            continue;
        const char *format =
            headerFormats != nullptr && headerFormats[i] != nullptr ? headerFormats[i] : "%s";
        char cell[512];
        // This formatted text, cut to 511 characters, is stored only when wide is set and the
        // value is long enough; otherwise the right-aligned form below overwrites it.
        std::snprintf(cell, sizeof cell, format, value);
        // The lengths are those of the raw value, not of the formatted cell. For the name "mem"
        // the aligned form is a blank plus a field of exactly 4: "12" becomes three blanks and
        // "12", while "123456" is cut to "1234". With wide set, a value of 5 or more characters
        // keeps its format.
        const int nameLen = static_cast<int>(std::strlen(name));
        const int valueLen = static_cast<int>(std::strlen(value));
        // A value that does not stand out under its header name is
        // right-aligned beneath it.
        if (!(wide && valueLen >= nameLen + 2))
            std::snprintf(cell, sizeof cell, " %*.*s", nameLen + 1, nameLen + 1, value);
        setRscValue(name, cell);
    }
    return 0;
}

int getGpuCount() {
    const char *value = getRscValue("ngpus");
    if (value == nullptr)
        return 0;
    // Parsing stops at the first character that is no digit, so "4 x" counts as 4 and a text
    // without a number as 0. Negative numbers also give 0, and large ones are capped at INT_MAX.
    const long n = std::strtol(value, nullptr, 10);
    return n > 0 ? static_cast<int>(std::min<long>(n, INT_MAX)) : 0;
}

// Slots must be null or come from malloc, as those filled by strdup do. The fields are cleared
// afterwards, so a second call on the same rows has nothing left to free.
void freeGpuRowValues(gpuValueRow *rows, int numRows) {
    for (int r = 0; rows != nullptr && r < numRows; ++r) {
        gpuValueRow &row = rows[r];
        for (int j = 0; row.values != nullptr && j < row.numSlots; ++j) std::free(row.values[j]);
        std::free(row.values);
        row.values = nullptr;
        row.numSlots = 0;
        row.mask = 0;
        row.present = 0;
    }
}

void allocGpuRowValues(gpuValueRow *rows, int numRows, int numSlots) {
    for (int r = 0; rows != nullptr && r < numRows; ++r) {
        gpuValueRow &row = rows[r];
        // The old array is overwritten without being freed, which is why resetGpuRows frees first.
        // calloc leaves each slot null, which both the release and the printing code accept as
        // empty.
        row.values =
            numSlots > 0 ? static_cast<char **>(std::calloc(numSlots, sizeof(char *))) : nullptr;
        // When the allocation fails the row reports no slots, so loops bounded by numSlots stay
        // away from the null array.
        row.numSlots = row.values != nullptr ? numSlots : 0;
        row.mask = 0;
        row.present = 0;
    }
}

void resetGpuRows(gpuValueRow *rows, int numRows, int numSlots) {
    freeGpuRowValues(rows, numRows);
    allocGpuRowValues(rows, numRows, numSlots);
}

gpuValueRow *fillGpuRows(gpuValueRow *rows, int numRows, int numSlots, int mode) {
    for (int r = 0; rows != nullptr && r < numRows; ++r) {
        gpuValueRow &row = rows[r];
        // The host mode wins when both mode bits are set; with neither bit set the rows stay
        // unchanged.
        if (mode & GPU_ROWS_HOST) {
            // A nonzero mask means the row was filled before, so its value is kept until the rows
            // are reset.
            if (row.mask != 0 || row.numSlots < 1)
                continue;
            if (const char *value = getRscValue(row.name)) {
                std::free(row.values[0]);
                row.values[0] = strdup(value);
                row.mask = 1;
                row.present = 1;
            }
        } else if (mode & GPU_ROWS_DEVICE) {
            // The smaller count bounds the loop, so asking for more GPUs than were allocated
            // cannot write past the slot array.
            const int slots = std::min(numSlots, row.numSlots);
            const int nameLen = static_cast<int>(std::strlen(row.name));
            for (int j = 0; j < slots; ++j) {
                // The temporary key lives only to the end of this statement, but the result points
                // into the store and stays valid.
                const char *value = getRscValue(gpuKey(row.name, j).c_str());
                std::free(row.values[j]);
                if (value != nullptr) {
                    row.values[j] = strdup(value);
                } else {
                    // A missing value keeps the row's column width.
                    char dash[160];
                    // For gpu_ut, six characters long, this gives eight blanks and the dash, nine
                    // characters in all.
                    std::snprintf(dash, sizeof dash, "%*.*s", nameLen + 3, nameLen + 1, "-");
                    row.values[j] = strdup(dash);
                }
                // The bit is set for a dash as well, so with at least one slot the row counts as
                // present even if no GPU has a value. Slots 0 and 32 share bit 0.
                row.mask |= 1 << (j % 32);
                row.present = 1;
            }
            // Without slots no cell can be printed, but the row is still marked present, and so
            // listed as a header, when one of the indexes 0 to 7 has a value in the store.
            if (slots == 0) {
                for (int k = 0; k < 8 && !row.present; ++k)
                    if (getRscValue(gpuKey(row.name, k).c_str()) != nullptr)
                        row.present = 1;
            }
        }
    }
    return rows;
}

int getGpuSummaryRows(gpuValueRow **rows, int *numRows, int *numGpus) {
    resetGpuRows(summaryRows, GPU_SUMMARY_ROW_COUNT, 1);
    fillGpuRows(summaryRows, GPU_SUMMARY_ROW_COUNT, 1, GPU_ROWS_HOST);
    if (rows != nullptr)
        *rows = summaryRows;
    if (numRows != nullptr)
        *numRows = GPU_SUMMARY_ROW_COUNT;
    if (numGpus != nullptr)
        *numGpus = getGpuCount();
    return 0;
}

int getGpuDeviceRows(gpuValueRow **rows, int *numRows, int *numGpus) {
    // The count is read first because it sizes the slot arrays; the store must already hold the
    // values of the host to be shown.
    const int gpus = getGpuCount();
    resetGpuRows(deviceRows, GPU_DEVICE_ROW_COUNT, gpus);
    fillGpuRows(deviceRows, GPU_DEVICE_ROW_COUNT, gpus, GPU_ROWS_DEVICE);
    if (rows != nullptr)
        *rows = deviceRows;
    if (numRows != nullptr)
        *numRows = GPU_DEVICE_ROW_COUNT;
    if (numGpus != nullptr)
        *numGpus = gpus;
    return 0;
}

int printGpuRowCells(const gpuValueRow *rows, int numRows, int numGpus, int gpuIndex,
                     int firstBlank, int secondBlank) {
    for (int r = 0; rows != nullptr && r < numRows; ++r) {
        const gpuValueRow &row = rows[r];
        // The slot is tested as well as the mask bit, since indexes 32 apart share one bit and a
        // failed strdup leaves a null slot.
        if (gpuIndex < 0 || gpuIndex >= row.numSlots || row.values == nullptr ||
            row.values[gpuIndex] == nullptr || ((row.mask >> (gpuIndex % 32)) & 1) == 0)
            continue;
        const char *value = row.values[gpuIndex];
        if ((firstBlank || secondBlank) && value[0] != ' ')
            outPutc(' ');
        // With 12 GPUs, index 3 gets one extra blank (2 digits less 1) and index 11 gets none.
        // Below ten GPUs all indexes have one digit and need no padding.
        if (numGpus >= 10) {
            for (int pad = decimalDigits(numGpus) - decimalDigits(gpuIndex); pad > 0; --pad)
                outPutc(' ');
        }
        outPrintf("%.511s", value);
    }
    return numRows;
}

const char **getValidGpuRscHeaders(const gpuValueRow *rows, int numRows) {
    // One entry more than the rows leaves room for the ending null, even when every row is present
    // or there are no rows.
    const int need = std::max(numRows, 0) + 1;
    if (presentNames == nullptr || need > presentRoom) {
        // The list is kept for later calls; a table with more rows than the
        // first one gets a larger list instead of writing past it.
        void *grown = std::realloc(presentNames, need * sizeof(const char *));
        if (grown == nullptr) {
            std::fprintf(stderr, "%s: %s() failed.\n", "getValidGpuRscHeaders()", "calloc");
            std::exit(-1);
        }
        presentNames = static_cast<const char **>(grown);
        presentRoom = need;
    }
    int n = 0;
    for (int r = 0; rows != nullptr && r < numRows; ++r)
        if (rows[r].present)
            presentNames[n++] = rows[r].name;
    presentNames[n] = nullptr;
    return presentNames;
}
