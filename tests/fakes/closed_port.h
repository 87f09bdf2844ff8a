// A port on 127.0.0.1 where nothing listens, and that stays so while the
// test program runs.
#pragma once

namespace fakes {

// The port is held by a socket that is bound but never listens: a connect
// to it is refused, no other test daemon can be given it, and no connect of
// this machine picks it as its own end (which would connect the socket to
// itself).  A port merely closed again could be any of these a moment later.
// The holding sockets stay open until the program ends.
int closedPort();

}  // namespace fakes
