// The selective query of vqshow: only the fields the output needs, for the built-in lists and the
// custom columns.
#pragma once

namespace qpath {

// The selective path: only the fields the output needs; returns the exit
// status of the closing stretch or ends the process.
int selectivePath();

}  // namespace qpath
