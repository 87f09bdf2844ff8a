// Test tool: handlers of the test remote-execution daemon for the client's
// requests.
#pragma once

#include "tests/fakes/fake_vxd.h"

namespace fakes {

// Answers a task start (requests 3 and 104) by connecting back to the port
// that the request carries, on 127.0.0.1, as the daemon does for a task
// whose caller listens for it.  The connection is closed again at once.
void vxdConnectBackOnTaskStart(FakeVxd &vxd);

}  // namespace fakes
