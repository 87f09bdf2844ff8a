// The external scheduler option string of job submission (the -extsched or
// -ext option, on the command line or in a job script): NAME[options]
// sections for the cluster integrations CPUSET, RMS, PSET, SLURM, X1 and
// CRAYLINUX, separated by ';'.  These checks run in the submitting client
// to tell the user early about a malformed string; they are input checks,
// not a control, since the switch that turns them on is read from the
// zqv.conf the user's environment names.
//
// Not reentrant: the message buffers are process-wide and one check runs
// at a time.
#pragma once

#include <cstddef>

// The longest option string that is checked.
constexpr std::size_t EXTSCHED_OPTION_MAX = 1048576;

// Checks an option string: the switch ZQV_ENABLE_EXTSCHEDULER (read afresh
// from zqv.conf of ZQV_ENVDIR), the brackets, then the integrations in the
// order CPUSET, RMS, PSET, SLURM, X1, CRAYLINUX.  1 when every check passes,
// 0 otherwise with the message of the first failure in getExtSyntaxErrMsg.
// Enclosing double quotes are removed from the string in place.  A null
// string is checked as an empty one.
int extSyntaxChk(char *options);

// The message of the last failed check (at most 511 characters), emptied at
// the start of each check.  Callers print it followed by a newline.
const char *getExtSyntaxErrMsg();

// 1 when the opening and closing characters pair up in text (a null or
// empty text also), else 0 with the message in getExtSyntaxErrMsg.
int chkBrackets(const char *text, char open, char close);

// Removes enclosing double quotes in place: when only blanks stand before
// the first quote, the text after it replaces the whole text, cut at the
// last quote when that is another one followed only by blanks.
void removeQuotes(char *text);

// Merges the option of the command line (*optText, set when it was given
// there) with the -extsched/-ext options among the job script's arguments
// argv[1] to argv[*argc - 2].  When *optText is set, a script option only
// gets a notice on standard error and the vector is left as it is.
// Otherwise the one script option is checked, its arguments are removed
// from the vector (which stays null-terminated) and *optText points at its
// value inside the vector's strings.  0, or -1 after a message on standard
// error (the option given twice, without a value, or failing the check).
int extOptHandle(int *argc, char **argv, char **optText, void *unused);

// The text of one integration's section, NAME[text], in a static buffer of
// 512 bytes that the next call overwrites (cut at 511 characters), or null:
// no such section where a section may start, brackets that do not balance.
const char *getExtSchedOptions(const char *options, const char *name);
