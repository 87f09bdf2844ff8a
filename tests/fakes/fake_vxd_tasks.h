// The test remote-execution daemon's task starts: requests 3 and 104 decoded
// with the library's own codec, and the reply a task start with option 4
// takes (the task's port in the reply header's opcode field).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/fakes/fake_vxd.h"

namespace fakes {

// A task start as the daemon received it.
struct VxdTaskStart {
    int opcode = 0;
    std::uint16_t port = 0;  // network order, as sent
    int taskId = 0;
    int umask = 0;
    int reserved = 0;
    int options = 0;
    std::string cwd;
    std::vector<std::string> argv;
    std::uint64_t limits[12][2] = {};  // {current, maximum}
};

// Decodes a recorded request 3 or 104; false when it is not one or does not
// decode.
bool decodeVxdTaskStart(const VxdSeen &req, VxdTaskStart *out);

// Every task start recorded so far, in order.
std::vector<VxdTaskStart> vxdTaskStarts(FakeVxd &vxd);

// Serves requests 3 and 104: a start with option 4 is answered with a
// header whose opcode is taskPort (host order) and whose refcode is the
// request's; other starts get no reply.
void serveVxdTaskStarts(FakeVxd &vxd, std::uint16_t taskPort);

}  // namespace fakes
