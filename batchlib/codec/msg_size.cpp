// Message size estimates that stand apart from the codecs, and the peer
// version encoders aim at.
#include "batchlib/codec/msg_size.h"

#include <cstring>

#include "baselib/xdr/auth_xdr.h"
#include "batchlib/codec/codec_conventions.h"
#include "batchlib/codec/job_subrecords_xdr.h"
#include "batchlib/records/id_lists.h"

int xdrEncodePeerVersion = -1;

ZQVHeader replyPeerHeader{};

void setXdrEncodePeerVersion(int version) {
    xdrEncodePeerVersion = version;
}

int setPeerProtocolVersion(std::int32_t version) {
    xdrEncodePeerVersion = version;
    return xdrEncodePeerVersion;
}

int xdrsize_idValueList(const idValueList *list) {
    if (list == nullptr)
        return 0;
    int sum = 0;
    for (int i = 0; i < list->count; i++)
        sum += 4 + codecStrCost_(list->values != nullptr ? list->values[i] : nullptr);
    return (sum & ~3) + 4;
}

int xdrsize_jobId(const void *rec) {
    (void)rec;
    return 8;
}

int xdrsize_jRusageItem(const jRusageItem *item) {
    if (item == nullptr)
        return 0;
    return codecStrCost_(item->hostName) + 96 + (xdrsize_PKVPs(&item->params) & ~3) + 8;
}

namespace {

const char *firstString(const void *rec) {
    const char *text = nullptr;
    if (rec != nullptr)
        std::memcpy(&text, rec, sizeof text);
    return text;
}

}  // namespace

int xdrsize_namedRecA(const void *rec) {
    return codecStrCost_(firstString(rec)) + 12;
}

int xdrsize_namedRecB(const void *rec) {
    return codecStrCost_(firstString(rec)) + 20;
}
