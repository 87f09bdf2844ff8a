#include "baselib/rexec/hxd_requirement_check.h"

#include "baselib/cluster/hxd_call.h"
#include "baselib/cluster/hxd_request.h"
#include "baselib/conf/params.h"
#include "baselib/xdr/xdr_long_string.h"

namespace {

bool_t hxdRequirementBody(XDR *xdrs, void *rec, ZQVHeader *hdr) {
    return xdr_longStr512(xdrs, static_cast<char **>(rec), hdr);
}

}  // namespace

int hxdCheckRequirement(const char *resReq) {
    if (initenv_(nullptr, nullptr) < 0)
        return -1;
    char empty[] = "";
    char *text = resReq != nullptr ? const_cast<char *>(resReq) : empty;
    return callHxd_(HXD_HOST_CHECK, &text, hxdRequirementBody, nullptr, nullptr, nullptr, 0,
                    nullptr) < 0
               ? -1
               : 0;
}
