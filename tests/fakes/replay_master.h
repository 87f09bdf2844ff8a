// A test master that answers each distinct request once through the
// streaming master of fake_jobs.h, keeps the reply bytes (in memory, or in a
// file for replies of a million jobs) and serves every later copy of the
// request by sending those bytes as fast as the client reads them.  A
// listing measured against it measures the client, not the making and
// encoding of the records.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/fakes/fake_jobs.h"

namespace fakes {

class ReplayMaster {
  public:
    // Serves the replies the streaming master makes from count jobs of make
    // with opts.  With spillDir set the reply bytes are kept in private
    // files there, else in memory.  Stops after lifetimeMs.
    ReplayMaster(std::int64_t count, std::function<SampleJob(std::int64_t)> make,
                 StreamOptions opts = {}, std::string spillDir = {}, int lifetimeMs = 120000);
    ~ReplayMaster();
    ReplayMaster(const ReplayMaster &) = delete;
    ReplayMaster &operator=(const ReplayMaster &) = delete;

    int port() const;
    bool ok() const;
    // Replies to queries (not handshakes) sent whole so far.
    std::int64_t replies() const;
    // Bytes of every reply so far, handshakes included.
    std::int64_t bytesSent() const;
    // Replies to queries made by the streaming master: one per distinct
    // query.
    int recordings() const;
    // The last query received (header and body as they came), so that a
    // plain reader can ask for the same reply; and that reply's size.
    std::string lastRequest() const;
    std::int64_t lastReplyBytes() const;

  private:
    struct Impl;
    Impl *impl_;
};

}  // namespace fakes
