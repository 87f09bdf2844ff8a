// Handlers of the test remote-execution daemon for the client's requests.
#include "tests/fakes/fake_vxd_requests.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "baselib/rexec/vxd_xdr.h"

namespace fakes {

namespace {

// The listening port a task start request carries (network order), or 0.
std::uint16_t fakeVxdTaskPort(const VxdSeen &req) {
    std::string body = req.body;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<u_int>(body.size()), XDR_DECODE);
    ZQVHeader hdr{};
    hdr.version = static_cast<std::uint8_t>(req.version);
    vxdTaskReq task{};
    const bool ok = xdr_vxdTaskReq(&xdrs, &task, &hdr);
    xdr_destroy(&xdrs);
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_vxdTaskReq(&fx, &task, &hdr);
    return ok ? task.port : 0;
}

void fakeVxdConnectBack(VxdSession &, const VxdSeen &req) {
    const std::uint16_t port = fakeVxdTaskPort(req);
    if (port == 0)
        return;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
    ::close(fd);
}

}  // namespace

void vxdConnectBackOnTaskStart(FakeVxd &vxd) {
    vxd.onRequest(3, fakeVxdConnectBack);
    vxd.onRequest(104, fakeVxdConnectBack);
}

}  // namespace fakes
