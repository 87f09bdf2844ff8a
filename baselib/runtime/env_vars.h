// The environment setter that keeps the strings it hands to the process
// environment.
#pragma once

// Sets name=value (a null value as empty) in the process environment and
// keeps the string in a table of 1024 slots, one per name, so that a later
// value frees the earlier string.  0; the environment call's error; -1 when
// memory runs out.  An empty or null name does nothing.
int putEnvVar(const char *name, const char *value);

// putEnvVar for a "name=value" text: the environment call's result, -1 when
// memory runs out or the text holds no '='.
int putEnvString(const char *text);
