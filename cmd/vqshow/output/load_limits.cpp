// The load-threshold table and the resource-limit block of the long job
// display, and the PAM, job-size and memory-limit-type printers.
#include "cmd/vqshow/output/load_limits.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "baselib/conf/params.h"
#include "baselib/conf/shared_file.h"
#include "baselib/runtime/units.h"
#include "batchlib/client/job_query.h"
#include "cmd/vqshow/output/output_buffer.h"

namespace {

// Indices 0 to 10 have a fixed place and format in builtinForms; an index from 11 on is
// site-defined and gets its name from qwzInfo. The three IDX_ constants are the amounts that can
// be scaled to a unit, and inPrintableRange relies on them being consecutive.
constexpr int NUM_BUILTIN_INDICES = 11;
constexpr int IDX_TMP = 8;
constexpr int IDX_SWP = 9;
constexpr int IDX_MEM = 10;
constexpr const char UNIT_LETTERS[] = " KMGTPEZ";

// Threshold cells of the scheduling and stop rows; they grow on demand and
// live for the process.
char *schedCells = nullptr;
char *stopCells = nullptr;
// The capacity of both arrays, counted in cells and not in bytes. It is above 0 only while both
// pointers are valid, so ensureCells can decide by this number alone.
int cellCount = 0;

char *cellAt(char *cells, int i) {
    return cells + static_cast<std::size_t>(i) * LOAD_CELL_SIZE;
}

bool hasLimitUnit() {
    return limitUnit > 0;
}

// The letter of a unit index 0..7 (a blank for any other).
char limitUnitLetter(int unit) {
    return unit >= 0 && unit <= 7 ? UNIT_LETTERS[unit] : ' ';
}

bool tmpUnitEnabled() {
    const char *v = baseParams[BP_ZQV_ENABLE_TMP_UNIT].value;
    return v != nullptr && strcasecmp(v, "Y") == 0;
}

// Gives null rather than a name when there is no table or the index lies outside it. The callers
// count on that: formOf falls back to the site form, and the column code treats a null name as an
// empty one.
const char *indexName(const qwzInfo *info, int i) {
    if (info == nullptr || info->resTable == nullptr || i < 0 || i >= info->nRes)
        return nullptr;
    return info->resTable[i].name;
}

bool inPrintableRange(int index, float value) {
    // The unset value of tmp, swp and mem is 2^63 when the master said so.
    const bool large = jobQueryLoadThresholds != 0 && index >= IDX_TMP && index <= IDX_MEM;
    // The bounds are strict because an "unset" maximum rounds up when stored as a float:
    // 2147483647 becomes 2147483648.0, which fails value < bound and so counts as unset. A NaN
    // fails both comparisons and is treated as unset too.
    const double bound = large ? 9223372036854775808.0 : 2147483648.0;
    return value > -bound && value < bound;
}

// How one load index is formatted: unmarked and marked format and the text
// of an unset value.
struct loadCellForm {
    const char *plain;
    const char *marked;
    const char *unset;
};

// Forms of the built-in indices 0 to 10 (tmp, swp and mem without a unit).
const loadCellForm builtinForms[NUM_BUILTIN_INDICES] = {
    {"%5.1f ", "*%4.1f ", "   -  "},    {"%5.1f ", "*%4.1f ", "   -  "},
    {"%5.1f ", "*%4.1f ", "   -  "},    {" %3.2f ", "*%2.2f ", "   - "},
    {"%7.1f ", "*%6.1f ", "      - "},  {"%5.0f ", "*%4.0f ", "    - "},
    {" %3.0f ", "* %2.0f ", "   - "},   {"%5.0f ", "*%4.0f ", "    - "},
    {"%5.0fM ", "*%4.0fM ", "    -  "}, {"%5.0fM ", "*%4.0fM ", "    -  "},
    {"%5.0fM ", "*%4.0fM ", "    -  "},
};

const loadCellForm tluForm = {"%6.0f", "*%6.0f", "     - "};
const loadCellForm lluForm = {"%12.0f", "*%13.0f", "     - "};
const loadCellForm siteForm = {"%6.1f", "*%6.1f", "     - "};

// The index decides first, so builtinForms is never read past its 11 entries. The name matters
// only from index 11 on, and a null name ends at siteForm.
const loadCellForm &formOf(int index, const char *name) {
    if (index < NUM_BUILTIN_INDICES)
        return builtinForms[index];
    if (name != nullptr && strcasecmp(name, "tlu") == 0)
        return tluForm;
    if (name != nullptr && strcasecmp(name, "llu") == 0)
        return lluForm;
    return siteForm;
}

const char *unsetText(int index) {
    return index < NUM_BUILTIN_INDICES ? builtinForms[index].unset : siteForm.unset;
}

// Index 40, for example, is bit 8 of word 1. The array must therefore reach the word of the
// highest index asked for; a null array means that nothing is marked.
bool isMarked(const int *marks, int i) {
    return marks != nullptr && (marks[i / 32] & (1 << (i % 32))) != 0;
}

// Moves a leading star right across the blanks after it, so that it stands
// just before the number.
void moveStar(char *cell) {
    if (cell[0] != '*')
        return;
    int blanks = 0;
    while (cell[1 + blanks] == ' ') ++blanks;
    if (blanks == 0)
        return;
    // With "* 4.5 " there is one blank after the star: the blank moves to the front and the star
    // takes its place, giving " *4.5 ". The length stays the same, so the columns still line up.
    std::memmove(cell, cell + 1, static_cast<std::size_t>(blanks));
    cell[blanks] = '*';
}

// Whether a cell shows a value: any character other than '-' and blank.
bool cellHasValue(const char *cell) {
    for (const char *p = cell; *p != '\0'; ++p) {
        if (*p != '-' && *p != ' ')
            return true;
    }
    return false;
}

void printBuiltinCells(char *cells) {
    for (int i = 0; i < NUM_BUILTIN_INDICES; ++i) outPrintf("%s", cellAt(cells, i));
}

// Allocates both cell arrays for at least count cells.
bool ensureCells(int count) {
    if (count <= cellCount)
        return true;
    // The old cells are freed without being copied, since printThresholds fills a row again before
    // it prints it. A pointer into the arrays must not be kept across this call.
    std::free(schedCells);
    std::free(stopCells);
    schedCells = static_cast<char *>(std::calloc(static_cast<std::size_t>(count), LOAD_CELL_SIZE));
    stopCells = static_cast<char *>(std::calloc(static_cast<std::size_t>(count), LOAD_CELL_SIZE));
    if (schedCells == nullptr || stopCells == nullptr) {
        std::free(schedCells);
        std::free(stopCells);
        // Both arrays are dropped even if only one allocation failed. With null pointers and a
        // count of 0 the next call starts afresh and cannot free the same block twice.
        schedCells = stopCells = nullptr;
        cellCount = 0;
        return false;
    }
    cellCount = count;
    return true;
}

// A cell of a site-defined row in its column format.
void printColumn(const char *name, const char *text) {
    // The format string lives in the static buffer of loadColumnFormat, so it has to be used
    // before that function is called again. Names and values go through the same format, which
    // keeps each value under its heading.
    outPrintf(loadColumnFormat(name), text);
}

}  // namespace

