// Client of the event search service: request texts shared with the
// command's analytics client, the reader of the service's HTTP replies, the
// paged query and its line reader.
//
// All of it is process-wide state used from one thread.
#pragma once

// The connection to the service: -1 none, -2 queries go through the
// command's HTTPS client (never a channel number), else a channel.  The
// command's start-up opens it.
extern int vtgChannel;

// The text put in front of every request: the request line and the headers,
// each ended by "\r\n", without Content-Length.  Whoever opens the event
// search sets it (heap text or a constant; the library never frees it).
extern const char *vtgRequestHead;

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

// The largest Content-Length a reply may announce; a larger one is refused
// before anything is allocated for it.
constexpr long VTG_MAX_REPLY_LENGTH = 64L * 1024 * 1024;

// Sends one request on the channel: vtgRequestHead, "Content-Length: %d\r\n\r\n"
// and the body (vtgRequestBody, or with a scroll id buildScrollReqBody of
// it), then reads the reply with readBlockFromVTG.  Null when there is no
// head or body, the body cannot be paged, the send fails, or the reply is
// refused; no memory sets zjqerrno 55 and qwzerrno 23, a connection the
// service closed before replying zjqerrno 47 (after the reader's message).
char *getBlockFromVTG(int chfd, int *capacity, const char *scrollId);

// The next event line of the current query (a buffer of the line reader's
// own, valid until the next call), or null: the results are exhausted (a
// "record_number=0" line), the next page cannot be fetched, or memory ran
// out (qwzerrno 23).  The paging lines ("scroll_id=..." and short
// "record_number" lines) are consumed here; the last scroll id goes with
// every further request.
char *getNextLineFromVTG(int chfd);
// The same under its other name.
char *getLineFromVTG(int chfd);

// The scroll id the service sent last, or null.
const char *vtgScrollId();
// Begins a new query: drops the current block and the scroll id.
void resetVtgQuery();

// Sets the head time-out of the reply readers in milliseconds (0 or less:
// back to 300 seconds), so that tests of a stalled service end quickly.
void setVtgHeadTimeout(int ms);
