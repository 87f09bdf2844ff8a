// The test remote-execution daemon's task starts.
#include "tests/fakes/fake_vxd_tasks.h"

#include <rpc/xdr.h>

#include "baselib/rexec/vxd_xdr.h"

namespace fakes {

// Decoding works on a private copy of the body, with a header rebuilt from the recorded opcode and
// version because the library's codec needs both. The history walk and the live handler each pass
// in whatever request they have and rely on the false result to skip what is not a task start. A
// caller's output is filled only after the whole request has decoded, so a failed decode leaves it
// as it was.
bool decodeVxdTaskStart(const VxdSeen &req, VxdTaskStart *out) {
    if (req.opcode != 3 && req.opcode != 104)
        return false;
    std::string body = req.body;
    XDR xdrs;
    xdrmem_create(&xdrs, body.data(), static_cast<unsigned>(body.size()), XDR_DECODE);
    ZQVHeader hdr{};
    hdr.opcode = static_cast<std::int16_t>(req.opcode);
    hdr.version = static_cast<std::uint8_t>(req.version);
    vxdTaskReq r{};
    const bool ok = xdr_vxdTaskReq(&xdrs, &r, &hdr) != 0;
    xdr_destroy(&xdrs);
    if (!ok)
        return false;
    out->opcode = req.opcode;
    out->port = r.port;
    out->taskId = r.rtaskId;
    out->umask = r.umask;
    out->reserved = r.reserved;
    out->options = r.options;
    out->cwd = r.cwd;
    out->argv.clear();
    for (int i = 0; i < r.argc; ++i) out->argv.emplace_back(r.argv[i] != nullptr ? r.argv[i] : "");
    for (int i = 0; i < 12; ++i) {
        out->limits[i][0] = static_cast<std::uint64_t>(r.rlimits[i].rlim_cur);
        out->limits[i][1] = static_cast<std::uint64_t>(r.rlimits[i].rlim_max);
    }
    // This second pass only releases what the decode allocated inside r, so it must come after cwd
    // and argv have been copied out.
    XDR fx{};
    fx.x_op = XDR_FREE;
    xdr_vxdTaskReq(&fx, &r, &hdr);
    return true;
}

std::vector<VxdTaskStart> vxdTaskStarts(FakeVxd &vxd) {
    std::vector<VxdTaskStart> out;
    for (const VxdSeen &s : vxd.seen()) {
        VxdTaskStart t;
        if (decodeVxdTaskStart(s, &t))
            out.push_back(t);
    }
    return out;
}

void serveVxdTaskStarts(FakeVxd &vxd, std::uint16_t taskPort) {
    const VxdHandler handler = [taskPort](VxdSession &session, const VxdSeen &req) {
        VxdTaskStart t;
        // Only the bit 4 counts: options 5 gets the reply, options 3 does not.
        if (decodeVxdTaskStart(req, &t) && (t.options & 0x4) != 0)
            session.reply(static_cast<std::int16_t>(taskPort), {}, -1,
                          static_cast<int>(req.refcode));
    };
    vxd.onRequest(3, handler);
    vxd.onRequest(104, handler);
}

}  // namespace fakes