void formatLoadCell(char *cell, const char *format, int index, float value) {
    if (inPrintableRange(index, value))
        std::snprintf(cell, LOAD_CELL_SIZE, format, value);
    else
        std::snprintf(cell, LOAD_CELL_SIZE, "%s", unsetText(index));
}

void formatLoadValues(const float *values, char *cells, const int *marks, int numIndices,
                      const qwzInfo *info) {
    const bool unit = hasLimitUnit();
    const bool tmpUnit = unit && tmpUnitEnabled();
    for (int i = 0; i < numIndices; ++i) {
        char *cell = cellAt(cells, i);
        // Tested before the marks are looked at, so a row without values needs no mark array that
        // covers all its indices.
        if (values == nullptr) {
            std::snprintf(cell, LOAD_CELL_SIZE, "%s", unsetText(i));
            continue;
        }
        const float value = values[i];
        const bool marked = isMarked(marks, i);
        // swp and mem follow the limit unit alone, while tmp also needs BP_ZQV_ENABLE_TMP_UNIT set
        // to Y. An amount that is not scaled keeps the fixed "M" of its entry in builtinForms.
        const bool scaled = (i == IDX_SWP || i == IDX_MEM) ? unit : (i == IDX_TMP && tmpUnit);
        if (scaled) {
            // Amounts in the limit unit, shown in the largest fitting unit.
            if (!marked && !inPrintableRange(i, value)) {
                std::snprintf(cell, LOAD_CELL_SIZE, "%s", unsetText(i));
                continue;
            }
            float shown = value;
            int shownUnit = limitUnit;
            normUnitFloat(value, limitUnit, &shown, &shownUnit);
            std::snprintf(cell, LOAD_CELL_SIZE, marked ? "*%4g%c " : "%5g%c ",
                          static_cast<double>(shown), limitUnitLetter(shownUnit));
            continue;
        }
        const loadCellForm &form = formOf(i, indexName(info, i));
        // A marked value skips the range test and is printed as a number even where an unmarked
        // one would show the unset text.
        if (marked)
            std::snprintf(cell, LOAD_CELL_SIZE, form.marked, static_cast<double>(value));
        else
            formatLoadCell(cell, form.plain, i, value);
    }
    // Runs over the whole row after it is filled, because the marked formats put the star in the
    // first character and pad the number behind it.
    for (int i = 0; i < numIndices; ++i) moveStar(cellAt(cells, i));
}

