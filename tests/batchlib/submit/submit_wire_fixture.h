// Test fixture of the submission exchanges: a complete wire request whose
// plain texts have chosen lengths.  Header-only.
#pragma once

#include <string>
#include <vector>

#include "batchlib/codec/submit_xdr.h"
#include "batchlib/submit/submit_send.h"

// A complete wire request whose 35 plain texts are the given ones (the
// host-sized members and the two paths without a long form cut to what their
// wire form holds).
struct WireFixture {
    std::vector<std::string> texts;
    std::string empty;
    submitReq wire{};

    explicit WireFixture(const std::vector<std::size_t> &lengths) {
        texts.reserve(40);
        for (std::size_t i = 0; i < 35; ++i) {
            std::size_t n = lengths[i % lengths.size()];
            if (kSendPlainTexts[i] == &submitReq::hostSpec ||
                kSendPlainTexts[i] == &submitReq::fromHost)
                n = n > 63 ? 63 : n;
            if (kSendPlainTexts[i] == &submitReq::jobFile ||
                kSendPlainTexts[i] == &submitReq::subHomeDir)
                n = n > 255 ? 255 : n;
            texts.emplace_back(n, static_cast<char>('a' + i % 26));
            wire.*kSendPlainTexts[i] = texts.back().data();
        }
        for (char **t :
             {&wire.resReq, &wire.requeueEValues, &wire.notifyCmd, &wire.jobDescription,
              &wire.vyqTmpls, &wire.vyqVmActions, &wire.allocHostfilePath, &wire.dataGrp})
            *t = empty.data();
        wire.network.nInstance = -1;
        wire.numProcessors = wire.maxNumProcessors = 1;
    }
};
