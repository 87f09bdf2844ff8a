// Value formatters of the custom columns that combine several job members:
// per-host resource usage (text, or a JSON array in -json mode, in the unit
// of its column), the GPU columns and the analytics energy and storage-I/O
// figures.  Each takes a jobInfoRec and its column, writes its cell into buf
// (always terminated, never more than size bytes) and returns the text
// length, or the size it needs when the text does not fit (columns that cut
// their text return 0).  In -json mode fmtHrusage leaves its per-host array
// in printerState().flexRows.hrusageArray instead.
#pragma once

#include <string>

struct flexOutputColumn;
struct json_object;

int fmtHrusage(const void *job, const flexOutputColumn *column, char *buf, int size);
int fmtJExclusive(const void *job, const flexOutputColumn *column, char *buf, int size);
int fmtGpuMode(const void *job, const flexOutputColumn *column, char *buf, int size);
int fmtGpuNum(const void *job, const flexOutputColumn *column, char *buf, int size);
int fmtGpuAlloc(const void *job, const flexOutputColumn *column, char *buf, int size);
int fmtEnergy(const void *job, const flexOutputColumn *column, char *buf, int size);
int fmtHvfsio(const void *job, const flexOutputColumn *column, char *buf, int size);

// Appends to array one {"GPU_ID", "GPU_USAGE"} object per GPU that a
// HOST_GPU_USAGE text describes.
void parseGpuUsage(json_object *array, const char *usage);

// Removes the entry of host ("host:gpus=ids;") from the GPU report text and,
// for takeHostGpuReq, appends one {"GPU_ID", "GPU_USAGE": {}} object per id
// of that entry to array and sets *found to 1 (left alone without a match).
void takeHostGpuReq(const char *host, json_object *array, std::string &detail, int *found);
void dropHostGpuReq(const char *host, std::string &detail);
