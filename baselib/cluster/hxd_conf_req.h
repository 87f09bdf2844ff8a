// Request 19 of the load-daemon protocol: the configuration text of the
// master's zqv.conf or zan.conf.
#pragma once

#include <cstdint>

#include "baselib/xdr/header.h"

// The request code.
constexpr int HXD_GET_CONF_ENV = 19;

// One record for both directions of request 19.
struct confEnvFetch {
    char fileName[257];     // "zqv.conf" or "zan.conf", set by the caller
    char *content;          // the file's text (owned after decoding); null when absent
    std::int32_t numTexts;  // further texts; -1 below protocol version 18
    char **texts;           // numTexts owned texts (owned after decoding)
};

// Encodes, decodes or frees a confEnvFetch (passed as void * for the call
// layer) as the stream's operation says.
bool_t xdr_confEnvFetch(XDR *xdrs, void *record, ZQVHeader *header);

// Frees the texts of a decoded record and clears them.
void freeConfEnvFetch(confEnvFetch *rec);
