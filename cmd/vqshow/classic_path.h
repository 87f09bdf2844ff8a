// The classic query of vqshow: whole job records for the long display, the lists, the key:value
// record and the group headers.
#pragma once

namespace qpath {

struct ClassicRequest;

// The classic path: whole job records; returns the exit status of the
// closing stretch or ends the process.
int classicPath(ClassicRequest &classic);

}  // namespace qpath
