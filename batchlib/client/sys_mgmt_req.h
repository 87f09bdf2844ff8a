// Cluster-system-management options of a job (the QHX_REQ text) and job ID
// texts with an array index.
#pragma once

#include <cstdint>

// Flag bits of sysMgmtReq::flags.
constexpr std::uint32_t SMR_CORE_ISOLATION = 0x2;  // level 1 to 6
constexpr std::uint32_t SMR_QXW_YES = 0x4;
constexpr std::uint32_t SMR_STEP_CGROUP_YES = 0x8;
constexpr std::uint32_t SMR_CORE_ISOLATION0 = 0x10;
constexpr std::uint32_t SMR_QXW_NO = 0x20;
constexpr std::uint32_t SMR_STEP_CGROUP_NO = 0x40;
constexpr std::uint32_t SMR_SMT = 0x80;

struct sysMgmtReq {
    std::uint32_t flags;
    std::int32_t cn_mem;
    char *alloc_flags;  // owned
    std::int32_t core_isolation;
    char *req;  // owned copy of the requirement text
    std::int32_t smt;
};

// Adds the options of the text to the record (not cleared first).  0, or a
// batch error number (zjqerrno is not set): 35, 776-780, 782, 813.  What was
// stored before an error stays.  The caller frees alloc_flags and req.
int parseSysMgmtReq(const char *text, sysMgmtReq *rec);
// The job ID of "N" or "N[I]", or -1.
std::int64_t strToJobId(const char *text);
