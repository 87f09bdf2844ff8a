// Settings of the base library that the platform layer reads.
//
// The parameter table and the log classes belong to the base library, above
// this layer.  The base library registers readers for them when it starts;
// until then every parameter reads as unset and every log class as off.
#pragma once

#include <cstdint>

// Returns the value of a named configuration parameter (ZQV_LOG_MASK_WIN,
// ZQV_CLUSTER_ID ...), or null when it is unset.  The text must stay valid
// until the parameter table changes.
using NtParamReader = const char *(*)(const char *name);
// Registers the reader; null restores "all unset".  Returns the previous one.
NtParamReader ntSetParamReader(NtParamReader reader);
// The value of the parameter through the registered reader; null when unset
// or when no reader is registered.
const char *ntGetParam(const char *name);

// The cluster name as the ZQV_CLUSTER_ID / ZAN_CLUSTER_ID pair settles it:
// the ZAN value wins unless the grid-orchestration switch ZQV_ENABLE_ZAN is n;
// an empty value counts as unset.  Null when neither is set.
const char *ntClusterName();

// Returns the base library's first log-class word.
using NtLogClassReader = std::uint32_t (*)();
NtLogClassReader ntSetLogClassReader(NtLogClassReader reader);
// True when any of the given class bits is on.
bool ntLogClassOn(std::uint32_t classBits);

// The log-class bits the platform layer tests (the base library's values).
constexpr std::uint32_t NT_LC_EXEC = 0x2;
constexpr std::uint32_t NT_LC_TRACE = 0x4;
constexpr std::uint32_t NT_LC_AUTH = 0x200;
constexpr std::uint32_t NT_LC_MEMORY = 0x4000;
