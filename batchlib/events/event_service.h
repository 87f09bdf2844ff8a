// Client of the event search service: request texts shared with the
// command's analytics client.
#pragma once

// The first request body (JSON text) of the current query; the command's
// analytics code builds and replaces it (heap text).
extern char *vtgRequestBody;

// vtgRequestBody with "\n\t\t\"scroll_id\":\t\"<id>\"," inserted right after
// its second '{'.  Library-owned until the next call; null for no id, a body
// without two '{', or when memory runs out.
char *buildScrollReqBody(const char *scrollId);
