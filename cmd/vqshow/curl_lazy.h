// The command loads libcurl only when it first makes an HTTP request: a
// listing never does, and loading the library with its own dependencies
// (TLS, compression, name resolution) costs more at start-up than a short
// listing takes.  curl_lazy.cpp defines the libcurl calls the command uses;
// each one loads the library on first use and forwards to it.
#pragma once

// Whether libcurl could be loaded (loads it when not yet tried).  When it
// cannot, every call fails the way libcurl fails without memory: null
// handles, CURLE_OUT_OF_MEMORY or CURLE_FAILED_INIT.
bool curlLoaded();
