// Directory-service lookups: the operating-system groups that the batch
// configuration readers resolve user groups with.
#pragma once

#include <grp.h>

#include <string>
#include <vector>

// Where groups come from: fills *gid and *members (member names) for a
// group name that exists and returns true.  The default reads the Linux
// group database (getgrnam_r).
using GroupLookupSource = bool (*)(const char *name, unsigned *gid,
                                   std::vector<std::string> *members);
// Replaces the source (null restores the Linux database); returns the
// previous one.  The source must outlive its use.
GroupLookupSource setGroupLookupSource(GroupLookupSource source);

namespace nt {

// The group of that name: one static record (name, ID and a null-ended list
// of member names), overwritten and freed by the next call; null for a name
// that is no group.
// Completed later: the directory service is not asked; the group source is.
struct group *getgrnam(const char *name);

}  // namespace nt

// nt::getgrnam tried a second time when the first fails.
struct group *getgrnamRetry(const char *name);
