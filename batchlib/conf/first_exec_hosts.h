// First execution host words of a queue's HOSTS list.
//
// A HOSTS word that ends with '!' names the queue's first execution host.
// The host-list parser hands each word without a '+' preference here; a
// word that cannot be a first execution host is refused with a message.
#pragma once

// Checks one HOSTS word (a malloc'd text).  0 when the word stays in the
// list: *firstExec becomes 1 when it is a valid first execution host (a
// remote host, a configured server host, or a host group none of whose
// members is all or allremote; the '!' is then cut off), and is left alone
// for a word without '!'.  1 when the word is refused: the reason is logged
// at LOG_ERR as "<fname>: File <fileName><fileSuffix> at line <lineNum> :
// ...", zjqerrno is 98, and the word has been freed; the caller drops it.
int checkFirstExecHost(char *word, int *firstExec, const char *fname, int lineNum,
                       const char *fileName, const char *fileSuffix);

// 1 when the word ends with '!', which is then removed in place; 0
// otherwise.  For a marked word, *valid becomes 0 when the rest names a
// remote host (it holds '@') or a configured server host, and is left alone
// otherwise.
int stripFirstExecMark(char *word, int *valid);
