// Registration of the daemons' event sources in the registry.
#pragma once

#include "winlib/registry.h"

// The key below which the event sources are registered.
constexpr const char *EVENT_SOURCE_BASE_KEY =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";

// Registers (create non-zero) or removes the event sources of the daemon
// table below root: one key per daemon, "ZQV <cluster> <source>" with a
// cluster name (null or empty: none), else "ZQV <source>", holding
// EventMessageFile (the message file, expandable text) and TypesSupported (7).
// 1 on completion, 0 when a registration failed (logged); failed removals are
// logged and the walk goes on.
int setupEventSource(win::HKEY root, const char *clusterName, int create, const char *messageFile);