const char *loadColumnFormat(const char *name) {
    static char format[32];
    if (name == nullptr || name[0] == '\0')
        return "%s ";
    // Seven characters is the least width, so a name of 3 gives "%7s " and a name of 9 gives "%9s
    // ". An index without a name returns early with the unpadded "%s ".
    int width = std::max(static_cast<int>(std::strlen(name)), 7);
    if (strcasecmp(name, "llu") == 0)
        width = 13;
    std::snprintf(format, sizeof format, "%%%ds ", width);
    return format;
}

int loadColumnsEnd(const qwzInfo *info, int first, int numIndices, const char *shown) {
    int width = 10;  // " loadSched"
    for (int i = first; i < numIndices; ++i) {
        if (shown != nullptr && !shown[i])
            continue;
        const char *name = indexName(info, i);
        const int length = name != nullptr ? static_cast<int>(std::strlen(name)) : 0;
        // A column costs its width plus one blank. With names of up to 7 characters, eight columns
        // bring the row to 10 + 8 * 8 = 74 and a ninth would make it 82, so a row starting at
        // index 11 ends at 18 and 19 is returned. Hidden indices take no room.
        width += std::max(length, 7) + 1;
        if (width > 80)
            return i;
    }
    return numIndices;
}

int printThresholds(const float *sched, const float *stop, const int *schedMarks,
                    const int *stopMarks, int numIndices, const qwzInfo *info, int showAll) {
    // Every row shows the built-in indices, even when the record has fewer.
    const int count = std::max(numIndices, NUM_BUILTIN_INDICES);
    if (!ensureCells(count)) {
        std::fprintf(stderr, "%s: %s() failed.", "printThresholds", "calloc");
        return -1;
    }
    // A record with fewer than 11 indices passes null values on, so its arrays are not read at all
    // and the whole row shows unset texts. The caller's stop pointer still decides whether there
    // is a loadStop row, which lets a caller ask for an empty one.
    const float *schedValues = numIndices >= NUM_BUILTIN_INDICES ? sched : nullptr;
    const float *stopValues = numIndices >= NUM_BUILTIN_INDICES ? stop : nullptr;

    outPrintf("           r15s   r1m  r15m   ut      pg    io   ls    it    tmp    swp    mem\n");
    formatLoadValues(schedValues, schedCells, schedMarks, count, info);
    outPrintf(" loadSched");
    printBuiltinCells(schedCells);
    if (stop != nullptr) {
        formatLoadValues(stopValues, stopCells, stopMarks, count, info);
        outPrintf("\n loadStop ");
        printBuiltinCells(stopCells);
    }
    outPrintf("\n");
    if (numIndices <= NUM_BUILTIN_INDICES)
        return 0;

    // One flag per index, used as a plain char array by loadColumnsEnd. The flags of indices 0 to
    // 10 stay 0 and are not looked at, as the loops below start at 11.
    std::string shown(static_cast<std::size_t>(numIndices), '\0');
    int numShown = 0;
    for (int i = NUM_BUILTIN_INDICES; i < numIndices; ++i) {
        // The stop cells are read only when this call has filled them; without stop thresholds
        // they may still hold the texts of an earlier record.
        const bool show = showAll || cellHasValue(cellAt(schedCells, i)) ||
                          (stop != nullptr && cellHasValue(cellAt(stopCells, i)));
        shown[static_cast<std::size_t>(i)] = show ? 1 : 0;
        numShown += show ? 1 : 0;
    }
    if (!showAll && numShown == 0)
        return 0;

    int printed = 0;
    int first = NUM_BUILTIN_INDICES;
    while (first < numIndices) {
        const int end = loadColumnsEnd(info, first, numIndices, shown.data());
        // A row that takes in no index would leave first unchanged and the loop would never end.
        if (end <= first)
            break;
        outPrintf("\n          ");
        for (int i = first; i < end; ++i) {
            if (shown[static_cast<std::size_t>(i)])
                printColumn(indexName(info, i), indexName(info, i) ? indexName(info, i) : "");
        }
        outPrintf("\n loadSched");
        for (int i = first; i < end; ++i) {
            if (shown[static_cast<std::size_t>(i)])
                printColumn(indexName(info, i), cellAt(schedCells, i));
        }
        // Without stop thresholds the row has no loadStop line.
        if (stop != nullptr) {
            outPrintf("\n loadStop ");
            for (int i = first; i < end; ++i) {
                if (shown[static_cast<std::size_t>(i)])
                    printColumn(indexName(info, i), cellAt(stopCells, i));
            }
        }
        outPrintf("\n");
        for (int i = first; i < end; ++i) printed += shown[static_cast<std::size_t>(i)] ? 1 : 0;
        first = end;
        if (!showAll && printed >= numShown)
            break;
    }
    return 0;
}

