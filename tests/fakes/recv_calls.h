// Counts the socket receives (recv) that the calling thread makes while a
// RecvCalls lives, so that a test can tell a reader that stops at the end of
// a stream from one that receives again and again.  Other threads (the test
// daemons) are not counted.
#pragma once

namespace fakes {

class RecvCalls {
  public:
    RecvCalls();
    ~RecvCalls();
    RecvCalls(const RecvCalls &) = delete;
    RecvCalls &operator=(const RecvCalls &) = delete;

    int calls() const { return calls_; }  // receives made
    int ends() const { return ends_; }    // of them, receives that returned 0 (end of stream)

  private:
    friend struct RecvCallsHook;
    int calls_ = 0;
    int ends_ = 0;
    RecvCalls *outer_;
};

}  // namespace fakes
