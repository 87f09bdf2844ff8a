// Request 19 of the load-daemon protocol.
#include "baselib/cluster/hxd_conf_req.h"

#include <cstdlib>

// Completed later with the load-daemon codecs: nothing is encoded yet, so a
// request 19 fails before it is sent.
bool_t xdr_confEnvFetch(XDR *xdrs, void *record, ZQVHeader *header) {
    (void)xdrs;
    (void)record;
    (void)header;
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