void prtLimitInMinutes(int limit, const char *hostSpec, float cpuFactor) {
    if (cpuFactor == 0.0f)
        return;
    // The factor is widened to double before the division, so the integer limit is not divided as
    // an integer. A limit of 3600 with a factor of 2 gives 3600 / 120, printed as " 30.0 min".
    const double minutes = limit / (static_cast<double>(cpuFactor) * 60.0);
    char text[81];
    if (hostSpec != nullptr && hostSpec[0] != '\0')
        std::snprintf(text, sizeof text, " %-.1f min of %s", minutes, hostSpec);
    else
        std::snprintf(text, sizeof text, " %-.1f min", minutes);
    outPrintf("%s", text);
}

namespace {

// Columns of the limit table, in display order.
struct limitColumn {
    int index;
    const char *name;
    int kind;  // how presence and value are decided (below)
};

constexpr int LIM_FILE = 0;   // KB always; present above 0
constexpr int LIM_SIZE = 1;   // sizes in the limit unit; present above 0
constexpr int LIM_CORE = 2;   // as LIM_SIZE, present at 0 or more
constexpr int LIM_MEM = 3;    // as LIM_SIZE, may be hard
constexpr int LIM_COUNT = 4;  // plain numbers from the 32-bit entry

// The order of the rows is the order on the screen, not that of the limit arrays. Entries 0 and 9
// are absent because prtLimitsBlock prints them as CPULIMIT and RUNLIMIT. Heading and values are
// printed from this one table in two passes, so they stay in step.
const limitColumn limitColumns[] = {
    {1, "FILELIMIT", LIM_FILE},      {2, "DATALIMIT", LIM_SIZE},
    {3, "STACKLIMIT", LIM_SIZE},     {4, "CORELIMIT", LIM_CORE},
    {5, "MEMLIMIT", LIM_MEM},        {8, "SWAPLIMIT", LIM_SIZE},
    {10, "PROCESSLIMIT", LIM_COUNT}, {11, "THREADLIMIT", LIM_COUNT},
    {6, "OPENFILELIMIT", LIM_COUNT},
};

// Missing 64-bit limits are read as -1, that is, no limit. A core limit of 0 counts as present,
// whereas 0 in the other kinds means there is nothing to show. Plain counts are taken from the
// 32-bit entry alone.
bool columnPresent(const limitColumn &c, const std::int32_t *r32, const std::int64_t *r64) {
    const std::int32_t v32 = r32[c.index];
    const std::int64_t v64 = r64 != nullptr ? r64[c.index] : -1;
    switch (c.kind) {
        case LIM_CORE:
            return v32 >= 0 || v64 >= 0;
        case LIM_COUNT:
            return v32 > 0;
        default:
            return v32 > 0 || v64 > 0;
    }
}

void printLimitCell(const limitColumn &c, const std::int32_t *r32, const std::int64_t *r64,
                    bool hard) {
    const std::int32_t v32 = r32[c.index];
    const std::int64_t v64 = r64 != nullptr ? r64[c.index] : -1;
    if (c.kind == LIM_COUNT) {
        outPrintf(" %6d      ", v32);
        return;
    }
    const char *mark = (c.kind == LIM_MEM && hard) ? "!" : "";
    if (c.kind == LIM_FILE || !hasLimitUnit()) {
        // The same test as in columnPresent: the 32-bit entry wins when it holds a limit,
        // otherwise the 64-bit one must. With -1 and 5000000000 the cell reads " 5000000000 K ".
        const bool use32 = c.kind == LIM_CORE ? v32 >= 0 : v32 > 0;
        if (use32)
            outPrintf(" %6d K%s ", v32, mark);
        else
            outPrintf(" %6lld K%s ", static_cast<long long>(v64), mark);
        return;
    }
    float value = 0;
    int unit = limitUnit;
    if (v32 >= 0)
        normUnitIntToFloat(v32, limitUnit, &value, &unit);
    else
        normUnitInt64ToFloat(v64, limitUnit, &value, &unit);
    outPrintf(" %6g %c%s ", static_cast<double>(value), limitUnitLetter(unit), mark);
}

// Both 0 and INT_MAX stand for a task or host limit that was not given, so neither is printed.
bool limitSet(int v) {
    return v > 0 && v != INT_MAX;
}

}  // namespace

