// Request 19 of the load-daemon protocol and the client call that carries it.
#include "baselib/cluster/hxd_conf_req.h"

#include <cstdlib>

#include "winlib/qwz_errno.h"

// Completed later with the load-daemon codecs: nothing is encoded yet.
int xdr_confEnvFetch(void *xdrs, void *record, ZQVHeader *header) {
    (void)xdrs;
    (void)record;
    (void)header;
    return 0;
}

// Completed later with the load-daemon client: no daemon is reached yet, so
// every call fails as an unreachable daemon does.
int callHxd_(int request, void *requestRec, hxdXdrProc requestProc, void *replyRec,
             hxdXdrProc replyProc, const char *host, int options, ZQVHeader *replyHeader) {
    (void)request;
    (void)requestRec;
    (void)requestProc;
    (void)replyRec;
    (void)replyProc;
    (void)host;
    (void)options;
    (void)replyHeader;
    qwzerrno = QWZE_HXD_DOWN;
    return -1;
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
