// Client of the event search service: request texts shared with the
// command's analytics client, and the reader of the service's HTTP replies.
#pragma once

// The first request body (JSON text) of the current query; the command's
// analytics code builds and replaces it (heap text).
extern char *vtgRequestBody;

// When not 0, every received reply chunk is copied to standard error.
extern int vtgDebug;

// Set to 1 by the reply readers when the service closed the connection
// before sending anything; the caller clears it once it has acted on it.
extern int vtgConnectionLost;

// vtgRequestBody with "\n\t\t\"scroll_id\":\t\"<id>\"," inserted right after
// its second '{' (the id escaped as a JSON string).  Library-owned until the
// next call; null for no id, a body without two '{', or when memory runs
// out.
char *buildScrollReqBody(const char *scrollId);

// Reads one HTTP reply from the channel and returns its body as a malloc'd
// NUL-ended text (caller frees); *capacity receives the block's size (a
// multiple of 4096).  The status line and headers may come in any number of
// receives; a head that does not end within 64 KiB or within the head
// time-out (300 seconds) is refused like one without Content-Length.  Null
// for a status other than 200, a reply without Content-Length, no memory,
// or a connection the service closed before replying (vtgConnectionLost
// then 1, after a logged message).  A receive error before anything arrived
// gives an empty text.
char *readBlockFromVTG(int chfd, int *capacity);

// The same; when a refused reply carries "Connection: Close", or the
// service closed the connection before replying, the channel is closed and
// *chfd set to -1.
char *readBlockFromVTG_(int *chfd, int *capacity);

// Sets the head time-out of the reply readers in milliseconds (0 or less:
// back to 300 seconds), so that tests of a stalled service end quickly.
void setVtgHeadTimeout(int ms);