void prtLimitsBlock(const std::int32_t *rLimits, const std::int64_t *rLimits64,
                    const char *hostSpec, float cpuFactor, const int *taskLimits,
                    const int *hostLimits, int options) {
    if (rLimits == nullptr)
        return;
    if (rLimits[0] >= 0) {
        outPrintf(" %-24s", "CPULIMIT");
        outPrintf("\n");
        prtLimitInMinutes(rLimits[0], hostSpec, cpuFactor);
        outPrintf("\n");
    }
    if (rLimits[9] >= 0) {
        outPrintf(" %-24s", "RUNLIMIT");
        outPrintf("\n");
        const bool noHost = (options & (0x1 | 0x8 | 0x80)) != 0;
        // A null host text makes prtLimitInMinutes leave out " of <host>"; the minutes themselves
        // are the same either way.
        prtLimitInMinutes(rLimits[9], noHost ? nullptr : hostSpec, cpuFactor);
        outPrintf("\n");
    }
    if (taskLimits != nullptr && limitSet(taskLimits[2])) {
        outPrintf(" %-24s", "TASKLIMIT");
        outPrintf("\n");
        // When minimum and default are both 1, only the maximum is printed: 1, 1, 8 gives " 8",
        // while 2, 4, 8 gives " 2 4 8".
        if (taskLimits[0] == 1 && taskLimits[1] == 1) {
            outPrintf(" %-d", taskLimits[2]);
        } else {
            for (int i = 0; i < 3; ++i) {
                if (limitSet(taskLimits[i]))
                    outPrintf(" %-d", taskLimits[i]);
            }
        }
        outPrintf("\n");
    }
    if (hostLimits != nullptr && limitSet(hostLimits[1])) {
        outPrintf("\n");
        outPrintf(" %-24s", "HOSTLIMIT_PER_JOB");
        outPrintf("\n");
        for (int i = 0; i < 2; ++i) {
            if (limitSet(hostLimits[i]))
                outPrintf(" %-d", hostLimits[i]);
        }
        outPrintf("\n");
    }

    bool any = false;
    // A first pass looks for at least one limit to show, so that a job without any gets neither an
    // empty heading nor blank lines. Heading, cells and this pass must all use columnPresent, or
    // values would slip under the wrong names.
    for (const limitColumn &c : limitColumns) any = any || columnPresent(c, rLimits, rLimits64);
    if (!any)
        return;
    outPrintf("\n");
    for (const limitColumn &c : limitColumns) {
        if (columnPresent(c, rLimits, rLimits64))
            outPrintf(" %s", c.name);
    }
    outPrintf("\n");
    const bool hard = (options & 0x2) != 0;
    for (const limitColumn &c : limitColumns) {
        if (columnPresent(c, rLimits, rLimits64))
            printLimitCell(c, rLimits, rLimits64, hard);
    }
    outPrintf("\n");
}

