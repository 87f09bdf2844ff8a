// Two decode streams over the same bytes: a memory stream, which the
// decoders read straight from its buffer, and its twin, which has a copy of
// the memory stream's operation table and so is read through the stream
// operations.  A routine must give the same result on both.
#pragma once

#include <rpc/xdr.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class MemTwin {
  public:
    // The first n bytes of bytes, each copy in a heap block of exactly n
    // bytes, so that a read past them is caught by the address sanitizer.
    MemTwin(const std::vector<unsigned char> &bytes, std::size_t n)
        : a_(static_cast<char *>(std::malloc(n + (n == 0)))),
          b_(static_cast<char *>(std::malloc(n + (n == 0)))) {
        if (n > 0) {
            std::memcpy(a_, bytes.data(), n);
            std::memcpy(b_, bytes.data(), n);
        }
        xdrmem_create(&fast, a_, static_cast<u_int>(n), XDR_DECODE);
        xdrmem_create(&slow, b_, static_cast<u_int>(n), XDR_DECODE);
        ops_ = *slow.x_ops;
        slow.x_ops = &ops_;
    }
    ~MemTwin() {
        std::free(a_);
        std::free(b_);
    }
    MemTwin(const MemTwin &) = delete;
    MemTwin &operator=(const MemTwin &) = delete;

    // Where each stream stands, read through the operations.
    u_int fastPos() { return fast.x_ops->x_getpostn(&fast); }
    u_int slowPos() { return slow.x_ops->x_getpostn(&slow); }

    XDR fast{};
    XDR slow{};

  private:
    char *a_;
    char *b_;
    std::remove_const_t<std::remove_pointer_t<decltype(XDR::x_ops)>> ops_{};
};
