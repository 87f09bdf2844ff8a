// GPU vendor names and codes, and the check that a vendor fits a GPU
// requirement.
#include "batchlib/gpu/gpu_vendor.h"

#include <strings.h>

#include "batchlib/gpu/gpu_req.h"

namespace {

constexpr int ERR_VENDOR_CONFLICT = 868;  // AMD conflicts with mps, exclusive_process or mig

struct VendorRow {
    int code;
    const char *name;
};

// Looked up in this order.
static const VendorRow vendorTable[] = {
    {GPU_VENDOR_NVIDIA, "nvidia"},
    {GPU_VENDOR_AMD, "amd"},
};

const VendorRow *findVendor(const char *name, int code) {
    for (const VendorRow &row : vendorTable) {
        if (name != nullptr ? strcasecmp(row.name, name) == 0 : row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

int getGpuVendorCode(const char *name) {
    if (name == nullptr) {
        return -1;
    }
    const VendorRow *row = findVendor(name, 0);
    return row != nullptr ? row->code : -1;
}

const char *getGpuVendorName(int code) {
    const VendorRow *row = findVendor(nullptr, code);
    return row != nullptr ? row->name : nullptr;
}

int checkGpuVendor(gpuReq *req, const char *vendor) {
    if (req == nullptr) {
        return 0;
    }
    // MPS, exclusive-process mode and MIG exist only on NVIDIA GPUs.
    if (req->mps > 0 || req->mode == 1 || req->mode == 3 || req->migGI > 0) {
        if (req->gvendor == GPU_VENDOR_AMD) {
            return ERR_VENDOR_CONFLICT;
        }
        req->gvendor = GPU_VENDOR_NVIDIA;
    }
    if (vendor == nullptr) {
        return 0;
    }
    int code = getGpuVendorCode(vendor);
    if (req->gvendor <= 0) {
        req->gvendor = code;
    } else if (code != req->gvendor) {
        return ERR_VENDOR_CONFLICT;
    }
    return 0;
}
