// Settings the runtime reads by name: base parameter values, the grid-
// orchestration switch and the temporary directory.
//
// The parameter table and its loader belong to the configuration folder,
// above this one; it registers its readers when the program starts.  Without
// them the process environment answers, as the table itself does before any
// configuration has been loaded.
#pragma once

// The value of a base parameter (owned by the table; valid until the row is
// set again), or null when it is not set.
const char *baseParamValue(const char *name);

// Registers the table's reader; null restores the environment.  Returns the
// previous reader.
using BaseParamReader = const char *(*)(const char *name);
BaseParamReader setBaseParamReader(BaseParamReader reader);

// 1 when the grid-orchestration settings are in force (isZanEnabled of the
// configuration); without a registered reader, unless ZQV_ENABLE_ZAN in the
// environment is n (any case).
int zanSwitchOn();
using ZanSwitchReader = int (*)();
ZanSwitchReader setZanSwitchReader(ZanSwitchReader reader);

// The temporary directory, cached at first use; never null.  ZQV_TMPDIR when
// it names a directory, else TMPDIR, else /tmp.
const char *getTempDir();