namespace {

// The PAM wordings; the first row whose test holds is printed.
struct pamWording {
    int option;    // -2: any option
    int flagsAll;  // flags that must all be set (0: see exact)
    bool exact;    // flags must be exactly 0
    const char *text;
};

// The order matters, since the first match wins. Flags 0x7 stop at the 0x1 row, and 0x6 must come
// before 0x2 and 0x4, which would match it as well. The last row requires no flag and so takes
// whatever is left, such as option 1 with flags 0.
const pamWording pamWordings[] = {
    {0, 0, true, " LINUX-PAM: disable"},
    {-2, 0x1, false, " LINUX-PAM: enable"},
    {-2, 0x6, false, " LINUX-PAM: enable (limits session)"},
    {-2, 0x2, false, " LINUX-PAM: enable (limits)"},
    {-2, 0x4, false, " LINUX-PAM: enable (session)"},
    {-2, 0, false, " LINUX-PAM: enable"},
};

const char *pamText(int option, int flags) {
    for (const pamWording &w : pamWordings) {
        if (w.option != -2 && w.option != option)
            continue;
        if (w.exact ? flags == 0 : (flags & w.flagsAll) == w.flagsAll)
            return w.text;
    }
    return " LINUX-PAM: enable";
}

}  // namespace

void prtPamSetting(int pamOption, int pamFlags) {
    if (pamOption == -1 && pamFlags == 0)
        return;
    outPrintf("\n%s\n", pamText(pamOption, pamFlags));
}

void prtJobSizeList(int count, const int *sizes, int defaultSize) {
    if (count <= 0 || sizes == nullptr)
        return;
    outPrintf(" %s\n", "JOB_SIZE_LIST");
    for (int i = 0; i < count; ++i) outPrintf(" %d", sizes[i]);
    outPrintf("\n Default size is %d", defaultSize);
    outPrintf("\n");
    outPrintf("\n");
}

void prtMemLimitType(int typeBits) {
    // INT_MAX has all three type bits set, so without this test an unset value would be printed as
    // JOB TASK PROCESS.
    if (typeBits == INT_MAX)
        return;
    outPrintf("\nMEMLIMIT_TYPE: \n");
    if (typeBits & 0x1)
        outPrintf("JOB ");
    if (typeBits & 0x2)
        outPrintf("TASK ");
    if (typeBits & 0x4)
        outPrintf("PROCESS ");
    outPrintf("\n");
}
