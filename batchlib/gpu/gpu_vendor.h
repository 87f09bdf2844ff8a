// GPU vendor names and codes, and the check that a vendor fits a GPU
// requirement.
#pragma once

struct gpuReq;

constexpr int GPU_VENDOR_AMD = 1;
constexpr int GPU_VENDOR_NVIDIA = 2;

// The code of the name (any case), or -1 for an unknown or null name.
int getGpuVendorCode(const char *name);
// The static name of the code, or null.
const char *getGpuVendorName(int code);
// 0, or 868 when the vendor conflicts with the requirement's mps, mode or
// mig options.  May set req->gvendor.  Null req gives 0.
int checkGpuVendor(gpuReq *req, const char *vendor);
