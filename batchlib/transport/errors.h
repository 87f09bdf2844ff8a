// Texts of the batch error numbers, the calls that print them, and the
// notices printed while the library waits for the master batch daemon.
#pragma once

#include "batchlib/records/zjq_errno.h"

// The text of the current zjqerrno.  Library-owned: a table text, or a
// static buffer of 512 bytes (numbers 53 and 54, unknown numbers) that the
// next call overwrites.  Never null.
const char *zjq_errmsg();

// The table text of a number, or "Unknown batch system error number %d"
// for a number outside 0..871.  Static 512-byte buffer, overwritten by the
// next call; never null.
const char *zjq_errnoText(int code);

// Writes "<prefix>: " (when prefix is given), the current text and a
// newline to standard error.
void zjq_printerr(const char *prefix);
// As zjq_printerr, without the newline.
void zjq_printerrNoNewline(const char *prefix);
// Writes "<prefix>: " (when given), then the text and a newline (when the
// text is given) to standard error.  The third argument is not used.
void zjq_printText(const char *prefix, const char *text, int unused);

// A new text "<prefix>: <current text>" (no prefix part for a null prefix)
// that the caller frees; null with qwzerrno 23 when memory runs out.
char *zjq_errmsgDup(const char *prefix);

// The waiting notices on standard error: the configured text of the batch
// parameter with a newline, nothing when it is set to the empty text, the
// built-in text when it is unset.
void noticeDown();         // ZJQ_QHB_DOWN_MSG
void noticeBusy();         // ZJQ_QHB_BUSY_MSG
void noticeConnectFail();  // ZJQ_QHB_CONNECT_FAIL_MSG
// ZJQ_QHB_QUERY_RETRY_MSG; the built-in text has no newline, as the retry
// line follows on the same line.
void noticeQueryMax();
