// The console calls of the platform layer: a console control handler and
// taking a new console.  Ctrl+C and Ctrl+Break arrive as SIGINT and SIGQUIT.
#pragma once

#include "winlib/win_handles.h"

namespace win {

constexpr DWORD CTRL_C_EVENT = 0;
constexpr DWORD CTRL_BREAK_EVENT = 1;

using PHANDLER_ROUTINE = BOOL (*)(DWORD ctrlType);

// Adding a handler asks it about both events: one it answers TRUE is ignored
// from then on (its signal is set to be ignored), the other keeps its
// action.  Removing a handler (add FALSE) or a null handler restores the
// default actions.  TRUE, or FALSE when a signal action cannot be set.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add);
// Takes a new console for the process; there is nothing to take on this
// platform, so it succeeds and does nothing.
BOOL AllocConsole();

}  // namespace win
