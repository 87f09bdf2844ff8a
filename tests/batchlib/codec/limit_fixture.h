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
