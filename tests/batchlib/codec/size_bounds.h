// A table of size estimates checked against the encoder: each record
// encodes into a buffer of exactly its estimate, and the estimate equals a
// figure where the rule gives one.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/batchlib/codec/codec_fixture.h"

class SizeBounds {
  public:
    // rec is encoded with proc under a header of the version; exact -1
    // checks the bound alone.
    template <class T, class SizeFn>
    void add(std::string what, bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, SizeFn sizeFn,
             int version, int exact = -1) {
        rows_.push_back({std::move(what), [=] { return sizeFn(rec); },
                         [=](unsigned n) {
                             ZQVHeader h = hdrOf(version);
                             bool ok = false;
                             encodeWith([&](XDR *x) { return proc(x, rec, &h); }, &ok, n);
                             return ok;
                         },
                         exact});
    }

    // The same for an estimate already taken, under a version-34 header
    // with the reserved0 flags the encoder reads.
    template <class T>
    void addFixed(std::string what, bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, int size,
                  int exact = -1, unsigned reserved0 = 0) {
        rows_.push_back({std::move(what), [size] { return size; },
                         [=](unsigned n) {
                             ZQVHeader h = hdrOf(34);
                             h.reserved0 = static_cast<std::uint16_t>(reserved0);
                             bool ok = false;
                             encodeWith([&](XDR *x) { return proc(x, rec, &h); }, &ok, n);
                             return ok;
                         },
                         exact});
    }

    void check() const {
        for (const Row &r : rows_) {
            SCOPED_TRACE(r.what);
            const int size = r.size();
            if (r.exact >= 0) {
                EXPECT_EQ(size, r.exact);
            }
            EXPECT_TRUE(r.encodes(static_cast<unsigned>(size))) << "estimate " << size;
        }
    }

  private:
    struct Row {
        std::string what;
        std::function<int()> size;
        std::function<bool(unsigned)> encodes;
        int exact;
    };
    std::vector<Row> rows_;
};
