// Request 19 of the load-daemon protocol.
#include "baselib/cluster/hxd_conf_req.h"

#include <cstdlib>
#include <cstring>

#include "baselib/cluster/record_xdr.h"
#include "baselib/xdr/xdr_blocks.h"

// File name (at most 256 bytes), content length, the content when the length
// is above 0, and from protocol version 18 a count of further texts with the
// texts.  An older peer's record reads as count -1 and no list.
bool_t xdr_confEnvFetch(XDR *xdrs, void *record, ZQVHeader *header) {
    auto *rec = static_cast<confEnvFetch *>(record);
    if (rec == nullptr)
        return FALSE;
    if (xdrs->x_op == XDR_FREE) {
        freeConfEnvFetch(rec);
        return TRUE;
    }
    const bool decoding = xdrs->x_op == XDR_DECODE;
    if (decoding) {
        rec->content = nullptr;
        rec->numTexts = -1;
        rec->texts = nullptr;
    }
    if (!xdrFixedStr_(xdrs, rec->fileName, sizeof rec->fileName))
        return FALSE;
    int length = 0;
    if (!decoding && rec->content != nullptr)
        length = static_cast<int>(std::strlen(rec->content));
    if (!xdr_int(xdrs, &length))
        return FALSE;
    if (length > 0 && !xdr_dynString(xdrs, &rec->content))
        goto fail;
    if (header != nullptr && header->version < 18)
        return TRUE;
    {
        int count = decoding ? 0 : (rec->numTexts > 0 && rec->texts != nullptr ? rec->numTexts : 0);
        if (!xdr_int(xdrs, &count))
            goto fail;
        if (decoding) {
            if (!xdrCountOk_(xdrs, count, 4))
                goto fail;
            rec->texts = static_cast<char **>(std::calloc(count > 0 ? count : 1, sizeof(char *)));
            if (rec->texts == nullptr)
                goto fail;
            rec->numTexts = count;
        }
        for (int i = 0; i < count; ++i)
            if (!xdr_dynString(xdrs, &rec->texts[i]))
                goto fail;
    }
    return TRUE;
fail:
    if (decoding)
        freeConfEnvFetch(rec);
    return FALSE;
}

void freeConfEnvFetch(confEnvFetch *rec) {
    if (rec == nullptr)
        return;
    std::free(rec->content);
    rec->content = nullptr;
    if (rec->texts != nullptr) {
        for (int i = 0; i < rec->numTexts; ++i) std::free(rec->texts[i]);
        std::free(rec->texts);
    }
    rec->texts = nullptr;
    rec->numTexts = 0;
}
