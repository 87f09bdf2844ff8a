// GPU requirement strings such as "num=2/task:mode=exclusive_process:
// mps=yes,shared:gmodel=ModelX-16G" read into a fixed record and written
// back in normalised form, and the names of the GPU modes.
#pragma once

#include <cstdint>

constexpr int GPU_REQ_TEXT_LEN = 60;  // 59 characters and the terminator

// numUnit values.
constexpr std::int32_t GPU_NUM_PER_TASK = 0x20000;
constexpr std::int32_t GPU_NUM_PER_HOST = 0x30000;

// mps bits.
constexpr std::int32_t GPU_MPS_YES = 0x1;
constexpr std::int32_t GPU_MPS_PER_SOCKET = 0x2;
constexpr std::int32_t GPU_MPS_PER_GPU = 0x4;
constexpr std::int32_t GPU_MPS_SHARED = 0x8;
constexpr std::int32_t GPU_MPS_NOCVD = 0x10;

struct gpuReq {
    std::int32_t num;          // -1 not given
    std::int32_t mode;         // 0 shared, 3 exclusive_process, 4 not given
    std::int32_t mps;          // bits above, 0 "no", -1 not given
    std::int32_t j_exclusive;  // 1, 0, -1
    char gmodel[GPU_REQ_TEXT_LEN];
    char gmem[GPU_REQ_TEXT_LEN];
    char gtile[GPU_REQ_TEXT_LEN];
    std::int32_t spare;
    std::int32_t aff;
    std::int32_t block;
    std::int32_t gpack;
    std::int32_t numUnit;
    std::int32_t nvlink;   // 1 given, -1 not
    std::int32_t gvendor;  // 2 nvidia, 1 amd, -1 not given
    std::int32_t migGI;
    std::int32_t migCI;
};

// Sets every member to its not-given value.
void initGpuReq(gpuReq *req);
// Fills the record from the text.  0, or a batch error number (zjqerrno is
// not set); the record may be partly filled after an error.
int parseGpuReq(const char *text, gpuReq *req);
// A new normalised text of at most 511 characters (caller frees); null for
// null, for a record that writes nothing, or without memory (zjqerrno 55).
char *gpuReqToStr(const gpuReq *req);
// "shared" for 0, "exclusive_process" for 3, else null.
const char *gpuModeName(int mode);
