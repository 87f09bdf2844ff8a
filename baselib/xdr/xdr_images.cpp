// XDR of the container-image lists through the descriptor engine.
#include "baselib/xdr/xdr_images.h"

#include <cstddef>

#include "baselib/runtime/log.h"

namespace {
// Describes the image records of a host and of the cluster as field tables and codes them through
// the generic engine. Both public codecs share one helper, which checks the arguments, passes the
// record and its root table to xdr_complex and logs a failure. Both root tables lead to the image
// table and from there to the version table, so a change to either of these alters both wire
// forms.
const fieldTypeInfo *const kInt = &fieldTypeTable[FTI_INT];
const fieldTypeInfo *const kString = &fieldTypeTable[FTI_STRING];
}  // namespace

// The kind of an array row is the id of its count field: hostBitMap has kind 1, so a bitMapLen of
// 3 gives three ints. Renumbering a count field means changing its array's kind too.
const STRUCTINFO dockerImageVersionInfo[] = {
    {0, "version", offsetof(dockerImageVersion, version), FIELDTYPE_ELEM, kString, nullptr},
    {1, "bitMapLen", offsetof(dockerImageVersion, bitMapLen), FIELDTYPE_ELEM, kInt, nullptr},
    {2, "hostBitMap", offsetof(dockerImageVersion, hostBitMap), 1, kInt, nullptr},
    {-1, nullptr, sizeof(dockerImageVersion), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO dockerImageInfo[] = {
    {0, "imageName", offsetof(dockerImage, imageName), FIELDTYPE_ELEM, kString, nullptr},
    {1, "versionNum", offsetof(dockerImage, versionNum), FIELDTYPE_ELEM, kInt, nullptr},
    {2, "versions", offsetof(dockerImage, versions), 1, nullptr, dockerImageVersionInfo},
    {-1, nullptr, sizeof(dockerImage), FIELDTYPE_END, nullptr, nullptr},
};

const STRUCTINFO hostDockerImgsInfo[] = {
    {0, "imageNum", offsetof(hostDockerImgs, imageNum), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "images", offsetof(hostDockerImgs, images), 0, nullptr, dockerImageInfo},
    {-1, nullptr, sizeof(hostDockerImgs), FIELDTYPE_END, nullptr, nullptr},
};

// Two independent counts: hosts has kind 0 and follows hostNum, images has kind 2 and follows
// imageNum.
const STRUCTINFO clsDockerImgsInfo[] = {
    {0, "hostNum", offsetof(clsDockerImgs, hostNum), FIELDTYPE_ELEM, kInt, nullptr},
    {1, "hosts", offsetof(clsDockerImgs, hosts), 0, kString, nullptr},
    {2, "imageNum", offsetof(clsDockerImgs, imageNum), FIELDTYPE_ELEM, kInt, nullptr},
    {3, "images", offsetof(clsDockerImgs, images), 2, nullptr, dockerImageInfo},
    {-1, nullptr, sizeof(clsDockerImgs), FIELDTYPE_END, nullptr, nullptr},
};

namespace {

// hdr must be present but is not read here, so the header version does not change the form.
bool_t imagesXdr(XDR *xdrs, void *rec, ZQVHeader *hdr, const STRUCTINFO *info, const char *fn) {
    if (xdrs == nullptr || rec == nullptr || hdr == nullptr)
        return FALSE;
    if (!xdr_complex(xdrs, rec, info)) {
        logMessage(LOG_ERR, "%s: %s(%s) failed, %m.", fn, "xdr_complex",
                   xdrs->x_op == XDR_ENCODE ? "XDR_ENCODE" : "XDR_DECODE");
        return FALSE;
    }
    return TRUE;
}

}  // namespace

bool_t xdr_hostDockerImgs(XDR *xdrs, hostDockerImgs *imgs, ZQVHeader *hdr) {
    return imagesXdr(xdrs, imgs, hdr, hostDockerImgsInfo, "xdr_hostDockerImgs");
}

bool_t xdr_clsDockerImgs(XDR *xdrs, clsDockerImgs *imgs, ZQVHeader *hdr) {
    return imagesXdr(xdrs, imgs, hdr, clsDockerImgsInfo, "xdr_clsDockerImgs");
}

// A null record gives 0, while -1 from the engine means failure, so a caller adding up sizes must
// check for it.
int xdrsize_hostDockerImgs(hostDockerImgs *imgs) {
    return imgs == nullptr ? 0 : xdrsize_complex(imgs, hostDockerImgsInfo);
}

int xdrsize_clsDockerImgs(clsDockerImgs *imgs) {
    return imgs == nullptr ? 0 : xdrsize_complex(imgs, clsDockerImgsInfo);
}
