// Helpers of the resource-limit codec tests: length-prefixed elements written
// by hand, the reply peer header set for one scope, and size tables.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "batchlib/codec/msg_size.h"
#include "tests/batchlib/codec/codec_fixture.h"

// A length-prefixed element: its length word counts itself.
inline Bytes limitElement(const Bytes &body) {
    return Wire().i(static_cast<int>(body.size()) + 4).bytes(body);
}

// Sets the version of replyPeerHeader for one scope and restores the header.
class ReplyPeerScope {
  public:
    explicit ReplyPeerScope(int version) : saved_(replyPeerHeader) {
        replyPeerHeader.version = static_cast<std::uint8_t>(version);
    }
    ~ReplyPeerScope() { replyPeerHeader = saved_; }
    ReplyPeerScope(const ReplyPeerScope &) = delete;
    ReplyPeerScope &operator=(const ReplyPeerScope &) = delete;

  private:
    ZQVHeader saved_;
};

// A size table: rows of a record's estimate, checked to be at least its
// encoded length by encoding the record into a buffer of exactly that many
// bytes, and to equal the formula's figure where the row gives one.
class LimitSizeTable {
  public:
    template <class T>
    void add(std::string what, bool_t (*proc)(XDR *, T *, ZQVHeader *), T *rec, int size,
             int exact = -1, unsigned reserved0 = 0) {
        rows_.push_back({std::move(what), size,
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
            if (r.exact >= 0) {
                EXPECT_EQ(r.size, r.exact);
            }
            EXPECT_TRUE(r.encodesInto(static_cast<unsigned>(r.size))) << "estimate " << r.size;
        }
    }

  private:
    struct Row {
        std::string what;
        int size;
        std::function<bool(unsigned)> encodesInto;
        int exact;  // -1: only the bound is checked
    };
    std::vector<Row> rows_;
};
